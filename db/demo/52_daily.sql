-- The daily takings 收费日报 (form 3008, type 38, menu id 3008): the confirmed charges
-- (status 1 and later) of a chosen day, or of a range of days, per day and fee item, and
-- beside them the confirmed deposit receipts (押金收据: a deposit taken, or a refund as a
-- negative amount), with one column per payment way of the pick list (现金, 银行转账,
-- 微信, 支付宝; any other way under 其他) and the total; the footer sums give the money
-- taken in per payment way and in all, so that the cash box reconciles with it. Its
-- print menu prints the same as the report 收费日报表.
--
-- feeday(@begindate datetime, @enddate datetime): the charge lines of confirmed documents
-- and the confirmed deposit receipts dated from @begindate to @enddate, both days
-- included; an empty @enddate means the one day @begindate. kind tells them apart
-- (收费, 押金); a deposit's item is its kind with 收取 or 退还.

DELETE FROM _sysprocedure WHERE name = 'feeday';
DELETE FROM _sysprocedureparam WHERE procname = 'feeday';
INSERT INTO _sysprocedure (name, kind, body) VALUES ('feeday', 'function',
 'select date(h.docdate) as docdate, h.doccode as doccode, h.cltcode as cltcode, h.cltname as cltname,
         ifnull(h.payway, '''') as payway, d.itemcode as itemcode, d.itemname as itemname, d.totalmoney as amount,
         case when h.payway = ''现金'' then d.totalmoney else 0 end as cash,
         case when h.payway = ''银行转账'' then d.totalmoney else 0 end as bank,
         case when h.payway = ''微信'' then d.totalmoney else 0 end as wechat,
         case when h.payway = ''支付宝'' then d.totalmoney else 0 end as alipay,
         case when ifnull(h.payway, '''') in (''现金'', ''银行转账'', ''微信'', ''支付宝'') then 0
              else d.totalmoney end as other,
         ''收费'' as kind
  from chargedoc_h h join chargedoc_d d on d.doccode = h.doccode
  where h.docstatus >= 1
    and date(h.docdate) between date(@begindate) and date(coalesce(nullif(@enddate, ''''), @begindate))
  union all
  select date(p.docdate), p.doccode, p.cltcode, p.cltname, ifnull(p.payway, ''''), '''',
         ifnull(nullif(p.deposittype, ''''), ''押金'') || case when p.amount < 0 then ''（退还）'' else ''（收取）'' end,
         p.amount,
         case when p.payway = ''现金'' then p.amount else 0 end,
         case when p.payway = ''银行转账'' then p.amount else 0 end,
         case when p.payway = ''微信'' then p.amount else 0 end,
         case when p.payway = ''支付宝'' then p.amount else 0 end,
         case when ifnull(p.payway, '''') in (''现金'', ''银行转账'', ''微信'', ''支付宝'') then 0
              else p.amount end,
         ''押金''
  from depositdoc_h p
  where p.docstatus >= 1
    and p.docdate >= date(@begindate) and p.docdate < date(coalesce(nullif(@enddate, ''''), @begindate), ''+1 day'')');
INSERT INTO _sysprocedureparam (procname, ordinal, paramname, data_type, maxlength, numprecision, numscale, mode) VALUES
  ('feeday', 1, '@begindate', 'datetime', NULL, NULL, NULL, 'IN'),
  ('feeday', 2, '@enddate', 'datetime', NULL, NULL, NULL, 'IN');

DELETE FROM gform WHERE formid = 3008;
INSERT INTO gform (formid, formname, hdtable, index1) VALUES (3008, '收费日报', 'feeday', 'docdate;itemname');

DELETE FROM gfield WHERE formid = 3008;
-- Parameters (headflag 0): named as feeday's parameters without "@".
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, gridlength, keyinput, initvalue)
VALUES
  (3008, 'begindate', '收费日期', 0, 1, 1, 5, 1, 1, 1, 0, 0, 1, NULL),
  (3008, 'enddate',   '截止日期', 0, 2, 1, 5, 1, 2, 1, 0, 0, 0, NULL);
-- The function's result columns (headflag 1): conditions and footers.
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, showongrid, gridlength,
                    StatisFlag, data_type, sumfield, displayformat)
VALUES
  (3008, 'docdate',  '日期',     1, 10, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3008, 'doccode',  '单据号',   1, 11, 1, 1, 1, 10, 1, 'varchar', 1, NULL),
  (3008, 'cltcode',  '客户编码', 1, 12, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3008, 'cltname',  '客户',     1, 13, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3008, 'payway',   '付款方式', 1, 14, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3008, 'itemcode', '项目编码', 1, 15, 1, 1, 1, 8,  1, 'varchar', 0, NULL),
  (3008, 'itemname', '收费项目', 1, 16, 1, 1, 1, 10, 1, 'varchar', 0, NULL),
  (3008, 'cash',     '现金',     1, 17, 1, 1, 1, 10, 0, 'money',   1, '#,##0.00'),
  (3008, 'bank',     '银行转账', 1, 18, 1, 1, 1, 10, 0, 'money',   1, '#,##0.00'),
  (3008, 'wechat',   '微信',     1, 19, 1, 1, 1, 10, 0, 'money',   1, '#,##0.00'),
  (3008, 'alipay',   '支付宝',   1, 20, 1, 1, 1, 10, 0, 'money',   1, '#,##0.00'),
  (3008, 'other',    '其他',     1, 21, 1, 1, 1, 10, 0, 'money',   1, '#,##0.00'),
  (3008, 'amount',   '合计',     1, 22, 1, 1, 1, 10, 1, 'money',   1, '#,##0.00'),
  (3008, 'kind',     '类别',     1, 23, 1, 1, 1, 6,  1, 'varchar', 0, NULL);

DELETE FROM _sysStatis WHERE formid = 3008;
INSERT INTO _sysStatis (formid, StatisID, StatisName, CrossField) VALUES
  (3008, '1', '按收费项目和付款方式', NULL);

DELETE FROM _sysStatisdetail WHERE formid = 3008;
INSERT INTO _sysStatisdetail (formid, StatisID, Sequence, fieldid, StatisType, FieldCaption, DisplayWidth) VALUES
  (3008, '1', 1, 'docdate',  '分组', '日期',     76),
  (3008, '1', 2, 'itemname', '分组', '收费项目', 84),
  (3008, '1', 3, 'doccode',  '个数', '行数',     40),
  (3008, '1', 4, 'cash',     '汇总', '现金',     66),
  (3008, '1', 5, 'bank',     '汇总', '银行转账', 66),
  (3008, '1', 6, 'wechat',   '汇总', '微信',     66),
  (3008, '1', 7, 'alipay',   '汇总', '支付宝',   66),
  (3008, '1', 8, 'other',    '汇总', '其他',     56),
  (3008, '1', 9, 'amount',   '汇总', '合计',     74);

-- The report of the print menu: the chosen days and any conditions in words in the
-- title, a line per day and fee item, the sums per payment way and in all at the end. 行数 counts charge lines: a
-- receipt of two fee items is a line under each, so the count is not of receipts.
DELETE FROM _sysreport WHERE formid = 3008 AND formtype = 38;
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (3008, 38, '收费日报表', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="收费日报表" width="210" height="297" orientation="portrait" left="8" top="10" right="8" bottom="10"/>
  <band type="title" height="20">
    <label x="0" y="2" w="194" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">收费日报</label>
    <field x="0" y="12" w="194" h="6" size="9" bold="0" italic="0" align="hcenter vcenter" wrap="0" pipeline="conditions" field="text"/>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="20" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">日期</label>
    <label x="20" y="1" w="30" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">收费项目</label>
    <label x="50" y="1" w="12" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">行数</label>
    <label x="62" y="1" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">现金</label>
    <label x="83" y="1" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">银行转账</label>
    <label x="104" y="1" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">微信</label>
    <label x="125" y="1" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">支付宝</label>
    <label x="146" y="1" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">其他</label>
    <label x="167" y="1" w="27" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">合计</label>
    <line x="0" y="7.5" w="194" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="DTtable">
    <field x="0" y="0.5" w="20" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="docdate"/>
    <field x="20" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="itemname"/>
    <field x="50" y="0.5" w="12" h="6" size="9" bold="0" italic="0" align="right vcenter" wrap="0" pipeline="DTtable" field="doccode"/>
    <field x="62" y="0.5" w="21" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="cash"/>
    <field x="83" y="0.5" w="21" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="bank"/>
    <field x="104" y="0.5" w="21" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="wechat"/>
    <field x="125" y="0.5" w="21" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="alipay"/>
    <field x="146" y="0.5" w="21" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="other"/>
    <field x="167" y="0.5" w="27" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="amount"/>
  </band>
  <band type="summary" height="16">
    <line x="0" y="0.5" w="194" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
    <label x="0" y="1.5" w="40" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">合计</label>
    <field x="50" y="1.5" w="12" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0" wrap="0" pipeline="DTtable" field="doccode" aggregate="sum"/>
    <field x="62" y="1.5" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="cash" aggregate="sum"/>
    <field x="83" y="1.5" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="bank" aggregate="sum"/>
    <field x="104" y="1.5" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="wechat" aggregate="sum"/>
    <field x="125" y="1.5" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="alipay" aggregate="sum"/>
    <field x="146" y="1.5" w="21" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="other" aggregate="sum"/>
    <field x="167" y="1.5" w="27" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="amount" aggregate="sum"/>
    <label x="120" y="9" w="20" h="6" size="9" bold="0" italic="0" align="right vcenter" wrap="0">收款人</label>
    <label x="160" y="9" w="20" h="6" size="9" bold="0" italic="0" align="right vcenter" wrap="0">复核</label>
  </band>
</zorixreport>');

-- Two charges confirmed today, paid in cash and by Alipay, beside the one of today still
-- open (SF00000002): the day's takings have lines as soon as the demo starts.
INSERT INTO chargedoc_d (rowid, doccode, docitem, itemcode, itemname, unit, price, quantity, totalmoney, memo) VALUES
  ('000310', 'SF00000007', 1, 'F01', '物业管理费', '平方米', 1.80, 135.00, 243.00, NULL),
  ('000311', 'SF00000007', 2, 'F04', '停车费', '月', 150.00, 1, 150.00, NULL),
  ('000312', 'SF00000008', 1, 'F01', '物业管理费', '平方米', 1.80, 98.60, 177.48, NULL),
  ('000313', 'SF00000008', 2, 'F05', '垃圾清运费', '户', 10.00, 1, 10.00, NULL);

INSERT INTO chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno,
                         payway, totalmoney, hdtext, entername, enterdate, modifyname, modifydate,
                         postname, postdate, CT)
SELECT code, 2001, d, 1, strftime('%Y-%m', d), strftime('%Y-%m', d), clt, name, room, pay, total, NULL,
       '管理员', d || t, '管理员', d || t, '管理员', d || t, 2
FROM (SELECT 'SF00000007' AS code, date('now', 'localtime') AS d, ' 09:15:00' AS t, 'K0004' AS clt, '刘芳' AS name,
             '1203' AS room, '现金' AS pay, 393.00 AS total
      UNION ALL SELECT 'SF00000008', date('now', 'localtime'), ' 10:40:00', 'K0005', '陈静', '803', '支付宝',
             187.48);

INSERT INTO log_chargedoc_h (formid, formname, doccode, docdate, docstatus, usercode, username, event, eventtime)
SELECT 2001, '收费登记', doccode, docdate, 0, 'admin', '管理员', e, enterdate
FROM chargedoc_h, (SELECT '创建' AS e UNION ALL SELECT '确认')
WHERE doccode IN ('SF00000007', 'SF00000008');

-- On the menu beside the other queries; the menu-id box opens it (type 3008).
DELETE FROM _sysmenu WHERE rowid = '000036';
INSERT INTO _sysmenu (rowid, menuid, menuname, formid, formtype, parentmenu, treecontrol, actived) VALUES
  ('000036', '3008', '收费日报', 3008, 38, '000030', '000030000036', 1);
