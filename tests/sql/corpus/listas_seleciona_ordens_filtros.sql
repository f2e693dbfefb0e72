 select distinct l.id_tabela_pcp  
   from vando_pcp.lote_entrada l  
 where 1 =1 
  and l.id_linha_producao = '3'
    and l.data_producao between :data_producao_inicial and :data_producao_final 
    and l.data_abate between :data_abate_inicial and :data_abate_final  
    and l.id_tabela_pcp is not null  
