-- Demo users and menu.
--
-- The administrator signs in with the password 123456. psword keeps only its salted
-- hash (Argon2id, libsodium's text form); an empty psword would mean "no password".
INSERT INTO _sysuser (usercode, psword, username) VALUES
  ('admin', '$argon2id$v=19$m=65536,t=2,p=1$fR89r3ZXWB2hiUIfMmH5HQ$ckyLgk/vhJ0hxrepxX1XuZ26yAD4qwuwWW8KbdpEqAg', '系统管理员');

-- The menu tree, grouped as the fee office works. A folder has no form; an entry
-- opens formid with the template of formtype. treecontrol is the parent's path
-- followed by the row's own six-character id. menuid is what the menu-id box takes.
--   1  single-table list       2  tree list             3  category-filtered list
--   10 parameter panel + grid  20 master-detail tree    30 category master-detail
--   9/15/17 document lists (documents 5, 8, 16)         18 report functions
--   38 summary report          6  query list            22 operation  24 stored file
-- The tree names an entry by its menuid, the number the menu-id box takes.
INSERT INTO _sysmenu (rowid, menuid, menuname, formid, formtype, parentmenu, treecontrol, actived) VALUES
  ('000010', '01',   '基础资料',     NULL, 0,  NULL,     '000010',       1),
  ('000011', '1001', '费用项目',     1001, 1,  '000010', '000010000011', 1),
  ('000012', '1002', '客户资料',     1002, 1,  '000010', '000010000012', 1),
  ('000013', '1003', '楼盘房间',     1003, 2,  '000010', '000010000013', 1),
  ('000014', '1004', '分类客户',     1004, 3,  '000010', '000010000014', 1),
  ('000015', '1005', '收费标准',     1005, 10, '000010', '000010000015', 1),
  ('000016', '1006', '月份设置',     1006, 1,  '000010', '000010000016', 1),
  ('000017', '1007', '费用类别',     1007, 20, '000010', '000010000017', 1),
  ('000018', '1008', '分类收费标准', 1008, 30, '000010', '000010000018', 1),
  ('000020', '02',   '收费管理',     NULL, 0,  NULL,     '000020',       1),
  ('000021', '2001', '收费登记',     2001, 9,  '000020', '000020000021', 1),
  ('000022', '2003', '票据管理',     2003, 9,  '000020', '000020000022', 1),
  ('000023', '2005', '押金登记',     2005, 15, '000020', '000020000023', 1),
  ('000024', '2007', '收费调整',     2007, 17, '000020', '000020000024', 1),
  ('000030', '03',   '查询统计',     NULL, 0,  NULL,     '000030',       1),
  ('000031', '3001', '收费明细',     3001, 1,  '000030', '000030000031', 1),
  ('000032', '3002', '收费日报',     3002, 18, '000030', '000030000032', 1),
  ('000033', '3003', '收费汇总',     3003, 38, '000030', '000030000033', 1),
  ('000034', '3004', '欠费查询',     3004, 6,  '000030', '000030000034', 1),
  ('000040', '04',   '系统维护',     NULL, 0,  NULL,     '000040',       1),
  ('000041', '3005', '期间结账',     3005, 22, '000040', '000040000041', 1),
  ('000042', '3006', '使用说明',     3006, 24, '000040', '000040000042', 1);

-- Captions of the menu's forms, where no fuller definition has given them already.
INSERT OR IGNORE INTO gform (formid, formname) VALUES
  (1001, '费用项目'), (1002, '客户资料'), (1003, '楼盘房间'), (1004, '分类客户'),
  (1005, '收费标准'), (1006, '月份设置'), (1007, '费用类别'), (1008, '分类收费标准'),
  (2001, '收费登记'), (2003, '票据管理'), (2005, '押金登记'), (2007, '收费调整'),
  (3001, '收费明细'), (3002, '收费日报'), (3003, '收费汇总'), (3004, '欠费查询'),
  (3005, '期间结账'), (3006, '使用说明');
