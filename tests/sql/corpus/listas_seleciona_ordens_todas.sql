 select distinct l.id_tabela_pcp  
   from vando_pcp.lote_entrada l  
 where 1 =1 
    and l.id_tabela_pcp is not null  
