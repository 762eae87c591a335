-- The query list 欠费查询 (form 3004, type 6, menu id 3004): every customer's fees due so
-- far this year, the confirmed charges and the arrears (view varrears), sorted by code;
-- links to the customer's record and to the instructions. The stored file 使用说明
-- (form 3006, type 24) holds the guide to the demo's day as a web page (UTF-8).

DELETE FROM gform WHERE formid IN (3004, 3006);
INSERT INTO gform (formid, formname, hdtable, index1) VALUES
  (3004, '欠费查询', 'varrears', 'cltcode'),
  (3006, '使用说明', NULL, NULL);

DELETE FROM gfield WHERE formid = 3004;
INSERT INTO gfield (formid, fieldid, fieldname, headflag, statisid, visible, showongrid, gridlength, StatisFlag,
                    data_type, sumfield, displayformat)
VALUES
  (3004, 'cltcode',  '客户编码', 0, 1, 1, 1, 80,  1, 'varchar', 0, NULL),
  (3004, 'cltname',  '客户名称', 0, 2, 1, 1, 100, 1, 'varchar', 0, NULL),
  (3004, 'building', '楼栋',     0, 3, 1, 1, 60,  1, 'varchar', 0, NULL),
  (3004, 'roomno',   '房号',     0, 4, 1, 1, 60,  1, 'varchar', 0, NULL),
  (3004, 'phone',    '电话',     0, 5, 1, 0, 110, 0, 'varchar', 0, NULL),
  (3004, 'monthfee', '月费',     0, 6, 1, 1, 80,  1, 'float',   0, '#,##0.00'),
  (3004, 'duefee',   '应收',     0, 7, 1, 1, 90,  1, 'float',   1, '#,##0.00'),
  (3004, 'paidfee',  '已收',     0, 8, 1, 1, 90,  1, 'float',   1, '#,##0.00'),
  (3004, 'arrears',  '欠费',     0, 9, 1, 1, 90,  1, 'float',   1, '#,##0.00');

DELETE FROM _sysfunclink WHERE origformid = 3004 AND origformtype = 6;
INSERT INTO _sysfunclink (origformid, origformtype, linkformid, linkformtype, linkdescribe, sortid, hotkey,
                          origfields, linkfields, link_datafields, self_datafields, linkmode, refresh_origform)
VALUES
  (3004, 6, '1002', 1, '客户资料', 1, 'ctrl+K', 'cltcode', 'cltcode', NULL, NULL, 0, 0),
  (3004, 6, '3006', 24, '使用说明', 2, 'F1', NULL, NULL, NULL, NULL, 1, 0);

DELETE FROM sysfile WHERE formid = 3006;
INSERT INTO sysfile (formid, filename, filevalue, memo) VALUES
  (3006, '使用说明.html', CAST('<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Velmar物业收费 使用说明</title>
<style>
body { font-family: sans-serif; max-width: 46em; margin: 2em auto; line-height: 1.6; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
code { background: #f2f2f2; padding: 0 .2em; }
</style>
</head>
<body>
<h1>Velmar物业收费 使用说明</h1>
<p>本说明按收费员一天的工作顺序介绍演示数据库里的各项功能。窗口里的按钮名称用引号标出，
菜单号用 <code>等宽字</code> 标出。本说明在菜单“系统维护”下的“使用说明”（<code>3006</code>）里打开，
在欠费查询窗口里按 F1 也能打开。</p>

<h2>一、登录</h2>
<ol>
<li>启动程序，出现登录窗口，用户为 <code>admin</code>。</li>
<li>密码输入 <code>123456</code>，点“确认”。</li>
<li>主窗口上方有“设置”（“修改密码”、“退出”）、“菜单”框和常用按钮：“费用项目”、“客户资料”、
“月份设置”、“收费登记”、“票据管理”、“收费明细”。左边是菜单树，每一项前面的数字是它的菜单号，
双击项目打开窗口。</li>
<li>在“菜单”框里输入菜单号后按回车，也能打开对应窗口，例如 <code>2001</code> 收费登记。</li>
</ol>

<h2>二、基础资料</h2>
<p>菜单“基础资料”下是收费要用到的资料，一般在开始收费前录好，以后很少改动：</p>
<ul>
<li>费用项目（<code>1001</code>）：物业管理费、水费、停车费等，每项有单价和计费方式。</li>
<li>客户资料（<code>1002</code>）：业主或租户，带楼栋、单元、房号和面积。</li>
<li>楼盘房间（<code>1003</code>）、分类客户（<code>1004</code>）、收费标准（<code>1005</code>）、
月份设置（<code>1006</code>）、费用类别（<code>1007</code>）。</li>
</ul>
<p>这些窗口的用法相同：“增加”新加一行，在表格里录入，“保存”写入数据库，“取消”放弃未保存的修改，
“删除”删去当前行（保存后生效），“查询”按条件筛选。“打印”下拉菜单里有“打印设计”和“转excle”（导出 Excel 表格）。</p>

<h2>三、收费登记和收据</h2>
<ol>
<li>点常用按钮“收费登记”，打开收费登记列表。上面可以选凭证日期范围和筛选条件
（“未确认”、“已确认”等）；在“单据号”框输入单据号后回车可直接找到单据；双击一行打开该单据。
在列表里点“新单”做的单据，回到列表按 F5 重新查询后就列出来了；用过“单据号”框找单据之后，F5 仍只查那一张，这时点“查询”。</li>
<li>点“新单”开始一张新的收费登记。在表头选择客户（点编辑框旁的按钮从客户资料里选，姓名和房号随之带出），
选择付款方式（现金、银行转账、微信、支付宝）。</li>
<li>在下面的明细表格里点“增加”，选择收费项目，录入数量，金额按单价乘数量自动计算，表头的合计金额随明细变化。</li>
<li>点“保存”：程序检查必录项和收费日期所在的会计期间是否已打开，然后生成单据号（SF 开头），
表头的“会计期间”显示单据所在的月份。</li>
<li>点“确认”，回答“是否确认单据”为“是”：单据记入收费台账并更新客户欠费，状态变为“已确认”，不能再修改。
确认有误时可点“取消”把单据改回“未确认”后再改。未确认的单据可以用“删单”删除。</li>
<li>在单据窗口的“打印”菜单里选“收费收据”，打印给客户的收据（金额带大写）。</li>
</ol>

<h2>四、列表</h2>
<ul>
<li>收费明细（<code>3001</code>）：所有收费登记的明细行。</li>
<li>票据管理（<code>2003</code>）：开出的收据和发票。</li>
<li>抄表登记（<code>2005</code>）、押金收据（<code>2007</code>）：抄表和押金单据，用法同收费登记，只是押金收据确认后不能再“取消”，收错的押金按下面的办法退还。
抄表登记有上下两个表格：上面是各户的抄表行，下面是当前这一户的各块表的读数；
“增加”把新行加在光标所在的那个表格里，先点一下要加行的表格再点“增加”。</li>
<li>退还押金：新开一张押金收据，客户和押金类别与原来交押金的收据相同，金额填负数（例如退 500 元填 -500），
“确认”后客户的该类押金相应减少。退还的金额不能超过客户交存的该类押金，超过时不能确认。</li>
<li>会计期间（<code>3010</code>）：各月的状态（未启用、打开、已结账）。</li>
</ul>
<p>在表格上点右键：“显示格式调整”勾选要显示的列，只对这次打开的窗口有效，不保存；
“显示格式管理”把表格现在的列顺序、列宽和显示的列按名称保存为格式，选中一个格式点“设置为缺省”，
以后打开这个窗口时就用这个格式。“打印”菜单里的“转excle”把当前表格导出为 Excel 文件。</p>

<h2>五、报表</h2>
<ul>
<li><b>收费日报</b>（<code>3008</code>）：每天下班前核对当天的收款。在“收费日期”输入日期（格式 yyyy-mm-dd），
“截止日期”不填表示只看这一天，填了则统计这段日期；上面“汇总格式”一栏只有“按收费项目和付款方式”一行，已经选好；点“打开”，按日期和收费项目列出行数（收费明细的行数，一张收费登记有几个收费项目就算几行）、
现金、银行转账、微信、支付宝、其他和合计，表格底部是各付款方式的合计，可与钱箱和到账记录核对。
只统计已确认的收费登记。已确认的押金收据也列在其中（收取的押金记为“装修押金（收取）”等，退还的押金为负数，记为“……（退还）”），
所以底部合计就是当天钱箱和账户实际收到的钱。“打印”菜单里的“收费日报表”打印这张报表。</li>
<li>收费汇总（<code>3007</code>）：输入开始日期和“已确认(1/0)”（1 只统计已确认的单据），
在上面“汇总格式”一栏里点选一种（按区域汇总、按区域分月汇总、按收费项目汇总）后点“打开”；“打印”菜单里有按区域和按收费项目的报表，
打印时按报表同名的汇总格式和当前的条件重新统计，表格随之显示打印的结果。</li>
<li>欠费查询（<code>3004</code>）：每个客户本年应收、已收和欠费。应收是客户资料里的收费项目（物业管理费）的月费乘以本年已开始的月数，
已收只算已确认的收费登记里这一项目的金额，欠费是两者之差；水费、停车费等其他项目随收随清，不计入欠费。</li>
<li>客户单据金额汇总（<code>3002</code>）、材料单据金额汇总（<code>3003</code>）：开始月份和结束月份按 yyyy-mm 输入，例如 2026-11。</li>
<li>材料出入库明细（<code>8009</code>）、材料收发存汇总（<code>8010</code>）、库存盘点（<code>8011</code>）：维修仓库的材料。</li>
</ul>
<p>报表窗口里的“查询”可以增加筛选条件，例如只看某个客户或某种付款方式。</p>

<h2>六、期间结账</h2>
<ol>
<li>先把这个月的单据（收费登记、票据、抄表、押金等）全部处理好：该确认的“确认”，不要的“删单”。
本月还有未确认的收费登记、票据、抄表登记或押金收据时不能结账，程序会说出有几张、单据号是哪些。</li>
<li>在“系统维护”里打开期间结账（<code>3005</code>），
“会计期间”输入要结账的月份（yyyy-mm，例如 2026-11），按“执行(F2)”。“操作员”是登录的用户，不能修改。</li>
<li>结账把本月的库存和科目余额结转为下一个月的期初，本月状态变为“已结账”，之后不能再保存本月的单据。
完成后显示“期间结账 执行完毕”。</li>
<li>必须按月份顺序结账：前面还有没结账的月份（打开或未启用）时，先结账前面的月份，未启用的先开启
（例如先结账 2026-11，再结账 2026-12）；
下一个月已经结账时，前面的月份不能再结账。月份格式不对、该月不是“打开”状态、
或者还有未确认的单据时，程序提示原因，不做任何修改，窗口留着可以改正后再执行。</li>
<li>下一个月原有的期初余额中，本月没有或本月余额为零的科目和材料保持不变。</li>
<li>也可以在会计期间（<code>3010</code>）列表里选中一行按 ctrl+J：打开期间结账，“会计期间”已填好该月，
再按“执行(F2)”结账。新的月份用期间开启（<code>3009</code>）打开。</li>
</ol>
</body>
</html>
' AS BLOB), '演示数据库的使用说明（网页）');
