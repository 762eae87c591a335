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

-- The references between records (db/schema.sql): a row that goes, or changes its code,
-- looks for the rows that name it, and a window names them after a refusal.
CREATE INDEX IF NOT EXISTS customer_item ON customer (itemcode);
CREATE INDEX IF NOT EXISTS chargedoc_d_itemcode ON chargedoc_d (itemcode);
CREATE INDEX IF NOT EXISTS receipt_d_item ON receipt_d (itemcode);
CREATE INDEX IF NOT EXISTS feestandard_itemcode ON feestandard (itemcode);
CREATE INDEX IF NOT EXISTS receipt_h_clt ON receipt_h (cltcode);
CREATE INDEX IF NOT EXISTS receipt_h_ref ON receipt_h (refcode);
CREATE INDEX IF NOT EXISTS meterdoc_d_clt ON meterdoc_d (cltcode);
CREATE INDEX IF NOT EXISTS depositdoc_h_clt ON depositdoc_h (cltcode);
CREATE INDEX IF NOT EXISTS catfeestandard_clt ON catfeestandard (cltcode);
CREATE INDEX IF NOT EXISTS catfeestandard_cat ON catfeestandard (catcode);
CREATE INDEX IF NOT EXISTS imatdoc_h_clt ON imatdoc_h (cltCode);
CREATE INDEX IF NOT EXISTS feecategory_catcode ON feecategory (catcode);
CREATE INDEX IF NOT EXISTS house_parent ON house (parentrowid);
CREATE INDEX IF NOT EXISTS feecategory_parent ON feecategory (parentrowid);
-- ... and a deposit's refunds are the customer's bookings of its kind.
CREATE INDEX IF NOT EXISTS cltdeposit_clt ON cltdeposit (cltcode, deposittype);
