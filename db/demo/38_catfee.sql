-- Demo category master–detail (form 1008 分类收费标准, form type 30): pick a billing month at
-- the top; on the left the fee categories (the rows of form 1007 费用类别); a double-click on
-- a category lists the month's standards of that category, and of those below it while
-- "包含子分类" is checked. A new row takes the chosen category; 金额 follows 数量 × 单价.
-- This file replaces whatever earlier files gave this form.

DELETE FROM gfield WHERE formid = 1008;
DELETE FROM _systreeset WHERE formid = 1008;

INSERT OR REPLACE INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind,
                              queryform, refresh_aftersave)
VALUES (1008, '分类收费标准', NULL, 'catfeestandard', NULL, 1, 1, 1, 1, 0, 0);

-- The category form is 1007: its table holds the categories, catcode is their code column.
UPDATE gform SET hdtable = 'feecategory' WHERE formid = 1007;
INSERT INTO _systreeset (formid, nodeid, listfield, treeformid) VALUES (1008, 'catcode', 'catname', 1007);

-- headflag 0: the month that selects the rows; headflag 1: the grid. 数量 and 单价 recompute
-- 金额 (calcuField/sumfield), which is summed in the footer.
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, datalink, showongrid, GridControlType, gridlength, displayformat, sumfield, calcuField,
                    formula, readonly, keyinput, initvalue, StatisFlag, data_type, ft, FTFormType, fK, seekgroupid,
                    efilter)
VALUES
  (1008, 'monthid',  '月份',     0, 1, 1, 3, 1, 1, 1, 0, 1, 0, 0, 0,   NULL,   0, 0, NULL, 0, 1, NULL, 0,
   'varchar', '1006', 0, 'monthid', 'monthid', NULL),

  (1008, 'rowid',    '行号',     1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 60,  NULL,   0, 0, NULL, 1, 0, NULL, 0,
   'varchar', NULL, 0, NULL, NULL, NULL),
  (1008, 'monthid',  '月份',     1, 2, 1, 1, 0, 0, 0, 0, 0, 1, 1, 60,  NULL,   0, 0, NULL, 1, 0, 'monthid', 0,
   'varchar', NULL, 0, NULL, NULL, NULL),
  (1008, 'catcode',  '类别编码', 1, 3, 1, 1, 0, 0, 0, 0, 0, 1, 1, 60,  NULL,   0, 0, NULL, 1, 0, NULL, 0,
   'varchar', NULL, 0, NULL, NULL, NULL),
  (1008, 'cltcode',  '客户',     1, 4, 1, 1, 0, 0, 0, 0, 0, 1, 3, 70,  NULL,   0, 0, NULL, 0, 1, NULL, 1,
   'varchar', '1002', 0, 'cltcode;cltname', 'cltcode;cltname', NULL),
  (1008, 'cltname',  '客户名称', 1, 5, 1, 1, 0, 0, 0, 0, 0, 1, 1, 80,  NULL,   0, 0, NULL, 1, 0, NULL, 0,
   'varchar', NULL, 0, NULL, NULL, NULL),
  (1008, 'quantity', '数量',     1, 6, 1, 1, 0, 0, 0, 0, 0, 1, 1, 60,  '0.00', 1, 0, NULL, 0, 0, NULL, 1,
   'numeric', NULL, 0, NULL, NULL, NULL),
  (1008, 'price',    '单价',     1, 7, 1, 1, 0, 0, 0, 0, 0, 1, 1, 60,  '0.00##', 0, 1, NULL, 0, 0, NULL, 1,
   'numeric', NULL, 0, NULL, NULL, NULL),
  (1008, 'amount',   '金额',     1, 8, 1, 1, 0, 0, 0, 0, 0, 1, 1, 70,  '0.00', 1, 1, 'round(&quantity&*&price&, 2)', 1, 0,
   NULL, 1, 'numeric', NULL, 0, NULL, NULL, NULL),
  (1008, 'memo',     '备注',     1, 9, 1, 1, 0, 0, 0, 0, 0, 1, 1, 120, NULL,   0, 0, NULL, 0, 0, NULL, 0,
   'varchar', NULL, 0, NULL, NULL, NULL);

-- A changed customer code drops the name it came with.
UPDATE gfield SET emptyrefdata = 'cltname' WHERE formid = 1008 AND headflag = 1 AND fieldid = 'cltcode';

-- Standards of the year's first month under the 1栋 categories.
DELETE FROM catfeestandard WHERE rowid IN ('000601', '000602', '000603', '000604');
INSERT INTO catfeestandard (rowid, monthid, catcode, cltcode, cltname, quantity, price, amount, memo)
SELECT v.rowid, strftime('%Y', 'now', 'localtime') || '-01', v.catcode, v.cltcode, v.cltname, v.quantity, v.price,
       v.quantity * v.price, NULL
FROM (SELECT '000601' AS rowid, 'C101' AS catcode, 'K0001' AS cltcode, '王建国' AS cltname, 98.50 AS quantity,
             1.80 AS price
      UNION ALL SELECT '000602', 'C102', 'K0001', '王建国', 1, 10.00
      UNION ALL SELECT '000603', 'C101', 'K0002', '李秀英', 112.30, 1.80
      UNION ALL SELECT '000604', 'C201', 'K0002', '李秀英', 12, 3.50) v;
