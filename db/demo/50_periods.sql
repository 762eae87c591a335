-- Accounting periods: the operations 75 期间开启 (opens a "未启用" period) and 77 期间结账
-- (closes an "打开" one and carries its stock and account balances that are not zero at
-- their two decimals into the next month; months open and close in calendar order), and
-- the query-only list 1009 会计期间 over gperiod, whose link closes the period of the
-- current row and refreshes the list. The menu's placeholder 3005 期间结账 becomes the
-- close.

-- Two months after this one are not started yet, whatever the month of the build
-- (next month is open for documents, see 40_documents.sql).
INSERT OR IGNORE INTO gperiod (periodid, begindate, enddate, state, companyid, periodtype)
SELECT strftime('%Y-%m', d), d, date(d, '+1 month', '-1 day'), '未启用', '01', '1'
FROM (SELECT date('now', 'localtime', 'start of month', o || ' month') AS d
      FROM (SELECT 2 AS o UNION ALL SELECT 3));

DELETE FROM gform WHERE formid IN (75, 77, 1009, 3005);
INSERT INTO gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform,
                   refresh_aftersave)
VALUES (75, '期间开启', NULL, NULL, NULL, 0, 0, 0, 0, 0, 0),
       (77, '期间结账', NULL, NULL, NULL, 0, 0, 0, 0, 0, 0),
       (1009, '会计期间', 'gperiod', NULL, 'periodid', 0, 0, 0, 1, 1, 0);

-- The operations read periodid and user; user is the signed-in user's name, shown and not
-- edited: the log names the signed-in user whatever the field would say.
DELETE FROM gfield WHERE formid IN (75, 77, 1009);
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    showongrid, GridControlType, gridlength, displayformat, sumfield, readonly, keyinput,
                    initvalue, StatisFlag, data_type, ft)
VALUES
  (75,   'periodid',  '会计期间', 0, 1, 1, 1, 1, 1, 1, 1, 1, 70,  NULL, 0, 0, 1, NULL,    0, 'varchar', NULL),
  (75,   'user',      '操作员',   0, 2, 1, 1, 2, 1, 1, 1, 1, 70,  NULL, 0, 1, 0, '@user', 0, 'varchar', NULL),
  (77,   'periodid',  '会计期间', 0, 1, 1, 1, 1, 1, 1, 1, 1, 70,  NULL, 0, 0, 1, NULL,    0, 'varchar', NULL),
  (77,   'user',      '操作员',   0, 2, 1, 1, 2, 1, 1, 1, 1, 70,  NULL, 0, 1, 0, '@user', 0, 'varchar', NULL),
  (1009, 'periodid',  '会计期间', 0, 1, 1, 1, 1, 1, 1, 1, 1, 70,  NULL, 0, 1, 0, NULL,    1, 'varchar', NULL),
  (1009, 'state',     '状态',     0, 2, 1, 1, 1, 2, 1, 1, 1, 60,  NULL, 0, 1, 0, NULL,    1, 'varchar', NULL),
  (1009, 'begindate', '开始日期', 0, 3, 1, 1, 2, 1, 1, 1, 1, 80,  NULL, 0, 1, 0, NULL,    0, 'varchar', NULL),
  (1009, 'enddate',   '结束日期', 0, 4, 1, 1, 2, 2, 1, 1, 1, 80,  NULL, 0, 1, 0, NULL,    0, 'varchar', NULL),
  (1009, 'companyid', '公司',     0, 5, 1, 1, 3, 1, 1, 1, 1, 40,  NULL, 0, 1, 0, NULL,    0, 'varchar', NULL);

DELETE FROM _sysfunclink WHERE origformid = 1009;
INSERT INTO _sysfunclink (origformid, origformtype, linkformid, linkformtype, linkdescribe, sortid, hotkey,
                          origfields, linkfields, link_datafields, self_datafields, linkmode, refresh_origform)
VALUES (1009, 1, '77', 22, '期间结账', 1, 'ctrl+J', 'periodid;@user', 'periodid;user', NULL, NULL, 0, 1);

UPDATE _sysmenu SET formid = 77 WHERE rowid = '000041';
DELETE FROM _sysmenu WHERE rowid IN ('000043', '000044');
INSERT INTO _sysmenu (rowid, menuid, menuname, formid, formtype, parentmenu, treecontrol, actived) VALUES
  ('000043', '3009', '期间开启', 75,   22, '000040', '000040000043', 1),
  ('000044', '3010', '会计期间', 1009, 1,  '000040', '000040000044', 1);
