SELECT T.*  FROM (
{{pesquisa_destinos}}
) T 
/* Clausula WHERE */
WHERE Upper("Destino") LIKE :VALOR
/* Clausula ORDER BY */
 AND ATIVO = 1 
