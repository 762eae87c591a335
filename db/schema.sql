-- ZORIX database schema (SQLite).
-- Dates are stored as text "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss".

CREATE TABLE _sysinfo (sysname TEXT);

-- Named counters: 'rowid', 'treeid', 'autoid', 'temp'. Bumped by one, then read.
CREATE TABLE _sysParameters (
  nodename TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  nodeid   INTEGER NOT NULL DEFAULT 0
);

-- Document numbering per form id: prefix codeflag, last number curcode.
CREATE TABLE gdoctype (
  formid     INTEGER NOT NULL PRIMARY KEY,
  codeflag   TEXT COLLATE NOCASE,
  codelength INTEGER,
  curcode    INTEGER NOT NULL DEFAULT 0,
  periodtype TEXT
);

-- Procedures and table-valued functions kept as SQL in the database (SQLite has none).
-- kind 'procedure': body holds one or more statements, run in order with the
-- parameters bound by name (@name); output parameters take the columns of the same
-- name from the first row of the last statement that returns rows.
-- kind 'function': body is one SELECT; "select ... from name(a, b)" returns its rows.
CREATE TABLE _sysprocedure (
  name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  kind TEXT NOT NULL DEFAULT 'procedure' CHECK (kind IN ('procedure', 'function')),
  body TEXT NOT NULL
);

-- Parameters of the procedures and functions above, in call order. Also the source
-- of INFORMATION_SCHEMA.PARAMETERS (with the built-in procedures' own parameters).
CREATE TABLE _sysprocedureparam (
  procname     TEXT NOT NULL COLLATE NOCASE,
  ordinal      INTEGER NOT NULL,
  paramname    TEXT NOT NULL COLLATE NOCASE,      -- with the leading '@'
  data_type    TEXT NOT NULL,                     -- 'int', 'varchar', 'datetime', 'money' ...
  maxlength    INTEGER,
  numprecision INTEGER,
  numscale     INTEGER,
  mode         TEXT NOT NULL DEFAULT 'IN' CHECK (mode IN ('IN', 'OUT', 'INOUT')),
  PRIMARY KEY (procname, ordinal)
);

-- ---------------------------------------------------------------------------
-- Conventions of the tables below
--  * A column named rowid is always declared TEXT: the declared column shadows
--    SQLite's own integer row id, so "rowid" always means the issued text id.
--  * Form ids and other numeric ids are INTEGER: SQL compares them both quoted
--    (formid='1001') and bare (formid=1001), and INTEGER affinity turns the
--    quoted literal into a number. Code-like ids that may hold letters
--    (dictid, transgroupcode, StatisID) are TEXT: a bare number is then
--    compared as its text, so dictid=101 and dictid='101' both match.
--  * Codes and names looked up with "=" compare without case (COLLATE NOCASE),
--    as the metadata spells the same name in different cases. Passwords never.
--  * Dates are text "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"; flags are 1/0.
-- ---------------------------------------------------------------------------

-- Form definitions: one row per form id.
CREATE TABLE gform (
  formid            INTEGER NOT NULL PRIMARY KEY,
  formname          TEXT,
  hdtable           TEXT COLLATE NOCASE,
  dttable           TEXT COLLATE NOCASE,
  index1            TEXT,
  showadd           INTEGER DEFAULT 1,
  showdel           INTEGER DEFAULT 1,
  showsave          INTEGER DEFAULT 1,
  showfind          INTEGER DEFAULT 1,
  queryform         INTEGER DEFAULT 0,
  refresh_aftersave INTEGER DEFAULT 0,
  transgroupcode    TEXT COLLATE NOCASE,
  predocstatus      INTEGER DEFAULT 0,
  postdocstatus     INTEGER DEFAULT 0,
  dataformid        TEXT,
  DealAfterDocSave  TEXT,
  checkdocpost      TEXT
);

-- Field definitions: one row per field of a form id (headflag 0 header/single
-- table/parameters, 1 detail rows). Columns after blcheckauth are kept for the
-- summary form's column list; nothing interprets them.
CREATE TABLE gfield (
  formid            INTEGER NOT NULL,
  fieldid           TEXT NOT NULL COLLATE NOCASE,
  fieldname         TEXT,
  headflag          INTEGER NOT NULL DEFAULT 0,
  statisid          NUMERIC DEFAULT 0,
  visible           INTEGER DEFAULT 1,
  ControlType       INTEGER DEFAULT 1,
  RowNo             INTEGER DEFAULT 0,
  ColNo             INTEGER DEFAULT 0,
  lengthnum         INTEGER DEFAULT 0,
  hidelabel         INTEGER DEFAULT 0,
  datalink          INTEGER DEFAULT 0,
  showongrid        INTEGER DEFAULT 1,
  GridControlType   INTEGER DEFAULT 1,
  gridlength        INTEGER DEFAULT 0,
  displayformat     TEXT,
  sumfield          INTEGER DEFAULT 0,
  readonly          INTEGER DEFAULT 0,
  keyinput          INTEGER DEFAULT 0,
  initvalue         TEXT,
  emptyrefdata      TEXT,
  calcuField        INTEGER DEFAULT 0,
  formula           TEXT,
  ft                TEXT COLLATE NOCASE,
  FTFormType        INTEGER DEFAULT 0,
  fK                TEXT,
  seekgroupid       TEXT,
  spremissfield     TEXT,
  dpremissfield     TEXT,
  efilter           TEXT,
  StatisFlag        INTEGER DEFAULT 0,
  data_type         TEXT COLLATE NOCASE,
  blcheckauth       INTEGER DEFAULT 0,
  datatype          TEXT,
  gridcaption       TEXT,
  return_one_record INTEGER,
  heightnum         INTEGER,
  detailrowno       INTEGER,
  detailcolno       INTEGER,
  detaillength      INTEGER,
  detailheight      INTEGER,
  indexfld          INTEGER,
  secretfld         INTEGER,
  checkauthmode     INTEGER,
  funclinkname      TEXT,
  numfieldid        TEXT,
  PreLike           INTEGER,
  EnterToNextRow    INTEGER,
  tabsheetname      TEXT,
  passwordchar      TEXT,
  uppercase         INTEGER,
  LinkFormDisplayFields TEXT,
  copyfromlastrow   INTEGER,
  dyfieldview       TEXT,
  ftlockconditionflag INTEGER,
  datafilterfield   TEXT,
  colcount          INTEGER,
  Groupsumfield     TEXT,
  GroupFilterStr    TEXT,
  HideDuplicates    INTEGER,
  SpaceToNull       INTEGER,
  LocateKeys        TEXT,
  AdjustDigitFields TEXT,
  SelfReceiveFields TEXT,
  SelfSourceFields  TEXT,
  GroupEditID       TEXT,
  dyfieldunPooled   INTEGER,
  RefCalcuField     TEXT,
  rowid             TEXT,
  character_maximum_length INTEGER,
  numeric_precision INTEGER,
  numeric_scale     INTEGER,
  PRIMARY KEY (formid, headflag, fieldid)
);
CREATE INDEX gfield_order ON gfield (formid, statisid);

-- Users. psword holds a salted password hash (never the password itself).
CREATE TABLE _sysuser (
  usercode TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  psword   TEXT,
  username TEXT COLLATE NOCASE
);

-- The menu tree: treecontrol is the row's path (parent path + 6-character id).
CREATE TABLE _sysmenu (
  rowid       TEXT NOT NULL PRIMARY KEY,
  menuid      TEXT COLLATE NOCASE,
  menuname    TEXT,
  formid      INTEGER DEFAULT 0,
  formtype    INTEGER DEFAULT 0,
  parentmenu  TEXT,
  treecontrol TEXT COLLATE NOCASE,
  actived     INTEGER DEFAULT 1
);
CREATE INDEX _sysmenu_tree ON _sysmenu (treecontrol);
CREATE INDEX _sysmenu_menuid ON _sysmenu (menuid);

-- Drill-through links of a form; sortid is the menu item's tag.
CREATE TABLE _sysfunclink (
  origformid       INTEGER NOT NULL,
  origformtype     INTEGER NOT NULL DEFAULT 0,
  linkformid       TEXT,
  linkformtype     INTEGER,
  linkdescribe     TEXT,
  sortid           INTEGER NOT NULL,
  hotkey           TEXT,
  origfields       TEXT,
  linkfields       TEXT,
  link_datafields  TEXT,
  self_datafields  TEXT,
  linkmode         INTEGER DEFAULT 0,
  refresh_origform INTEGER DEFAULT 0,
  UNIQUE (origformid, origformtype, sortid)
);

-- Update key fields (';'-list) of a data table; a table with no single row is
-- keyed on rowid.
CREATE TABLE _systablekey (
  tablename TEXT NOT NULL COLLATE NOCASE,
  keyfields TEXT
);
CREATE INDEX _systablekey_table ON _systablekey (tablename);

-- Tree settings of a form: code column, text column, category form.
CREATE TABLE _systreeset (
  formid        INTEGER NOT NULL PRIMARY KEY,
  nodeid        TEXT COLLATE NOCASE,
  listfield     TEXT COLLATE NOCASE,
  treeformid    INTEGER DEFAULT 0,
  treefilterstr TEXT
);

-- Pick-list values, listed in the order they were entered.
CREATE TABLE _sysdict (
  dictid    TEXT NOT NULL COLLATE NOCASE,
  dictvalue TEXT
);
CREATE INDEX _sysdict_id ON _sysdict (dictid);

-- Report templates of a form; showonmenu puts a report on the print menu.
CREATE TABLE _sysreport (
  formid     INTEGER NOT NULL,
  formtype   INTEGER NOT NULL,
  reportname TEXT NOT NULL COLLATE NOCASE,
  template   BLOB,
  showonmenu INTEGER DEFAULT 0,
  PRIMARY KEY (formid, formtype, reportname)
);

-- Further named data sources (queries) of a form's reports.
CREATE TABLE _sysreportdatalink (
  formid       INTEGER NOT NULL,
  formtype     INTEGER NOT NULL,
  linkdataname TEXT,
  sqlstring    TEXT
);
CREATE INDEX _sysreportdatalink_form ON _sysreportdatalink (formid, formtype);

-- Reports that a rights profile may print.
CREATE TABLE _sysreportprofile (
  profileid  TEXT NOT NULL COLLATE NOCASE,
  formid     INTEGER NOT NULL,
  formtype   INTEGER NOT NULL,
  reportname TEXT NOT NULL COLLATE NOCASE,
  PRIMARY KEY (profileid, formid, formtype, reportname)
);

-- Rights profiles held by a user.
CREATE TABLE guserprofile (
  usercode  TEXT NOT NULL COLLATE NOCASE,
  profileid TEXT NOT NULL COLLATE NOCASE,
  PRIMARY KEY (usercode, profileid)
);

-- Forms that a rights profile may open (source of vUserProfileformop).
CREATE TABLE _sysprofileform (
  profileid TEXT NOT NULL COLLATE NOCASE,
  formid    INTEGER NOT NULL,
  PRIMARY KEY (profileid, formid)
);

-- Forms a user may open: the forms of all the user's profiles.
CREATE VIEW vUserProfileformop AS
  SELECT DISTINCT g.usercode AS usercode, p.formid AS formid
  FROM guserprofile g JOIN _sysprofileform p ON p.profileid = g.profileid;

-- Record access: the value prefixes (';'-list) a user may see in a field of a
-- form whose definition has blcheckauth 1 (source of vsysuseraccessdetail).
CREATE TABLE _sysuseraccess (
  usercode   TEXT NOT NULL COLLATE NOCASE,
  formid     INTEGER NOT NULL,
  fieldid    TEXT NOT NULL COLLATE NOCASE,
  modfvalues TEXT,
  PRIMARY KEY (usercode, formid, fieldid)
);

CREATE VIEW vsysuseraccessdetail AS
  SELECT usercode, formid, fieldid, modfvalues FROM _sysuseraccess;

-- Per-user form rights, read for users without full rights (the main window
-- loads the signed-in user's rows and filters them by form id). 0 disables.
CREATE TABLE _sysformright (
  usercode   TEXT NOT NULL COLLATE NOCASE,
  formid     INTEGER NOT NULL,
  adddata    INTEGER DEFAULT 1,
  deldata    INTEGER DEFAULT 1,
  modifydata INTEGER DEFAULT 1,
  savedata   INTEGER DEFAULT 1,
  adddoc     INTEGER DEFAULT 1,
  deldoc     INTEGER DEFAULT 1,
  postdata   INTEGER DEFAULT 1,
  PRIMARY KEY (usercode, formid)
);

-- Per-user hidden grid columns of a form (';'-list of field names); the main
-- window loads the signed-in user's rows and filters them by form id.
CREATE TABLE _syshidefield (
  usercode   TEXT NOT NULL COLLATE NOCASE,
  formid     INTEGER NOT NULL,
  hidefields TEXT,
  PRIMARY KEY (usercode, formid)
);

-- Saved grid layouts per user, form and form type; dcflag 1 marks the default.
CREATE TABLE userformat (
  formid     INTEGER NOT NULL,
  formtype   INTEGER NOT NULL,
  formatname TEXT NOT NULL COLLATE NOCASE,
  usercode   TEXT NOT NULL COLLATE NOCASE,
  username   TEXT COLLATE NOCASE,
  formatstr  TEXT,
  widthstr   TEXT,
  visstr     TEXT,
  dcflag     INTEGER DEFAULT 0,
  PRIMARY KEY (usercode, formid, formtype, formatname)
);

-- Names of saved query conditions, per user name, form and form type.
CREATE TABLE _sysquery (
  username  TEXT NOT NULL COLLATE NOCASE,
  formid    INTEGER NOT NULL,
  formtype  INTEGER NOT NULL,
  queryname TEXT NOT NULL COLLATE NOCASE,
  PRIMARY KEY (username, formid, formtype, queryname)
);

-- Condition rows of a saved query.
CREATE TABLE _sysquerydetail (
  username   TEXT NOT NULL COLLATE NOCASE,
  formid     INTEGER NOT NULL,
  formtype   INTEGER NOT NULL,
  queryname  TEXT NOT NULL COLLATE NOCASE,
  queryid    INTEGER,
  joinflag   TEXT,
  notflag    INTEGER DEFAULT 0,
  fieldid    TEXT COLLATE NOCASE,
  fieldname  TEXT,
  conflag    TEXT,
  fieldvalue TEXT,
  sequence   INTEGER,
  data_type  TEXT COLLATE NOCASE
);
CREATE INDEX _sysquerydetail_query ON _sysquerydetail (username, formid, formtype, queryname);

-- One row per grid exported to an Excel file.
CREATE TABLE log_excelout (
  formid    INTEGER,
  formname  TEXT,
  usercode  TEXT,
  username  TEXT,
  event     TEXT,
  eventtime TEXT
);

-- Sum-field pairs and the sub-detail form of a master–detail document.
CREATE TABLE _sysmasterdetail (
  formid             INTEGER NOT NULL PRIMARY KEY,
  MasterSumFields    TEXT,
  DetailSumFields    TEXT,
  detailFormid       INTEGER DEFAULT 0,
  SUBMasterSumFields TEXT,
  SUBDetailSumFields TEXT
);

-- Posting steps of a transaction group, run in sortid order when a document
-- is confirmed.
CREATE TABLE _systransgroupdetail (
  transgroupcode TEXT NOT NULL COLLATE NOCASE,
  sortid         INTEGER NOT NULL,
  datatable      TEXT COLLATE NOCASE,
  updatesql      TEXT,
  updatesql2     TEXT,
  filterstring   TEXT,
  PRIMARY KEY (transgroupcode, sortid)
);

-- Range checks run before a document is confirmed; stoped 1 blocks.
CREATE TABLE _sysdata_range_check (
  formid    INTEGER NOT NULL,
  actived   INTEGER DEFAULT 1,
  datatable TEXT COLLATE NOCASE,
  updatesql TEXT,
  stoped    INTEGER DEFAULT 0
);
CREATE INDEX _sysdata_range_check_form ON _sysdata_range_check (formid);

-- Default date window of a document list, in days from today.
CREATE TABLE _sysdatefilter (
  formid        INTEGER NOT NULL,
  begindate     INTEGER DEFAULT -7,
  enddate       INTEGER DEFAULT 0,
  showallnopost INTEGER DEFAULT 1
);
CREATE INDEX _sysdatefilter_form ON _sysdatefilter (formid);

-- Summary definitions of a summary form, and their output columns.
CREATE TABLE _sysStatis (
  formid     INTEGER NOT NULL,
  StatisID   TEXT NOT NULL COLLATE NOCASE,
  StatisName TEXT,
  CrossField TEXT COLLATE NOCASE,
  PRIMARY KEY (formid, StatisID)
);

CREATE TABLE _sysStatisdetail (
  formid       INTEGER NOT NULL,
  StatisID     TEXT NOT NULL COLLATE NOCASE,
  Sequence     INTEGER NOT NULL,
  fieldid      TEXT COLLATE NOCASE,
  StatisType   TEXT,
  FieldCaption TEXT,
  DisplayWidth INTEGER,
  PRIMARY KEY (formid, StatisID, Sequence)
);

-- Accounting periods (months 'yyyy-mm'); state 未启用 -> 打开 -> 已结账.
CREATE TABLE gperiod (
  periodid   TEXT NOT NULL,
  begindate  TEXT,
  enddate    TEXT,
  state      TEXT DEFAULT '未启用',
  companyid  TEXT COLLATE NOCASE,
  periodtype TEXT,
  UNIQUE (periodid, companyid, periodtype)
);
CREATE INDEX gperiod_dates ON gperiod (begindate, enddate);

-- Months follow the calendar: a month is not opened or closed while the month before it
-- has no row and an earlier month has one, or balances would be carried past the gap
-- and the gap's month, added later, could never be closed.
CREATE TRIGGER gperiod_month_order BEFORE UPDATE OF state ON gperiod
WHEN NEW.state IN ('打开', '1', '已结账') AND NEW.state IS NOT OLD.state
  AND NEW.periodid GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]' AND date(NEW.periodid || '-01') IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM gperiod
                  WHERE periodid = strftime('%Y-%m', NEW.periodid || '-01', '-1 month'))
  AND EXISTS (SELECT 1 FROM gperiod
              WHERE periodid < NEW.periodid AND periodid GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]')
BEGIN
  SELECT RAISE(ABORT, '上一个月不在会计期间中：按月份顺序先增加上一个月，才能开启或结账这个月');
END;
-- The same for a month's row written already open or closed.
CREATE TRIGGER gperiod_month_order_new BEFORE INSERT ON gperiod
WHEN NEW.state IN ('打开', '1', '已结账')
  AND NEW.periodid GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]' AND date(NEW.periodid || '-01') IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM gperiod
                  WHERE periodid = strftime('%Y-%m', NEW.periodid || '-01', '-1 month'))
  AND EXISTS (SELECT 1 FROM gperiod
              WHERE periodid < NEW.periodid AND periodid GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]')
BEGIN
  SELECT RAISE(ABORT, '上一个月不在会计期间中：按月份顺序先增加上一个月，才能开启或结账这个月');
END;

-- Period opened or closed, by whom.
CREATE TABLE log_gperiod (
  username TEXT,
  doctype  TEXT,
  periodid TEXT
);

-- One stored file per form id.
CREATE TABLE sysfile (
  autoid    INTEGER PRIMARY KEY,
  formid    INTEGER NOT NULL,
  filename  TEXT,
  filevalue BLOB,
  memo      TEXT
);
CREATE INDEX sysfile_form ON sysfile (formid);

-- ---------------------------------------------------------------------------
-- Stock and account balances (read by the stock reports, carried by period close)
-- ---------------------------------------------------------------------------

-- Materials and material groups.
CREATE TABLE imatgroup (
  matgroup  TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  groupname TEXT,
  rootgroup TEXT COLLATE NOCASE
);

CREATE TABLE imatgeneral (
  matcode  TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  matname  TEXT,
  matgroup TEXT COLLATE NOCASE,
  uom      TEXT
);

-- Stock documents: header (DocStatus 100 = counted) and lines.
CREATE TABLE imatdoc_h (
  DocCode      TEXT NOT NULL PRIMARY KEY,
  FormID       INTEGER,
  DocType      TEXT,
  DocDate      TEXT,
  PeriodID     TEXT,
  refcode      TEXT,
  stcode       TEXT COLLATE NOCASE,
  cltCode      TEXT COLLATE NOCASE,
  cltName      TEXT,
  vndcode      TEXT COLLATE NOCASE,
  HDtext       TEXT,
  blclosed     INTEGER DEFAULT 0,
  ClearDocCode TEXT,
  DocStatus    INTEGER DEFAULT 0,
  EnterName    TEXT,
  EnterDate    TEXT,
  PostName     TEXT,
  PostDate     TEXT,
  linkcode     TEXT,
  modifyname   TEXT,
  modifydate   TEXT
);
CREATE INDEX imatdoc_h_date ON imatdoc_h (DocDate);

-- Created, modified and confirmed stock documents.
CREATE TABLE log_imatdoc_h (
  formid    INTEGER,
  formname  TEXT,
  doccode   TEXT,
  docdate   TEXT,
  docstatus INTEGER,
  usercode  TEXT,
  username  TEXT,
  event     TEXT,
  eventtime TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX log_imatdoc_h_doc ON log_imatdoc_h (doccode);

CREATE TABLE imatdoc_d (
  rowid      TEXT NOT NULL PRIMARY KEY,
  DocCode    TEXT NOT NULL,
  DocItem    INTEGER DEFAULT 0,
  MatCode    TEXT COLLATE NOCASE,
  MatName    TEXT,
  MatGroup   TEXT COLLATE NOCASE,
  cv1        TEXT NOT NULL DEFAULT '',
  cv2        TEXT NOT NULL DEFAULT '',
  cv3        TEXT NOT NULL DEFAULT '',
  cv4        TEXT NOT NULL DEFAULT '',
  cv5        TEXT NOT NULL DEFAULT '',
  UOM        TEXT,
  Digit      REAL DEFAULT 0,
  price      REAL DEFAULT 0,
  totalmoney REAL DEFAULT 0
);
CREATE INDEX imatdoc_d_doc ON imatdoc_d (DocCode);

-- Stock per period and stock key (stock place, material, characteristic values).
CREATE TABLE imatstbalance (
  periodid TEXT NOT NULL,
  stcode   TEXT NOT NULL DEFAULT '',
  matcode  TEXT NOT NULL DEFAULT '',
  cv1      TEXT NOT NULL DEFAULT '',
  cv2      TEXT NOT NULL DEFAULT '',
  cv3      TEXT NOT NULL DEFAULT '',
  cv4      TEXT NOT NULL DEFAULT '',
  cv5      TEXT NOT NULL DEFAULT '',
  prestock REAL DEFAULT 0,
  indigit  REAL DEFAULT 0,
  outdigit REAL DEFAULT 0,
  stock    REAL DEFAULT 0,
  PRIMARY KEY (periodid, stcode, matcode, cv1, cv2, cv3, cv4, cv5)
);

-- Scratch copy of a closing period's stock under the next period's id (cv5 last: an
-- older database gets it added by the close).
CREATE TABLE tempimatstbalance (
  periodid TEXT NOT NULL,
  stcode   TEXT NOT NULL DEFAULT '',
  matcode  TEXT NOT NULL DEFAULT '',
  cv1      TEXT NOT NULL DEFAULT '',
  cv2      TEXT NOT NULL DEFAULT '',
  cv3      TEXT NOT NULL DEFAULT '',
  cv4      TEXT NOT NULL DEFAULT '',
  stock    REAL DEFAULT 0,
  cv5      TEXT NOT NULL DEFAULT ''
);

-- Balances with their material group and root group (characteristic values
-- renamed cv11..cv55 as the stock reports expect).
CREATE VIEW vimatstbalance AS
  SELECT b.periodid, b.stcode, b.matcode,
         b.cv1 AS cv11, b.cv2 AS cv22, b.cv3 AS cv33, b.cv4 AS cv44, b.cv5 AS cv55,
         g.matgroup, r.rootgroup, b.prestock, b.indigit, b.outdigit, b.stock
  FROM imatstbalance b
  LEFT JOIN imatgeneral g ON g.matcode = b.matcode
  LEFT JOIN imatgroup r ON r.matgroup = g.matgroup;

-- Lines of counted stock documents: form ids 2002 and 2005 move stock in, every
-- other form id moves it out; nowperiod is the month of the document date.
CREATE VIEW vmatdoc AS
  SELECT a.DocDate AS docdate, substr(a.DocDate, 1, 7) AS nowperiod, a.PeriodID AS periodid,
         a.stcode, b.MatCode AS matcode, a.cltCode AS cltcode,
         b.cv1 AS cv11, b.cv2 AS cv22, b.cv3 AS cv33, b.cv4 AS cv44, b.cv5 AS cv55,
         g.matgroup, r.rootgroup,
         CASE WHEN a.FormID IN (2002, 2005) THEN b.Digit ELSE 0 END AS indigit,
         CASE WHEN a.FormID IN (2002, 2005) THEN 0 ELSE b.Digit END AS outdigit,
         b.totalmoney
  FROM imatdoc_h a
  JOIN imatdoc_d b ON b.DocCode = a.DocCode
  LEFT JOIN imatgeneral g ON g.matcode = b.MatCode
  LEFT JOIN imatgroup r ON r.matgroup = g.matgroup
  WHERE a.DocStatus = 100;

-- The next period's balance rows beside the carried stock (tempstock); an
-- update through the view writes the balance row.
CREATE VIEW vendimatstbalance AS
  SELECT b.periodid, b.stcode, b.matcode, b.cv1, b.cv2, b.cv3, b.cv4, b.cv5,
         b.prestock, t.stock AS tempstock, b.stock, b.indigit, b.outdigit
  FROM imatstbalance b
  JOIN tempimatstbalance t
    ON t.periodid = b.periodid AND t.stcode = b.stcode AND t.matcode = b.matcode
   AND t.cv1 = b.cv1 AND t.cv2 = b.cv2 AND t.cv3 = b.cv3 AND t.cv4 = b.cv4 AND t.cv5 = b.cv5;

CREATE TRIGGER vendimatstbalance_update INSTEAD OF UPDATE ON vendimatstbalance
BEGIN
  UPDATE imatstbalance
     SET prestock = NEW.prestock, stock = NEW.stock, indigit = NEW.indigit, outdigit = NEW.outdigit
   WHERE periodid = OLD.periodid AND stcode = OLD.stcode AND matcode = OLD.matcode
     AND cv1 = OLD.cv1 AND cv2 = OLD.cv2 AND cv3 = OLD.cv3 AND cv4 = OLD.cv4 AND cv5 = OLD.cv5;
END;

-- Account balances per period and account key (account, characteristic, value).
CREATE TABLE fsubbalance (
  periodid   TEXT NOT NULL,
  acctcode   TEXT NOT NULL DEFAULT '',
  cv         TEXT NOT NULL DEFAULT '',
  cvvalue    TEXT NOT NULL DEFAULT '',
  prebalance REAL DEFAULT 0,
  debit      REAL DEFAULT 0,
  credit     REAL DEFAULT 0,
  balance    REAL DEFAULT 0,
  PRIMARY KEY (periodid, acctcode, cv, cvvalue)
);

-- Scratch copy of a closing period's account balances under the next period's id.
CREATE TABLE tempfsubbalance (
  periodid TEXT NOT NULL,
  acctcode TEXT NOT NULL DEFAULT '',
  cv       TEXT NOT NULL DEFAULT '',
  cvvalue  TEXT NOT NULL DEFAULT '',
  balance  REAL DEFAULT 0
);

-- The next period's account rows beside the carried balance (tempbalance).
CREATE VIEW vendfsubbalance AS
  SELECT b.periodid, b.acctcode, b.cv, b.cvvalue,
         b.prebalance, t.balance AS tempbalance, b.balance, b.debit, b.credit
  FROM fsubbalance b
  JOIN tempfsubbalance t
    ON t.periodid = b.periodid AND t.acctcode = b.acctcode AND t.cv = b.cv AND t.cvvalue = b.cvvalue;

CREATE TRIGGER vendfsubbalance_update INSTEAD OF UPDATE ON vendfsubbalance
BEGIN
  UPDATE fsubbalance
     SET prebalance = NEW.prebalance, balance = NEW.balance, debit = NEW.debit, credit = NEW.credit
   WHERE periodid = OLD.periodid AND acctcode = OLD.acctcode AND cv = OLD.cv AND cvvalue = OLD.cvvalue;
END;

-- ---------------------------------------------------------------------------
-- Fee office business tables
-- ---------------------------------------------------------------------------

-- Fee items: what the office charges for, with unit and unit price.
CREATE TABLE feeitem (
  rowid    TEXT NOT NULL PRIMARY KEY,
  itemcode TEXT UNIQUE COLLATE NOCASE,
  itemname TEXT,
  unit     TEXT,
  price    REAL DEFAULT 0,
  calcmode TEXT,
  actived  INTEGER DEFAULT 1,
  memo     TEXT
);

-- Customers: the owner or tenant of a unit (building, entrance, room, area).
CREATE TABLE customer (
  rowid       TEXT NOT NULL PRIMARY KEY,
  cltcode     TEXT UNIQUE COLLATE NOCASE,
  cltname     TEXT,
  building    TEXT,
  unitno      TEXT,
  roomno      TEXT,
  area        REAL DEFAULT 0,
  phone       TEXT,
  checkindate TEXT,
  memo        TEXT,
  itemcode    TEXT COLLATE NOCASE,  -- the customer's regular fee item
  itemname    TEXT,
  price       REAL DEFAULT 0,       -- its monthly unit price
  monthfee    REAL DEFAULT 0,       -- area * price
  yearfee     REAL DEFAULT 0        -- monthfee * 12
);

-- Month settings: each billing month with its dates and payment deadline.
CREATE TABLE feemonth (
  rowid     TEXT NOT NULL PRIMARY KEY,
  monthid   TEXT UNIQUE,
  monthname TEXT,
  begindate TEXT,
  enddate   TEXT,
  duedate   TEXT,
  memo      TEXT
);

-- Charge documents: header (one per customer and payment) and fee lines.
CREATE TABLE chargedoc_h (
  doccode    TEXT NOT NULL PRIMARY KEY,
  formid     INTEGER DEFAULT 0,
  docdate    TEXT,
  docstatus  INTEGER DEFAULT 0,
  periodid   TEXT,
  monthid    TEXT,
  cltcode    TEXT COLLATE NOCASE,
  cltname    TEXT,
  roomno     TEXT,
  payway     TEXT,
  totalmoney REAL DEFAULT 0,
  hdtext     TEXT,
  entername  TEXT,
  enterdate  TEXT,
  modifyname TEXT,
  modifydate TEXT,
  postname   TEXT,
  postdate   TEXT,
  CT         INTEGER DEFAULT 0
);
CREATE INDEX chargedoc_h_date ON chargedoc_h (docdate);

CREATE TABLE chargedoc_d (
  rowid      TEXT NOT NULL PRIMARY KEY,
  doccode    TEXT NOT NULL,
  docitem    INTEGER DEFAULT 0,
  itemcode   TEXT COLLATE NOCASE,
  itemname   TEXT,
  unit       TEXT,
  price      REAL DEFAULT 0,
  quantity   REAL DEFAULT 0,
  totalmoney REAL DEFAULT 0,
  memo       TEXT
);
CREATE INDEX chargedoc_d_doc ON chargedoc_d (doccode, docitem);  -- also the charge-line list's order

-- Created, modified and confirmed charge documents.
CREATE TABLE log_chargedoc_h (
  formid    INTEGER,
  formname  TEXT,
  doccode   TEXT,
  docdate   TEXT,
  docstatus INTEGER,
  usercode  TEXT,
  username  TEXT,
  event     TEXT,
  eventtime TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX log_chargedoc_h_doc ON log_chargedoc_h (doccode);

-- Receipts issued for charges: header (receipt number, charge document) and lines.
CREATE TABLE receipt_h (
  doccode     TEXT NOT NULL PRIMARY KEY,
  formid      INTEGER DEFAULT 0,
  docdate     TEXT,
  docstatus   INTEGER DEFAULT 0,
  periodid    TEXT,
  receiptno   TEXT COLLATE NOCASE,
  receipttype TEXT,
  refcode     TEXT,
  cltcode     TEXT COLLATE NOCASE,
  cltname     TEXT,
  totalmoney  REAL DEFAULT 0,
  hdtext      TEXT,
  entername   TEXT,
  enterdate   TEXT,
  modifyname  TEXT,
  modifydate  TEXT,
  postname    TEXT,
  postdate    TEXT,
  CT          INTEGER DEFAULT 0
);
CREATE INDEX receipt_h_date ON receipt_h (docdate);
-- A receipt number is issued once (the charge document a receipt names: "References
-- between records" below).
CREATE UNIQUE INDEX receipt_h_no ON receipt_h (receiptno) WHERE ifnull(receiptno, '') <> '';

CREATE TABLE receipt_d (
  rowid      TEXT NOT NULL PRIMARY KEY,
  doccode    TEXT NOT NULL,
  docitem    INTEGER DEFAULT 0,
  itemcode   TEXT COLLATE NOCASE,
  itemname   TEXT,
  totalmoney REAL DEFAULT 0,
  memo       TEXT
);
CREATE INDEX receipt_d_doc ON receipt_d (doccode);

-- Created, modified and confirmed receipts.
CREATE TABLE log_receipt_h (
  formid    INTEGER,
  formname  TEXT,
  doccode   TEXT,
  docdate   TEXT,
  docstatus INTEGER,
  usercode  TEXT,
  username  TEXT,
  event     TEXT,
  eventtime TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX log_receipt_h_doc ON log_receipt_h (doccode);

-- Charge details: every fee line with its document header, for listing.
CREATE VIEW vchargedetail AS
  SELECT d.rowid AS rowid, h.doccode, h.docdate, h.docstatus, h.periodid, h.monthid,
         h.cltcode, h.cltname, h.roomno, h.payway, d.docitem, d.itemcode, d.itemname,
         d.unit, d.price, d.quantity, d.totalmoney, d.memo
  FROM chargedoc_h h JOIN chargedoc_d d ON d.doccode = h.doccode;

-- Buildings, units and rooms as one tree: treecontrol is the row's path (parent path +
-- six-character id), parentrowid the parent's id beside it.
CREATE TABLE house (
  rowid       TEXT NOT NULL PRIMARY KEY,
  treecontrol TEXT,
  parentrowid TEXT,
  housecode   TEXT COLLATE NOCASE,
  housename   TEXT,
  area        REAL DEFAULT 0,
  memo        TEXT
);
CREATE INDEX house_tree ON house (treecontrol);

-- Fee standards: the unit price of each fee item for a billing month and a building.
CREATE TABLE feestandard (
  rowid    TEXT NOT NULL PRIMARY KEY,
  monthid  TEXT COLLATE NOCASE,
  building TEXT COLLATE NOCASE,
  itemcode TEXT COLLATE NOCASE,
  itemname TEXT,
  price    REAL DEFAULT 0,
  memo     TEXT
);
CREATE INDEX feestandard_month ON feestandard (monthid, building);

-- The customer's category: the code of a house (building, unit or room) it belongs to.
ALTER TABLE customer ADD COLUMN housecode TEXT COLLATE NOCASE;

-- Fee categories of a building as a tree: treecontrol is the row's path (parent path +
-- six-character id), parentrowid the parent's id beside it.
CREATE TABLE feecategory (
  rowid       TEXT NOT NULL PRIMARY KEY,
  treecontrol TEXT,
  parentrowid TEXT,
  building    TEXT COLLATE NOCASE,
  catcode     TEXT COLLATE NOCASE,
  catname     TEXT,
  memo        TEXT
);
CREATE INDEX feecategory_tree ON feecategory (building, treecontrol);

-- Charge documents: whether the customer asked for an invoice ('1' / '0').
ALTER TABLE chargedoc_h ADD COLUMN needinvoice TEXT DEFAULT '0';

-- ---------------------------------------------------------------------------
-- Posting of the charge documents: the fee ledger one line per posted fee line, and
-- each customer's arrears as the posting last recomputed them.
CREATE TABLE feeledger (
  doccode  TEXT NOT NULL,
  rowid    TEXT NOT NULL,
  itemcode TEXT COLLATE NOCASE,
  itemname TEXT,
  amount   REAL DEFAULT 0,
  PRIMARY KEY (doccode, rowid)
);
CREATE TABLE cltarrears (
  cltcode TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  amount  REAL DEFAULT 0
);

-- Stock count sheets: the counted quantity of a stock key beside its book stock over
-- a range of days (the book stock is looked up in the stock summary report).
CREATE TABLE imatcheck (
  rowid      TEXT NOT NULL PRIMARY KEY,
  stcode     TEXT COLLATE NOCASE,
  matcode    TEXT COLLATE NOCASE,
  begindate  TEXT,
  enddate    TEXT,
  bookstock  REAL DEFAULT 0,
  countstock REAL DEFAULT 0,
  memo       TEXT
);

-- Codes a user types are unique where a second one would be ambiguous: a duplicate is
-- refused by the database and reported by the save.
CREATE UNIQUE INDEX house_code ON house (housecode);
CREATE UNIQUE INDEX feecategory_code ON feecategory (building, catcode);
CREATE UNIQUE INDEX feestandard_item ON feestandard (monthid, building, itemcode);

-- Fee standards by fee category: per billing month, the customers charged under a
-- category with quantity, unit price (to a hundredth of a fen, as tariffs are given) and
-- amount.
CREATE TABLE catfeestandard (
  rowid    TEXT NOT NULL PRIMARY KEY,
  monthid  TEXT COLLATE NOCASE,
  catcode  TEXT COLLATE NOCASE,
  cltcode  TEXT COLLATE NOCASE,
  cltname  TEXT,
  quantity NUMERIC(12,2) DEFAULT 0,
  price    NUMERIC(12,4) DEFAULT 0,
  amount   NUMERIC(12,2) DEFAULT 0,
  memo     TEXT
);
CREATE INDEX catfeestandard_month ON catfeestandard (monthid, catcode);

-- ---------------------------------------------------------------------------
-- Meter readings (a three-table document): per document a company and a month, a row
-- per room with its usage, under each room a row per meter with its two readings. The
-- rooms and meters of a deleted document go with its header row.
CREATE TABLE meterdoc_h (
  doccode    TEXT NOT NULL PRIMARY KEY,
  formid     INTEGER DEFAULT 0,
  docdate    TEXT,
  docstatus  INTEGER DEFAULT 0,
  periodid   TEXT,
  companyid  TEXT COLLATE NOCASE,
  monthid    TEXT,
  building   TEXT,
  reader     TEXT,
  roomcount  INTEGER DEFAULT 0,
  totalusage REAL DEFAULT 0,
  hdtext     TEXT,
  entername  TEXT,
  enterdate  TEXT,
  modifyname TEXT,
  modifydate TEXT,
  postname   TEXT,
  postdate   TEXT,
  CT         INTEGER DEFAULT 0
);
CREATE INDEX meterdoc_h_date ON meterdoc_h (docdate);

CREATE TABLE meterdoc_d (
  rowid   TEXT NOT NULL PRIMARY KEY,
  doccode TEXT NOT NULL,
  docitem INTEGER DEFAULT 0,
  cltcode TEXT COLLATE NOCASE,
  cltname TEXT,
  roomno  TEXT,
  usage   REAL DEFAULT 0,
  memo    TEXT
);
CREATE INDEX meterdoc_d_doc ON meterdoc_d (doccode);

CREATE TABLE meterdoc_s (
  detailrowid TEXT NOT NULL PRIMARY KEY,
  rowid       TEXT NOT NULL,
  doccode     TEXT NOT NULL,
  docitem     INTEGER DEFAULT 0,
  metertype   TEXT,
  meterno     TEXT,
  lastread    REAL DEFAULT 0,
  thisread    REAL DEFAULT 0,
  usage       REAL DEFAULT 0,
  readtime    TEXT,
  reader      TEXT
);
CREATE INDEX meterdoc_s_doc ON meterdoc_s (doccode);
CREATE INDEX meterdoc_s_row ON meterdoc_s (rowid);

CREATE TRIGGER meterdoc_h_delete AFTER DELETE ON meterdoc_h BEGIN
  DELETE FROM meterdoc_s WHERE doccode = old.doccode;
  DELETE FROM meterdoc_d WHERE doccode = old.doccode;
END;

CREATE TABLE log_meterdoc_h (
  formid    INTEGER,
  formname  TEXT,
  doccode   TEXT,
  docdate   TEXT,
  docstatus INTEGER,
  usercode  TEXT,
  username  TEXT,
  event     TEXT,
  eventtime TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX log_meterdoc_h_doc ON log_meterdoc_h (doccode);

-- Confirmed meter readings: the usage of each room in a document, dated.
CREATE TABLE meterusage (
  doccode  TEXT NOT NULL,
  rowid    TEXT NOT NULL PRIMARY KEY,
  roomno   TEXT,
  usage    REAL DEFAULT 0,
  readdate TEXT
);

-- Deposit receipts (a single-table document): a customer's deposit and its kind.
CREATE TABLE depositdoc_h (
  doccode     TEXT NOT NULL PRIMARY KEY,
  formid      INTEGER DEFAULT 0,
  docdate     TEXT,
  docstatus   INTEGER DEFAULT 0,
  periodid    TEXT,
  cltcode     TEXT COLLATE NOCASE,
  cltname     TEXT,
  roomno      TEXT,
  deposittype TEXT,
  amount      REAL DEFAULT 0,
  payway      TEXT,
  hdtext      TEXT,
  entername   TEXT,
  enterdate   TEXT,
  modifyname  TEXT,
  modifydate  TEXT,
  postname    TEXT,
  postdate    TEXT,
  CT          INTEGER DEFAULT 0
);
CREATE INDEX depositdoc_h_date ON depositdoc_h (docdate);

CREATE TABLE log_depositdoc_h (
  formid    INTEGER,
  formname  TEXT,
  doccode   TEXT,
  docdate   TEXT,
  docstatus INTEGER,
  usercode  TEXT,
  username  TEXT,
  event     TEXT,
  eventtime TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX log_depositdoc_h_doc ON log_depositdoc_h (doccode);

-- Each customer's deposits held, as confirming a receipt books them.
CREATE TABLE cltdeposit (
  doccode     TEXT NOT NULL PRIMARY KEY,
  cltcode     TEXT COLLATE NOCASE,
  deposittype TEXT,
  amount      REAL DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- References between records. A code that a row names is a row of the table it names, so
-- that a list, a document, a metadata step, a stale window and another program all meet
-- one rule: a row naming a code that is not there is refused, and so is deleting a row,
-- or changing its code, while other rows name it. An empty code names nothing. The
-- triggers below hold each reference; _sysreference lists them with the words each one
-- refuses with, so that a window can name the rows a refused change concerns
-- ("收费登记 SF00000001"), and scripts/check-postings.sql prints every stored code that
-- its table lacks. Each reference's columns are indexed in db/indexes.sql.
--   usertable, usercolumns  the rows that name a code (columns as a ';'-list)
--   reftable, refcolumns    the rows they name
--   userkey, userwhat       what names a using row to the clerk: its columns, and the
--                           name of the list or document it belongs to
--   userfilter              the using rows that hold the reference (empty: all of them)
--   inuse                   the refusal of deleting or recoding a row that is named
--   missing                 the refusal of a code that names nothing
-- A refund (a negative deposit) takes its customer's deposits of its kind: while it
-- would leave the customer holding less than nothing, none of them is un-confirmed or
-- deleted.
CREATE VIEW _sysreference (usertable, usercolumns, reftable, refcolumns, userkey, userwhat, userfilter, inuse,
                           missing) AS
VALUES
  ('customer', 'itemcode', 'feeitem', 'itemcode', 'cltcode', '客户资料', NULL,
   '收费项目已被使用，不能删除或修改编码', '收费项目不存在'),
  ('chargedoc_d', 'itemcode', 'feeitem', 'itemcode', 'doccode', '收费登记', NULL,
   '收费项目已被使用，不能删除或修改编码', '收费项目不存在'),
  ('receipt_d', 'itemcode', 'feeitem', 'itemcode', 'doccode', '票据管理', NULL,
   '收费项目已被使用，不能删除或修改编码', '收费项目不存在'),
  ('feestandard', 'itemcode', 'feeitem', 'itemcode', 'monthid;building', '收费标准', NULL,
   '收费项目已被使用，不能删除或修改编码', '收费项目不存在'),
  ('chargedoc_h', 'cltcode', 'customer', 'cltcode', 'doccode', '收费登记', NULL,
   '客户已被使用，不能删除或修改编码', '客户编码不存在'),
  ('receipt_h', 'cltcode', 'customer', 'cltcode', 'doccode', '票据管理', NULL,
   '客户已被使用，不能删除或修改编码', '客户编码不存在'),
  ('meterdoc_d', 'cltcode', 'customer', 'cltcode', 'doccode', '抄表登记', NULL,
   '客户已被使用，不能删除或修改编码', '客户编码不存在'),
  ('depositdoc_h', 'cltcode', 'customer', 'cltcode', 'doccode', '押金收据', NULL,
   '客户已被使用，不能删除或修改编码', '客户编码不存在'),
  ('catfeestandard', 'cltcode', 'customer', 'cltcode', 'monthid;catcode', '分类收费标准', NULL,
   '客户已被使用，不能删除或修改编码', '客户编码不存在'),
  ('imatdoc_h', 'cltCode', 'customer', 'cltcode', 'DocCode', '库存单据', NULL,
   '客户已被使用，不能删除或修改编码', '客户编码不存在'),
  ('catfeestandard', 'catcode', 'feecategory', 'catcode', 'monthid;cltcode', '分类收费标准', NULL,
   '费用类别已被使用，不能删除或修改编码', '费用类别不存在'),
  ('receipt_h', 'refcode', 'chargedoc_h', 'doccode', 'doccode', '票据管理', NULL,
   '收费单已被票据使用，不能删除或修改单号和客户', '收费单号不存在'),
  ('receipt_h', 'refcode;cltcode', 'chargedoc_h', 'doccode;cltcode', 'doccode', '票据管理', NULL,
   '收费单已被票据使用，不能删除或修改单号和客户', '收费单号不是该客户的收费单'),
  ('house', 'parentrowid', 'house', 'rowid', 'housecode;housename', '楼盘房间', NULL,
   '节点下还有下级节点，不能删除', '上级节点不存在'),
  ('feecategory', 'parentrowid', 'feecategory', 'rowid', 'catcode;catname', '费用类别', NULL,
   '节点下还有下级节点，不能删除', '上级节点不存在'),
  ('cltdeposit', 'cltcode;deposittype', 'depositdoc_h', 'cltcode;deposittype', 'doccode', '押金收据', 'amount < 0',
   '押金已被退还一部分，不能取消确认或删除', NULL);

-- Fee items: named by customers (their standing item), charge and receipt lines and fee
-- standards.
CREATE TRIGGER customer_itemcode BEFORE INSERT ON customer
WHEN ifnull(new.itemcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER customer_itemcode_changed BEFORE UPDATE OF itemcode ON customer
WHEN ifnull(new.itemcode, '') <> '' AND new.itemcode IS NOT old.itemcode
     AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER chargedoc_d_itemcode BEFORE INSERT ON chargedoc_d
WHEN ifnull(new.itemcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER chargedoc_d_itemcode_changed BEFORE UPDATE OF itemcode ON chargedoc_d
WHEN ifnull(new.itemcode, '') <> '' AND new.itemcode IS NOT old.itemcode
     AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER receipt_d_itemcode BEFORE INSERT ON receipt_d
WHEN ifnull(new.itemcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER receipt_d_itemcode_changed BEFORE UPDATE OF itemcode ON receipt_d
WHEN ifnull(new.itemcode, '') <> '' AND new.itemcode IS NOT old.itemcode
     AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER feestandard_itemcode BEFORE INSERT ON feestandard
WHEN ifnull(new.itemcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER feestandard_itemcode_changed BEFORE UPDATE OF itemcode ON feestandard
WHEN ifnull(new.itemcode, '') <> '' AND new.itemcode IS NOT old.itemcode
     AND NOT EXISTS (SELECT 1 FROM feeitem WHERE itemcode = new.itemcode) BEGIN
  SELECT RAISE(ABORT, '收费项目不存在');
END;
CREATE TRIGGER feeitem_used BEFORE DELETE ON feeitem
WHEN ifnull(old.itemcode, '') <> ''
     AND (EXISTS (SELECT 1 FROM customer WHERE itemcode = old.itemcode)
          OR EXISTS (SELECT 1 FROM chargedoc_d WHERE itemcode = old.itemcode)
          OR EXISTS (SELECT 1 FROM receipt_d WHERE itemcode = old.itemcode)
          OR EXISTS (SELECT 1 FROM feestandard WHERE itemcode = old.itemcode)) BEGIN
  SELECT RAISE(ABORT, '收费项目已被使用，不能删除或修改编码');
END;
-- A code that changes only in case names the same rows still.
CREATE TRIGGER feeitem_recoded BEFORE UPDATE OF itemcode ON feeitem
WHEN ifnull(old.itemcode, '') <> '' AND (new.itemcode COLLATE NOCASE) IS NOT old.itemcode
     AND (EXISTS (SELECT 1 FROM customer WHERE itemcode = old.itemcode)
          OR EXISTS (SELECT 1 FROM chargedoc_d WHERE itemcode = old.itemcode)
          OR EXISTS (SELECT 1 FROM receipt_d WHERE itemcode = old.itemcode)
          OR EXISTS (SELECT 1 FROM feestandard WHERE itemcode = old.itemcode)) BEGIN
  SELECT RAISE(ABORT, '收费项目已被使用，不能删除或修改编码');
END;

-- Customers: named by the documents, the fee standards by category and the stock
-- documents. A customer that goes (or changes its code) has no charge documents, so its
-- arrears row, if the postings left one, holds nothing and goes too.
CREATE TRIGGER chargedoc_h_cltcode BEFORE INSERT ON chargedoc_h
WHEN ifnull(new.cltcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER chargedoc_h_cltcode_changed BEFORE UPDATE OF cltcode ON chargedoc_h
WHEN ifnull(new.cltcode, '') <> '' AND new.cltcode IS NOT old.cltcode
     AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER receipt_h_cltcode BEFORE INSERT ON receipt_h
WHEN ifnull(new.cltcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER receipt_h_cltcode_changed BEFORE UPDATE OF cltcode ON receipt_h
WHEN ifnull(new.cltcode, '') <> '' AND new.cltcode IS NOT old.cltcode
     AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER meterdoc_d_cltcode BEFORE INSERT ON meterdoc_d
WHEN ifnull(new.cltcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER meterdoc_d_cltcode_changed BEFORE UPDATE OF cltcode ON meterdoc_d
WHEN ifnull(new.cltcode, '') <> '' AND new.cltcode IS NOT old.cltcode
     AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER depositdoc_h_cltcode BEFORE INSERT ON depositdoc_h
WHEN ifnull(new.cltcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER depositdoc_h_cltcode_changed BEFORE UPDATE OF cltcode ON depositdoc_h
WHEN ifnull(new.cltcode, '') <> '' AND new.cltcode IS NOT old.cltcode
     AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER catfeestandard_cltcode BEFORE INSERT ON catfeestandard
WHEN ifnull(new.cltcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER catfeestandard_cltcode_changed BEFORE UPDATE OF cltcode ON catfeestandard
WHEN ifnull(new.cltcode, '') <> '' AND new.cltcode IS NOT old.cltcode
     AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER imatdoc_h_cltcode BEFORE INSERT ON imatdoc_h
WHEN ifnull(new.cltCode, '') <> '' AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltCode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER imatdoc_h_cltcode_changed BEFORE UPDATE OF cltCode ON imatdoc_h
WHEN ifnull(new.cltCode, '') <> '' AND new.cltCode IS NOT old.cltCode
     AND NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltCode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER customer_used BEFORE DELETE ON customer
WHEN ifnull(old.cltcode, '') <> ''
     AND (EXISTS (SELECT 1 FROM chargedoc_h WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM receipt_h WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM meterdoc_d WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM depositdoc_h WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM catfeestandard WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM imatdoc_h WHERE cltCode = old.cltcode)) BEGIN
  SELECT RAISE(ABORT, '客户已被使用，不能删除或修改编码');
END;
CREATE TRIGGER customer_recoded BEFORE UPDATE OF cltcode ON customer
WHEN ifnull(old.cltcode, '') <> '' AND (new.cltcode COLLATE NOCASE) IS NOT old.cltcode
     AND (EXISTS (SELECT 1 FROM chargedoc_h WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM receipt_h WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM meterdoc_d WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM depositdoc_h WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM catfeestandard WHERE cltcode = old.cltcode)
          OR EXISTS (SELECT 1 FROM imatdoc_h WHERE cltCode = old.cltcode)) BEGIN
  SELECT RAISE(ABORT, '客户已被使用，不能删除或修改编码');
END;
CREATE TRIGGER customer_deleted AFTER DELETE ON customer BEGIN
  DELETE FROM cltarrears WHERE cltcode = old.cltcode;
END;
CREATE TRIGGER customer_recoded_arrears AFTER UPDATE OF cltcode ON customer
WHEN (new.cltcode COLLATE NOCASE) IS NOT old.cltcode BEGIN
  DELETE FROM cltarrears WHERE cltcode = old.cltcode;
END;

-- Fee categories: named by the fee standards by category, by code, in whichever building
-- the code is kept; the standards lose a code only with its last category.
CREATE TRIGGER catfeestandard_catcode BEFORE INSERT ON catfeestandard
WHEN ifnull(new.catcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM feecategory WHERE catcode = new.catcode) BEGIN
  SELECT RAISE(ABORT, '费用类别不存在');
END;
CREATE TRIGGER catfeestandard_catcode_changed BEFORE UPDATE OF catcode ON catfeestandard
WHEN ifnull(new.catcode, '') <> '' AND new.catcode IS NOT old.catcode
     AND NOT EXISTS (SELECT 1 FROM feecategory WHERE catcode = new.catcode) BEGIN
  SELECT RAISE(ABORT, '费用类别不存在');
END;
CREATE TRIGGER feecategory_used BEFORE DELETE ON feecategory
WHEN ifnull(old.catcode, '') <> '' AND EXISTS (SELECT 1 FROM catfeestandard WHERE catcode = old.catcode)
     AND NOT EXISTS (SELECT 1 FROM feecategory WHERE catcode = old.catcode AND rowid <> old.rowid) BEGIN
  SELECT RAISE(ABORT, '费用类别已被使用，不能删除或修改编码');
END;
CREATE TRIGGER feecategory_recoded BEFORE UPDATE OF catcode ON feecategory
WHEN ifnull(old.catcode, '') <> '' AND (new.catcode COLLATE NOCASE) IS NOT old.catcode
     AND EXISTS (SELECT 1 FROM catfeestandard WHERE catcode = old.catcode)
     AND NOT EXISTS (SELECT 1 FROM feecategory WHERE catcode = old.catcode AND rowid <> old.rowid) BEGIN
  SELECT RAISE(ABORT, '费用类别已被使用，不能删除或修改编码');
END;

-- A receipt names a charge document of its own customer; the document keeps its code and
-- customer, and stays, while a receipt names it.
CREATE TRIGGER receipt_h_refcode BEFORE INSERT ON receipt_h
WHEN ifnull(new.refcode, '') <> '' AND NOT EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = new.refcode) BEGIN
  SELECT RAISE(ABORT, '收费单号不存在');
END;
CREATE TRIGGER receipt_h_refcode_changed BEFORE UPDATE OF refcode ON receipt_h
WHEN ifnull(new.refcode, '') <> '' AND new.refcode IS NOT old.refcode
     AND NOT EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = new.refcode) BEGIN
  SELECT RAISE(ABORT, '收费单号不存在');
END;
CREATE TRIGGER receipt_h_refclient BEFORE INSERT ON receipt_h
WHEN ifnull(new.refcode, '') <> '' AND EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = new.refcode)
     AND NOT EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = new.refcode AND cltcode IS new.cltcode) BEGIN
  SELECT RAISE(ABORT, '收费单号不是该客户的收费单');
END;
CREATE TRIGGER receipt_h_refclient_changed BEFORE UPDATE OF refcode, cltcode ON receipt_h
WHEN ifnull(new.refcode, '') <> '' AND EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = new.refcode)
     AND NOT EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = new.refcode AND cltcode IS new.cltcode) BEGIN
  SELECT RAISE(ABORT, '收费单号不是该客户的收费单');
END;
CREATE TRIGGER chargedoc_h_receipted BEFORE DELETE ON chargedoc_h
WHEN EXISTS (SELECT 1 FROM receipt_h WHERE refcode = old.doccode) BEGIN
  SELECT RAISE(ABORT, '收费单已被票据使用，不能删除或修改单号和客户');
END;
CREATE TRIGGER chargedoc_h_receipted_changed BEFORE UPDATE OF doccode, cltcode ON chargedoc_h
WHEN (new.doccode IS NOT old.doccode OR (new.cltcode COLLATE NOCASE) IS NOT old.cltcode)
     AND EXISTS (SELECT 1 FROM receipt_h WHERE refcode = old.doccode) BEGIN
  SELECT RAISE(ABORT, '收费单已被票据使用，不能删除或修改单号和客户');
END;

-- The trees (楼盘房间, 费用类别): a node's parent is a node there is; a node goes after the
-- nodes beneath it (a window deletes a subtree from its leaves up).
CREATE TRIGGER house_parent BEFORE INSERT ON house
WHEN ifnull(new.parentrowid, '') <> '' AND NOT EXISTS (SELECT 1 FROM house WHERE rowid = new.parentrowid) BEGIN
  SELECT RAISE(ABORT, '上级节点不存在');
END;
CREATE TRIGGER house_parent_changed BEFORE UPDATE OF parentrowid ON house
WHEN ifnull(new.parentrowid, '') <> '' AND new.parentrowid IS NOT old.parentrowid
     AND NOT EXISTS (SELECT 1 FROM house WHERE rowid = new.parentrowid) BEGIN
  SELECT RAISE(ABORT, '上级节点不存在');
END;
CREATE TRIGGER house_children BEFORE DELETE ON house
WHEN EXISTS (SELECT 1 FROM house WHERE parentrowid = old.rowid) BEGIN
  SELECT RAISE(ABORT, '节点下还有下级节点，不能删除');
END;
CREATE TRIGGER house_children_recoded BEFORE UPDATE OF rowid ON house
WHEN new.rowid IS NOT old.rowid AND EXISTS (SELECT 1 FROM house WHERE parentrowid = old.rowid) BEGIN
  SELECT RAISE(ABORT, '节点下还有下级节点，不能删除');
END;
CREATE TRIGGER feecategory_parent BEFORE INSERT ON feecategory
WHEN ifnull(new.parentrowid, '') <> '' AND NOT EXISTS (SELECT 1 FROM feecategory WHERE rowid = new.parentrowid) BEGIN
  SELECT RAISE(ABORT, '上级节点不存在');
END;
CREATE TRIGGER feecategory_parent_changed BEFORE UPDATE OF parentrowid ON feecategory
WHEN ifnull(new.parentrowid, '') <> '' AND new.parentrowid IS NOT old.parentrowid
     AND NOT EXISTS (SELECT 1 FROM feecategory WHERE rowid = new.parentrowid) BEGIN
  SELECT RAISE(ABORT, '上级节点不存在');
END;
CREATE TRIGGER feecategory_children BEFORE DELETE ON feecategory
WHEN EXISTS (SELECT 1 FROM feecategory WHERE parentrowid = old.rowid) BEGIN
  SELECT RAISE(ABORT, '节点下还有下级节点，不能删除');
END;
CREATE TRIGGER feecategory_children_recoded BEFORE UPDATE OF rowid ON feecategory
WHEN new.rowid IS NOT old.rowid AND EXISTS (SELECT 1 FROM feecategory WHERE parentrowid = old.rowid) BEGIN
  SELECT RAISE(ABORT, '节点下还有下级节点，不能删除');
END;

-- A deposit's booking goes (its receipt un-confirmed or deleted) only while the
-- customer's refunds of its kind stay covered by the deposits left.
CREATE TRIGGER cltdeposit_refunded BEFORE DELETE ON cltdeposit
WHEN old.amount > 0
     AND round((SELECT total(amount) FROM cltdeposit
                WHERE cltcode = old.cltcode AND deposittype IS old.deposittype AND doccode <> old.doccode), 2) < 0 BEGIN
  SELECT RAISE(ABORT, '押金已被退还一部分，不能取消确认或删除');
END;

-- ---------------------------------------------------------------------------
-- A confirmed document (docstatus 1 or more) is posted as it stands: its lines and the
-- amounts and customer of its header change only after it is un-confirmed, which changes
-- its status alone. Deleting a whole document takes back its posting (the triggers at
-- the end of this file).
CREATE TRIGGER chargedoc_h_confirmed BEFORE UPDATE OF doccode, cltcode, totalmoney ON chargedoc_h
WHEN ifnull(old.docstatus, 0) >= 1
     AND (new.doccode IS NOT old.doccode OR new.cltcode IS NOT old.cltcode OR new.totalmoney IS NOT old.totalmoney) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER chargedoc_d_confirmed BEFORE INSERT ON chargedoc_d
WHEN EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = new.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER chargedoc_d_confirmed_changed BEFORE UPDATE ON chargedoc_d
WHEN EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode IN (old.doccode, new.doccode) AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER chargedoc_d_confirmed_deleted BEFORE DELETE ON chargedoc_d
WHEN EXISTS (SELECT 1 FROM chargedoc_h WHERE doccode = old.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER receipt_h_confirmed BEFORE UPDATE OF doccode, cltcode, refcode, totalmoney ON receipt_h
WHEN ifnull(old.docstatus, 0) >= 1
     AND (new.doccode IS NOT old.doccode OR new.cltcode IS NOT old.cltcode OR new.refcode IS NOT old.refcode
          OR new.totalmoney IS NOT old.totalmoney) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER receipt_d_confirmed BEFORE INSERT ON receipt_d
WHEN EXISTS (SELECT 1 FROM receipt_h WHERE doccode = new.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER receipt_d_confirmed_changed BEFORE UPDATE ON receipt_d
WHEN EXISTS (SELECT 1 FROM receipt_h WHERE doccode IN (old.doccode, new.doccode) AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER receipt_d_confirmed_deleted BEFORE DELETE ON receipt_d
WHEN EXISTS (SELECT 1 FROM receipt_h WHERE doccode = old.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER meterdoc_h_confirmed BEFORE UPDATE OF doccode, totalusage ON meterdoc_h
WHEN ifnull(old.docstatus, 0) >= 1 AND (new.doccode IS NOT old.doccode OR new.totalusage IS NOT old.totalusage) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER meterdoc_d_confirmed BEFORE INSERT ON meterdoc_d
WHEN EXISTS (SELECT 1 FROM meterdoc_h WHERE doccode = new.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER meterdoc_d_confirmed_changed BEFORE UPDATE ON meterdoc_d
WHEN EXISTS (SELECT 1 FROM meterdoc_h WHERE doccode IN (old.doccode, new.doccode) AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER meterdoc_d_confirmed_deleted BEFORE DELETE ON meterdoc_d
WHEN EXISTS (SELECT 1 FROM meterdoc_h WHERE doccode = old.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER meterdoc_s_confirmed BEFORE INSERT ON meterdoc_s
WHEN EXISTS (SELECT 1 FROM meterdoc_h WHERE doccode = new.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER meterdoc_s_confirmed_changed BEFORE UPDATE ON meterdoc_s
WHEN EXISTS (SELECT 1 FROM meterdoc_h WHERE doccode IN (old.doccode, new.doccode) AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER meterdoc_s_confirmed_deleted BEFORE DELETE ON meterdoc_s
WHEN EXISTS (SELECT 1 FROM meterdoc_h WHERE doccode = old.doccode AND docstatus >= 1) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;
CREATE TRIGGER depositdoc_h_confirmed BEFORE UPDATE OF doccode, cltcode, deposittype, amount ON depositdoc_h
WHEN ifnull(old.docstatus, 0) >= 1
     AND (new.doccode IS NOT old.doccode OR new.cltcode IS NOT old.cltcode OR new.deposittype IS NOT old.deposittype
          OR new.amount IS NOT old.amount) BEGIN
  SELECT RAISE(ABORT, '单据已确认，不能修改金额或明细');
END;

-- ---------------------------------------------------------------------------
-- Arrears per customer for the query list 欠费查询: the monthly fee of the customer's
-- standing fee item for every billing month begun so far (duefee), the confirmed charge
-- lines of that same item since the first billing month (paidfee), and what remains
-- (arrears). Other fees (water, parking) are paid as they arise and owe nothing here.
CREATE VIEW varrears AS
  SELECT rowid, cltcode, cltname, building, roomno, phone, monthfee, duefee, paidfee,
         round(duefee - paidfee, 2) AS arrears
  FROM (SELECT c.rowid AS rowid, c.cltcode AS cltcode, c.cltname AS cltname, c.building AS building,
               c.roomno AS roomno, c.phone AS phone, c.monthfee AS monthfee,
               round(ifnull(c.monthfee, 0) * (SELECT count(*) FROM feemonth m
                                              WHERE m.begindate <= date('now', 'localtime')), 2) AS duefee,
               round(ifnull((SELECT sum(d.totalmoney) FROM chargedoc_h h
                             JOIN chargedoc_d d ON d.doccode = h.doccode AND d.itemcode = c.itemcode
                             WHERE h.cltcode = c.cltcode AND h.docstatus >= 1
                               AND h.docdate >= (SELECT min(begindate) FROM feemonth)), 0), 2) AS paidfee
        FROM customer c);

-- ---------------------------------------------------------------------------
-- Postings follow their documents at all times. A document that stops being confirmed
-- (docstatus below 1) or is deleted leaves its ledger; a customer's arrears are recounted
-- from its confirmed charge documents whenever one of them changes status, customer or
-- total, for the customer it had and the one it has. Un-confirming runs no posting step,
-- so the database takes the posting back itself. The recounts read by the indexes of
-- db/indexes.sql (a customer's charges, a document's usage rows).

CREATE TRIGGER chargedoc_h_unposted AFTER UPDATE OF docstatus ON chargedoc_h
WHEN ifnull(new.docstatus, 0) < 1 BEGIN
  DELETE FROM feeledger WHERE doccode = old.doccode;
END;
CREATE TRIGGER chargedoc_h_arrears AFTER UPDATE OF docstatus, cltcode, totalmoney ON chargedoc_h
WHEN ifnull(old.docstatus, 0) >= 1 OR ifnull(new.docstatus, 0) >= 1 BEGIN
  DELETE FROM cltarrears WHERE cltcode IN (old.cltcode, new.cltcode);
  INSERT INTO cltarrears (cltcode, amount)
  SELECT c, round(ifnull((SELECT sum(totalmoney) FROM chargedoc_h WHERE cltcode = c AND docstatus >= 1), 0), 2)
  FROM (SELECT old.cltcode AS c UNION SELECT new.cltcode) WHERE c IS NOT NULL;
END;
CREATE TRIGGER chargedoc_h_deleted AFTER DELETE ON chargedoc_h BEGIN
  DELETE FROM feeledger WHERE doccode = old.doccode;
  DELETE FROM cltarrears WHERE cltcode = old.cltcode AND ifnull(old.docstatus, 0) >= 1;
  INSERT INTO cltarrears (cltcode, amount)
  SELECT old.cltcode, round(ifnull((SELECT sum(totalmoney) FROM chargedoc_h
                                    WHERE cltcode = old.cltcode AND docstatus >= 1), 0), 2)
  WHERE old.cltcode IS NOT NULL AND ifnull(old.docstatus, 0) >= 1;
END;

CREATE TRIGGER meterdoc_h_unposted AFTER UPDATE OF docstatus ON meterdoc_h
WHEN ifnull(new.docstatus, 0) < 1 BEGIN
  DELETE FROM meterusage WHERE doccode = old.doccode;
END;
CREATE TRIGGER meterdoc_h_deleted AFTER DELETE ON meterdoc_h BEGIN
  DELETE FROM meterusage WHERE doccode = old.doccode;
END;

CREATE TRIGGER depositdoc_h_unposted AFTER UPDATE OF docstatus ON depositdoc_h
WHEN ifnull(new.docstatus, 0) < 1 BEGIN
  DELETE FROM cltdeposit WHERE doccode = old.doccode;
END;
CREATE TRIGGER depositdoc_h_deleted AFTER DELETE ON depositdoc_h BEGIN
  DELETE FROM cltdeposit WHERE doccode = old.doccode;
END;
-- A deposit is booked for a customer there is; a refund (a negative amount) takes back no
-- more of a kind of deposit than the customer holds of it, the receipt's own earlier
-- booking aside.
CREATE TRIGGER cltdeposit_customer BEFORE INSERT ON cltdeposit
WHEN NOT EXISTS (SELECT 1 FROM customer WHERE cltcode = new.cltcode) BEGIN
  SELECT RAISE(ABORT, '客户编码不存在');
END;
CREATE TRIGGER cltdeposit_refund BEFORE INSERT ON cltdeposit
WHEN new.amount < 0
     AND round(new.amount + (SELECT total(amount) FROM cltdeposit
                             WHERE cltcode = new.cltcode AND deposittype IS new.deposittype
                               AND doccode <> new.doccode), 2) < 0 BEGIN
  SELECT RAISE(ABORT, '退还的押金超过客户交存的该类押金');
END;

-- ---------------------------------------------------------------------------
-- Codes and numbers that identify a row are kept as they read: no blank before or after
-- them and no full-width letters, digits or signs (an input method's ｋ０００１ is K0001),
-- so that a unique code is unique as the clerk reads it. The windows store them so; a
-- padded or full-width one from anywhere else is refused.
CREATE TRIGGER feeitem_itemcode_plain BEFORE INSERT ON feeitem
WHEN new.itemcode <> trim(new.itemcode, ' ' || char(9, 10, 13)) OR new.itemcode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '项目编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER feeitem_itemcode_plain_changed BEFORE UPDATE OF itemcode ON feeitem
WHEN new.itemcode <> trim(new.itemcode, ' ' || char(9, 10, 13)) OR new.itemcode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '项目编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER customer_cltcode_plain BEFORE INSERT ON customer
WHEN new.cltcode <> trim(new.cltcode, ' ' || char(9, 10, 13)) OR new.cltcode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '客户编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER customer_cltcode_plain_changed BEFORE UPDATE OF cltcode ON customer
WHEN new.cltcode <> trim(new.cltcode, ' ' || char(9, 10, 13)) OR new.cltcode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '客户编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER feemonth_monthid_plain BEFORE INSERT ON feemonth
WHEN new.monthid <> trim(new.monthid, ' ' || char(9, 10, 13)) OR new.monthid GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '月份前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER feemonth_monthid_plain_changed BEFORE UPDATE OF monthid ON feemonth
WHEN new.monthid <> trim(new.monthid, ' ' || char(9, 10, 13)) OR new.monthid GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '月份前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER house_housecode_plain BEFORE INSERT ON house
WHEN new.housecode <> trim(new.housecode, ' ' || char(9, 10, 13)) OR new.housecode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '房间编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER house_housecode_plain_changed BEFORE UPDATE OF housecode ON house
WHEN new.housecode <> trim(new.housecode, ' ' || char(9, 10, 13)) OR new.housecode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '房间编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER feecategory_catcode_plain BEFORE INSERT ON feecategory
WHEN new.catcode <> trim(new.catcode, ' ' || char(9, 10, 13)) OR new.catcode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '类别编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER feecategory_catcode_plain_changed BEFORE UPDATE OF catcode ON feecategory
WHEN new.catcode <> trim(new.catcode, ' ' || char(9, 10, 13)) OR new.catcode GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '类别编码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER receipt_h_receiptno_plain BEFORE INSERT ON receipt_h
WHEN new.receiptno <> trim(new.receiptno, ' ' || char(9, 10, 13)) OR new.receiptno GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '票据号码前后不能有空格，也不能有全角字符');
END;
CREATE TRIGGER receipt_h_receiptno_plain_changed BEFORE UPDATE OF receiptno ON receipt_h
WHEN new.receiptno <> trim(new.receiptno, ' ' || char(9, 10, 13)) OR new.receiptno GLOB '*[！-～　]*' BEGIN
  SELECT RAISE(ABORT, '票据号码前后不能有空格，也不能有全角字符');
END;
