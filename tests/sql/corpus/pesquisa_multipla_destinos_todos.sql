SELECT T.*  FROM (
select 0 SEL , d.sigla "Destino"       ,d.descricao "Descrição"       , d.ativo   from vando_pec.destino_abate d  where d.tipo_destino = 'D'    and not exists (select 1 from vando.clausula_in c where c.chave = 3 and c.caracter = d.sigla)  order by sigla 
) T 
/* Clausula WHERE */
WHERE "Destino" = :VALOR
/* Clausula ORDER BY */

