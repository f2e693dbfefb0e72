SELECT * FROM (
{{pesquisa_produtos}}
)
/* Clausula WHERE */
WHERE Lower("Descrição") LIKE :VALOR
/* Clausula ORDER BY */
