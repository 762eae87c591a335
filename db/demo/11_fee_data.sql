-- Demo fee office: fee items, customers, billing months and a few charge
-- documents with their receipts. Dates follow the current month, which is the
-- open accounting period.

INSERT INTO feeitem (rowid, itemcode, itemname, unit, price, calcmode, actived, memo) VALUES
  ('000001', 'F01', '物业管理费', '平方米', 1.80, '按面积', 1, '按建筑面积每月收取'),
  ('000002', 'F02', '水费', '吨', 3.50, '按用量', 1, NULL),
  ('000003', 'F03', '电费', '度', 0.62, '按用量', 1, NULL),
  ('000004', 'F04', '停车费', '月', 150.00, '按户', 1, '地面固定车位'),
  ('000005', 'F05', '垃圾清运费', '户', 10.00, '按户', 1, NULL),
  ('000006', 'F06', '电梯运行费', '平方米', 0.30, '按面积', 0, '低层住户免收');

INSERT INTO customer (rowid, cltcode, cltname, building, unitno, roomno, area, phone, checkindate, memo) VALUES
  ('000101', 'K0001', '王建国', '1栋', '1单元', '101', 89.50, '13800010001', '2019-05-01', NULL),
  ('000102', 'K0002', '李秀英', '1栋', '1单元', '202', 112.30, '13800010002', '2019-06-15', NULL),
  ('000103', 'K0003', '张伟', '2栋', '2单元', '501', 76.80, '13800010003', '2020-03-20', '租户'),
  ('000104', 'K0004', '刘芳', '3栋', '1单元', '1203', 135.00, '13800010004', '2021-09-01', NULL),
  ('000105', 'K0005', '陈静', '3栋', '2单元', '803', 98.60, '13800010005', '2022-01-10', NULL);

-- Billing months of the current year: fees are due by the 25th.
INSERT INTO feemonth (rowid, monthid, monthname, begindate, enddate, duedate, memo)
WITH RECURSIVE m(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM m WHERE n < 12),
     y(yr) AS (SELECT strftime('%Y', 'now', 'localtime'))
SELECT printf('%06d', 200 + n),
       yr || '-' || printf('%02d', n),
       yr || '年' || printf('%02d', n) || '月',
       yr || '-' || printf('%02d', n) || '-01',
       date(yr || '-' || printf('%02d', n) || '-01', '+1 month', '-1 day'),
       yr || '-' || printf('%02d', n) || '-25',
       NULL
FROM m, y;

-- Two charge documents of this month: the first confirmed (status 1), the second
-- still open (status 0). Lines go in before their header: a confirmed document takes no
-- new lines.
INSERT INTO chargedoc_d (rowid, doccode, docitem, itemcode, itemname, unit, price, quantity, totalmoney, memo) VALUES
  ('000301', 'SF00000001', 1, 'F01', '物业管理费', '平方米', 1.80, 89.50, 161.10, NULL),
  ('000302', 'SF00000001', 2, 'F02', '水费', '吨', 3.50, 12, 42.00, NULL),
  ('000303', 'SF00000001', 3, 'F05', '垃圾清运费', '户', 10.00, 1, 10.00, NULL),
  ('000304', 'SF00000002', 1, 'F01', '物业管理费', '平方米', 1.80, 76.80, 138.24, NULL),
  ('000305', 'SF00000002', 2, 'F04', '停车费', '月', 150.00, 1, 150.00, NULL);

INSERT INTO chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno,
                         payway, totalmoney, hdtext, entername, enterdate, modifyname, modifydate,
                         postname, postdate, CT)
SELECT 'SF00000001', 2001, d1, 1, p, p, 'K0001', '王建国', '101', '现金', 213.10, NULL,
       '管理员', d1 || ' 09:30:00', '管理员', d1 || ' 09:30:00', '管理员', d1 || ' 09:35:00', 2
FROM (SELECT date('now', 'localtime', 'start of month') AS d1, strftime('%Y-%m', 'now', 'localtime') AS p)
UNION ALL
SELECT 'SF00000002', 2001, d2, 0, p, p, 'K0003', '张伟', '501', '微信', 288.24, '车位号B-12',
       '管理员', d2 || ' 14:10:00', '管理员', d2 || ' 14:10:00', NULL, NULL, 2
FROM (SELECT date('now', 'localtime') AS d2, strftime('%Y-%m', 'now', 'localtime') AS p);

-- The receipt of the confirmed charge document.
INSERT INTO receipt_d (rowid, doccode, docitem, itemcode, itemname, totalmoney, memo) VALUES
  ('000401', 'PJ00000001', 1, 'F01', '物业管理费', 161.10, NULL),
  ('000402', 'PJ00000001', 2, 'F02', '水费', 42.00, NULL),
  ('000403', 'PJ00000001', 3, 'F05', '垃圾清运费', 10.00, NULL);

INSERT INTO receipt_h (doccode, formid, docdate, docstatus, periodid, receiptno, receipttype, refcode, cltcode,
                       cltname, totalmoney, hdtext, entername, enterdate, modifyname, modifydate,
                       postname, postdate, CT)
SELECT 'PJ00000001', 2003, d1, 1, p, '0012001', '收据', 'SF00000001', 'K0001', '王建国', 213.10, NULL,
       '管理员', d1 || ' 09:40:00', '管理员', d1 || ' 09:40:00', '管理员', d1 || ' 09:41:00', 2
FROM (SELECT date('now', 'localtime', 'start of month') AS d1, strftime('%Y-%m', 'now', 'localtime') AS p);

-- Their history: created, then confirmed (status before the change).
INSERT INTO log_chargedoc_h (formid, formname, doccode, docdate, docstatus, usercode, username, event, eventtime)
SELECT 2001, '收费登记', doccode, docdate, 0, 'admin', '管理员', '创建', enterdate FROM chargedoc_h
UNION ALL
SELECT 2001, '收费登记', doccode, docdate, 0, 'admin', '管理员', '确认', postdate FROM chargedoc_h WHERE docstatus = 1;

INSERT INTO log_receipt_h (formid, formname, doccode, docdate, docstatus, usercode, username, event, eventtime)
SELECT 2003, '票据管理', doccode, docdate, 0, 'admin', '管理员', '创建', enterdate FROM receipt_h
UNION ALL
SELECT 2003, '票据管理', doccode, docdate, 0, 'admin', '管理员', '确认', postdate FROM receipt_h WHERE docstatus = 1;
