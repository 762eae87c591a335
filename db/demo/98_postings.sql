-- The confirmed documents the demo ships with are posted as a confirm would post them,
-- so that the ledgers agree with the documents from the first start.
INSERT OR IGNORE INTO feeledger (doccode, rowid, itemcode, itemname, amount)
SELECT d.doccode, d.rowid, d.itemcode, d.itemname, d.totalmoney
FROM chargedoc_d d JOIN chargedoc_h h ON h.doccode = d.doccode
WHERE h.docstatus >= 1;
DELETE FROM cltarrears;
INSERT INTO cltarrears (cltcode, amount)
SELECT cltcode, round(sum(totalmoney), 2) FROM chargedoc_h
WHERE docstatus >= 1 AND cltcode IS NOT NULL GROUP BY cltcode;
INSERT OR IGNORE INTO meterusage (doccode, rowid, roomno, usage, readdate)
SELECT d.doccode, d.rowid, d.roomno, d.usage, h.docdate
FROM meterdoc_d d JOIN meterdoc_h h ON h.doccode = d.doccode
WHERE h.docstatus >= 1 AND d.usage <> 0;
INSERT OR IGNORE INTO cltdeposit (doccode, cltcode, deposittype, amount)
SELECT doccode, cltcode, deposittype, amount FROM depositdoc_h WHERE docstatus >= 1;
