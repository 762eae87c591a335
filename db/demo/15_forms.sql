-- Demo forms: definitions and fields.

-- 1001 费用项目: the fee items list.
INSERT INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform, refresh_aftersave)
VALUES (1001, '费用项目', 'feeitem', NULL, 'itemcode', 1, 1, 1, 1, 0, 0);

INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, GridControlType, gridlength, displayformat, readonly, keyinput, ft, StatisFlag, data_type)
VALUES
  (1001, 'itemcode', '项目编码', 0, 1, 1, 1, 1, 1, 1, 1, 1, 70, NULL, 0, 1, NULL, 1, 'varchar'),
  (1001, 'itemname', '项目名称', 0, 2, 1, 1, 1, 2, 1, 1, 1, 120, NULL, 0, 1, NULL, 1, 'varchar'),
  (1001, 'unit', '计费单位', 0, 3, 1, 1, 2, 1, 1, 1, 1, 60, NULL, 0, 0, NULL, 0, 'varchar'),
  (1001, 'price', '单价', 0, 4, 1, 1, 2, 2, 1, 1, 1, 70, '0.00##', 0, 0, NULL, 1, 'money'),
  (1001, 'calcmode', '计费方式', 0, 5, 1, 2, 3, 1, 1, 1, 2, 70, NULL, 0, 0, '102', 1, 'varchar'),
  (1001, 'actived', '启用', 0, 6, 1, 6, 3, 2, 1, 1, 6, 40, NULL, 0, 0, NULL, 0, 'int'),
  (1001, 'memo', '备注', 0, 7, 1, 1, 4, 1, 2, 1, 1, 160, NULL, 0, 0, NULL, 0, 'varchar'),
  (1001, 'rowid', '行号', 0, 8, 0, 0, 0, 0, 0, 0, 0, 60, NULL, 1, 0, NULL, 0, 'varchar');
