-- Ten years of a large fee office on top of the demo data: 100,000 customers and
-- 1,000,000 charge lines over 333,334 charge documents (2016-01 .. 2025-12, the
-- document code carrying its month: SF + yyyymm + number), every one confirmed and
-- posted as a confirm posts it, so that the ledger and the arrears agree with the
-- documents (scripts/check-postings.sql prints nothing). Every code names a row there is:
-- customers, fee items, billing months and accounting periods. Deterministic, so every
-- run of the benchmarks reads the same rows.

INSERT INTO customer (rowid, cltcode, cltname, building, unitno, roomno, area, phone, checkindate, memo,
                      itemcode, itemname, price, monthfee, yearfee)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000 - (SELECT count(*) FROM customer))
SELECT printf('C%07d', i),
       printf('B%06d', i),
       substr('王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗', 1 + i % 20, 1) || substr('建国秀英伟芳静丽强磊军洋勇艳杰娟涛明超霞平刚', 1 + (i / 20) % 20, 1)
         || substr('华文红兵海燕', 1 + (i / 400) % 6, 1),
       (1 + i % 40) || '栋',
       (1 + i % 4) || '单元',
       printf('%d%02d', 1 + (i / 4) % 30, 1 + (i / 120) % 6),
       round(60 + (i % 90) + (i % 7) * 0.1, 2),
       printf('139%08d', i),
       date('2016-01-01', '+' || (i % 3650) || ' days'),
       CASE WHEN i % 10 = 0 THEN '租户' END,
       'F01', '物业管理费', 1.80,
       round((60 + (i % 90) + (i % 7) * 0.1) * 1.8, 2),
       round((60 + (i % 90) + (i % 7) * 0.1) * 1.8 * 12, 2)
FROM n;

-- The ten years' billing months and accounting periods (closed), which the documents name.
INSERT OR IGNORE INTO feemonth (rowid, monthid, monthname, begindate, enddate, duedate, memo)
WITH RECURSIVE m(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM m WHERE k < 119),
     d(k, ym, first) AS (SELECT k, printf('%04d-%02d', 2016 + k / 12, 1 + k % 12),
                                printf('%04d-%02d-01', 2016 + k / 12, 1 + k % 12) FROM m)
SELECT printf('M%05d', k + 1), ym, substr(ym, 1, 4) || '年' || substr(ym, 6, 2) || '月',
       first, date(first, '+1 month', '-1 day'), ym || '-25', NULL
FROM d;
INSERT OR IGNORE INTO gperiod (periodid, begindate, enddate, state, companyid, periodtype)
SELECT monthid, begindate, enddate, '已结账', '01', '1' FROM feemonth WHERE monthid BETWEEN '2016-01' AND '2025-12';

-- 333,334 documents spread evenly over 120 months, each of a customer of the office,
-- entered unconfirmed (as the window saves them) and confirmed below.
INSERT INTO chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno, payway,
                         totalmoney, entername, enterdate, modifyname, modifydate, postname, postdate, CT)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 333333),
     d(i, m, k) AS (SELECT i, i * 120 / 333334, i - ((i * 120 / 333334) * 333334 + 119) / 120 FROM n),
     clients(count) AS (SELECT count(*) FROM customer WHERE cltcode GLOB 'B[0-9]*')
SELECT printf('SF%04d%02d%06d', 2016 + m / 12, 1 + m % 12, k + 1),
       2001,
       printf('%04d-%02d-%02d', 2016 + m / 12, 1 + m % 12, 1 + k % 28),
       0,
       printf('%04d-%02d', 2016 + m / 12, 1 + m % 12),
       printf('%04d-%02d', 2016 + m / 12, 1 + m % 12),
       c.cltcode, c.cltname, c.roomno,
       CASE i % 3 WHEN 0 THEN '现金' WHEN 1 THEN '微信' ELSE '银行' END,
       0, '管理员', NULL, '管理员', NULL, NULL, NULL, 2
FROM d, clients JOIN customer c ON c.cltcode = printf('B%06d', 1 + i % clients.count);

-- Three lines per document (the last document has one): management fee, water, refuse.
INSERT INTO chargedoc_d (rowid, doccode, docitem, itemcode, itemname, unit, price, quantity, totalmoney, memo)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999),
     d(i, h, item) AS (SELECT i, i / 3, i % 3 FROM n),
     x(i, h, item, m, k) AS (SELECT i, h, item, h * 120 / 333334, h - ((h * 120 / 333334) * 333334 + 119) / 120 FROM d)
SELECT printf('D%08d', i + 1),
       printf('SF%04d%02d%06d', 2016 + m / 12, 1 + m % 12, k + 1),
       item + 1,
       CASE item WHEN 0 THEN 'F01' WHEN 1 THEN 'F02' ELSE 'F05' END,
       CASE item WHEN 0 THEN '物业管理费' WHEN 1 THEN '水费' ELSE '垃圾清运费' END,
       CASE item WHEN 0 THEN '平方米' WHEN 1 THEN '吨' ELSE '户' END,
       CASE item WHEN 0 THEN 1.80 WHEN 1 THEN 3.50 ELSE 10.00 END,
       CASE item WHEN 0 THEN 60 + h % 90 WHEN 1 THEN 1 + h % 30 ELSE 1 END,
       round(CASE item WHEN 0 THEN 1.80 * (60 + h % 90) WHEN 1 THEN 3.50 * (1 + h % 30) ELSE 10.00 END, 2),
       CASE WHEN i % 50 = 0 THEN '补收' END
FROM x;

UPDATE chargedoc_h SET totalmoney = (SELECT round(total(totalmoney), 2) FROM chargedoc_d d
                                     WHERE d.doccode = chargedoc_h.doccode)
 WHERE doccode GLOB 'SF20[12][0-9][01][0-9]*';

-- Confirmed, and posted as the confirm's steps post (db/demo/45_charge_posting.sql): the
-- database's triggers recount each customer's arrears as its documents are confirmed, and
-- every line goes into the fee ledger.
UPDATE chargedoc_h SET docstatus = 1, postname = '管理员'
 WHERE doccode GLOB 'SF20[12][0-9][01][0-9]*';
INSERT INTO feeledger (doccode, rowid, itemcode, itemname, amount)
SELECT d.doccode, d.rowid, d.itemcode, d.itemname, d.totalmoney
FROM chargedoc_d d
WHERE d.doccode GLOB 'SF20[12][0-9][01][0-9]*';

ANALYZE;
