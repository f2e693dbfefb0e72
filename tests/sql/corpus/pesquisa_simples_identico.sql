SELECT * FROM (
{{pesquisa_produtos}}
)
/* Clausula WHERE */
WHERE "Código" >= :VALOR
/* Clausula ORDER BY */
ORDER BY "Código"
