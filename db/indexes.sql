-- Indexes the demo's views, posting steps and reports read by. Every statement may run
-- again on a database that has them: a build adds them after each script (the schema's
-- tables get theirs before any data is written), and the program adds the ones missing
-- from a database built before them.

-- 欠费查询 (varrears) sums each customer's confirmed charges; a charge document's posting
-- recomputes its customer's arrears the same way. Covering: the sum reads the index only.
CREATE INDEX IF NOT EXISTS chargedoc_h_clt ON chargedoc_h (cltcode, docstatus, docdate, totalmoney);
-- ... and of each of those documents the lines of the customer's standing fee item. Covering.
CREATE INDEX IF NOT EXISTS chargedoc_d_item ON chargedoc_d (doccode, itemcode, totalmoney);

-- 收费日报 (feeday) picks the documents of a day or a range of days by their date.
CREATE INDEX IF NOT EXISTS chargedoc_h_day ON chargedoc_h (date(docdate));

-- The meter readings' posting deletes and dates the usage rows of a document.
CREATE INDEX IF NOT EXISTS meterusage_doc ON meterusage (doccode);
