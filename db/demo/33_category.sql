-- Demo category-filtered list (form type 3): 1004 分类客户, the customers filed under the
-- buildings, units and rooms of the tree form 1003 楼盘房间. A double-click on a house
-- lists its customers; "未分配" lists those filed under no known house.
-- This file replaces whatever earlier files gave this form.

DELETE FROM gfield WHERE formid = 1004;
DELETE FROM _systreeset WHERE formid = 1004;

INSERT OR REPLACE INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind,
                              queryform, refresh_aftersave)
VALUES (1004, '分类客户', 'customer', NULL, 'cltcode', 1, 1, 1, 1, 0, 0);

-- The categories are the rows of form 1003; their code column housecode is the customer's too.
INSERT INTO _systreeset (formid, nodeid, listfield, treeformid) VALUES (1004, 'housecode', 'housename', 1003);

INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, showongrid, GridControlType, gridlength,
                    displayformat, readonly, keyinput, StatisFlag, data_type)
VALUES
  (1004, 'cltcode',   '客户编码', 0, 1, 1, 1, 70,  NULL,   0, 1, 1, 'varchar'),
  (1004, 'cltname',   '客户名称', 0, 2, 1, 1, 90,  NULL,   0, 0, 1, 'varchar'),
  (1004, 'housecode', '房间编码', 0, 3, 1, 1, 70,  NULL,   1, 0, 1, 'varchar'),
  (1004, 'area',      '面积',     0, 4, 1, 1, 60,  '0.00', 0, 0, 1, 'float'),
  (1004, 'phone',     '电话',     0, 5, 1, 1, 100, NULL,   0, 0, 0, 'varchar'),
  (1004, 'memo',      '备注',     0, 6, 1, 1, 120, NULL,   0, 0, 0, 'varchar'),
  (1004, 'rowid',     '行号',     0, 7, 0, 0, 60,  NULL,   1, 0, 0, 'varchar');

-- File the demo customers under rooms and units; K0005 stays unfiled.
UPDATE customer SET housecode = '010101' WHERE cltcode = 'K0001';
UPDATE customer SET housecode = '010102' WHERE cltcode = 'K0002';
UPDATE customer SET housecode = '010201' WHERE cltcode = 'K0003';
UPDATE customer SET housecode = '0201'   WHERE cltcode = 'K0004';
