-- Ten years of a large fee office on top of the demo data: 100,000 customers and
-- 1,000,000 charge lines over 333,334 charge documents (2016-01 .. 2025-12, the
-- document code carrying its month: SF + yyyymm + number). Deterministic, so every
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

-- 333,334 documents spread evenly over 120 months, each with the total of its lines (a
-- confirmed document takes no new lines and no new total, so the lines come first).
INSERT INTO chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno, payway,
                         totalmoney, entername, enterdate, modifyname, modifydate, postname, postdate, CT)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 333333),
     d(i, m, k) AS (SELECT i, i * 120 / 333334, i - ((i * 120 / 333334) * 333334 + 119) / 120 FROM n)
SELECT printf('SF%04d%02d%06d', 2016 + m / 12, 1 + m % 12, k + 1),
       2001,
       printf('%04d-%02d-%02d', 2016 + m / 12, 1 + m % 12, 1 + k % 28),
       1,
       printf('%04d-%02d', 2016 + m / 12, 1 + m % 12),
       printf('%04d-%02d', 2016 + m / 12, 1 + m % 12),
       printf('B%06d', 1 + i % 99995), NULL, NULL,
       CASE i % 3 WHEN 0 THEN '现金' WHEN 1 THEN '微信' ELSE '银行' END,
       (SELECT total(totalmoney) FROM chargedoc_d l WHERE l.doccode = printf('SF%04d%02d%06d', 2016 + m / 12, 1 + m % 12, k + 1)),
       '管理员', NULL, '管理员', NULL, '管理员', NULL, 2
FROM d;

ANALYZE;
