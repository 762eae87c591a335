-- Demo fee standards (form 1005 收费标准, form type 10): pick a billing month and a
-- building at the top; below, the fee items charged there with their unit prices.
-- The month is looked up in the month list (form 1006), the building chosen from a
-- pick list; a fee item in a row is looked up in the fee-item list (form 1001).
-- This file replaces whatever earlier files gave this form.

DELETE FROM gfield WHERE formid = 1005;
DELETE FROM _sysdict WHERE dictid = '104';

INSERT INTO _sysdict (dictid, dictvalue) VALUES ('104', '1栋'), ('104', '2栋'), ('104', '3栋');

INSERT OR REPLACE INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind,
                              queryform, refresh_aftersave)
VALUES (1005, '收费标准', NULL, 'feestandard', 'itemcode', 1, 1, 1, 1, 0, 0);

-- headflag 0: the panel (datalink = the fields that select the rows);
-- headflag 1: the grid (initvalue naming a panel field copies its value into new rows).
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, datalink, showongrid, GridControlType, gridlength, displayformat, sumfield, readonly,
                    keyinput, initvalue, StatisFlag, data_type, ft, FTFormType, fK, seekgroupid, efilter)
VALUES
  (1005, 'monthid',  '收费月份', 0, 1, 1, 3, 1, 1, 1, 0, 1, 0, 0, 0,   NULL,   0, 0, 1, NULL, 0, 'varchar',
   '1006', 0, 'monthid', 'monthid', NULL),
  (1005, 'building', '楼栋',     0, 2, 1, 2, 1, 2, 1, 0, 1, 0, 0, 0,   NULL,   0, 0, 1, NULL, 0, 'varchar',
   '104', 0, NULL, NULL, NULL),

  (1005, 'rowid',    '行号',     1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 60,  NULL,   0, 1, 0, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1005, 'monthid',  '收费月份', 1, 2, 1, 1, 0, 0, 0, 0, 0, 1, 1, 70,  NULL,   0, 1, 0, 'monthid', 1, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1005, 'building', '楼栋',     1, 3, 1, 1, 0, 0, 0, 0, 0, 1, 1, 50,  NULL,   0, 1, 0, 'building', 1, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1005, 'itemcode', '项目编码', 1, 4, 1, 1, 0, 0, 0, 0, 0, 1, 3, 70,  NULL,   0, 0, 1, NULL, 1, 'varchar',
   '1001', 0, 'itemcode;itemname;price', 'itemcode;itemname;price', 'actived=1'),
  (1005, 'itemname', '项目名称', 1, 5, 1, 1, 0, 0, 0, 0, 0, 1, 1, 100, NULL,   0, 1, 0, NULL, 1, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1005, 'price',    '单价',     1, 6, 1, 1, 0, 0, 0, 0, 0, 1, 1, 70,  '0.00##', 0, 0, 0, NULL, 1, 'float',
   NULL, 0, NULL, NULL, NULL),
  (1005, 'memo',     '备注',     1, 7, 1, 1, 0, 0, 0, 0, 0, 1, 1, 160, NULL,   0, 0, 0, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL);

-- A changed fee item code drops the name and price it came with.
UPDATE gfield SET emptyrefdata = 'itemname;price' WHERE formid = 1005 AND headflag = 1 AND fieldid = 'itemcode';

-- Standards of the year's first month.
DELETE FROM feestandard WHERE rowid IN ('000401', '000402', '000403', '000404');
INSERT INTO feestandard (rowid, monthid, building, itemcode, itemname, price, memo)
SELECT v.rowid, strftime('%Y', 'now', 'localtime') || '-01', v.building, v.itemcode, v.itemname, v.price, NULL
FROM (SELECT '000401' AS rowid, '1栋' AS building, 'F01' AS itemcode, '物业管理费' AS itemname, 1.80 AS price
      UNION ALL SELECT '000402', '1栋', 'F02', '水费', 3.50
      UNION ALL SELECT '000403', '2栋', 'F01', '物业管理费', 2.00
      UNION ALL SELECT '000404', '2栋', 'F05', '垃圾清运费', 10.00) v;
