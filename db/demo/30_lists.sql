-- Demo reference lists of the fee office, each a single-table list (form type 1):
--   1001 费用项目  fee items           (feeitem)
--   1002 客户资料  customers           (customer): a lookup into the fee items, formula fields
--   1006 月份设置  billing months      (feemonth)
--   3001 收费明细  charge lines, read only (chargedoc_d): the fee items' drill-through target
-- The menu (20_shell.sql) and the main window's shortcut buttons open these form ids.
-- This file replaces whatever earlier files gave these forms.

DELETE FROM gfield WHERE formid IN (1001, 1002, 1006, 3001);
DELETE FROM _sysfunclink WHERE origformid IN (1001, 1002, 1006, 3001);
DELETE FROM _sysreport WHERE formid IN (1001, 1002, 1006, 3001);

INSERT OR REPLACE INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind,
                              queryform, refresh_aftersave)
VALUES
  (1001, '费用项目', 'feeitem', NULL, 'itemcode', 1, 1, 1, 1, 0, 0),
  (1002, '客户资料', 'customer', NULL, 'cltcode', 1, 1, 1, 1, 0, 1),
  (1006, '月份设置', 'feemonth', NULL, 'monthid', 1, 1, 1, 1, 0, 0),
  (3001, '收费明细', 'chargedoc_d', NULL, 'doccode;docitem', 0, 0, 0, 1, 1, 0);

-- Columns: caption, order, grid width and format; keyinput = required; StatisFlag = offered
-- in the query panel; data_type picks the query operators.
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, GridControlType, gridlength, displayformat, sumfield, readonly, keyinput,
                    initvalue, StatisFlag, data_type, ft)
VALUES
  (1001, 'itemcode', '项目编码', 0, 1, 1, 1, 1, 1, 1, 1, 1, 70,  NULL,   0, 0, 1, NULL, 1, 'varchar', NULL),
  (1001, 'itemname', '项目名称', 0, 2, 1, 1, 1, 2, 1, 1, 1, 120, NULL,   0, 0, 1, NULL, 1, 'varchar', NULL),
  (1001, 'unit',     '计费单位', 0, 3, 1, 1, 2, 1, 1, 1, 1, 60,  NULL,   0, 0, 0, NULL, 0, 'varchar', NULL),
  (1001, 'price',    '月单价',   0, 4, 1, 1, 2, 2, 1, 1, 1, 70,  '0.00##', 0, 0, 0, NULL, 1, 'money',   NULL),
  (1001, 'calcmode', '计费方式', 0, 5, 1, 2, 3, 1, 1, 1, 2, 70,  NULL,   0, 0, 0, NULL, 1, 'varchar', '102'),
  (1001, 'actived',  '启用',     0, 6, 1, 6, 3, 2, 1, 1, 6, 40,  NULL,   0, 0, 0, '1',  1, 'int',     NULL),
  (1001, 'memo',     '备注',     0, 7, 1, 1, 4, 1, 2, 1, 1, 160, NULL,   0, 0, 0, NULL, 0, 'varchar', NULL),
  (1001, 'rowid',    '行号',     0, 8, 0, 0, 0, 0, 0, 0, 0, 60,  NULL,   0, 1, 0, NULL, 0, 'varchar', NULL),

  (1002, 'cltcode',     '客户编码', 0, 1,  1, 1, 1, 1, 1, 1, 1, 70,  NULL,        0, 0, 1, NULL, 1, 'varchar',  NULL),
  (1002, 'cltname',     '客户名称', 0, 2,  1, 1, 1, 2, 1, 1, 1, 80,  NULL,        0, 0, 1, NULL, 1, 'varchar',  NULL),
  (1002, 'building',    '房间|楼栋', 0, 3, 1, 1, 2, 1, 1, 1, 1, 50,  NULL,        0, 0, 0, NULL, 1, 'varchar',  NULL),
  (1002, 'unitno',      '房间|单元', 0, 4, 1, 1, 2, 2, 1, 1, 1, 50,  NULL,        0, 0, 0, NULL, 0, 'varchar',  NULL),
  (1002, 'roomno',      '房间|房号', 0, 5, 1, 1, 2, 3, 1, 1, 1, 50,  NULL,        0, 0, 0, NULL, 1, 'varchar',  NULL),
  (1002, 'area',        '建筑面积', 0, 6,  1, 1, 3, 1, 1, 1, 1, 70,  '#,##0.00',  1, 0, 0, NULL, 1, 'float',    NULL),
  (1002, 'itemcode',    '收费项目', 0, 7,  1, 3, 3, 2, 1, 1, 3, 70,  NULL,        0, 0, 0, NULL, 1, 'varchar',  NULL),
  (1002, 'itemname',    '项目名称', 0, 8,  1, 1, 3, 3, 1, 1, 1, 90,  NULL,        0, 1, 0, NULL, 0, 'varchar',  NULL),
  (1002, 'price',       '月单价',   0, 9,  1, 1, 4, 1, 1, 1, 1, 60,  '0.00##',    0, 1, 0, NULL, 0, 'float',    NULL),
  (1002, 'monthfee',    '月费',     0, 10, 1, 1, 4, 2, 1, 1, 1, 70,  '#,##0.00',  1, 1, 0, NULL, 1, 'float',    NULL),
  (1002, 'yearfee',     '年费',     0, 11, 1, 1, 4, 3, 1, 1, 1, 80,  '#,##0.00',  1, 1, 0, NULL, 1, 'float',    NULL),
  (1002, 'phone',       '联系电话', 0, 12, 1, 1, 5, 1, 1, 1, 1, 90,  NULL,        0, 0, 0, NULL, 0, 'varchar',  NULL),
  (1002, 'checkindate', '入住日期', 0, 13, 1, 5, 5, 2, 1, 1, 5, 80,  'yyyy-mm-dd', 0, 0, 0, NULL, 1, 'datetime', NULL),
  (1002, 'memo',        '备注',     0, 14, 1, 1, 6, 1, 2, 1, 1, 120, NULL,        0, 0, 0, NULL, 0, 'varchar',  NULL),
  (1002, 'rowid',       '行号',     0, 15, 0, 0, 0, 0, 0, 0, 0, 60,  NULL,        0, 1, 0, NULL, 0, 'varchar',  NULL),

  (1006, 'monthid',   '月份',       0, 1, 1, 1, 1, 1, 1, 1, 1, 70,  NULL,         0, 0, 1, NULL, 1, 'varchar',  NULL),
  (1006, 'monthname', '月份名称',   0, 2, 1, 1, 1, 2, 1, 1, 1, 90,  NULL,         0, 0, 1, NULL, 1, 'varchar',  NULL),
  (1006, 'begindate', '开始日期',   0, 3, 1, 5, 2, 1, 1, 1, 5, 80,  'yyyy-mm-dd', 0, 0, 0, NULL, 1, 'datetime', NULL),
  (1006, 'enddate',   '结束日期',   0, 4, 1, 5, 2, 2, 1, 1, 5, 80,  'yyyy-mm-dd', 0, 0, 0, NULL, 1, 'datetime', NULL),
  (1006, 'duedate',   '缴费截止日', 0, 5, 1, 5, 3, 1, 1, 1, 5, 80,  'yyyy-mm-dd', 0, 0, 0, NULL, 1, 'datetime', NULL),
  (1006, 'memo',      '备注',       0, 6, 1, 1, 4, 1, 2, 1, 1, 160, NULL,         0, 0, 0, NULL, 0, 'varchar',  NULL),
  (1006, 'rowid',     '行号',       0, 7, 0, 0, 0, 0, 0, 0, 0, 60,  NULL,         0, 1, 0, NULL, 0, 'varchar',  NULL),

  (3001, 'doccode',    '单据号',   0, 1, 1, 1, 1, 1, 1, 1, 1, 90,  NULL,       0, 1, 0, NULL, 1, 'varchar', NULL),
  (3001, 'docitem',    '序号',     0, 2, 1, 1, 1, 2, 1, 1, 1, 40,  NULL,       0, 1, 0, NULL, 0, 'int',     NULL),
  (3001, 'itemcode',   '项目编码', 0, 3, 1, 1, 2, 1, 1, 1, 1, 70,  NULL,       0, 1, 0, NULL, 1, 'varchar', NULL),
  (3001, 'itemname',   '项目名称', 0, 4, 1, 1, 2, 2, 1, 1, 1, 100, NULL,       0, 1, 0, NULL, 1, 'varchar', NULL),
  (3001, 'unit',       '单位',     0, 5, 1, 1, 3, 1, 1, 1, 1, 50,  NULL,       0, 1, 0, NULL, 0, 'varchar', NULL),
  (3001, 'price',      '单价',     0, 6, 1, 1, 3, 2, 1, 1, 1, 60,  '0.00##',   0, 1, 0, NULL, 0, 'float',   NULL),
  (3001, 'quantity',   '数量',     0, 7, 1, 1, 4, 1, 1, 1, 1, 60,  '0.00',     1, 1, 0, NULL, 0, 'float',   NULL),
  (3001, 'totalmoney', '金额',     0, 8, 1, 1, 4, 2, 1, 1, 1, 80,  '#,##0.00', 1, 1, 0, NULL, 1, 'float',   NULL),
  (3001, 'memo',       '备注',     0, 9, 1, 1, 5, 1, 2, 1, 1, 120, NULL,       0, 1, 0, NULL, 0, 'varchar', NULL);

-- The customer's fee item is looked up in the fee-item list (form 1001, the default
-- picker): only items in use are offered; code, name and price come back. Changing the
-- code by hand clears the name and price it came with.
UPDATE gfield
   SET ft = '1001', FTFormType = 0, fK = 'itemcode;itemname;price', seekgroupid = 'itemcode;itemname;price',
       efilter = 'actived=1', emptyrefdata = 'itemname;price'
 WHERE formid = 1002 AND fieldid = 'itemcode';

-- Formula fields: the monthly fee is area times price, the annual fee twelve months of it.
-- A change handler sits on every sum or formula field (area is summed; price carries
-- calcuField without a formula of its own, so that a price returned by the lookup
-- recomputes the fees too).
UPDATE gfield SET calcuField = 1 WHERE formid = 1002 AND fieldid = 'price';
UPDATE gfield SET calcuField = 1, formula = 'round(&area&*&price&, 2)' WHERE formid = 1002 AND fieldid = 'monthfee';
UPDATE gfield SET calcuField = 1, formula = 'round(&monthfee&*12, 2)' WHERE formid = 1002 AND fieldid = 'yearfee';

-- The demo customers pay the management fee of their area.
UPDATE customer
   SET itemcode = 'F01', itemname = '物业管理费', price = 1.80,
       monthfee = round(area * 1.80, 2), yearfee = round(area * 1.80, 2) * 12;

-- Drill-through: from a fee item to the charge lines made for it (ctrl+M), and to the
-- customers who pay it.
INSERT INTO _sysfunclink (origformid, origformtype, linkformid, linkformtype, linkdescribe, sortid, hotkey,
                          origfields, linkfields, link_datafields, self_datafields, linkmode, refresh_origform)
VALUES
  (1001, 1, '3001', 1, '收费明细', 1, 'ctrl+M', 'itemcode', 'itemcode', NULL, NULL, 0, 0),
  (1001, 1, '1002', 1, '缴费客户', 2, NULL,     'itemcode', 'itemcode', NULL, NULL, 0, 0);

-- Saved query conditions of the administrator (saved sets belong to the user name).
INSERT INTO _sysquery (username, formid, formtype, queryname) VALUES
  ('系统管理员', 1002, 1, '1栋客户'),
  ('系统管理员', 1001, 1, '启用的项目');
INSERT INTO _sysquerydetail (username, formid, formtype, queryname, queryid, joinflag, notflag, fieldid, fieldname,
                             conflag, fieldvalue, sequence, data_type)
VALUES
  ('系统管理员', 1002, 1, '1栋客户', 1, '与', 0, 'building', '房间|楼栋', '匹配', '1栋', 1, 'varchar'),
  ('系统管理员', 1001, 1, '启用的项目', 1, '与', 0, 'actived', '启用', '=', '1', 1, 'int');

-- A report on the customer list's print menu: every customer's fees, the annual fee
-- also in capital numerals (UPPER), with totals.
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (1002, 1, '客户年费清单', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="myREPORT" width="215.9" height="279.4" orientation="portrait" left="6.35" top="6.35" right="6.35" bottom="6.35"/>
  <band type="title" height="14">
    <label x="0" y="2" w="203" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">客户年费清单</label>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="22" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">客户编码</label>
    <label x="22" y="1" w="24" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">客户名称</label>
    <label x="46" y="1" w="16" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">房号</label>
    <label x="62" y="1" w="22" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">建筑面积</label>
    <label x="84" y="1" w="22" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">月费</label>
    <label x="106" y="1" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">年费</label>
    <label x="133" y="1" w="70" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">年费大写</label>
    <line x="0" y="7.5" w="203" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="hdtable">
    <field x="0" y="0.5" w="22" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="cltcode"/>
    <field x="22" y="0.5" w="24" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="cltname"/>
    <field x="46" y="0.5" w="16" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="roomno"/>
    <field x="62" y="0.5" w="22" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="area"/>
    <field x="84" y="0.5" w="22" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="monthfee"/>
    <field x="106" y="0.5" w="24" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="yearfee"/>
    <expression x="133" y="0.5" w="70" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">UPPER(hdtable.yearfee)</expression>
  </band>
  <band type="summary" height="9">
    <line x="0" y="0.5" w="203" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
    <label x="0" y="1.5" w="46" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">合计</label>
    <field x="62" y="1.5" w="22" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="area" aggregate="sum"/>
    <field x="84" y="1.5" w="22" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="monthfee" aggregate="sum"/>
    <field x="106" y="1.5" w="24" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="yearfee" aggregate="sum"/>
  </band>
  <band type="pagefooter" height="8">
    <expression x="0" y="1" w="203" h="6" size="8" bold="0" italic="0" align="hcenter vcenter" wrap="0">''第 '' + Page + '' 页，共 '' + PageCount + '' 页''</expression>
  </band>
</zorixreport>
');
