-- Demo fee categories (form 1007 费用类别, form type 20): pick a building at the top;
-- its fee categories show as a tree beside the grid, where they are added beside or
-- beneath a category, moved by dragging, deleted with what lies beneath, and saved.
-- This file replaces whatever earlier files gave this form.

DELETE FROM gfield WHERE formid = 1007;
DELETE FROM _systreeset WHERE formid = 1007;
DELETE FROM _sysdict WHERE dictid = '107';

INSERT INTO _sysdict (dictid, dictvalue) VALUES ('107', '1栋'), ('107', '2栋'), ('107', '3栋');

INSERT OR REPLACE INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind,
                              queryform, refresh_aftersave)
VALUES (1007, '费用类别', NULL, 'feecategory', NULL, 1, 1, 1, 1, 0, 0);

-- The node's code and name columns.
INSERT INTO _systreeset (formid, nodeid, listfield) VALUES (1007, 'catcode', 'catname');

-- headflag 0: the panel (datalink = the field that selects the rows);
-- headflag 1: the rows (initvalue naming a panel field copies its value into new rows).
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, datalink, showongrid, GridControlType, gridlength, displayformat, sumfield, readonly,
                    keyinput, initvalue, StatisFlag, data_type, ft, FTFormType, fK, seekgroupid, efilter)
VALUES
  (1007, 'building',    '楼栋',     0, 1, 1, 2, 1, 1, 1, 0, 1, 0, 0, 0,   NULL, 0, 0, 1, NULL, 0, 'varchar',
   '107', 0, NULL, NULL, NULL),

  (1007, 'rowid',       '行号',     1, 1, 1, 1, 1, 1, 2, 0, 0, 1, 1, 60,  NULL, 0, 1, 0, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1007, 'catcode',     '类别编码', 1, 2, 1, 1, 2, 1, 2, 0, 0, 1, 1, 70,  NULL, 0, 0, 1, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1007, 'catname',     '类别名称', 1, 3, 1, 1, 3, 1, 2, 0, 0, 1, 1, 120, NULL, 0, 0, 0, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1007, 'building',    '楼栋',     1, 4, 1, 1, 4, 1, 2, 0, 0, 1, 1, 50,  NULL, 0, 1, 0, 'building', 0, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1007, 'treecontrol', '路径',     1, 5, 0, 1, 0, 0, 0, 0, 0, 0, 1, 120, NULL, 0, 1, 0, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1007, 'parentrowid', '上级行号', 1, 6, 0, 1, 0, 0, 0, 0, 0, 0, 1, 60,  NULL, 0, 1, 0, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL),
  (1007, 'memo',        '备注',     1, 7, 1, 1, 5, 1, 2, 0, 0, 1, 1, 160, NULL, 0, 0, 0, NULL, 0, 'varchar',
   NULL, 0, NULL, NULL, NULL);

DELETE FROM feecategory WHERE rowid IN ('000501', '000502', '000503', '000504', '000505');
INSERT INTO feecategory (rowid, treecontrol, parentrowid, building, catcode, catname, memo) VALUES
  ('000501', '000501',             '',       '1栋', 'C1',   '物业服务', NULL),
  ('000502', '000501000502',       '000501', '1栋', 'C101', '物业管理费', NULL),
  ('000503', '000501000503',       '000501', '1栋', 'C102', '垃圾清运费', NULL),
  ('000504', '000504',             '',       '1栋', 'C2',   '能耗',     NULL),
  ('000505', '000504000505',       '000504', '1栋', 'C201', '水费',     '按表计量');
