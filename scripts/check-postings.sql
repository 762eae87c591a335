-- Whether the posted tables agree with the documents. Run it on a database with
--   sqlite3 build/bin/db/data2000.db < scripts/check-postings.sql
-- It prints one line per disagreement and nothing when all agree: no ledger row of a
-- document that is not there or not confirmed (docstatus 1 or more), every line of a
-- confirmed document in its ledger with its amount, every customer's arrears the sum of
-- its confirmed charge documents, every header's total the sum of its lines, every
-- amount of money stored, in any table of the demo, in whole fen, every unit price in
-- whole hundredths of a fen (a tariff such as 0.5283 元/度), and every code stored or
-- posted that the table it names lacks (the references of db/schema.sql, and the codes
-- the postings write).
WITH conf AS (SELECT doccode, cltcode, totalmoney FROM chargedoc_h WHERE ifnull(docstatus, 0) >= 1),
     owed AS (SELECT cltcode, round(sum(totalmoney), 2) AS amount FROM conf
              WHERE cltcode IS NOT NULL GROUP BY cltcode),
     -- Every amount of money the demo stores, in whole fen: documents, postings and the
     -- fees and balances worked out of them.
     money (tbl, rowkey, col, amount) AS (
       SELECT 'chargedoc_h', doccode, 'totalmoney', totalmoney FROM chargedoc_h
       UNION ALL SELECT 'chargedoc_d', doccode || ' ' || rowid, 'totalmoney', totalmoney FROM chargedoc_d
       UNION ALL SELECT 'receipt_h', doccode, 'totalmoney', totalmoney FROM receipt_h
       UNION ALL SELECT 'receipt_d', doccode || ' ' || rowid, 'totalmoney', totalmoney FROM receipt_d
       UNION ALL SELECT 'depositdoc_h', doccode, 'amount', amount FROM depositdoc_h
       UNION ALL SELECT 'cltdeposit', doccode, 'amount', amount FROM cltdeposit
       UNION ALL SELECT 'feeledger', doccode || ' ' || rowid, 'amount', amount FROM feeledger
       UNION ALL SELECT 'cltarrears', cltcode, 'amount', amount FROM cltarrears
       UNION ALL SELECT 'customer', cltcode, 'monthfee', monthfee FROM customer
       UNION ALL SELECT 'customer', cltcode, 'yearfee', yearfee FROM customer
       UNION ALL SELECT 'catfeestandard', rowid, 'amount', amount FROM catfeestandard
       UNION ALL SELECT 'imatdoc_d', DocCode || ' ' || rowid, 'totalmoney', totalmoney FROM imatdoc_d
       UNION ALL SELECT 'fsubbalance', periodid || ' ' || acctcode || ' ' || cvvalue, 'prebalance', prebalance FROM fsubbalance
       UNION ALL SELECT 'fsubbalance', periodid || ' ' || acctcode || ' ' || cvvalue, 'debit', debit FROM fsubbalance
       UNION ALL SELECT 'fsubbalance', periodid || ' ' || acctcode || ' ' || cvvalue, 'credit', credit FROM fsubbalance
       UNION ALL SELECT 'fsubbalance', periodid || ' ' || acctcode || ' ' || cvvalue, 'balance', balance FROM fsubbalance),
     -- Every unit price, in whole hundredths of a fen.
     prices (tbl, rowkey, col, price) AS (
       SELECT 'chargedoc_d', doccode || ' ' || rowid, 'price', price FROM chargedoc_d
       UNION ALL SELECT 'feeitem', itemcode, 'price', price FROM feeitem
       UNION ALL SELECT 'customer', cltcode, 'price', price FROM customer
       UNION ALL SELECT 'feestandard', rowid, 'price', price FROM feestandard
       UNION ALL SELECT 'catfeestandard', rowid, 'price', price FROM catfeestandard
       UNION ALL SELECT 'imatdoc_d', DocCode || ' ' || rowid, 'price', price FROM imatdoc_d),
     -- Every code a row stores or a posting wrote, beside whether the row it names is there.
     code (tbl, rowkey, col, code, present) AS (
       SELECT 'customer', cltcode, 'itemcode', itemcode,
              EXISTS (SELECT 1 FROM feeitem f WHERE f.itemcode = t.itemcode) FROM customer t
       UNION ALL SELECT 'chargedoc_d', doccode || ' ' || rowid, 'itemcode', itemcode,
              EXISTS (SELECT 1 FROM feeitem f WHERE f.itemcode = t.itemcode) FROM chargedoc_d t
       UNION ALL SELECT 'receipt_d', doccode || ' ' || rowid, 'itemcode', itemcode,
              EXISTS (SELECT 1 FROM feeitem f WHERE f.itemcode = t.itemcode) FROM receipt_d t
       UNION ALL SELECT 'feestandard', rowid, 'itemcode', itemcode,
              EXISTS (SELECT 1 FROM feeitem f WHERE f.itemcode = t.itemcode) FROM feestandard t
       UNION ALL SELECT 'feeledger', doccode || ' ' || rowid, 'itemcode', itemcode,
              EXISTS (SELECT 1 FROM feeitem f WHERE f.itemcode = t.itemcode) FROM feeledger t
       UNION ALL SELECT 'chargedoc_h', doccode, 'cltcode', cltcode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltcode) FROM chargedoc_h t
       UNION ALL SELECT 'receipt_h', doccode, 'cltcode', cltcode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltcode) FROM receipt_h t
       UNION ALL SELECT 'meterdoc_d', doccode || ' ' || rowid, 'cltcode', cltcode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltcode) FROM meterdoc_d t
       UNION ALL SELECT 'depositdoc_h', doccode, 'cltcode', cltcode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltcode) FROM depositdoc_h t
       UNION ALL SELECT 'catfeestandard', rowid, 'cltcode', cltcode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltcode) FROM catfeestandard t
       UNION ALL SELECT 'imatdoc_h', DocCode, 'cltCode', cltCode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltCode) FROM imatdoc_h t
       UNION ALL SELECT 'cltarrears', cltcode, 'cltcode', cltcode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltcode) FROM cltarrears t
       UNION ALL SELECT 'cltdeposit', doccode, 'cltcode', cltcode,
              EXISTS (SELECT 1 FROM customer c WHERE c.cltcode = t.cltcode) FROM cltdeposit t
       UNION ALL SELECT 'catfeestandard', rowid, 'catcode', catcode,
              EXISTS (SELECT 1 FROM feecategory c WHERE c.catcode = t.catcode) FROM catfeestandard t
       UNION ALL SELECT 'receipt_h', doccode, 'refcode', refcode,
              EXISTS (SELECT 1 FROM chargedoc_h h WHERE h.doccode = t.refcode AND h.cltcode IS t.cltcode) FROM receipt_h t
       UNION ALL SELECT 'house', rowid, 'parentrowid', parentrowid,
              EXISTS (SELECT 1 FROM house p WHERE p.rowid = t.parentrowid) FROM house t
       UNION ALL SELECT 'feecategory', rowid, 'parentrowid', parentrowid,
              EXISTS (SELECT 1 FROM feecategory p WHERE p.rowid = t.parentrowid) FROM feecategory t)
SELECT 'feeledger ' || l.doccode || ' ' || l.rowid || ': document not confirmed or not there'
FROM feeledger l WHERE l.doccode NOT IN (SELECT doccode FROM conf)
UNION ALL
SELECT 'feeledger ' || d.doccode || ' ' || d.rowid || ': line ' || d.totalmoney || ', ledger '
       || ifnull(l.amount, 'none')
FROM chargedoc_d d JOIN conf c ON c.doccode = d.doccode
LEFT JOIN feeledger l ON l.doccode = d.doccode AND l.rowid = d.rowid
WHERE l.amount IS NULL OR round(l.amount, 2) <> round(d.totalmoney, 2)
UNION ALL
SELECT 'feeledger ' || l.doccode || ' ' || l.rowid || ': line not there'
FROM feeledger l JOIN conf c ON c.doccode = l.doccode
WHERE NOT EXISTS (SELECT 1 FROM chargedoc_d d WHERE d.doccode = l.doccode AND d.rowid = l.rowid)
UNION ALL
SELECT 'cltarrears ' || a.cltcode || ': ' || a.amount || ', confirmed documents ' || ifnull(o.amount, 0)
FROM cltarrears a LEFT JOIN owed o ON o.cltcode = a.cltcode
WHERE round(a.amount, 2) <> ifnull(o.amount, 0)
UNION ALL
SELECT 'cltarrears ' || o.cltcode || ': none, confirmed documents ' || o.amount
FROM owed o WHERE o.amount <> 0 AND NOT EXISTS (SELECT 1 FROM cltarrears a WHERE a.cltcode = o.cltcode)
UNION ALL
SELECT 'meterusage ' || u.doccode || ' ' || u.rowid || ': document not confirmed or not there'
FROM meterusage u
WHERE NOT EXISTS (SELECT 1 FROM meterdoc_h h WHERE h.doccode = u.doccode AND ifnull(h.docstatus, 0) >= 1)
UNION ALL
SELECT 'meterusage ' || d.doccode || ' ' || d.rowid || ': room ' || d.usage || ', posted ' || ifnull(u.usage, 'none')
FROM meterdoc_d d JOIN meterdoc_h h ON h.doccode = d.doccode AND ifnull(h.docstatus, 0) >= 1
LEFT JOIN meterusage u ON u.rowid = d.rowid AND u.doccode = d.doccode
WHERE (d.usage <> 0 AND (u.usage IS NULL OR u.usage <> d.usage)) OR (d.usage = 0 AND u.rowid IS NOT NULL)
UNION ALL
SELECT 'cltdeposit ' || p.doccode || ': document not confirmed or not there'
FROM cltdeposit p
WHERE NOT EXISTS (SELECT 1 FROM depositdoc_h h WHERE h.doccode = p.doccode AND ifnull(h.docstatus, 0) >= 1)
UNION ALL
SELECT 'cltdeposit ' || h.doccode || ': ' || h.cltcode || ' ' || h.amount || ', posted '
       || ifnull(p.cltcode || ' ' || p.amount, 'none')
FROM depositdoc_h h LEFT JOIN cltdeposit p ON p.doccode = h.doccode
WHERE ifnull(h.docstatus, 0) >= 1
  AND (p.doccode IS NULL OR p.cltcode IS NOT h.cltcode OR p.amount <> h.amount)
UNION ALL
SELECT 'chargedoc_h ' || h.doccode || ': total ' || h.totalmoney || ', lines '
       || ifnull((SELECT sum(d.totalmoney) FROM chargedoc_d d WHERE d.doccode = h.doccode), 0)
FROM chargedoc_h h
WHERE round(ifnull(h.totalmoney, 0), 2)
      <> round(ifnull((SELECT sum(d.totalmoney) FROM chargedoc_d d WHERE d.doccode = h.doccode), 0), 2)
UNION ALL
SELECT 'receipt_h ' || h.doccode || ': total ' || h.totalmoney || ', lines '
       || ifnull((SELECT sum(d.totalmoney) FROM receipt_d d WHERE d.doccode = h.doccode), 0)
FROM receipt_h h
WHERE round(ifnull(h.totalmoney, 0), 2)
      <> round(ifnull((SELECT sum(d.totalmoney) FROM receipt_d d WHERE d.doccode = h.doccode), 0), 2)
UNION ALL
SELECT tbl || ' ' || rowkey || ': ' || col || ' ' || amount || ' not in whole fen'
FROM money
WHERE amount IS NOT NULL AND abs(amount * 100 - round(amount * 100)) > 1e-6
UNION ALL
SELECT tbl || ' ' || rowkey || ': ' || col || ' ' || price || ' not in whole hundredths of a fen'
FROM prices
WHERE price IS NOT NULL AND abs(price * 10000 - round(price * 10000)) > 1e-4
UNION ALL
SELECT tbl || ' ' || rowkey || ': ' || col || ' ' || code || ' not there'
FROM code
WHERE ifnull(code, '') <> '' AND NOT present;
