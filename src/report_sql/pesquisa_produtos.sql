SELECT p.codigo_produto "Código",        p.descricao "Descrição"   FROM vando_ven.produto p  ORDER BY p.codigo_produto 
