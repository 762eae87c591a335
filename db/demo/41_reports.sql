-- The report-function forms (form type 18): the store's movements (8009) and stock
-- summary (8010), and the document amounts per customer (3002) and per material (3003).
-- The parameter fields carry the names the functions read; the stock forms take dates,
-- the amount forms periods "yyyy-mm" as text (they compare as text with the month).

DELETE FROM gform WHERE formid IN (3002, 3003, 8009, 8010);
INSERT INTO gform (formid, formname, index1) VALUES
  (8009, '材料出入库明细', 'DocDate;DocCode'),
  (8010, '材料收发存汇总', 'stcode;matcode'),
  (3002, '客户单据金额汇总', 'cltcode'),
  (3003, '材料单据金额汇总', 'matcode');

DELETE FROM gfield WHERE formid IN (3002, 3003, 8009, 8010);
-- Parameters: the same eleven for both stock forms.
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, gridlength, readonly, keyinput)
SELECT f.formid, p.fieldid, p.fieldname, 0, p.statisid, 1, p.ct, p.rowno, p.colno, 1, 0, 0, 0, p.ki
FROM (SELECT 8009 AS formid UNION ALL SELECT 8010) f
CROSS JOIN (SELECT 'begindate' AS fieldid, '开始日期' AS fieldname, 1 AS statisid, 5 AS ct, 1 AS rowno, 1 AS colno, 1 AS ki
            UNION ALL SELECT 'enddate', '结束日期', 2, 5, 1, 2, 1
            UNION ALL SELECT 'stcode', '仓库', 3, 1, 2, 1, 0
            UNION ALL SELECT 'matcode', '材料编码', 4, 1, 2, 2, 0
            UNION ALL SELECT 'matgroup', '材料分类', 5, 1, 3, 1, 0
            UNION ALL SELECT 'rootgroup', '材料大类', 6, 1, 3, 2, 0
            UNION ALL SELECT 'cv1', '特征1', 7, 1, 4, 1, 0
            UNION ALL SELECT 'cv2', '特征2', 8, 1, 4, 2, 0
            UNION ALL SELECT 'cv3', '特征3', 9, 1, 5, 1, 0
            UNION ALL SELECT 'cv4', '特征4', 10, 1, 5, 2, 0
            UNION ALL SELECT 'cv5', '特征5', 11, 1, 6, 1, 0) p;

INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, gridlength, readonly, keyinput)
VALUES
  (3002, 'begindate', '开始月份', 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1),
  (3002, 'enddate',   '结束月份', 0, 2, 1, 1, 1, 2, 1, 0, 0, 0, 1),
  (3003, 'begindate', '开始月份', 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1),
  (3003, 'enddate',   '结束月份', 0, 2, 1, 1, 1, 2, 1, 0, 0, 0, 1);

-- Result columns.
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, gridlength, displayformat, readonly, keyinput, sumfield)
VALUES
  (8010, 'stcode',   '仓库',       1, 20, 1, 0, 0, 0, 0, 1, 50, NULL, 1, 0, 0),
  (8010, 'matcode',  '材料编码',   1, 21, 1, 0, 0, 0, 0, 1, 70, NULL, 1, 0, 0),
  (8010, 'uom',      '单位',       1, 22, 1, 0, 0, 0, 0, 1, 40, NULL, 1, 0, 0),
  (8010, 'cv1',      '特征|1',     1, 23, 1, 0, 0, 0, 0, 1, 40, NULL, 1, 0, 0),
  (8010, 'cv2',      '特征|2',     1, 24, 1, 0, 0, 0, 0, 1, 40, NULL, 1, 0, 0),
  (8010, 'cv3',      '特征|3',     1, 25, 1, 0, 0, 0, 0, 1, 40, NULL, 1, 0, 0),
  (8010, 'cv4',      '特征|4',     1, 26, 1, 0, 0, 0, 0, 1, 40, NULL, 1, 0, 0),
  (8010, 'cv5',      '特征|5',     1, 27, 1, 0, 0, 0, 0, 1, 40, NULL, 1, 0, 0),
  (8010, 'prestock', '数量|期初',  1, 28, 1, 0, 0, 0, 0, 1, 70, '#,##0.##', 1, 0, 1),
  (8010, 'indigit',  '数量|入库',  1, 29, 1, 0, 0, 0, 0, 1, 70, '#,##0.##', 1, 0, 1),
  (8010, 'outdigit', '数量|出库',  1, 30, 1, 0, 0, 0, 0, 1, 70, '#,##0.##', 1, 0, 1),
  (8010, 'stock',    '数量|结存',  1, 31, 1, 0, 0, 0, 0, 1, 70, '#,##0.##', 1, 0, 1),
  (8009, 'DocDate',  '日期',       1, 20, 1, 0, 0, 0, 0, 1, 80, NULL, 1, 0, 0),
  (8009, 'DocCode',  '单号',       1, 21, 1, 0, 0, 0, 0, 1, 70, NULL, 1, 0, 0),
  (8009, 'DocType',  '类型',       1, 22, 1, 0, 0, 0, 0, 1, 50, NULL, 1, 0, 0),
  (8009, 'stcode',   '仓库',       1, 23, 1, 0, 0, 0, 0, 1, 50, NULL, 1, 0, 0),
  (8009, 'cltName',  '客户',       1, 24, 1, 0, 0, 0, 0, 1, 70, NULL, 1, 0, 0),
  (8009, 'MatCode',  '材料编码',   1, 25, 1, 0, 0, 0, 0, 1, 70, NULL, 1, 0, 0),
  (8009, 'MatName',  '材料名称',   1, 26, 1, 0, 0, 0, 0, 1, 90, NULL, 1, 0, 0),
  (8009, 'UOM',      '单位',       1, 27, 1, 0, 0, 0, 0, 1, 40, NULL, 1, 0, 0),
  (8009, 'indigit',  '数量|入库',  1, 28, 1, 0, 0, 0, 0, 1, 60, '#,##0.##', 1, 0, 1),
  (8009, 'outdigit', '数量|出库',  1, 29, 1, 0, 0, 0, 0, 1, 60, '#,##0.##', 1, 0, 1),
  (8009, 'price',    '单价',       1, 30, 1, 0, 0, 0, 0, 1, 60, '#,##0.00##', 1, 0, 0),
  (8009, 'totalmoney', '金额',     1, 31, 1, 0, 0, 0, 0, 1, 80, '#,##0.00', 1, 0, 1),
  (8009, 'HDtext',   '摘要',       1, 32, 1, 0, 0, 0, 0, 1, 120, NULL, 1, 0, 0),
  (3002, 'cltcode',  '客户编码',   1, 20, 1, 0, 0, 0, 0, 1, 80, NULL, 1, 0, 0),
  (3002, 'totalmoney2', '单据金额', 1, 21, 1, 0, 0, 0, 0, 1, 100, '#,##0.00', 1, 0, 1),
  (3003, 'matcode',  '材料编码',   1, 20, 1, 0, 0, 0, 0, 1, 80, NULL, 1, 0, 0),
  (3003, 'totalmoney2', '单据金额', 1, 21, 1, 0, 0, 0, 0, 1, 100, '#,##0.00', 1, 0, 1);

-- The menu: the amount forms in place of the placeholders, the stock forms in a folder.
UPDATE _sysmenu SET menuname = '客户单据金额汇总', formtype = 18 WHERE menuid = '3002';
UPDATE _sysmenu SET menuname = '材料单据金额汇总', formtype = 18 WHERE menuid = '3003';
INSERT INTO _sysmenu (rowid, menuid, menuname, formid, formtype, parentmenu, treecontrol, actived) VALUES
  ('000050', '05',   '材料管理',       NULL, 0,  NULL,     '000050',       1),
  ('000051', '8009', '材料出入库明细', 8009, 18, '000050', '000050000051', 1),
  ('000052', '8010', '材料收发存汇总', 8010, 18, '000050', '000050000052', 1);

-- A report on the stock summary's print menu: the parameters in the title, a line per key.
DELETE FROM _sysreport WHERE formid = 8010 AND formtype = 18;
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (8010, 18, '收发存汇总表', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="myREPORT" width="215.9" height="279.4" orientation="portrait" left="6.35" top="6.35" right="6.35" bottom="6.35"/>
  <band type="title" height="20">
    <label x="0" y="2" w="203" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">材料收发存汇总表</label>
    <field x="60" y="12" w="40" h="6" size="9" bold="0" italic="0" align="right vcenter" wrap="0" pipeline="hdtable" field="begindate"/>
    <label x="100" y="12" w="6" h="6" size="9" bold="0" italic="0" align="hcenter vcenter" wrap="0">至</label>
    <field x="106" y="12" w="40" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="enddate"/>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="20" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">仓库</label>
    <label x="20" y="1" w="30" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">材料编码</label>
    <label x="50" y="1" w="16" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">单位</label>
    <label x="66" y="1" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">期初</label>
    <label x="90" y="1" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">入库</label>
    <label x="114" y="1" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">出库</label>
    <label x="138" y="1" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">结存</label>
    <line x="0" y="7.5" w="203" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="DTtable">
    <field x="0" y="0.5" w="20" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="stcode"/>
    <field x="20" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="matcode"/>
    <field x="50" y="0.5" w="16" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="uom"/>
    <field x="66" y="0.5" w="24" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="prestock"/>
    <field x="90" y="0.5" w="24" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="indigit"/>
    <field x="114" y="0.5" w="24" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="outdigit"/>
    <field x="138" y="0.5" w="24" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="stock"/>
  </band>
  <band type="summary" height="9">
    <line x="0" y="0.5" w="203" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
    <label x="0" y="1.5" w="46" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">合计</label>
    <field x="66" y="1.5" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="prestock" aggregate="sum"/>
    <field x="90" y="1.5" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="indigit" aggregate="sum"/>
    <field x="114" y="1.5" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="outdigit" aggregate="sum"/>
    <field x="138" y="1.5" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.##" wrap="0" pipeline="DTtable" field="stock" aggregate="sum"/>
  </band>
</zorixreport>');

-- A list of stock counts whose book stock is looked up in the stock summary: the
-- lookup is preset with the row's stock place, material and dates, so Enter on the
-- field brings back that key's closing stock at once.
INSERT INTO gform (formid, formname, hdtable, index1, showadd, showdel, showsave, showfind, queryform, refresh_aftersave)
VALUES (8011, '库存盘点', 'imatcheck', 'begindate;stcode;matcode', 1, 1, 1, 1, 0, 0);
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, GridControlType, gridlength, displayformat, readonly, keyinput, ft, FTFormType, fK,
                    seekgroupid, spremissfield, dpremissfield, StatisFlag, data_type)
VALUES
  (8011, 'stcode',     '仓库',     0, 1, 1, 1, 1, 1, 1, 1, 1, 50, NULL, 0, 1, NULL, 0, NULL, NULL, NULL, NULL, 1, 'varchar'),
  (8011, 'matcode',    '材料编码', 0, 2, 1, 1, 1, 2, 1, 1, 1, 70, NULL, 0, 1, NULL, 0, NULL, NULL, NULL, NULL, 1, 'varchar'),
  (8011, 'begindate',  '开始日期', 0, 3, 1, 1, 2, 1, 1, 1, 1, 80, NULL, 0, 1, NULL, 0, NULL, NULL, NULL, NULL, 1, 'varchar'),
  (8011, 'enddate',    '结束日期', 0, 4, 1, 1, 2, 2, 1, 1, 1, 80, NULL, 0, 1, NULL, 0, NULL, NULL, NULL, NULL, 1, 'varchar'),
  (8011, 'bookstock',  '账面结存', 0, 5, 1, 3, 3, 1, 1, 1, 3, 70, '#,##0.##', 0, 0, '8010', 18, 'stock', 'bookstock',
   'stcode;matcode;begindate;enddate', 'stcode;matcode;begindate;enddate', 1, 'float'),
  (8011, 'countstock', '实盘数量', 0, 6, 1, 1, 3, 2, 1, 1, 1, 70, '#,##0.##', 0, 0, NULL, 0, NULL, NULL, NULL, NULL, 1, 'float'),
  (8011, 'memo',       '备注',     0, 7, 1, 1, 4, 1, 2, 1, 1, 120, NULL, 0, 0, NULL, 0, NULL, NULL, NULL, NULL, 1, 'varchar');

INSERT INTO imatcheck (rowid, stcode, matcode, begindate, enddate, bookstock, countstock, memo)
SELECT r.rowid, r.stcode, r.matcode, date('now', 'localtime', 'start of month', '-1 months'),
       date('now', 'localtime', 'start of month', '-1 days'), 0, r.counted, r.memo
FROM (SELECT 'PD0001' AS rowid, 'WH1' AS stcode, 'M001' AS matcode, 44 AS counted, '楼道灯管' AS memo
      UNION ALL SELECT 'PD0002', 'WH1', 'M004', 93, '水管少1米'
      UNION ALL SELECT 'PD0003', 'WH2', 'M005', 4, NULL) r;

INSERT INTO _sysmenu (rowid, menuid, menuname, formid, formtype, parentmenu, treecontrol, actived) VALUES
  ('000053', '8011', '库存盘点', 8011, 1, '000050', '000050000053', 1);
