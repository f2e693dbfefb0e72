-- The production-order lookup, assembled by R20Report::pesquisaOrdemSql: the
-- pieces follow one another without line breaks, the dates and the line
-- appended as literals; "linha" only when a line is chosen.
-- @base
select /*PRG #7867*/ 0 SEL, t.Id_Tabela_Pcp "Ordem de Produção", t.descricao "Descrição" FROM vando_pcp.tabela_pcp t   WHERE t.origem = 'P' 
-- @datas
   and t.Data_Programacao between 
-- @linha
   and t.id_linha_producao = 
-- @exclui
   and t.Id_Tabela_Pcp not in (select numero from vando.clausula_in where chave = 1)
