SELECT T.*  FROM (
{{pesquisa_destinos}}
) T 
/* Clausula WHERE */
WHERE Lower("Descrição") LIKE :VALOR
/* Clausula ORDER BY */
 AND ATIVO = 0 
