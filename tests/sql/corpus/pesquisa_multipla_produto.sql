SELECT T.*  FROM (
{{pesquisa_produtos}}
) T 
/* Clausula WHERE */
WHERE Upper("Descrição") LIKE :VALOR
/* Clausula ORDER BY */
