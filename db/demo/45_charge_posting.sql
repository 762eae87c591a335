-- Confirming a 收费登记 (form 2001) posts it: first every earlier posting of the document
-- goes (a document confirmed, un-confirmed, changed and confirmed again is in the ledger
-- as it is now, a deleted line no more), then each fee line into the fee ledger through
-- the procedure bookfeeledger, then the customer's arrears recomputed from the confirmed
-- documents and this one.
DELETE FROM _sysprocedure WHERE name = 'bookfeeledger';
DELETE FROM _sysprocedureparam WHERE procname = 'bookfeeledger';
INSERT INTO _sysprocedure (name, kind, body) VALUES ('bookfeeledger', 'procedure',
 'insert into feeledger (doccode, rowid, itemcode, itemname, amount) values (@doccode, @rowid, @itemcode, @itemname, @amount);');
INSERT INTO _sysprocedureparam (procname, ordinal, paramname, data_type, maxlength, numprecision, numscale, mode) VALUES
  ('bookfeeledger', 1, '@doccode', 'varchar', 20, NULL, NULL, 'IN'),
  ('bookfeeledger', 2, '@rowid', 'varchar', 20, NULL, NULL, 'IN'),
  ('bookfeeledger', 3, '@itemcode', 'varchar', 20, NULL, NULL, 'IN'),
  ('bookfeeledger', 4, '@itemname', 'varchar', 40, NULL, NULL, 'IN'),
  ('bookfeeledger', 5, '@amount', 'money', NULL, 19, 4, 'IN');

UPDATE gform SET transgroupcode = 'SF' WHERE formid = 2001;
DELETE FROM _systransgroupdetail WHERE transgroupcode = 'SF';
INSERT INTO _systransgroupdetail (transgroupcode, sortid, datatable, updatesql) VALUES
  ('SF', 0, 'chargedoc_h', 'delete from feeledger where doccode=&doccode&'),
  ('SF', 1, 'chargedoc_d', '! bookfeeledger doccode rowid itemcode itemname totalmoney'),
  ('SF', 2, 'chargedoc_h', 'delete from cltarrears where cltcode=&cltcode&'),
  ('SF', 3, 'chargedoc_h', 'insert into cltarrears (cltcode, amount) select &cltcode&, round(ifnull(sum(totalmoney),0),2) from chargedoc_h where cltcode=&cltcode& and (docstatus>=1 or doccode=&doccode&)');

-- Range rules of 收费登记: a line without a quantity is a warning, a negative amount stops.
DELETE FROM _sysdata_range_check WHERE formid = 2001;
INSERT INTO _sysdata_range_check (formid, actived, datatable, updatesql, stoped) VALUES
  (2001, 1, 'chargedoc_d', 'select ''收费项目'' || &itemname& || ''没有数量'' as infomessage where &quantity& = 0', 0),
  (2001, 1, 'chargedoc_d', 'select ''收费项目'' || &itemname& || ''金额为负'' as infomessage where &totalmoney& < 0', 1);

-- A new 收费登记 straight from the customer list (its link "新收费登记", ctrl+N), beside
-- "新单" of the document list that the menu's 收费登记 opens.
DELETE FROM _sysfunclink WHERE origformid = 1002 AND origformtype = 1 AND sortid = 3;
INSERT INTO _sysfunclink (origformid, origformtype, linkformid, linkformtype, linkdescribe, sortid, hotkey,
                          origfields, linkfields, link_datafields, self_datafields, linkmode, refresh_origform)
VALUES (1002, 1, '2001', 5, '新收费登记', 3, 'ctrl+N', NULL, NULL, NULL, NULL, 0, 0);

-- A receipt of one charge document on its print menu.
DELETE FROM _sysreport WHERE formid = 2001 AND formtype = 5;
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (2001, 5, '收费收据', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="myREPORT" width="215.9" height="139.7" orientation="portrait" left="6.35" top="6.35" right="6.35" bottom="6.35"/>
  <band type="title" height="24">
    <label x="0" y="2" w="203" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">收费收据</label>
    <label x="0" y="13" w="20" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">单据号</label>
    <field x="20" y="13" w="40" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="doccode"/>
    <label x="62" y="13" w="16" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">客户</label>
    <field x="78" y="13" w="50" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="cltname"/>
    <label x="130" y="13" w="16" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">日期</label>
    <field x="146" y="13" w="50" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="docdate"/>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="60" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">收费项目</label>
    <label x="60" y="1" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">单价</label>
    <label x="90" y="1" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">数量</label>
    <label x="120" y="1" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">金额</label>
    <line x="0" y="7.5" w="203" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="DTtable">
    <field x="0" y="0.5" w="60" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="itemname"/>
    <field x="60" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00##" wrap="0" pipeline="DTtable" field="price"/>
    <field x="90" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="quantity"/>
    <field x="120" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="totalmoney"/>
  </band>
  <band type="summary" height="10">
    <label x="90" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">合计</label>
    <field x="120" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="totalmoney"/>
    <expression x="0" y="2" w="88" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">UPPER(hdtable.totalmoney)</expression>
  </band>
</zorixreport>');
