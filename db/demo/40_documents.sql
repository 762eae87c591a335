-- The document forms 2001 收费登记 (charges: header and fee lines) and 2003 票据管理
-- (receipts: header and lines), opened from the document list. A stored document is
-- entered with status 0 and confirmed with status 1.
DELETE FROM gform WHERE formid IN (2001, 2003);
INSERT INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform,
                   refresh_aftersave, predocstatus, postdocstatus)
VALUES (2001, '收费登记', 'chargedoc_h', 'chargedoc_d', 'doccode', 1, 1, 1, 1, 0, 0, 0, 1),
       (2003, '票据管理', 'receipt_h', 'receipt_d', 'doccode', 1, 1, 1, 1, 0, 0, 0, 1);

-- The line totals are summed into the header's total.
DELETE FROM _sysmasterdetail WHERE formid IN (2001, 2003);
INSERT INTO _sysmasterdetail (formid, MasterSumFields, DetailSumFields, detailFormid)
VALUES (2001, 'totalmoney', 'totalmoney', 0), (2003, 'totalmoney', 'totalmoney', 0);

-- Header fields (headflag 0) on a grid of rows and columns, every control type among
-- them: 1 edit, 2 pick list, 3 lookup, 5 date, 6 check box, 7 text popup.
-- The customer is looked up in the customer list (form 1002), which also fills the name
-- and the room; a changed customer clears them. Detail fields (headflag 1): the fee item
-- is looked up in the fee items (form 1001); the amount is price times quantity rounded
-- to the fen at the line (so that screen, receipt, ledger and summaries add the same
-- lines), and its column total goes into the header's total.
DELETE FROM gfield WHERE formid IN (2001, 2003);
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, readonly, keyinput, ft, FTFormType, fK, seekgroupid, emptyrefdata, calcuField,
                    formula, showongrid, GridControlType, gridlength, displayformat, sumfield, initvalue,
                    StatisFlag, data_type)
VALUES
  (2001, 'doccode', '单据号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 90, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'docdate', '收费日期', 0, 2, 1, 5, 1, 2, 1, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 5, 80, NULL, 0, NULL, 1, 'datetime'),
  (2001, 'periodid', '会计期间', 0, 3, 1, 1, 1, 3, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'cltcode', '客户编码', 0, 4, 1, 3, 2, 1, 1, 0, 0, 1, '1002', 1, 'cltcode;cltname;roomno',
   'cltcode;cltname;roomno', 'cltname;roomno', 0, NULL, 1, 3, 70, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'cltname', '客户名称', 0, 5, 1, 1, 2, 2, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 80, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'roomno', '房号', 0, 6, 1, 1, 2, 3, 1, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 90, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'payway', '付款方式', 0, 7, 1, 2, 3, 1, 1, 0, 0, 1, '101', 0, NULL, NULL, NULL, 0, NULL, 1, 2, 70, NULL, 0, '现金', 1, 'varchar'),
  (2001, 'monthid', '收费月份', 0, 8, 1, 1, 3, 2, 1, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 60, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'needinvoice', '需开票', 0, 9, 1, 6, 3, 3, 1, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 0, 6, 40, NULL, 0, '0', 0, 'varchar'),
  (2001, 'totalmoney', '合计金额', 0, 10, 1, 1, 4, 1, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 80, '0.00', 0, NULL, 1, 'money'),
  (2001, 'hdtext', '备注', 0, 11, 1, 7, 4, 2, 2, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 7, 120, NULL, 0, NULL, 0, 'varchar'),
  (2001, 'docitem', '序号', 1, 20, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 36, NULL, 0, NULL, 0, 'int'),
  (2001, 'itemcode', '收费项目', 1, 21, 1, 0, 0, 0, 0, 0, 0, 1, '1001', 1, 'itemcode;itemname;unit;price',
   'itemcode;itemname;unit;price', 'itemname;unit;price', 0, NULL, 1, 3, 70, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'itemname', '项目名称', 1, 22, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 100, NULL, 0, NULL, 1, 'varchar'),
  (2001, 'unit', '单位', 1, 23, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 50, NULL, 0, NULL, 0, 'varchar'),
  (2001, 'price', '单价', 1, 24, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 1, NULL, 1, 1, 60, '0.00##', 0, NULL, 0, 'money'),
  (2001, 'quantity', '数量', 1, 25, 1, 0, 0, 0, 0, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 1, NULL, 1, 1, 60, '0.00', 0, NULL, 0, 'float'),
  (2001, 'totalmoney', '金额', 1, 26, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 1, 'round(&price&*&quantity&, 2)', 1, 1, 80, '0.00', 1, NULL, 1, 'money'),
  (2001, 'memo', '说明', 1, 27, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 7, 120, NULL, 0, NULL, 0, 'varchar'),

  (2003, 'doccode', '单据号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 90, NULL, 0, NULL, 1, 'varchar'),
  (2003, 'docdate', '开票日期', 0, 2, 1, 5, 1, 2, 1, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 5, 80, NULL, 0, NULL, 1, 'datetime'),
  (2003, 'receiptno', '票据号码', 0, 3, 1, 1, 1, 3, 1, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 80, NULL, 0, NULL, 1, 'varchar'),
  (2003, 'receipttype', '票据类型', 0, 4, 1, 2, 2, 1, 1, 0, 0, 1, '103', 0, NULL, NULL, NULL, 0, NULL, 1, 2, 60, NULL, 0, '收据', 1, 'varchar'),
  (2003, 'cltcode', '客户编码', 0, 5, 1, 3, 2, 2, 1, 0, 0, 1, '1002', 1, 'cltcode;cltname',
   'cltcode;cltname', 'cltname', 0, NULL, 1, 3, 70, NULL, 0, NULL, 1, 'varchar'),
  (2003, 'cltname', '客户名称', 0, 6, 1, 1, 2, 3, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 80, NULL, 0, NULL, 1, 'varchar'),
  (2003, 'refcode', '收费单号', 0, 7, 1, 1, 3, 1, 1, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 90, NULL, 0, NULL, 1, 'varchar'),
  (2003, 'totalmoney', '票面金额', 0, 8, 1, 1, 3, 2, 1, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 80, '0.00', 0, NULL, 1, 'money'),
  (2003, 'hdtext', '备注', 0, 9, 1, 7, 4, 1, 3, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 7, 120, NULL, 0, NULL, 0, 'varchar'),
  (2003, 'docitem', '序号', 1, 20, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 36, NULL, 0, NULL, 0, 'int'),
  (2003, 'itemcode', '收费项目', 1, 21, 1, 0, 0, 0, 0, 0, 0, 1, '1001', 1, 'itemcode;itemname',
   'itemcode;itemname', 'itemname', 0, NULL, 1, 3, 70, NULL, 0, NULL, 1, 'varchar'),
  (2003, 'itemname', '项目名称', 1, 22, 1, 0, 0, 0, 0, 0, 1, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 1, 100, NULL, 0, NULL, 1, 'varchar'),
  (2003, 'totalmoney', '金额', 1, 23, 1, 0, 0, 0, 0, 0, 0, 1, NULL, 0, NULL, NULL, NULL, 1, NULL, 1, 1, 80, '0.00', 1, NULL, 1, 'money'),
  (2003, 'memo', '说明', 1, 24, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, NULL, 0, NULL, 1, 7, 120, NULL, 0, NULL, 0, 'varchar');

-- Documents are saved into an open period: the months around the build date are open,
-- so that a document dated last month, this month or next month can be saved.
INSERT OR IGNORE INTO gperiod (periodid, begindate, enddate, state, companyid, periodtype)
SELECT strftime('%Y-%m', d), d, date(d, '+1 month', '-1 day'), '打开', '01', '1'
FROM (SELECT date('now', 'localtime', 'start of month', o || ' month') AS d
      FROM (SELECT -1 AS o UNION ALL SELECT 0 UNION ALL SELECT 1));
UPDATE gperiod SET state = '打开'
WHERE companyid = '01' AND periodtype = '1'
  AND periodid IN (SELECT strftime('%Y-%m', 'now', 'localtime', 'start of month', o || ' month')
                   FROM (SELECT -1 AS o UNION ALL SELECT 0 UNION ALL SELECT 1));
