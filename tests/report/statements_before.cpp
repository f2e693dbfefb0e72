// The report's fixed statements, in Oracle SQL as the plant database takes them.
// The embedded backend translates them; a production backend sends them as they are.

#include <QStringList>

namespace r20::report::sql_before {

extern const QString kSqlLinhaProducao = QStringLiteral(R"SQL(select /*PRG #7867*/ *
  from(
        select l.id_linha_producao,
               (l.id_linha_producao||' - '||l.descricao) descricao
          from vando_pcp.linha_producao l
         where l.ativa = 1
           and l.codigo_empresa IN (SELECT codigo_empresa FROM vando.empresas_permitidas)
         union all
         select 0 id_linha_producao,
                '<Todas>' descricao
           from dual
      )order by id_linha_producao)SQL");

// Reads the setting that decides whether the emission date is printed, for the one company bound.
// The PDF test sets it to 0 and expects the "Emissão:" label to disappear. A company without a row
// here gives an empty result, not a 0, so the reader has to be ready for both.
extern const QString kSqlEmissao = QStringLiteral(R"SQL(select data_emissao_relatorio
  from vando_pec.parametros
  where codigo_empresa = :codigo_empresa)SQL");

extern const QString kSqlRelatorio = QStringLiteral(R"SQL( SELECT v.sif,
        v.codigo_rastreabilidade,
        v.referencia_rastreabilidade,
        v.volume,
        v.peso,
        v.media_volume,
        replace(to_char(round(v.media_pecas,2),'fm90.90'),'.',',') media_pecas,
        v.data_producao,
        v.codigo_produto,
        v.descricao_produto,
        v.conservacao,
        v.habilitacao,
        v.tipo_processo,
        v.processo,
        v.Nome_Usuario ,
        v.quantidade,
        v.op,
        v.destino,
        decode(v.id_lote_separacao, null, '-', to_char(v.id_lote_separacao)) id_lote_separacao
   FROM (
      SELECT 'Serviço de Inspeção Federal - SIF '|| CASE WHEN (NOT (LP.SIF IS NULL)) AND (NOT (LP.LOCAL_PRODUCAO IS NULL)) THEN
                                 LP.SIF||' - '||LP.LOCAL_PRODUCAO
                         ELSE (EMP.SIF||' - '|| NVL(LP.LOCAL_PRODUCAO,(EMP.CIDADE || '-' || EMP.UF))) END sif,
             decode(i.rastreabilidade,'',VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(I.codigo_empresa, NVL(LP.sif, EMP.SIF), NVL(I.DATA_ABATE, L.DATA_PRODUCAO)), VANDO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE(I.Codigo_Empresa, I.rastreabilidade)) codigo_rastreabilidade,
             round(SUM(L.quantidade), 2) quantidade,
             SUM(1) volume,
             SUM(L.peso) peso,
             (SUM(L.peso) / COUNT(1)) media_volume,
             CASE WHEN SUM(l.quantidade) = 0 THEN NULL ELSE SUM(L.peso) / SUM(l.quantidade) END media_pecas,
             f.referencia_rastreabilidade,
             L.data_producao data_producao,
             to_number(P.codigo_produto) codigo_produto,
             P.descricao descricao_produto,
             NVL(T.descricao, '-') conservacao,
             NVL(D.descricao, 'MI') habilitacao,
             nvl(d.prioridade,0) prioridade,
             LP.tipo_processo,
             decode(LP.tipo_processo,'M', 'Rastreabilidade - Síntese de Produção (Abate)'
                                    ,'D', 'Rastreabilidade - Síntese de Produção (Desossa)') processo,
             USER Nome_Usuario,
             tp.id_tabela_pcp op,
             nvl(PA.descricao, 'MERCADO INTERNO' ) destino,
             decode(:agrupa_lote_eua, 1, to_char(ls.data_lote,'ddmmyy')||p.codigo_produto||lpad(ls.sequencia_lote,2,0), null) id_lote_separacao
        FROM vando_pec.destino_abate D,
             vando_ven.ordem_venda O,
             vando_fis.pais PA,
             vando_fis.empresa EMP,
             vando_pcp.linha_producao LP,
             vando_ven.tipo_conservacao T,
             vando_ven.produto P,
             vando_pcp.grupo g ,
             vando_pcp.familia f ,
             vando_pcp.item_tabela_pcp I,
             vando_pcp.tabela_pcp tp,
             vando_pcp.lote_entrada L,
            ( select ls.id_lote_separacao,
                     pa.id_lote_entrada,
                     ls.data_lote,
                     ls.sequencia_lote
                from vando_pcp.producao_automatica pa,
                     vando_pcp.pre_etiqueta pe,
                     vando_pcp.lote_separacao ls
               where ls.id_lote_separacao = pe.id_lote_separacao
                 and pe.id_pre_etiqueta = pa.id_pre_etiqueta
             ) ls,
            (select numero id_tabela_pcp from vando.clausula_in where chave = 1) filtroOP
      where ls.id_lote_entrada(+)  = l.id_lote_entrada
        and d.id_destino_abate(+)  = o.id_destino_abate
        and o.id_ordem_venda(+)    = i.id_ordem_venda
        AND o.pais_destino         = PA.id_pais(+)
        and emp.codigo_empresa     = lp.codigo_empresa
        and lp.id_linha_producao   = tp.id_linha_producao
        and t.id_tipo_conservacao  = p.id_tipo_conservacao
        AND g.id_familia           = f.id_familia
        and g.id_grupo             = p.id_grupo
        and p.sequencial_produto   = i.sequencial_produto
        and i.id_item_tabela_pcp   = l.id_item_tabela_pcp
        and i.id_tabela_pcp        = tp.id_tabela_pcp
        and tp.id_tabela_pcp       = l.id_tabela_pcp
        and tp.id_tabela_pcp     = filtroOP.id_Tabela_pcp
        AND LP.tipo_processo       = 'D'
        AND P.CODIGO_PRODUTO       = DECODE(:CODIGO_PRODUTO, 0, P.CODIGO_PRODUTO, :CODIGO_PRODUTO)
        and LP.id_linha_producao   = DECODE(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao)
         AND (((:filtrar_data_producao = 1) and
               (L.data_producao BETWEEN :data_inicial AND :data_final)) or
               (:filtrar_data_producao = 0))
         AND (((:filtrar_data_abate = 1) and
               (L.Data_Abate BETWEEN :data_abate_inicial AND :data_abate_final)) or
               (:filtrar_data_abate = 0))
         and (((:filtrar_tipo_peca = 1) and
               (f.referencia_rastreabilidade in (select numero from vando.clausula_in where chave = 2))) or
               (:filtrar_tipo_peca = 0))
         and (((:filtrar_destino = 1) and
               (nvl(d.sigla,'MI') in (select caracter from vando.clausula_in where chave = 3))) or
               (:filtrar_destino = 0))
         AND L.Id_Item_Lote_Devolucao is null
         and l.id_item_recepcao_produto is null
         AND NOT EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)
      GROUP BY emp.sif,
               emp.cidade,
               emp.uf,
               lp.sif,
               lp.local_producao,
               LP.tipo_processo,
               L.data_producao,
               P.codigo_produto,
               P.descricao,
               NVL(T.descricao, '-'),
               NVL(D.descricao, 'MI'),
               nvl(d.prioridade,0),
               LP.sif,
               I.data_abate,
               i.rastreabilidade,
               tp.id_tabela_pcp,
               f.referencia_rastreabilidade,
               pa.descricao,
               I.codigo_empresa,
               decode(:agrupa_lote_eua, 1, ls.id_lote_separacao, null),
               ls.data_lote,
               ls.sequencia_lote
     UNION
      SELECT 'Serviço de Inspeção Federal - SIF '|| (EMP.SIF||' - '|| EMP.CIDADE || '-' || EMP.UF) sif,
             VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(I.codigo_empresa, EMP.SIF, I.DATA_ABATE) codigo_rastreabilidade,
             0 quantidade,
             0 volume,
             0 peso,
             0 media_volume,
             0 media_pecas,
             f.referencia_rastreabilidade,
             i.data_producao data_producao,
             to_number(p.codigo_produto) codigo_produto,
             p.descricao descricao_produto,
             '-' conservacao,
             'MI' habilitacao,
             0 prioridade,
             '' tipo_processo,
             decode(LP.tipo_processo,'M', 'Rastreabilidade - Síntese de Produção (Abate)'
                                    ,'D', 'Rastreabilidade - Síntese de Produção (Desossa)') processo,
             USER Nome_Usuario,
             tp.id_tabela_pcp op,
             'MERCADO INTERNO' destino,
             null id_lote_separacao
        FROM vando_pcp.tabela_pcp tp,
             vando_pcp.item_tabela_pcp i,
             vando_pcp.linha_producao LP,
             vando_fis.empresa EMP,
             vando_ven.produto P,
             vando_pcp.grupo g ,
             vando_pcp.familia f
       WHERE lp.codigo_empresa    = emp.codigo_empresa
         and lp.id_linha_producao = tp.id_linha_producao
         and emp.codigo_empresa   = lp.codigo_empresa
         and g.id_familia         = f.id_familia
         and g.id_grupo           = p.id_grupo
         and p.sequencial_produto = i.sequencial_produto
         and i.id_tabela_pcp      = tp.id_tabela_pcp
         AND EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)
 ) V

ORDER BY v.op,
         v.data_producao,
         v.prioridade,
         v.habilitacao,
         v.id_lote_separacao,
         v.destino,
         v.codigo_produto)SQL");

// Entries of one order, run with its id and production date. The inner DISTINCT includes the
// weighing id: rows multiplied by the joins collapse, while two weighings of equal weight stay
// apart, so 100 kg matched twice by identical rows counts as TOTAL 1 and PESO 100. The first half
// needs :AGRUPAR_HABILITACAO = 0 and an output lot on that date; the second serves orders under
// key 4 and has neither condition. The halves exclude each other through key 4, so UNION ALL
// counts nothing twice. The comment inside the text ends at its line break, which must be kept.
extern const QString kSqlRelEntradas = QStringLiteral(R"SQL(SELECT DESCRICAO,
       OP,
       RASTREABILIDADE,
       DATA_ABATE,
       DATA_PRODUCAO,
       CERTIFICADO_SANITARIO,
       COUNT(1) TOTAL,
       SUM(PESO) PESO,
       SIF
FROM (
      SELECT DISTINCT 1 ORDEM,
             NVL(NVL(TR.SIF,LE.CODIGO_SIF), EMP.SIF) SIF,
             F.REFERENCIA_RASTREABILIDADE,
             :DATA_PRODUCAO DATA_PRODUCAO,
             case when ((q.id_quarteio is null) or (f.referencia_rastreabilidade is null)) then p.codigo_produto||' - '|| p.descricao
               else DECODE(F.REFERENCIA_RASTREABILIDADE,1,'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO')
                 end DESCRICAO,
             R.SEQUENCIA_ABATE,
             NVL(R.DATA_ABATE,NVL(TR.DATA_ABATE,LE.DATA_ABATE)) DATA_ABATE,
             TRUNC(PD.DATA_MOVIMENTO) DATA_MOVIMENTO,
             PR.DESCRICAO PROCEDENCIA,
             NVL(PD.PESO,0) PESO,
             PD.ID_PESAGEM_DESOSSA,
             TP.ID_TABELA_PCP OP,
             OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
             VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA,nvl(op.sif, NVL(LP.SIF, EMP.SIF)),NVL(R.DATA_ABATE,NVL(TR.DATA_ABATE,LE.DATA_ABATE))) RASTREABILIDADE
        FROM VANDO_PEC.PESAGEM_DESOSSA PD,
             VANDO_PCP.QUARTEIO Q,
             VANDO_PCP.ORDEM_PRODUCAO OP,
             VANDO_PCP.PROCEDENCIA PR,
             VANDO_PCP.TABELA_PCP TP,
             VANDO_PEC.REGISTRO_ABATE R,
             VANDO_VEN.PRODUTO P,
             VANDO_MAT.MATERIAL M,
             VANDO_PCP.FAMILIA F,
             VANDO_PCP.LINHA_PRODUCAO LP,
             VANDO_FIS.EMPRESA EMP,
             VANDO_PEC.LOTE_ABATE LA,
             VANDO_PCP.LOTE_ENTRADA LE,
            (SELECT DISTINCT
                    nvl(ip.sif, RR.SIF) SIF,
                    LE.ID_LOTE_ENTRADA,
                    E.CIDADE,
                    E.UF,
                    DA.ID_DESTINO_ABATE,
                    DA.DESCRICAO,
                    DA.CLASSIFICADO_ABATE,
                    DA.CLASSIFICACAO_RASTREABILIDADE,
                    LE.DATA_ABATE
               FROM VANDO_PEC.DESTINO_ABATE DA
                   ,VANDO_PCP.RECEPCAO_ITEM_RASTREADO RR
                   ,VANDO_VEN.RECEPCAO_PRODUTO RP
                   ,VANDO_VEN.ITEM_RECEPCAO_PRODUTO IP
                   ,VANDO_PCP.LOTE_ENTRADA LE
                   ,VANDO_FIS.EMPRESA E
              WHERE DA.ID_DESTINO_ABATE           = RP.ID_DESTINO_ABATE
                AND RR.ID_RECEPCAO_PRODUTO        = RP.ID_RECEPCAO_PRODUTO
                AND RR.ID_RECEPCAO_ITEM_RASTREADO = IP.ID_RECEPCAO_ITEM_RASTREADO
                AND IP.ID_ITEM_RECEPCAO_PRODUTO   = LE.ID_ITEM_RECEPCAO_PRODUTO
                AND E.SIF(+)                      = RR.SIF
             ) TR

       WHERE PD.ID_REGISTRO_ABATE            = R.ID_REGISTRO_ABATE(+)
         AND LE.ID_LOTE_ENTRADA              = Q.ID_LOTE_ENTRADA(+)
         and PD.ID_LOTE_ENTRADA              = LE.ID_LOTE_ENTRADA
         AND PD.SEQUENCIAL_PRODUTO           = P.SEQUENCIAL_PRODUTO
         AND P.CODIGO_MATERIAL               = M.CODIGO_MATERIAL
         AND OP.ID_PROCEDENCIA               = PR.ID_PROCEDENCIA
         AND R.ID_LOTE_ABATE                 = LA.ID_LOTE_ABATE(+)
         AND P.CODIGO_PRODUTO                = DECODE(:CODIGO_PRODUTO, 0, P.CODIGO_PRODUTO, :CODIGO_PRODUTO)
         AND PD.ID_ORDEM_PRODUCAO            = OP.ID_ORDEM_PRODUCAO
         AND OP.ID_TABELA_PCP                = TP.ID_TABELA_PCP
         AND TP.ID_LINHA_PRODUCAO            = LP.ID_LINHA_PRODUCAO
         AND LP.CODIGO_EMPRESA               = EMP.CODIGO_EMPRESA
         AND TP.ID_TABELA_PCP                = :ID_TABELA_PCP
         AND tp.ID_FAMILIA                   = F.ID_FAMILIA(+)
         AND LP.ID_LINHA_PRODUCAO            = DECODE(:ID_LINHA_PRODUCAO, 0, LP.ID_LINHA_PRODUCAO, :ID_LINHA_PRODUCAO)
         AND Q.ID_LOTE_ENTRADA               = TR.ID_LOTE_ENTRADA(+)
         AND NOT EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)
         AND (OP.ID_TABELA_PCP) IN (

              SELECT L.ID_TABELA_PCP
                FROM VANDO_FIS.EMPRESA EMP,
                     VANDO_PCP.LINHA_PRODUCAO LP,
                     VANDO_PCP.LOTE_ENTRADA L,
                     VANDO_VEN.PRODUTO P,
                     VANDO_VEN.TIPO_CONSERVACAO T,
                     VANDO_PCP.ITEM_TABELA_PCP I,
                     VANDO_VEN.ORDEM_VENDA O,
                     VANDO_PEC.DESTINO_ABATE D,
                     VANDO_PCP.GRUPO GR,
                     (SELECT NUMERO ID_TABELA_PCP FROM VANDO.CLAUSULA_IN WHERE CHAVE = 1) FILTRAROP
               WHERE EMP.CODIGO_EMPRESA    = LP.CODIGO_EMPRESA
                 AND LP.ID_LINHA_PRODUCAO  = L.ID_LINHA_PRODUCAO
                 AND L.SEQUENCIAL_PRODUTO  = P.SEQUENCIAL_PRODUTO
                 AND P.ID_TIPO_CONSERVACAO = T.ID_TIPO_CONSERVACAO(+)
                 AND L.ID_ITEM_TABELA_PCP  = I.ID_ITEM_TABELA_PCP
                 AND I.ID_ORDEM_VENDA      = O.ID_ORDEM_VENDA(+)
                 AND O.ID_DESTINO_ABATE    = D.ID_DESTINO_ABATE(+)
                 AND L.ID_TABELA_PCP       = FILTRAROP.ID_TABELA_PCP
                 AND P.ID_GRUPO            = GR.ID_GRUPO(+)
                 AND L.ID_TABELA_PCP       = FILTRAROP.ID_TABELA_PCP
                 AND LP.ID_LINHA_PRODUCAO  = DECODE(:ID_LINHA_PRODUCAO, 0, LP.ID_LINHA_PRODUCAO, :ID_LINHA_PRODUCAO)
                 AND L.DATA_PRODUCAO       = :DATA_PRODUCAO
                 AND :AGRUPAR_HABILITACAO = 0
                 AND (((:FILTRAR_DATA_ABATE = 1) AND
                       (L.DATA_ABATE BETWEEN :DATA_ABATE_INICIAL AND :DATA_ABATE_FINAL)) OR
                       (:FILTRAR_DATA_ABATE = 0))

                 AND (((:FILTRAR_DESTINO = 1) AND
                       (NVL(D.SIGLA,'MI') IN (SELECT CARACTER FROM VANDO.CLAUSULA_IN WHERE CHAVE = 3))) OR
                       (:FILTRAR_DESTINO = 0))
                 AND L.ESPECIE_MOVIMENTO <> 'DEV'
            GROUP BY L.ID_TABELA_PCP
         )
         UNION ALL
         --Entradas sem saída
         SELECT
             DISTINCT 1 ORDEM,
             EMP.SIF,
             F.REFERENCIA_RASTREABILIDADE,
             :DATA_PRODUCAO DATA_PRODUCAO,
             p.codigo_produto||' - '|| p.descricao DESCRICAO,
             R.SEQUENCIA_ABATE,
             R.DATA_ABATE,
             TRUNC(PD.DATA_MOVIMENTO) DATA_MOVIMENTO,
             PR.DESCRICAO PROCEDENCIA,
             NVL(PD.PESO,0) PESO,
             PD.ID_PESAGEM_DESOSSA,
             TP.ID_TABELA_PCP OP,
             OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
             VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA,nvl(op.sif, NVL(LP.SIF, EMP.SIF)),R.DATA_ABATE) RASTREABILIDADE
        FROM VANDO_PEC.PESAGEM_DESOSSA PD,
             VANDO_PCP.ORDEM_PRODUCAO OP,
             VANDO_PCP.PROCEDENCIA PR,
             VANDO_PCP.TABELA_PCP TP,
             VANDO_PEC.REGISTRO_ABATE R,
             VANDO_VEN.PRODUTO P,
             VANDO_MAT.MATERIAL M,
             VANDO_PCP.FAMILIA F,
             VANDO_PCP.LINHA_PRODUCAO LP,
             VANDO_FIS.EMPRESA EMP,
             VANDO_PCP.GRUPO GR
       WHERE P.ID_GRUPO                      = GR.ID_GRUPO(+)
         AND PD.ID_REGISTRO_ABATE            = R.ID_REGISTRO_ABATE(+)
         AND tp.ID_FAMILIA                   = F.ID_FAMILIA(+)
         AND P.ID_GRUPO                      = GR.ID_GRUPO(+)
         AND P.CODIGO_MATERIAL               = M.CODIGO_MATERIAL
         AND PD.SEQUENCIAL_PRODUTO           = P.SEQUENCIAL_PRODUTO
         AND OP.ID_PROCEDENCIA               = PR.ID_PROCEDENCIA
         AND PD.ID_ORDEM_PRODUCAO            = OP.ID_ORDEM_PRODUCAO
         AND OP.ID_TABELA_PCP                = TP.ID_TABELA_PCP
         AND TP.ID_LINHA_PRODUCAO            = LP.ID_LINHA_PRODUCAO
         AND LP.CODIGO_EMPRESA               = EMP.CODIGO_EMPRESA
         AND TP.ID_TABELA_PCP                = :ID_TABELA_PCP
         AND EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)

)
GROUP BY DESCRICAO,
         OP,
         RASTREABILIDADE,
         CERTIFICADO_SANITARIO,
         DATA_ABATE,
         DATA_PRODUCAO,
         SIF

ORDER BY DESCRICAO,
         OP,
         RASTREABILIDADE,
         CERTIFICADO_SANITARIO,
         DATA_ABATE DESC,
         DATA_PRODUCAO,
         SIF)SQL");

// Variant of kSqlRelEntradas with the habilitação as an extra group. Its first two parts need
// :AGRUPAR_HABILITACAO = 1 and split on procedencia_final being null or not; the third takes the
// orders under key 4. No weighing can fall into two parts, which UNION ALL relies on. When the
// final origin is set, the destination is the lot's own origin first, then the final one, then
// that of the slaughter lot. With the per-side parameter at 1, side 1 reads PROCEDENCIA_FINAL and
// another side PROCEDENCIA_FINAL_B. A missing side counts as 1 when the chamber history is
// matched.
extern const QString kSqlRelEntrTotalPorHabilit = QStringLiteral(R"SQL(SELECT DESCRICAO,
       RASTREABILIDADE,
       DATA_ABATE,
       DATA_PRODUCAO,
       CERTIFICADO_SANITARIO,
       SIGLA HABILITACAO,
       COUNT(1) TOTAL,
       SUM(PESO) PESO,
       SIF
FROM (
      SELECT DISTINCT 1 ORDEM,
             NVL(TR.DESCRICAO,DA.DESCRICAO) TIPO,
             NVL(TR.ID_DESTINO_ABATE, DA.ID_DESTINO_ABATE) ID_DESTINO_ABATE,
             NVL(TR.SIGLA,DA.SIGLA) SIGLA,
             NVL(NVL(TR.SIF,LE.CODIGO_SIF), EMP.SIF) SIF,
             F.REFERENCIA_RASTREABILIDADE,
             :DATA_PRODUCAO DATA_PRODUCAO,
             DECODE(F.REFERENCIA_RASTREABILIDADE,1,'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO')||CASE WHEN NVL(TR.MATURACAO_SANITARIA,HC.MATURACAO) = 1 THEN ' MATURADO' ELSE '' END DESCRICAO,
             R.SEQUENCIA_ABATE,
             NVL(R.DATA_ABATE,LE.DATA_ABATE) DATA_ABATE,
             TRUNC(PD.DATA_MOVIMENTO) DATA_MOVIMENTO,
             PR.DESCRICAO PROCEDENCIA,
             NVL(PD.PESO,0) PESO,
             NVL(TR.CLASSIFICADO_ABATE,DA.CLASSIFICADO_ABATE) CLASSIFICADO_ABATE,
             NVL(TR.CLASSIFICACAO_RASTREABILIDADE,DA.CLASSIFICACAO_RASTREABILIDADE) CLASSIFICACAO_RASTREABILIDADE,
             PD.ID_PESAGEM_DESOSSA,
             TP.ID_TABELA_PCP OP,
             OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
             VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA, nvl(op.sif, NVL(LP.SIF, EMP.SIF)), NVL(R.DATA_ABATE,NVL(TR.DATA_ABATE,LE.DATA_ABATE)) ) RASTREABILIDADE
        FROM VANDO_PEC.PESAGEM_DESOSSA PD,
             VANDO_PCP.QUARTEIO Q,
             VANDO_PCP.ORDEM_PRODUCAO OP,
             VANDO_PCP.PROCEDENCIA PR,
             VANDO_PCP.TABELA_PCP TP,
             VANDO_PEC.REGISTRO_ABATE R,
             VANDO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,
             VANDO_PEC.HISTORICO_ABERTURA_CAMARA HC,
             VANDO_VEN.PRODUTO P,
             VANDO_MAT.MATERIAL M,
             VANDO_PCP.FAMILIA_MATERIA_PRIMA FMP,
             VANDO_PCP.FAMILIA F,
             VANDO_PCP.LINHA_PRODUCAO LP,
             VANDO_FIS.EMPRESA EMP,
             VANDO_PEC.LOTE_ABATE LA,
             VANDO_PEC.DESTINO_ABATE DA,
             VANDO_PCP.GRUPO_MATERIA_PRIMA GM,
             VANDO_PCP.GRUPO GR,
             VANDO_PCP.LOTE_ENTRADA LE,
            (SELECT DISTINCT
                    nvl(ip.SIF, RR.SIF) SIF,
                    LE.ID_LOTE_ENTRADA,
                    E.CIDADE,
                    RR.MATURACAO_SANITARIA,
                    E.UF,
                    DA.ID_DESTINO_ABATE,
                    DA.DESCRICAO,
                    DA.CLASSIFICADO_ABATE,
                    DA.CLASSIFICACAO_RASTREABILIDADE,
                    DA.SIGLA,
                    LE.DATA_ABATE
               FROM VANDO_PEC.DESTINO_ABATE DA
                   ,VANDO_PCP.RECEPCAO_ITEM_RASTREADO RR
                   ,VANDO_VEN.RECEPCAO_PRODUTO RP
                   ,VANDO_VEN.ITEM_RECEPCAO_PRODUTO IP
                   ,VANDO_PCP.LOTE_ENTRADA LE
                   ,VANDO_FIS.EMPRESA E
              WHERE DA.ID_DESTINO_ABATE           = RP.ID_DESTINO_ABATE
                AND RR.ID_RECEPCAO_PRODUTO        = RP.ID_RECEPCAO_PRODUTO
                AND RR.ID_RECEPCAO_ITEM_RASTREADO = IP.ID_RECEPCAO_ITEM_RASTREADO
                AND IP.ID_ITEM_RECEPCAO_PRODUTO   = LE.ID_ITEM_RECEPCAO_PRODUTO
                AND E.SIF(+)                      = RR.SIF
             ) TR,
             VANDO_PEC.PARAMETROS PR

       WHERE PD.ID_REGISTRO_ABATE            = R.ID_REGISTRO_ABATE(+)
         AND LE.ID_LOTE_ENTRADA              = Q.ID_LOTE_ENTRADA (+)
         AND LE.ID_LOTE_ENTRADA              = PD.ID_LOTE_ENTRADA
         AND PD.SEQUENCIAL_PRODUTO           = P.SEQUENCIAL_PRODUTO
         AND P.CODIGO_MATERIAL               = M.CODIGO_MATERIAL
         AND M.CODIGO_MATERIAL               = FMP.CODIGO_MATERIAL
         AND FMP.ID_FAMILIA                  = F.ID_FAMILIA
         AND OP.ID_PROCEDENCIA               = PR.ID_PROCEDENCIA
         AND R.ID_LOTE_ABATE                 = LA.ID_LOTE_ABATE(+)
         AND R.ID_REGISTRO_ABATE             = HI.ID_REGISTRO_ABATE (+)
         AND NVL(HI.BANDA,1) = NVL(Q.BANDA,1)
         AND HI.ID_HISTORICO_ABERTURA_CAMARA = HC.ID_HISTORICO_ABERTURA_CAMARA(+)
         AND NVL(LA.ID_DESTINO_ABATE, TR.ID_DESTINO_ABATE) = DA.ID_DESTINO_ABATE
         and r.procedencia_final             is null
         AND P.CODIGO_PRODUTO                = DECODE(:CODIGO_PRODUTO, 0, P.CODIGO_PRODUTO, :CODIGO_PRODUTO)
         AND PD.ID_ORDEM_PRODUCAO            = OP.ID_ORDEM_PRODUCAO
         AND OP.ID_TABELA_PCP                = TP.ID_TABELA_PCP
         AND TP.ID_LINHA_PRODUCAO            = LP.ID_LINHA_PRODUCAO
         AND LP.CODIGO_EMPRESA               = EMP.CODIGO_EMPRESA
         AND EMP.CODIGO_EMPRESA              = PR.CODIGO_EMPRESA(+)
         AND TP.ID_TABELA_PCP                = :ID_TABELA_PCP
         AND PD.SEQUENCIAL_PRODUTO           = GM.SEQUENCIAL_PRODUTO(+)
         AND GM.ID_GRUPO                     = GR.ID_GRUPO(+)
         AND GR.ID_FAMILIA                   = F.ID_FAMILIA(+)
         AND LP.ID_LINHA_PRODUCAO            = DECODE(:ID_LINHA_PRODUCAO, 0, LP.ID_LINHA_PRODUCAO, :ID_LINHA_PRODUCAO)
         AND Q.ID_LOTE_ENTRADA               = TR.ID_LOTE_ENTRADA(+)
         AND NOT EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)
         AND (OP.ID_TABELA_PCP) IN (

              SELECT L.ID_TABELA_PCP
                FROM VANDO_FIS.EMPRESA EMP,
                     VANDO_PCP.LINHA_PRODUCAO LP,
                     VANDO_PCP.LOTE_ENTRADA L,
                     VANDO_VEN.PRODUTO P,
                     VANDO_VEN.TIPO_CONSERVACAO T,
                     VANDO_PCP.ITEM_TABELA_PCP I,
                     VANDO_VEN.ORDEM_VENDA O,
                     VANDO_PEC.DESTINO_ABATE D,
                     VANDO_PCP.GRUPO GR,
                     (SELECT NUMERO ID_TABELA_PCP FROM VANDO.CLAUSULA_IN WHERE CHAVE = 1) FILTRAROP
               WHERE EMP.CODIGO_EMPRESA    = LP.CODIGO_EMPRESA
                 AND LP.ID_LINHA_PRODUCAO  = L.ID_LINHA_PRODUCAO
                 AND L.SEQUENCIAL_PRODUTO  = P.SEQUENCIAL_PRODUTO
                 AND P.ID_TIPO_CONSERVACAO = T.ID_TIPO_CONSERVACAO(+)
                 AND L.ID_ITEM_TABELA_PCP  = I.ID_ITEM_TABELA_PCP
                 AND I.ID_ORDEM_VENDA      = O.ID_ORDEM_VENDA(+)
                 AND O.ID_DESTINO_ABATE    = D.ID_DESTINO_ABATE(+)
                 AND L.ID_TABELA_PCP       = FILTRAROP.ID_TABELA_PCP
                 AND P.ID_GRUPO            = GR.ID_GRUPO(+)
                 AND L.ID_TABELA_PCP       = FILTRAROP.ID_TABELA_PCP
                 AND LP.ID_LINHA_PRODUCAO  = DECODE(:ID_LINHA_PRODUCAO, 0, LP.ID_LINHA_PRODUCAO, :ID_LINHA_PRODUCAO)
                 AND L.DATA_PRODUCAO       = :DATA_PRODUCAO
                 AND :AGRUPAR_HABILITACAO = 1
                 AND (((:FILTRAR_DATA_ABATE = 1) AND
                       (L.DATA_ABATE BETWEEN :DATA_ABATE_INICIAL AND :DATA_ABATE_FINAL)) OR
                       (:FILTRAR_DATA_ABATE = 0))

                 AND (((:FILTRAR_DESTINO = 1) AND
                       (NVL(D.SIGLA,'MI') IN (SELECT CARACTER FROM VANDO.CLAUSULA_IN WHERE CHAVE = 3))) OR
                       (:FILTRAR_DESTINO = 0))
                 AND L.ESPECIE_MOVIMENTO <> 'DEV'
            GROUP BY L.ID_TABELA_PCP
         )

         union all

         SELECT DISTINCT 1 ORDEM,
             NVL(TR.DESCRICAO,DA.DESCRICAO) TIPO,
             NVL(TR.ID_DESTINO_ABATE, DA.ID_DESTINO_ABATE) ID_DESTINO_ABATE,
             NVL(TR.SIGLA,DA.SIGLA) SIGLA,
             NVL(NVL(TR.SIF,LE.CODIGO_SIF), EMP.SIF) SIF,
             F.REFERENCIA_RASTREABILIDADE,
             :DATA_PRODUCAO DATA_PRODUCAO,
             DECODE(F.REFERENCIA_RASTREABILIDADE,1,'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO')||CASE WHEN NVL(TR.MATURACAO_SANITARIA,HC.MATURACAO) = 1 THEN ' MATURADO' ELSE '' END DESCRICAO,
             R.SEQUENCIA_ABATE,
             NVL(R.DATA_ABATE,LE.DATA_ABATE) DATA_ABATE,
             TRUNC(PD.DATA_MOVIMENTO) DATA_MOVIMENTO,
             PR.DESCRICAO PROCEDENCIA,
             NVL(PD.PESO,0) PESO,
             NVL(TR.CLASSIFICADO_ABATE,DA.CLASSIFICADO_ABATE) CLASSIFICADO_ABATE,
             NVL(TR.CLASSIFICACAO_RASTREABILIDADE,DA.CLASSIFICACAO_RASTREABILIDADE) CLASSIFICACAO_RASTREABILIDADE,
             PD.ID_PESAGEM_DESOSSA,
             TP.ID_TABELA_PCP OP,
             OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
             VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA, NVL(LP.SIF, EMP.SIF), R.DATA_ABATE) RASTREABILIDADE
        FROM VANDO_PEC.PESAGEM_DESOSSA PD,
             VANDO_PCP.QUARTEIO Q,
             VANDO_PCP.ORDEM_PRODUCAO OP,
             VANDO_PCP.PROCEDENCIA PR,
             VANDO_PCP.TABELA_PCP TP,
             VANDO_PEC.REGISTRO_ABATE R,
             VANDO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,
             VANDO_PEC.HISTORICO_ABERTURA_CAMARA HC,
             VANDO_VEN.PRODUTO P,
             VANDO_MAT.MATERIAL M,
             VANDO_PCP.FAMILIA_MATERIA_PRIMA FMP,
             VANDO_PCP.FAMILIA F,
             VANDO_PCP.LINHA_PRODUCAO LP,
             VANDO_FIS.EMPRESA EMP,
             VANDO_PEC.LOTE_ABATE LA,
             VANDO_PEC.DESTINO_ABATE DA,
             VANDO_PCP.GRUPO_MATERIA_PRIMA GM,
             VANDO_PCP.GRUPO GR,
             VANDO_PCP.LOTE_ENTRADA LE,
            (SELECT DISTINCT
                    nvl(ip.sif, RR.SIF) SIF,
                    LE.ID_LOTE_ENTRADA,
                    E.CIDADE,
                    RR.MATURACAO_SANITARIA,
                    E.UF,
                    DA.ID_DESTINO_ABATE,
                    DA.DESCRICAO,
                    DA.CLASSIFICADO_ABATE,
                    DA.CLASSIFICACAO_RASTREABILIDADE,
                    DA.SIGLA,
                    LE.DATA_ABATE
               FROM VANDO_PEC.DESTINO_ABATE DA
                   ,VANDO_PCP.RECEPCAO_ITEM_RASTREADO RR
                   ,VANDO_VEN.RECEPCAO_PRODUTO RP
                   ,VANDO_VEN.ITEM_RECEPCAO_PRODUTO IP
                   ,VANDO_PCP.LOTE_ENTRADA LE
                   ,VANDO_FIS.EMPRESA E
              WHERE DA.ID_DESTINO_ABATE           = RP.ID_DESTINO_ABATE
                AND RR.ID_RECEPCAO_PRODUTO        = RP.ID_RECEPCAO_PRODUTO
                AND RR.ID_RECEPCAO_ITEM_RASTREADO = IP.ID_RECEPCAO_ITEM_RASTREADO
                AND IP.ID_ITEM_RECEPCAO_PRODUTO   = LE.ID_ITEM_RECEPCAO_PRODUTO
                AND E.SIF(+)                      = RR.SIF
             ) TR,
             VANDO_PEC.PARAMETROS PR

       WHERE PD.ID_REGISTRO_ABATE            = R.ID_REGISTRO_ABATE(+)
         AND LE.ID_LOTE_ENTRADA              = Q.ID_LOTE_ENTRADA (+)
         AND LE.ID_LOTE_ENTRADA              = PD.ID_LOTE_ENTRADA
         AND PD.SEQUENCIAL_PRODUTO           = P.SEQUENCIAL_PRODUTO
         AND P.CODIGO_MATERIAL               = M.CODIGO_MATERIAL
         AND M.CODIGO_MATERIAL               = FMP.CODIGO_MATERIAL
         AND FMP.ID_FAMILIA                  = F.ID_FAMILIA
         AND OP.ID_PROCEDENCIA               = PR.ID_PROCEDENCIA
         AND R.ID_LOTE_ABATE                 = LA.ID_LOTE_ABATE(+)
         AND R.ID_REGISTRO_ABATE             = HI.ID_REGISTRO_ABATE (+)
         AND NVL(HI.BANDA,1) = NVL(Q.BANDA,1)
         AND HI.ID_HISTORICO_ABERTURA_CAMARA = HC.ID_HISTORICO_ABERTURA_CAMARA(+)
         AND NVL(LE.PROCEDENCIA,NVL(DECODE(NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0), 1, DECODE(Q.BANDA, 1, R.PROCEDENCIA_FINAL, R.PROCEDENCIA_FINAL_B), R.PROCEDENCIA_FINAL), LA.ID_DESTINO_ABATE) ) = DA.ID_DESTINO_ABATE
         and r.procedencia_final             is not null
         and F.REFERENCIA_RASTREABILIDADE    is not null
         AND P.CODIGO_PRODUTO                = DECODE(:CODIGO_PRODUTO, 0, P.CODIGO_PRODUTO, :CODIGO_PRODUTO)
         AND PD.ID_ORDEM_PRODUCAO            = OP.ID_ORDEM_PRODUCAO
         AND OP.ID_TABELA_PCP                = TP.ID_TABELA_PCP
         AND TP.ID_LINHA_PRODUCAO            = LP.ID_LINHA_PRODUCAO
         AND LP.CODIGO_EMPRESA               = EMP.CODIGO_EMPRESA
         AND EMP.CODIGO_EMPRESA              = PR.CODIGO_EMPRESA(+)
         AND TP.ID_TABELA_PCP                = :ID_TABELA_PCP
         AND PD.SEQUENCIAL_PRODUTO           = GM.SEQUENCIAL_PRODUTO(+)
         AND GM.ID_GRUPO                     = GR.ID_GRUPO(+)
         AND GR.ID_FAMILIA                   = F.ID_FAMILIA(+)
         AND LP.ID_LINHA_PRODUCAO            = DECODE(:ID_LINHA_PRODUCAO, 0, LP.ID_LINHA_PRODUCAO, :ID_LINHA_PRODUCAO)
         AND Q.ID_LOTE_ENTRADA               = TR.ID_LOTE_ENTRADA(+)
         AND NOT EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)
         AND (OP.ID_TABELA_PCP) IN (

              SELECT L.ID_TABELA_PCP
                FROM VANDO_FIS.EMPRESA EMP,
                     VANDO_PCP.LINHA_PRODUCAO LP,
                     VANDO_PCP.LOTE_ENTRADA L,
                     VANDO_VEN.PRODUTO P,
                     VANDO_VEN.TIPO_CONSERVACAO T,
                     VANDO_PCP.ITEM_TABELA_PCP I,
                     VANDO_VEN.ORDEM_VENDA O,
                     VANDO_PEC.DESTINO_ABATE D,
                     VANDO_PCP.GRUPO GR,
                     (SELECT NUMERO ID_TABELA_PCP FROM VANDO.CLAUSULA_IN WHERE CHAVE = 1) FILTRAROP
               WHERE EMP.CODIGO_EMPRESA    = LP.CODIGO_EMPRESA
                 AND LP.ID_LINHA_PRODUCAO  = L.ID_LINHA_PRODUCAO
                 AND L.SEQUENCIAL_PRODUTO  = P.SEQUENCIAL_PRODUTO
                 AND P.ID_TIPO_CONSERVACAO = T.ID_TIPO_CONSERVACAO(+)
                 AND L.ID_ITEM_TABELA_PCP  = I.ID_ITEM_TABELA_PCP
                 AND I.ID_ORDEM_VENDA      = O.ID_ORDEM_VENDA(+)
                 AND O.ID_DESTINO_ABATE    = D.ID_DESTINO_ABATE(+)
                 AND L.ID_TABELA_PCP       = FILTRAROP.ID_TABELA_PCP
                 AND P.ID_GRUPO            = GR.ID_GRUPO(+)
                 AND L.ID_TABELA_PCP       = FILTRAROP.ID_TABELA_PCP
                 AND LP.ID_LINHA_PRODUCAO  = DECODE(:ID_LINHA_PRODUCAO, 0, LP.ID_LINHA_PRODUCAO, :ID_LINHA_PRODUCAO)
                 AND L.DATA_PRODUCAO       = :DATA_PRODUCAO
                 AND :AGRUPAR_HABILITACAO = 1
                 AND (((:FILTRAR_DATA_ABATE = 1) AND
                       (L.DATA_ABATE BETWEEN :DATA_ABATE_INICIAL AND :DATA_ABATE_FINAL)) OR
                       (:FILTRAR_DATA_ABATE = 0))

                 AND (((:FILTRAR_DESTINO = 1) AND
                       (NVL(D.SIGLA,'MI') IN (SELECT CARACTER FROM VANDO.CLAUSULA_IN WHERE CHAVE = 3))) OR
                       (:FILTRAR_DESTINO = 0))
                 AND L.ESPECIE_MOVIMENTO <> 'DEV'
            GROUP BY L.ID_TABELA_PCP
         )
         UNION ALL
         --Entradas sem saída
         SELECT
             DISTINCT 1 ORDEM,
             DA.DESCRICAO TIPO,
             DA.ID_DESTINO_ABATE,
             DA.SIGLA,
             EMP.SIF,
             F.REFERENCIA_RASTREABILIDADE,
             :DATA_PRODUCAO DATA_PRODUCAO,
             DECODE(F.REFERENCIA_RASTREABILIDADE,1,'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO')||CASE WHEN NVL(TR.MATURACAO_SANITARIA,HC.MATURACAO) = 1 THEN ' MATURADO' ELSE '' END DESCRICAO,
             R.SEQUENCIA_ABATE,
             R.DATA_ABATE DATA_ABATE,
             TRUNC(PD.DATA_MOVIMENTO) DATA_MOVIMENTO,
             PR.DESCRICAO PROCEDENCIA,
             NVL(PD.PESO,0) PESO,
             0 CLASSIFICADO_ABATE,
             '' CLASSIFICACAO_RASTREABILIDADE,
             PD.ID_PESAGEM_DESOSSA,
             TP.ID_TABELA_PCP OP,
             OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
             VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA, NVL(LP.SIF, EMP.SIF), R.DATA_ABATE) RASTREABILIDADE
        FROM VANDO_PEC.PESAGEM_DESOSSA PD,
             VANDO_PCP.QUARTEIO Q,
             VANDO_PCP.LOTE_ENTRADA LE,
             VANDO_PEC.LOTE_ABATE LA,
             VANDO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,
             VANDO_PEC.HISTORICO_ABERTURA_CAMARA HC,
             VANDO_PCP.ORDEM_PRODUCAO OP,
             VANDO_PCP.PROCEDENCIA PR,
             VANDO_PCP.TABELA_PCP TP,
             VANDO_PEC.REGISTRO_ABATE R,
             VANDO_VEN.PRODUTO P,
             VANDO_MAT.MATERIAL M,
             VANDO_PCP.FAMILIA F,
             VANDO_PCP.LINHA_PRODUCAO LP,
             VANDO_FIS.EMPRESA EMP,
             VANDO_PCP.GRUPO GR,
             VANDO_PEC.DESTINO_ABATE DA,
             (SELECT DISTINCT
                    nvl(ip.sif, RR.SIF) SIF,
                    LE.ID_LOTE_ENTRADA,
                    E.CIDADE,
                    RR.MATURACAO_SANITARIA,
                    E.UF,
                    DA.ID_DESTINO_ABATE,
                    DA.DESCRICAO,
                    DA.CLASSIFICADO_ABATE,
                    DA.CLASSIFICACAO_RASTREABILIDADE,
                    DA.SIGLA,
                    LE.DATA_ABATE
               FROM VANDO_PEC.DESTINO_ABATE DA
                   ,VANDO_PCP.RECEPCAO_ITEM_RASTREADO RR
                   ,VANDO_VEN.RECEPCAO_PRODUTO RP
                   ,VANDO_VEN.ITEM_RECEPCAO_PRODUTO IP
                   ,VANDO_PCP.LOTE_ENTRADA LE
                   ,VANDO_FIS.EMPRESA E
              WHERE DA.ID_DESTINO_ABATE           = RP.ID_DESTINO_ABATE
                AND RR.ID_RECEPCAO_PRODUTO        = RP.ID_RECEPCAO_PRODUTO
                AND RR.ID_RECEPCAO_ITEM_RASTREADO = IP.ID_RECEPCAO_ITEM_RASTREADO
                AND IP.ID_ITEM_RECEPCAO_PRODUTO   = LE.ID_ITEM_RECEPCAO_PRODUTO
                AND E.SIF(+)                      = RR.SIF
             ) TR,
             VANDO_PEC.PARAMETROS PR
       WHERE P.ID_GRUPO                      = GR.ID_GRUPO(+)
         AND LE.ID_LOTE_ENTRADA              = PD.ID_LOTE_ENTRADA
         AND LE.ID_LOTE_ENTRADA              = Q.ID_LOTE_ENTRADA (+)
         AND R.ID_LOTE_ABATE                 = LA.ID_LOTE_ABATE(+)
         AND PD.ID_REGISTRO_ABATE            = R.ID_REGISTRO_ABATE(+)
         AND tp.ID_FAMILIA                   = F.ID_FAMILIA(+)
         AND P.ID_GRUPO                      = GR.ID_GRUPO(+)
         AND P.CODIGO_MATERIAL               = M.CODIGO_MATERIAL
         AND PD.SEQUENCIAL_PRODUTO           = P.SEQUENCIAL_PRODUTO
         AND OP.ID_PROCEDENCIA               = PR.ID_PROCEDENCIA
         AND PD.ID_ORDEM_PRODUCAO            = OP.ID_ORDEM_PRODUCAO
         AND OP.ID_TABELA_PCP                = TP.ID_TABELA_PCP
         AND TP.ID_LINHA_PRODUCAO            = LP.ID_LINHA_PRODUCAO
         AND LP.CODIGO_EMPRESA               = EMP.CODIGO_EMPRESA
         AND EMP.CODIGO_EMPRESA              = PR.CODIGO_EMPRESA(+)
         AND TP.ID_TABELA_PCP                = :ID_TABELA_PCP
         AND Q.ID_LOTE_ENTRADA               = TR.ID_LOTE_ENTRADA(+)
         AND R.ID_REGISTRO_ABATE             = HI.ID_REGISTRO_ABATE (+)
         AND NVL(HI.BANDA,1) = NVL(Q.BANDA,1)
         AND HI.ID_HISTORICO_ABERTURA_CAMARA = HC.ID_HISTORICO_ABERTURA_CAMARA(+)
         AND NVL(LE.PROCEDENCIA,NVL(DECODE(NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0), 1, DECODE(Q.BANDA, 1, R.PROCEDENCIA_FINAL, R.PROCEDENCIA_FINAL_B), R.PROCEDENCIA_FINAL), LA.ID_DESTINO_ABATE) ) = DA.ID_DESTINO_ABATE
         AND EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)
)
GROUP BY DESCRICAO,
         RASTREABILIDADE,
         CERTIFICADO_SANITARIO,
         SIGLA,
         DATA_ABATE,
         DATA_PRODUCAO,
         SIF
ORDER BY DESCRICAO,
         RASTREABILIDADE,
         CERTIFICADO_SANITARIO,
         SIGLA,
         DATA_ABATE DESC,
         DATA_PRODUCAO,
         SIF)SQL");

// Finds orders that have weighings but no row at all in lote_entrada, the kind the other
// statements expect under key 4. The window applies to the date of the production order, since
// there is no output lot to take a date from. Line, product and, if switched on, slaughter date
// narrow the result, but the typed order list does not: the PDF test still expects such an order
// when only 501 is asked for. With the slaughter filter on, a weighing without a slaughter record
// drops out, because BETWEEN is not true for null. The text opens with a line comment, so joining
// its lines into one would comment out the whole statement.
extern const QString kSqlEntradasSemSaidas = QStringLiteral(R"SQL(--Entradas sem saída
      SELECT DISTINCT TP.ID_TABELA_PCP OP
        
        FROM VANDO_PEC.PESAGEM_DESOSSA PD,
             VANDO_PCP.ORDEM_PRODUCAO OP,
             VANDO_PCP.PROCEDENCIA PR,
             VANDO_PCP.TABELA_PCP TP,
             VANDO_PEC.REGISTRO_ABATE R,
             VANDO_VEN.PRODUTO P,
             VANDO_MAT.MATERIAL M,
             VANDO_PCP.FAMILIA F,
             VANDO_PCP.LINHA_PRODUCAO LP,
             VANDO_FIS.EMPRESA EMP,
             VANDO_PCP.GRUPO GR

       WHERE P.ID_GRUPO                      = GR.ID_GRUPO(+)
         AND PD.ID_REGISTRO_ABATE            = R.ID_REGISTRO_ABATE(+)         
         AND PD.SEQUENCIAL_PRODUTO           = P.SEQUENCIAL_PRODUTO
         AND P.CODIGO_MATERIAL               = M.CODIGO_MATERIAL
         AND OP.ID_PROCEDENCIA               = PR.ID_PROCEDENCIA
         AND P.CODIGO_PRODUTO                = DECODE(:CODIGO_PRODUTO, 0, P.CODIGO_PRODUTO, :CODIGO_PRODUTO)
         AND PD.ID_ORDEM_PRODUCAO            = OP.ID_ORDEM_PRODUCAO
         AND OP.ID_TABELA_PCP                = TP.ID_TABELA_PCP
         AND TP.ID_LINHA_PRODUCAO            = LP.ID_LINHA_PRODUCAO
         AND LP.CODIGO_EMPRESA               = EMP.CODIGO_EMPRESA
         AND tp.ID_FAMILIA                   = F.ID_FAMILIA(+)
         AND P.ID_GRUPO                      = GR.ID_GRUPO(+)
         AND LP.ID_LINHA_PRODUCAO            = DECODE(:ID_LINHA_PRODUCAO, 0, LP.ID_LINHA_PRODUCAO, :ID_LINHA_PRODUCAO)
         AND (((:FILTRAR_DATA_ABATE = 1) AND (R.DATA_ABATE BETWEEN :DATA_ABATE_INICIAL AND :DATA_ABATE_FINAL)) OR (:FILTRAR_DATA_ABATE = 0))
         AND NOT EXISTS (SELECT 1 FROM VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_TABELA_PCP = OP.ID_TABELA_PCP)
         AND (OP.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL))SQL");

// Production-order lookup: fragments joined without line breaks.
extern const QString kSqlPesquisaOrdemBase = QStringLiteral(
    "select /*PRG #7867*/ 0 SEL, t.Id_Tabela_Pcp \"Ordem de Produção\", t.descricao \"Descrição\" "
    "FROM vando_pcp.tabela_pcp t   WHERE t.origem = 'P' ");
// Ends after "between", so the caller has to add both dates with an "and" between them before any
// other fragment follows. The leading blanks keep it apart from the text before it, and the "and"
// is valid because the base already has a condition.
extern const QString kSqlPesquisaOrdemDatas = QStringLiteral("   and t.Data_Programacao between ");
extern const QString kSqlPesquisaOrdemLinha = QStringLiteral("   and t.id_linha_producao = ");
// Complete as it stands, with nothing to append. It hides the orders already stored under key 1,
// so they are not offered again. The stored numbers must not be null: a single null makes NOT IN
// untrue for every row, and the lookup would come back empty.
extern const QString kSqlPesquisaOrdemExclui =
    QStringLiteral("   and t.Id_Tabela_Pcp not in (select numero from vando.clausula_in where chave = 1)");

// Destinations that can still be added: those already under key 3 are left out, by the same sigla
// that the destination filter of the report compares. NOT EXISTS keeps working if the list holds a
// null, where NOT IN would return nothing. The ativo column is returned but not used as a
// condition, so inactive destinations are listed too. The quoted aliases keep their accents and
// capitals. The pieces are joined without line breaks, so the blanks at their ends separate the
// words.
extern const QString kSqlPesquisaDestino = QStringLiteral(
    "select 0 SEL , d.sigla \"Destino\"       ,d.descricao \"Descrição\"       , d.ativo   "
    "from vando_pec.destino_abate d  where d.tipo_destino = 'D'    and not exists "
    "(select 1 from vando.clausula_in c where c.chave = 3 and c.caracter = d.sigla)  order by sigla ");

// Lists every product without filter or parameter. The code in the first column is what the report
// statements compare with :CODIGO_PRODUTO, where 0 stands for all products.
extern const QString kSqlPesquisaProduto = QStringLiteral(
    "SELECT p.codigo_produto \"Código\",        p.descricao \"Descrição\"   "
    "FROM vando_ven.produto p  ORDER BY p.codigo_produto ");

// SelecionaOrdensProducao: one line each, the optional ones chosen by the filters.
extern const QStringList kSqlSelecionaOrdensInicio = {
    QStringLiteral(" select distinct l.id_tabela_pcp  "),
    QStringLiteral("   from vando_pcp.lote_entrada l  "),
    QStringLiteral(" where 1 =1 "),
};
// The line id is appended as text, and only when a line is chosen, since 0 would be taken
// literally here. It can start with "and" because the opening lines end in the condition 1 = 1,
// which lets any of the optional lines follow, or none of them.
extern const QString kSqlSelecionaOrdensLinha = QStringLiteral("  and l.id_linha_producao = ");
// Used with the production date filter. Both ends of the range are included, so one day is asked
// for by binding the same date twice. The parameter names differ from :data_inicial and
// :data_final of the main statement, so each statement needs its own binding.
extern const QString kSqlSelecionaOrdensProducao =
    QStringLiteral("    and l.data_producao between :data_producao_inicial and :data_producao_final ");
// Used with the slaughter date filter; together with the production line above it narrows the
// result further, as both are joined by "and". Lots without a slaughter date do not pass it,
// because a comparison with null is not true.
extern const QString kSqlSelecionaOrdensAbate =
    QStringLiteral("    and l.data_abate between :data_abate_inicial and :data_abate_final  ");
// Closes the statement whatever optional lines were chosen. Without it, lots that belong to no
// order would add one null row to the distinct ids, and a null stored under key 1 would leave the
// order lookup with its NOT IN condition empty.
extern const QString kSqlSelecionaOrdensFim = QStringLiteral("    and l.id_tabela_pcp is not null  ");

} // namespace r20::report::sql
