-- Demo fee office: system name, id counters, document numbering, accounting
-- periods and pick lists.

INSERT INTO _sysinfo (sysname) VALUES ('Velmar物业收费');

-- Issued ids start at 100001, so every id has six characters like a tree-path
-- segment. The demo rows below use ids under 100000.
INSERT INTO _sysParameters (nodename, nodeid) VALUES
  ('rowid', 100000), ('treeid', 100000), ('autoid', 100000), ('temp', 100000);

-- Document numbering: 收费登记 SF.., 票据管理 PJ..; curcode counts the demo documents.
INSERT INTO gdoctype (formid, codeflag, codelength, curcode, periodtype) VALUES
  (2001, 'SF', 10, 2, '1'),
  (2003, 'PJ', 10, 1, '1');

-- The current year's months: earlier months closed, this month open, later
-- months not yet started.
INSERT INTO gperiod (periodid, begindate, enddate, state, companyid, periodtype)
WITH RECURSIVE m(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM m WHERE n < 12),
     y(yr, cur) AS (SELECT strftime('%Y', 'now', 'localtime'),
                           CAST(strftime('%m', 'now', 'localtime') AS INTEGER))
SELECT yr || '-' || printf('%02d', n),
       yr || '-' || printf('%02d', n) || '-01',
       date(yr || '-' || printf('%02d', n) || '-01', '+1 month', '-1 day'),
       CASE WHEN n < cur THEN '已结账' WHEN n = cur THEN '打开' ELSE '未启用' END,
       '01', '1'
FROM m, y;

-- Pick lists (ids are numbers, as some queries write them bare).
INSERT INTO _sysdict (dictid, dictvalue) VALUES
  ('101', '现金'), ('101', '银行转账'), ('101', '微信'), ('101', '支付宝'),
  ('102', '按面积'), ('102', '按户'), ('102', '按用量'),
  ('103', '收据'), ('103', '发票');
