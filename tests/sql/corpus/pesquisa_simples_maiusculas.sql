SELECT * FROM (
{{pesquisa_produtos}}
)
/* Clausula WHERE */
WHERE Upper("Descrição") LIKE :VALOR
/* Clausula ORDER BY */
ORDER BY "Descrição"
