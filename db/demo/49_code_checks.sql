-- Codes that match nothing stop a confirmation: the range rules of the documents refuse
-- a customer or a fee item that is not in its list (a document for nobody would post
-- arrears no query shows; a line without its fee item would post a blank line).
DELETE FROM _sysdata_range_check WHERE formid IN (2001, 2003, 2005) AND updatesql LIKE '%不存在%';
INSERT INTO _sysdata_range_check (formid, actived, datatable, updatesql, stoped) VALUES
  (2001, 1, 'chargedoc_h',
   'select ''客户编码“'' || &cltcode& || ''”不存在'' as infomessage where not exists (select 1 from customer where cltcode = &cltcode&)', 1),
  (2001, 1, 'chargedoc_d',
   'select ''收费项目“'' || &itemcode& || ''”不存在'' as infomessage where not exists (select 1 from feeitem where itemcode = &itemcode&)', 1),
  (2003, 1, 'receipt_h',
   'select ''客户编码“'' || &cltcode& || ''”不存在'' as infomessage where not exists (select 1 from customer where cltcode = &cltcode&)', 1),
  (2003, 1, 'receipt_d',
   'select ''收费项目“'' || &itemcode& || ''”不存在'' as infomessage where not exists (select 1 from feeitem where itemcode = &itemcode&)', 1),
  (2005, 1, 'meterdoc_d',
   'select ''客户编码“'' || &cltcode& || ''”不存在'' as infomessage where not exists (select 1 from customer where cltcode = &cltcode&)', 1);
