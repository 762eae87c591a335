-- Demo stock of the maintenance store: materials, counted stock documents of last
-- month and this month, last month's closing stock, this month's balance rows, and
-- this month's account balances. Dated relative to the build date, like the periods.
-- Stock documents of form ids 2002 (入库) and 2005 (退库) move stock in; 2004 (领料)
-- moves it out. Characteristic values stay empty.

INSERT INTO imatgroup (matgroup, groupname, rootgroup) VALUES
  ('0101', '电气材料', '01'), ('0102', '水暖材料', '01'), ('0201', '保洁用品', '02');

INSERT INTO imatgeneral (matcode, matname, matgroup, uom) VALUES
  ('M001', 'LED灯管', '0101', '根'),
  ('M002', '空气开关', '0101', '个'),
  ('M003', '水龙头',   '0102', '个'),
  ('M004', 'PPR水管',  '0102', '米'),
  ('M005', '清洁剂',   '0201', '桶');

-- Documents: (code, form id, day of the month, month offset, stock place, customer, text).
INSERT INTO imatdoc_h (DocCode, FormID, DocType, DocDate, PeriodID, stcode, cltCode, cltName, HDtext, DocStatus,
                       EnterName, EnterDate, PostName, PostDate)
SELECT d.code, d.formid, CASE d.formid WHEN 2004 THEN '领料' WHEN 2005 THEN '退库' ELSE '入库' END,
       date('now', 'localtime', 'start of month', d.mon || ' months', (d.day - 1) || ' days'),
       strftime('%Y-%m', date('now', 'localtime', 'start of month', d.mon || ' months')),
       d.stcode, d.cltcode, c.cltname, d.hdtext, d.status, '管理员',
       date('now', 'localtime', 'start of month', d.mon || ' months', (d.day - 1) || ' days'),
       CASE d.status WHEN 100 THEN '管理员' END,
       CASE d.status WHEN 100 THEN date('now', 'localtime', 'start of month', d.mon || ' months', (d.day - 1) || ' days') END
FROM (SELECT 'KC0001' AS code, 2002 AS formid, 3 AS day, -1 AS mon, 'WH1' AS stcode, NULL AS cltcode, '月初采购' AS hdtext, 100 AS status
      UNION ALL SELECT 'KC0002', 2004, 10, -1, 'WH1', 'K0001', '1栋楼道换灯', 100
      UNION ALL SELECT 'KC0003', 2004, 18, -1, 'WH1', 'K0003', '2栋501换水龙头', 100
      UNION ALL SELECT 'KC0004', 2005, 25, -1, 'WH1', 'K0003', '退回未用水管', 100
      UNION ALL SELECT 'KC0005', 2002, 2, 0, 'WH2', NULL, '保洁用品补货', 100
      UNION ALL SELECT 'KC0006', 2004, 5, 0, 'WH1', 'K0004', '3栋配电检修', 100
      UNION ALL SELECT 'KC0007', 2004, 6, 0, 'WH2', 'K0002', '未确认的领料', 0) d
LEFT JOIN customer c ON c.cltcode = d.cltcode;

INSERT INTO imatdoc_d (rowid, DocCode, DocItem, MatCode, MatName, MatGroup, UOM, Digit, price, totalmoney)
SELECT l.rowid, l.doccode, l.item, g.matcode, g.matname, g.matgroup, g.uom, l.digit, l.price, l.digit * l.price
FROM (SELECT 'KD0001' AS rowid, 'KC0001' AS doccode, 1 AS item, 'M001' AS matcode, 40 AS digit, 18.5 AS price
      UNION ALL SELECT 'KD0002', 'KC0001', 2, 'M003', 12, 45
      UNION ALL SELECT 'KD0003', 'KC0001', 3, 'M004', 100, 8.2
      UNION ALL SELECT 'KD0004', 'KC0002', 1, 'M001', 6, 18.5
      UNION ALL SELECT 'KD0005', 'KC0003', 1, 'M003', 1, 45
      UNION ALL SELECT 'KD0006', 'KC0003', 2, 'M004', 6, 8.2
      UNION ALL SELECT 'KD0007', 'KC0004', 1, 'M004', 2, 8.2
      UNION ALL SELECT 'KD0008', 'KC0005', 1, 'M005', 20, 36
      UNION ALL SELECT 'KD0009', 'KC0006', 1, 'M002', 3, 65
      UNION ALL SELECT 'KD0010', 'KC0006', 2, 'M001', 4, 18.5
      UNION ALL SELECT 'KD0011', 'KC0007', 1, 'M005', 2, 36) l
JOIN imatgeneral g ON g.matcode = l.matcode;

-- Stock at the end of the month before last, carried into last month.
INSERT INTO imatstbalance (periodid, stcode, matcode, prestock, indigit, outdigit, stock)
SELECT strftime('%Y-%m', date('now', 'localtime', 'start of month', '-2 months')), s, m, 0, 0, 0, q
FROM (SELECT 'WH1' AS s, 'M001' AS m, 10 AS q UNION ALL SELECT 'WH1', 'M002', 5 UNION ALL SELECT 'WH2', 'M005', 4);

-- Last month (closed) and this month (open): the opening stock, the counted movements
-- of the month and the closing stock of every key that held or moved stock.
INSERT INTO imatstbalance (periodid, stcode, matcode, prestock, indigit, outdigit, stock)
WITH months(mon) AS (SELECT -1 UNION ALL SELECT 0),
     moves AS (SELECT nowperiod, stcode, matcode, sum(indigit) AS i, sum(outdigit) AS o FROM vmatdoc
               GROUP BY nowperiod, stcode, matcode),
     keys AS (SELECT stcode, matcode FROM imatstbalance UNION SELECT stcode, matcode FROM moves)
SELECT p.periodid, k.stcode, k.matcode, 0, coalesce(v.i, 0), coalesce(v.o, 0), 0
FROM (SELECT strftime('%Y-%m', date('now', 'localtime', 'start of month', mon || ' months')) AS periodid FROM months) p
CROSS JOIN keys k
LEFT JOIN moves v ON v.nowperiod = p.periodid AND v.stcode = k.stcode AND v.matcode = k.matcode;

UPDATE imatstbalance AS b SET prestock = a.stock, stock = a.stock + b.indigit - b.outdigit
FROM imatstbalance a
WHERE b.periodid = strftime('%Y-%m', date('now', 'localtime', 'start of month', '-1 months'))
  AND a.periodid = strftime('%Y-%m', date('now', 'localtime', 'start of month', '-2 months'))
  AND a.stcode = b.stcode AND a.matcode = b.matcode;
UPDATE imatstbalance SET stock = indigit - outdigit
WHERE periodid = strftime('%Y-%m', date('now', 'localtime', 'start of month', '-1 months'))
  AND NOT EXISTS (SELECT 1 FROM imatstbalance a
                  WHERE a.periodid = strftime('%Y-%m', date('now', 'localtime', 'start of month', '-2 months'))
                    AND a.stcode = imatstbalance.stcode AND a.matcode = imatstbalance.matcode);
UPDATE imatstbalance AS b SET prestock = a.stock, stock = a.stock + b.indigit - b.outdigit
FROM imatstbalance a
WHERE b.periodid = strftime('%Y-%m', date('now', 'localtime', 'start of month'))
  AND a.periodid = strftime('%Y-%m', date('now', 'localtime', 'start of month', '-1 months'))
  AND a.stcode = b.stcode AND a.matcode = b.matcode;

-- Account balances of this month: cash, bank and each customer's receivable.
INSERT INTO fsubbalance (periodid, acctcode, cv, cvvalue, prebalance, debit, credit, balance)
SELECT strftime('%Y-%m', date('now', 'localtime', 'start of month')), a, c, v, pre, dr, cr, pre + dr - cr
FROM (SELECT '1001' AS a, '' AS c, '' AS v, 3200.0 AS pre, 860.0 AS dr, 500.0 AS cr
      UNION ALL SELECT '1002', '', '', 58000, 4200, 1500
      UNION ALL SELECT '1122', '客户', 'K0001', 268.5, 268.5, 268.5
      UNION ALL SELECT '1122', '客户', 'K0003', 230.4, 230.4, 0
      UNION ALL SELECT '1122', '客户', 'K0004', 0, 405, 0);
