SELECT T.*  FROM (
select /*PRG #7867*/ 0 SEL, t.Id_Tabela_Pcp "Ordem de Produção", t.descricao "Descrição" FROM vando_pcp.tabela_pcp t   WHERE t.origem = 'P'    and t.Data_Programacao between '01/03/2024' and '15/03/2024'   and t.id_linha_producao = '3'    and t.Id_Tabela_Pcp not in (select numero from vando.clausula_in where chave = 1)
) T 
/* Clausula WHERE */
WHERE Upper("Ordem de Produção") LIKE :VALOR
/* Clausula ORDER BY */
