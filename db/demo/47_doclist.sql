-- The document lists of 收费登记 (2001) and 票据管理 (2003): more charge documents, so
-- that each status filter of the list has rows; the receipt list looks back thirty days;
-- a list report over the listed charges, a receipt printed per listed document, and a
-- saved condition of the charge list.

-- Charge documents around the list's date window: an unconfirmed one of last month
-- (listed through "显示所有未确认单据"), a recent confirmed one, one already processed
-- further (status 2, "后续已处理") and an older confirmed one outside the window.
INSERT INTO chargedoc_d (rowid, doccode, docitem, itemcode, itemname, unit, price, quantity, totalmoney, memo) VALUES
  ('000306', 'SF00000003', 1, 'F01', '物业管理费', '平方米', 1.80, 112.30, 202.14, NULL),
  ('000307', 'SF00000004', 1, 'F04', '停车费', '月', 150.00, 1, 150.00, NULL),
  ('000308', 'SF00000005', 1, 'F02', '水费', '吨', 3.50, 12, 42.00, NULL),
  ('000309', 'SF00000006', 1, 'F05', '垃圾清运费', '户', 10.00, 1, 10.00, NULL);

INSERT INTO chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno,
                         payway, totalmoney, hdtext, entername, enterdate, modifyname, modifydate,
                         postname, postdate, CT)
SELECT 'SF0000000' || n, 2001, d, s, substr(d, 1, 7), substr(d, 1, 7), c, nm, room, pay, amt, NULL,
       '管理员', d || ' 10:00:00', '管理员', d || ' 10:00:00',
       CASE WHEN s > 0 THEN '管理员' END, CASE WHEN s > 0 THEN d || ' 10:05:00' END, 2
FROM (SELECT 3 AS n, date('now', 'localtime', '-40 days') AS d, 0 AS s, 'K0002' AS c, '李秀英' AS nm,
             '202' AS room, '现金' AS pay, 202.14 AS amt
      UNION ALL SELECT 4, date('now', 'localtime', '-3 days'), 1, 'K0001', '王建国', '101', '微信', 150.00
      UNION ALL SELECT 5, date('now', 'localtime', '-5 days'), 2, 'K0003', '张伟', '501', '现金', 42.00
      UNION ALL SELECT 6, date('now', 'localtime', '-20 days'), 1, 'K0002', '李秀英', '202', '微信', 10.00);

-- The next charge document is numbered after these.
UPDATE gdoctype SET curcode = 6 WHERE formid = 2001;

-- The receipt list shows the last thirty days and every unconfirmed receipt.
DELETE FROM _sysdatefilter WHERE formid IN (2001, 2003);
INSERT INTO _sysdatefilter (formid, begindate, enddate, showallnopost) VALUES (2003, -30, 0, 1);

-- The charge list's report: the listed documents with their total.
DELETE FROM _sysreport WHERE formid = 2001 AND formtype = 9;
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (2001, 9, '收费登记清单', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="收费登记清单" width="210" height="297" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <band type="title" height="14">
    <label x="0" y="2" w="190" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">收费登记清单</label>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="30" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">单据号</label>
    <label x="30" y="1" w="25" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">收费日期</label>
    <label x="57" y="1" w="30" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">客户名称</label>
    <label x="87" y="1" w="40" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">房号</label>
    <label x="127" y="1" w="20" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">付款方式</label>
    <label x="150" y="1" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">合计金额</label>
    <line x="0" y="7.5" w="190" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="hdtable">
    <field x="0" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="doccode"/>
    <field x="30" y="0.5" w="25" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="docdate"/>
    <field x="57" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="cltname"/>
    <field x="87" y="0.5" w="40" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="roomno"/>
    <field x="127" y="0.5" w="20" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="payway"/>
    <field x="150" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="totalmoney"/>
  </band>
  <band type="summary" height="10">
    <label x="120" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">合计</label>
    <field x="150" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="totalmoney" aggregate="sum"/>
  </band>
</zorixreport>');

-- A receipt printed per listed receipt document.
DELETE FROM _sysreport WHERE formid = 2003 AND formtype = 5;
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (2003, 5, '收款票据', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="收款票据" width="215.9" height="139.7" orientation="portrait" left="6.35" top="6.35" right="6.35" bottom="6.35"/>
  <band type="title" height="24">
    <label x="0" y="2" w="203" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">收款票据</label>
    <label x="0" y="13" w="20" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">票据号码</label>
    <field x="20" y="13" w="40" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="receiptno"/>
    <label x="62" y="13" w="16" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">客户</label>
    <field x="78" y="13" w="50" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="cltname"/>
    <label x="130" y="13" w="16" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">日期</label>
    <field x="146" y="13" w="50" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="docdate"/>
  </band>
  <band type="detail" height="7" pipeline="DTtable">
    <field x="0" y="0.5" w="80" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="itemname"/>
    <field x="120" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="totalmoney"/>
  </band>
  <band type="summary" height="10">
    <label x="90" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">合计</label>
    <field x="120" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="totalmoney"/>
    <expression x="0" y="2" w="88" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">UPPER(hdtable.totalmoney)</expression>
  </band>
</zorixreport>');

-- A saved condition of the charge list: the charges paid by WeChat.
DELETE FROM _sysquery WHERE formid = 2001 AND formtype = 9;
DELETE FROM _sysquerydetail WHERE formid = 2001 AND formtype = 9;
INSERT INTO _sysquery (username, formid, formtype, queryname) VALUES ('系统管理员', 2001, 9, '微信付款');
INSERT INTO _sysquerydetail (username, formid, formtype, queryname, queryid, joinflag, notflag, fieldid, fieldname,
                             conflag, fieldvalue, sequence, data_type)
VALUES ('系统管理员', 2001, 9, '微信付款', 1, '与', 0, 'payway', '付款方式', '匹配', '微信', 1, 'varchar');
