-- Demo tree list (form type 2): 1003 楼盘房间, the estate's buildings, their units and
-- rooms in the table house. A node is added beside ("增加同级") or below ("增加下级") the
-- selected one, and dragged onto another node to move under it.
-- This file replaces whatever earlier files gave this form.

DELETE FROM gfield WHERE formid = 1003;
DELETE FROM _systreeset WHERE formid = 1003;

INSERT OR REPLACE INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind,
                              queryform, refresh_aftersave)
VALUES (1003, '楼盘房间', 'house', NULL, NULL, 1, 1, 1, 1, 0, 0);

-- The node shows the code and the name.
INSERT INTO _systreeset (formid, nodeid, listfield) VALUES (1003, 'housecode', 'housename');

-- Card rows and columns (RowNo, ColNo), grid columns; the path columns are kept off the card.
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, showongrid, GridControlType, gridlength, displayformat, readonly, keyinput,
                    StatisFlag, data_type)
VALUES
  (1003, 'housecode',   '编码',   0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 70,  NULL,   0, 1, 1, 'varchar'),
  (1003, 'housename',   '名称',   0, 2, 1, 1, 2, 1, 1, 0, 1, 1, 100, NULL,   0, 1, 1, 'varchar'),
  (1003, 'area',        '面积',   0, 3, 1, 1, 3, 1, 1, 0, 1, 1, 60,  '0.00', 0, 0, 1, 'float'),
  (1003, 'memo',        '备注',   0, 4, 1, 1, 4, 1, 1, 0, 1, 1, 160, NULL,   0, 0, 0, 'varchar'),
  (1003, 'treecontrol', '路径',   0, 5, 0, 1, 0, 0, 0, 0, 0, 1, 110, NULL,   1, 0, 0, 'varchar'),
  (1003, 'parentrowid', '上级',   0, 6, 0, 1, 0, 0, 0, 0, 0, 1, 60,  NULL,   1, 0, 0, 'varchar'),
  (1003, 'rowid',       '行号',   0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 60,  NULL,   1, 0, 0, 'varchar');

-- Row ids are six characters, below the 'treeid' counter's new ids.
DELETE FROM house;
INSERT INTO house (rowid, treecontrol, parentrowid, housecode, housename, area, memo) VALUES
  ('000101', '000101',             '',       '01',     '1栋',   0,      NULL),
  ('000102', '000101000102',       '000101', '0101',   '1单元', 0,      NULL),
  ('000103', '000101000102000103', '000102', '010101', '101室', 98.50,  NULL),
  ('000104', '000101000102000104', '000102', '010102', '102室', 120.00, NULL),
  ('000105', '000101000105',       '000101', '0102',   '2单元', 0,      NULL),
  ('000106', '000101000105000106', '000105', '010201', '201室', 86.20,  NULL),
  ('000107', '000107',             '',       '02',     '2栋',   0,      NULL),
  ('000108', '000107000108',       '000107', '0201',   '1单元', 0,      '临街');
