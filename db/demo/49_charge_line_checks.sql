-- A 收费登记 line with no fee item or with no price (a code never looked up) charges
-- the customer nothing: it stops the confirmation, as a negative amount does.
DELETE FROM _sysdata_range_check WHERE formid = 2001 AND updatesql LIKE '%没有收费项目或单价%';
INSERT INTO _sysdata_range_check (formid, actived, datatable, updatesql, stoped) VALUES
  (2001, 1, 'chargedoc_d',
   'select ''第'' || &docitem& || ''行没有收费项目或单价'' as infomessage where coalesce(&itemcode&, '''') = '''' or coalesce(&price&, 0) = 0',
   1);
