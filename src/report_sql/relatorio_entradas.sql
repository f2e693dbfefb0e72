SELECT DESCRICAO,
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
         SIF
