-- Document numbering starts past every code the demo stores: each form's counter stands
-- at least at the highest number stored under its prefix in its header table (the
-- scripts above add documents after setting the counters).
WITH stored (hdtable, doccode) AS (
  SELECT 'chargedoc_h', doccode FROM chargedoc_h
  UNION ALL SELECT 'receipt_h', doccode FROM receipt_h
  UNION ALL SELECT 'meterdoc_h', doccode FROM meterdoc_h
  UNION ALL SELECT 'depositdoc_h', doccode FROM depositdoc_h)
UPDATE gdoctype SET curcode = max(ifnull(curcode, 0), (
  SELECT ifnull(max(CAST(substr(s.doccode, length(ifnull(gdoctype.codeflag, '')) + 1) AS INTEGER)), 0)
  FROM stored s JOIN gform f ON f.hdtable = s.hdtable
  WHERE f.formid = gdoctype.formid AND s.doccode LIKE ifnull(gdoctype.codeflag, '') || '%'));
