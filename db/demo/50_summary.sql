-- The fee summary 收费汇总 (form 3007, type 38, menu id 3007): the charge lines as the
-- table-valued function feesum returns them, summed per area (building) and, in the
-- second definition, per area with one column per billing month.
--
-- feesum(@begindate datetime, @flag int): the charge lines of documents dated from
-- @begindate; @flag 1 counts confirmed documents only (status 1 and later, as every
-- report does), 0 all of them. 笔数 counts the documents (each once, whatever its lines);
-- 数量 adds up within one fee item and unit only, so it has no grand total.

DELETE FROM _sysprocedure WHERE name = 'feesum';
DELETE FROM _sysprocedureparam WHERE procname = 'feesum';
INSERT INTO _sysprocedure (name, kind, body) VALUES ('feesum', 'function',
 'select ifnull(c.building, '''') as area, h.monthid as month, h.cltcode as cltcode, h.cltname as cltname,
         d.itemname as itemname, d.quantity as qty, d.totalmoney as amount, h.doccode as doccode,
         ifnull(d.unit, '''') as unit
  from chargedoc_h h join chargedoc_d d on d.doccode = h.doccode
  left join customer c on c.cltcode = h.cltcode
  where h.docdate >= @begindate and (@flag = 0 or h.docstatus >= 1)');
INSERT INTO _sysprocedureparam (procname, ordinal, paramname, data_type, maxlength, numprecision, numscale, mode) VALUES
  ('feesum', 1, '@begindate', 'datetime', NULL, NULL, NULL, 'IN'),
  ('feesum', 2, '@flag', 'int', NULL, 10, 0, 'IN');

-- Charges of the two months before this one (confirmed), so that the months spread out.
-- Customers whose current documents the demo works with are left alone.
INSERT INTO chargedoc_d (rowid, doccode, docitem, itemcode, itemname, unit, price, quantity, totalmoney, memo) VALUES
  ('000391', 'SF00000091', 1, 'F01', '物业管理费', '平方米', 1.80, 112.30, 202.14, NULL),
  ('000392', 'SF00000092', 1, 'F01', '物业管理费', '平方米', 1.80, 135.00, 243.00, NULL),
  ('000393', 'SF00000092', 2, 'F04', '停车费', '月', 150.00, 1, 150.00, NULL),
  ('000394', 'SF00000093', 1, 'F01', '物业管理费', '平方米', 1.80, 112.30, 202.14, NULL),
  ('000395', 'SF00000094', 1, 'F01', '物业管理费', '平方米', 1.80, 98.60, 177.48, NULL);

INSERT INTO chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno,
                         payway, totalmoney, hdtext, entername, enterdate, modifyname, modifydate,
                         postname, postdate, CT)
SELECT code, 2001, d, 1, strftime('%Y-%m', d), strftime('%Y-%m', d), clt, name, room, '现金', total, NULL,
       '管理员', d || ' 10:00:00', '管理员', d || ' 10:00:00', '管理员', d || ' 10:05:00', 2
FROM (SELECT 'SF00000091' AS code, date('now', 'localtime', 'start of month', '-2 months', '+4 days') AS d,
             'K0002' AS clt, '李秀英' AS name, '202' AS room, 202.14 AS total
      UNION ALL SELECT 'SF00000092', date('now', 'localtime', 'start of month', '-2 months', '+6 days'),
             'K0004', '刘芳', '1203', 393.00
      UNION ALL SELECT 'SF00000093', date('now', 'localtime', 'start of month', '-1 months', '+3 days'),
             'K0002', '李秀英', '202', 202.14
      UNION ALL SELECT 'SF00000094', date('now', 'localtime', 'start of month', '-1 months', '+8 days'),
             'K0005', '陈静', '803', 177.48);

DELETE FROM gform WHERE formid = 3007;
INSERT INTO gform (formid, formname, hdtable, index1) VALUES (3007, '收费汇总', 'feesum', 'area');

DELETE FROM gfield WHERE formid = 3007;
-- Parameters (headflag 0): named as feesum's parameters without "@".
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, gridlength, keyinput, initvalue)
VALUES
  (3007, 'begindate', '开始日期', 0, 1, 1, 5, 1, 1, 1, 0, 0, 1, NULL),
  (3007, 'flag',      '已确认(1/0)', 0, 2, 1, 1, 1, 2, 1, 0, 0, 1, NULL);
-- The function's result columns (headflag 1): conditions and footers.
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, showongrid, gridlength,
                    StatisFlag, data_type, sumfield, displayformat)
VALUES
  (3007, 'area',     '区域',     1, 10, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3007, 'month',    '月份',     1, 11, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3007, 'cltcode',  '客户编码', 1, 12, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3007, 'cltname',  '客户',     1, 13, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3007, 'itemname', '收费项目', 1, 14, 1, 1, 1, 10, 1, 'varchar', 0, NULL),
  (3007, 'qty',      '数量',     1, 15, 1, 1, 1, 8,  1, 'float',   0, '#,##0.00'),
  (3007, 'amount',   '金额',     1, 16, 1, 1, 1, 10, 1, 'money',   1, '#,##0.00'),
  (3007, 'doccode',  '单据号',   1, 17, 1, 1, 1, 10, 1, 'varchar', 1, NULL),
  (3007, 'unit',     '单位',     1, 18, 1, 1, 1, 6,  1, 'varchar', 0, NULL);

DELETE FROM _sysStatis WHERE formid = 3007;
INSERT INTO _sysStatis (formid, StatisID, StatisName, CrossField) VALUES
  (3007, '1', '按区域汇总', NULL),
  (3007, '2', '按区域分月汇总', 'month'),
  (3007, '3', '按收费项目汇总', NULL);

DELETE FROM _sysStatisdetail WHERE formid = 3007;
INSERT INTO _sysStatisdetail (formid, StatisID, Sequence, fieldid, StatisType, FieldCaption, DisplayWidth) VALUES
  (3007, '1', 1, 'area',     '分组', '区域',     80),
  (3007, '1', 2, 'doccode',  '去重计数', '笔数', 60),
  (3007, '1', 3, 'amount',   '汇总', '金额',     100),
  (3007, '2', 1, 'area',     '分组', '区域',     80),
  (3007, '2', 2, 'amount',   '汇总', '金额',     100),
  (3007, '3', 1, 'itemname', '分组', '收费项目', 100),
  (3007, '3', 2, 'unit',     '分组', '单位',     50),
  (3007, '3', 3, 'qty',      '汇总', '数量',     80),
  (3007, '3', 4, 'amount',   '汇总', '金额',     100);

-- Reports of the print menu, one per plain definition, named as it: the definition
-- chosen for "打开" is the one to print.
DELETE FROM _sysreport WHERE formid = 3007 AND formtype = 38;
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (3007, 38, '按区域汇总', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="按区域汇总" width="210" height="297" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <band type="title" height="20">
    <label x="0" y="2" w="190" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">收费汇总（按区域）</label>
    <field x="0" y="12" w="190" h="6" size="9" bold="0" italic="0" align="hcenter vcenter" wrap="0" pipeline="conditions" field="text"/>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="60" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">区域</label>
    <label x="60" y="1" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">笔数</label>
    <label x="90" y="1" w="40" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">金额</label>
    <line x="0" y="7.5" w="190" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="DTtable">
    <field x="0" y="0.5" w="60" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="area"/>
    <field x="60" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" wrap="0" pipeline="DTtable" field="doccode"/>
    <field x="90" y="0.5" w="40" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="amount"/>
  </band>
  <band type="summary" height="9">
    <line x="0" y="0.5" w="190" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
    <label x="0" y="1.5" w="40" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">合计</label>
    <field x="60" y="1.5" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0" wrap="0" pipeline="DTtable" field="doccode" aggregate="sum"/>
    <field x="90" y="1.5" w="40" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="amount" aggregate="sum"/>
  </band>
</zorixreport>'),
(3007, 38, '按收费项目汇总', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="按收费项目汇总" width="210" height="297" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <band type="title" height="20">
    <label x="0" y="2" w="190" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">收费汇总（按收费项目）</label>
    <field x="0" y="12" w="190" h="6" size="9" bold="0" italic="0" align="hcenter vcenter" wrap="0" pipeline="conditions" field="text"/>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="60" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">收费项目</label>
    <label x="60" y="1" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">数量</label>
    <label x="92" y="1" w="16" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">单位</label>
    <label x="108" y="1" w="40" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">金额</label>
    <line x="0" y="7.5" w="190" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="DTtable">
    <field x="0" y="0.5" w="60" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="itemname"/>
    <field x="60" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="qty"/>
    <field x="92" y="0.5" w="16" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="unit"/>
    <field x="108" y="0.5" w="40" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="amount"/>
  </band>
  <band type="summary" height="9">
    <line x="0" y="0.5" w="190" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
    <label x="0" y="1.5" w="40" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">合计</label>
    <field x="108" y="1.5" w="40" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="amount" aggregate="sum"/>
  </band>
</zorixreport>');

-- On the menu beside the other queries; the menu-id box opens it (type 3007).
DELETE FROM _sysmenu WHERE rowid = '000035';
INSERT INTO _sysmenu (rowid, menuid, menuname, formid, formtype, parentmenu, treecontrol, actived) VALUES
  ('000035', '3007', '收费汇总', 3007, 38, '000030', '000030000035', 1);
