-- The orders of the chosen line and dates, assembled by
-- R20Report::SelecionaOrdensProducao one line a piece: "linha" (the line
-- appended as a literal), "producao" and "abate" only when that filter is on.
-- @inicio
 select distinct l.id_tabela_pcp  
   from vando_pcp.lote_entrada l  
 where 1 =1 
-- @linha
  and l.id_linha_producao = 
-- @producao
    and l.data_producao between :data_producao_inicial and :data_producao_final 
-- @abate
    and l.data_abate between :data_abate_inicial and :data_abate_final  
-- @fim
    and l.id_tabela_pcp is not null  
