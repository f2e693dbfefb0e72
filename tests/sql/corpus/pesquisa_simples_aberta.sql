SELECT * FROM (
{{pesquisa_produtos}}
)
/* Clausula WHERE */
/* Clausula ORDER BY */
ORDER BY "Código"
