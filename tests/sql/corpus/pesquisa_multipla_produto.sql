SELECT T.*  FROM (
SELECT p.codigo_produto "Código",        p.descricao "Descrição"   FROM vando_ven.produto p  ORDER BY p.codigo_produto 
) T 
/* Clausula WHERE */
WHERE Upper("Descrição") LIKE :VALOR
/* Clausula ORDER BY */
