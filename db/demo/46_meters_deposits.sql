-- The three-table document 2005 抄表登记 (meter readings: a row per room, under it a row
-- per meter, the usage summed up to the room and to the document) and the single-table
-- document 2007 押金收据 (deposit receipts). Both open from their document lists (menu
-- form types 15 and 17). A stored document is entered with status 0, confirmed with 1.
UPDATE _sysmenu SET menuname = '抄表登记' WHERE menuid = '2005';
UPDATE _sysmenu SET menuname = '押金收据' WHERE menuid = '2007';

DELETE FROM gform WHERE formid IN (2005, 2006, 2007);
INSERT INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform,
                   refresh_aftersave, predocstatus, postdocstatus, transgroupcode, DealAfterDocSave)
VALUES (2005, '抄表登记', 'meterdoc_h', 'meterdoc_d', 'doccode', 1, 1, 1, 1, 0, 0, 0, 1, '51',
        'meter_aftersave doccode'),
       (2006, '抄表明细', 'meterdoc_s', NULL, 'detailrowid', 1, 1, 1, 1, 0, 0, 0, 1, NULL, NULL),
       (2007, '押金收据', 'depositdoc_h', NULL, 'doccode', 1, 1, 1, 1, 0, 0, 0, 1, '71',
        'deposit_aftersave doccode cltcode');

-- Numbering: 抄表登记 CB.., 押金收据 YJ..; both are saved in the months of periodtype 1
-- (a meter document in those of its company 01, a receipt in those of its form's type).
DELETE FROM gdoctype WHERE formid IN (2005, 2007);
INSERT INTO gdoctype (formid, codeflag, codelength, curcode, periodtype) VALUES
  (2005, 'CB', 10, 1, '1'),
  (2007, 'YJ', 10, 1, '1');

-- The sums carried up: a meter's usage into its room, a room's usage into the document.
DELETE FROM _sysmasterdetail WHERE formid IN (2005, 2007);
INSERT INTO _sysmasterdetail (formid, MasterSumFields, DetailSumFields, detailFormid, SUBMasterSumFields,
                              SUBDetailSumFields)
VALUES (2005, 'totalusage', 'usage', 2006, 'usage', 'usage');

DELETE FROM _sysdict WHERE dictid IN ('110', '111');
INSERT INTO _sysdict (dictid, dictvalue) VALUES
  ('110', '水表'), ('110', '电表'), ('110', '燃气表'),
  ('111', '装修押金'), ('111', '钥匙押金'), ('111', '车位押金');

-- Header (headflag 0) and room rows (headflag 1) of 抄表登记; the company is fixed, so
-- the company's periods apply. A room is looked up among the customers. The meter rows
-- are the definitions of form 2006: the usage is this reading less the last one, to the
-- decimals the readings have (7.3, not the 7.30000000000001 of binary subtraction).
DELETE FROM gfield WHERE formid IN (2005, 2006, 2007);
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, readonly, keyinput, ft, FTFormType, fK, seekgroupid, emptyrefdata, calcuField,
                    formula, showongrid, GridControlType, gridlength, displayformat, sumfield, initvalue,
                    StatisFlag, data_type)
VALUES
  (2005, 'doccode', '单据号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 90, NULL, 0, NULL, 1, 'varchar'),
  (2005, 'docdate', '抄表日期', 0, 2, 1, 5, 1, 2, 1, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 5, 80, NULL, 0, NULL, 1, 'datetime'),
  (2005, 'periodid', '会计期间', 0, 3, 1, 1, 1, 3, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, NULL, 1, 'varchar'),
  (2005, 'companyid', '公司', 0, 4, 1, 1, 2, 1, 1, 0, 1, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 40, NULL, 0, '01', 1, 'varchar'),
  (2005, 'building', '楼栋', 0, 5, 1, 2, 2, 2, 1, 0, 0, 1, '104', 0, NULL, NULL, NULL, 0, NULL, 1, 2, 60, NULL, 0, NULL, 1, 'varchar'),
  (2005, 'reader', '抄表员', 0, 6, 1, 1, 2, 3, 1, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, '@user', 1, 'varchar'),
  (2005, 'totalusage', '总用量', 0, 7, 1, 1, 3, 1, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 70, '0.00', 0, NULL, 1, 'float'),
  (2005, 'roomcount', '房间数', 0, 8, 1, 1, 3, 2, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 50, NULL, 0, NULL, 1, 'int'),
  (2005, 'hdtext', '备注', 0, 9, 1, 7, 3, 3, 1, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 7, 120, NULL, 0, NULL, 0, 'varchar'),
  (2005, 'docitem', '序号', 1, 20, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 36, NULL, 0, NULL, 0, 'int'),
  (2005, 'cltcode', '客户编码', 1, 21, 1, 0, 0, 0, 0, 0, 0, 1, '1002', 1, 'cltcode;cltname;roomno',
   'cltcode;cltname;roomno', 'cltname;roomno', 0, NULL, 1, 3, 70, NULL, 0, NULL, 1, 'varchar'),
  (2005, 'cltname', '客户名称', 1, 22, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 80, NULL, 0, NULL, 1, 'varchar'),
  (2005, 'roomno', '房号', 1, 23, 1, 0, 0, 0, 0, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, NULL, 1, 'varchar'),
  (2005, 'usage', '用量', 1, 24, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 1, NULL, 1, 1, 70, '0.00', 1, NULL, 1, 'float'),
  (2005, 'memo', '说明', 1, 25, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 7, 120, NULL, 0, NULL, 0, 'varchar'),

  (2006, 'docitem', '序号', 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 36, NULL, 0, NULL, 0, 'int'),
  (2006, 'metertype', '表类', 0, 2, 1, 0, 0, 0, 0, 0, 0, 1, '110', 0, NULL, NULL, NULL, 0, NULL, 1, 2, 60, NULL, 0, '水表', 1, 'varchar'),
  (2006, 'meterno', '表号', 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 70, NULL, 0, 'roomno', 1, 'varchar'),
  (2006, 'lastread', '上次读数', 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 1, NULL, 1, 1, 70, '0.00', 0, NULL, 0, 'float'),
  (2006, 'thisread', '本次读数', 0, 5, 1, 0, 0, 0, 0, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 1, NULL, 1, 1, 70, '0.00', 0, NULL, 0, 'float'),
  (2006, 'usage', '用量', 0, 6, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 1,
   'round(&thisread&-&lastread&, max(case when instr(cast(&thisread& as text), ''.'') > 0 then length(cast(&thisread& as text)) - instr(cast(&thisread& as text), ''.'') else 0 end,
    case when instr(cast(&lastread& as text), ''.'') > 0 then length(cast(&lastread& as text)) - instr(cast(&lastread& as text), ''.'') else 0 end))',
   1, 1, 70, '0.00', 1, NULL, 0, 'float'),
  (2006, 'readtime', '抄表时间', 0, 7, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 120, NULL, 0, '@day', 0, 'varchar'),
  (2006, 'reader', '抄表员', 0, 8, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, 'reader', 0, 'varchar'),

  (2007, 'doccode', '收据号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 90, NULL, 0, NULL, 1, 'varchar'),
  (2007, 'docdate', '收款日期', 0, 2, 1, 5, 1, 2, 1, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 5, 80, NULL, 0, NULL, 1, 'datetime'),
  (2007, 'periodid', '会计期间', 0, 3, 1, 1, 1, 3, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, NULL, 1, 'varchar'),
  (2007, 'cltcode', '客户编码', 0, 4, 1, 3, 2, 1, 1, 0, 0, 1, '1002', 1, 'cltcode;cltname;roomno',
   'cltcode;cltname;roomno', 'cltname;roomno', 0, NULL, 1, 3, 70, NULL, 0, NULL, 1, 'varchar'),
  (2007, 'cltname', '客户名称', 0, 5, 1, 1, 2, 2, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 80, NULL, 0, NULL, 1, 'varchar'),
  (2007, 'roomno', '房号', 0, 6, 1, 1, 2, 3, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, NULL, 1, 'varchar'),
  (2007, 'deposittype', '押金类别', 0, 7, 1, 2, 3, 1, 1, 0, 0, 1, '111', 0, NULL, NULL, NULL, 0, NULL, 1, 2, 70, NULL, 0, '装修押金', 1, 'varchar'),
  (2007, 'amount', '金额', 0, 8, 1, 1, 3, 2, 1, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 70, '0.00', 0, NULL, 1, 'money'),
  (2007, 'payway', '付款方式', 0, 9, 1, 2, 3, 3, 1, 0, 0, 1, '101', 0, NULL, NULL, NULL, 0, NULL, 1, 2, 70, NULL, 0, '现金', 1, 'varchar'),
  (2007, 'hdtext', '备注', 0, 10, 1, 7, 4, 1, 3, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 7, 120, NULL, 0, NULL, 0, 'varchar');

-- After a save: a meter document counts its rooms; a receipt takes the customer's name
-- as the customer list now has it.
DELETE FROM _sysprocedure WHERE name IN ('meter_aftersave', 'deposit_aftersave', 'bookdeposit');
DELETE FROM _sysprocedureparam WHERE procname IN ('meter_aftersave', 'deposit_aftersave', 'bookdeposit');
INSERT INTO _sysprocedure (name, kind, body) VALUES
 ('meter_aftersave', 'procedure',
  'update meterdoc_h set roomcount = (select count(*) from meterdoc_d where doccode = @doccode) where doccode = @doccode;'),
 ('deposit_aftersave', 'procedure',
  'update depositdoc_h set cltname = coalesce((select cltname from customer where cltcode = @cltcode), cltname)
   where doccode = @doccode;'),
 ('bookdeposit', 'procedure',
  'delete from cltdeposit where doccode = @doccode;
   insert into cltdeposit (doccode, cltcode, deposittype, amount) values (@doccode, @cltcode, @deposittype, @amount);');
INSERT INTO _sysprocedureparam (procname, ordinal, paramname, data_type, maxlength, numprecision, numscale, mode) VALUES
  ('meter_aftersave', 1, '@doccode', 'varchar', 20, NULL, NULL, 'IN'),
  ('deposit_aftersave', 1, '@doccode', 'varchar', 20, NULL, NULL, 'IN'),
  ('deposit_aftersave', 2, '@cltcode', 'varchar', 20, NULL, NULL, 'IN'),
  ('bookdeposit', 1, '@doccode', 'varchar', 20, NULL, NULL, 'IN'),
  ('bookdeposit', 2, '@cltcode', 'varchar', 20, NULL, NULL, 'IN'),
  ('bookdeposit', 3, '@deposittype', 'varchar', 20, NULL, NULL, 'IN'),
  ('bookdeposit', 4, '@amount', 'money', NULL, 19, 4, 'IN');

-- Confirming posts: a meter document's room usages into the usage ledger, its earlier
-- postings gone first (a room removed since is no more in the ledger), dated with the
-- document's date (a token outside quotes is a number, between '#' signs a date); a
-- receipt's deposit into the customer's deposits, in place of its earlier one.
DELETE FROM _systransgroupdetail WHERE transgroupcode IN ('51', '71');
INSERT INTO _systransgroupdetail (transgroupcode, sortid, datatable, updatesql, filterstring) VALUES
  ('51', 1, 'meterdoc_h', 'delete from meterusage where doccode=''&doccode&''', NULL),
  ('51', 2, 'meterdoc_d', 'insert into meterusage (doccode, rowid, roomno, usage) values (''&doccode&'', ''&rowid&'', ''&roomno&'', &usage&)', 'usage<>0'),
  ('51', 3, 'meterdoc_h', 'update meterusage set readdate=#&docdate&# where doccode=''&doccode&''', NULL),
  ('71', 1, 'depositdoc_h', '! bookdeposit doccode cltcode deposittype amount', NULL);

-- The lists show the last month's documents.
DELETE FROM _sysdatefilter WHERE formid IN (2005, 2007);
INSERT INTO _sysdatefilter (formid, begindate, enddate, showallnopost) VALUES (2005, -30, 0, 1), (2007, -30, 0, 1);

-- One document of each, entered this month.
INSERT INTO meterdoc_h (doccode, formid, docdate, docstatus, periodid, companyid, building, reader, roomcount,
                        totalusage, entername, enterdate)
VALUES ('CB00000001', 2005, date('now', 'localtime'), 0, strftime('%Y-%m', 'now', 'localtime'), '01', '1栋',
        '系统管理员', 2, 46, '系统管理员', date('now', 'localtime'));
INSERT INTO meterdoc_d (rowid, doccode, docitem, cltcode, cltname, roomno, usage) VALUES
  ('090001', 'CB00000001', 1, 'K0001', '王建国', '101', 30),
  ('090002', 'CB00000001', 2, 'K0002', '李秀英', '202', 16);
INSERT INTO meterdoc_s (detailrowid, rowid, doccode, docitem, metertype, meterno, lastread, thisread, usage, reader)
VALUES ('090011', '090001', 'CB00000001', 1, '水表', '101', 120, 132, 12, '系统管理员'),
       ('090012', '090001', 'CB00000001', 2, '电表', '101', 850, 868, 18, '系统管理员'),
       ('090013', '090002', 'CB00000001', 1, '水表', '202', 75, 91, 16, '系统管理员');
INSERT INTO depositdoc_h (doccode, formid, docdate, docstatus, periodid, cltcode, cltname, roomno, deposittype, amount,
                          payway, entername, enterdate)
VALUES ('YJ00000001', 2007, date('now', 'localtime'), 0, strftime('%Y-%m', 'now', 'localtime'), 'K0003', '张伟',
        '501', '装修押金', 2000, '银行转账', '系统管理员', date('now', 'localtime'));

-- Reports on the print menus: the meter sheet of a document, the receipt.
DELETE FROM _sysreport WHERE (formid = 2005 AND formtype = 8) OR (formid = 2007 AND formtype = 16);
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (2005, 8, '抄表单', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="myREPORT" width="210" height="148" orientation="portrait" left="8" top="8" right="8" bottom="8"/>
  <band type="title" height="22">
    <label x="0" y="2" w="194" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">抄表单</label>
    <label x="0" y="13" w="18" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">单据号</label>
    <field x="18" y="13" w="40" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="doccode"/>
    <label x="62" y="13" w="14" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">楼栋</label>
    <field x="76" y="13" w="30" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="building"/>
    <label x="110" y="13" w="18" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0">抄表日期</label>
    <field x="128" y="13" w="40" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="docdate"/>
  </band>
  <band type="header" height="8" reprint="1">
    <label x="0" y="1" w="20" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">序号</label>
    <label x="20" y="1" w="40" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">客户</label>
    <label x="60" y="1" w="30" h="6" size="9" bold="1" italic="0" align="left vcenter" wrap="0">房号</label>
    <label x="90" y="1" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">用量</label>
    <line x="0" y="7.5" w="194" h="0" size="10" bold="0" italic="0" align="left vcenter" wrap="0"/>
  </band>
  <band type="detail" height="7" pipeline="DTtable">
    <field x="0" y="0.5" w="20" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="docitem"/>
    <field x="20" y="0.5" w="40" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="cltname"/>
    <field x="60" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="DTtable" field="roomno"/>
    <field x="90" y="0.5" w="30" h="6" size="9" bold="0" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="usage"/>
  </band>
  <band type="summary" height="10">
    <label x="60" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" wrap="0">合计</label>
    <field x="90" y="2" w="30" h="6" size="9" bold="1" italic="0" align="right vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="totalusage"/>
  </band>
</zorixreport>');
INSERT INTO _sysreport (formid, formtype, reportname, showonmenu, template) VALUES (2007, 16, '押金收据', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1">
  <page name="myREPORT" width="210" height="99" orientation="portrait" left="8" top="8" right="8" bottom="8"/>
  <band type="title" height="60">
    <label x="0" y="2" w="194" h="9" size="16" bold="1" italic="0" align="hcenter vcenter" wrap="0">押金收据</label>
    <label x="0" y="14" w="20" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">收据号</label>
    <field x="20" y="14" w="50" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="doccode"/>
    <label x="110" y="14" w="20" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">日期</label>
    <field x="130" y="14" w="50" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="docdate"/>
    <label x="0" y="24" w="20" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">客户</label>
    <field x="20" y="24" w="50" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="cltname"/>
    <label x="110" y="24" w="20" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">房号</label>
    <field x="130" y="24" w="50" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="roomno"/>
    <label x="0" y="34" w="20" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">类别</label>
    <field x="20" y="34" w="50" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="deposittype"/>
    <label x="110" y="34" w="20" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">金额</label>
    <field x="130" y="34" w="50" h="6" size="10" bold="1" italic="0" align="left vcenter" format="#,##0.00" wrap="0" pipeline="hdtable" field="amount"/>
    <label x="0" y="44" w="20" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">大写</label>
    <expression x="20" y="44" w="160" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0">UPPER(hdtable.amount)</expression>
  </band>
</zorixreport>');
