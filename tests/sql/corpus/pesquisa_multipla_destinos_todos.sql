SELECT T.*  FROM (
{{pesquisa_destinos}}
) T 
/* Clausula WHERE */
WHERE "Destino" = :VALOR
/* Clausula ORDER BY */

