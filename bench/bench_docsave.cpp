// Saving and confirming a two-table document of 2,000 detail rows whose posting has two
// steps a row (an SQL step and a procedure step), through the window's "保存" and "确认",
// against the same statements prepared once and run in one SQLite transaction, in the
// same run. Prints the ratio at the end.
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "app/FormTypes.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/widgets/Messages.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/documents/MyType05.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zx;

namespace {

// The number of detail lines in each document, and each line gets two posting steps on confirm.
constexpr int kRows = 2000;
// Form 701 is the two-table form over s_h and s_d that bench() registers.
constexpr int kFormId = 701;

// Built on first use by bench() and reset in main() before the application object goes away.
std::unique_ptr<test::TestDb> db;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The two _systransgroupdetail rows of group '71' give each s_d row its posting steps. The first
// inserts into s_arrears with &field& values taken from the line, and the second runs procedure
// bookrow with the line's doccode, rowid, itemname and totalmoney. bookrow deletes and then
// inserts the s_ledger row for that doccode and rowid. The gperiod row 'P' spans one year either
// side of today, so a document dated today falls inside it.
test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchdocsave"));
    db->run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);
create table s_h (doccode text primary key, formid integer, docdate text, docstatus integer, cltcode text,
  totalmoney real default 0, periodid text, CT integer, entername text, enterdate text, modifyname text,
  modifydate text, postname text, postdate text);
create table s_d (rowid text primary key, doccode text, docitem integer, itemname text, price real default 0,
  quantity real default 0, totalmoney real default 0);
create index s_d_doc on s_d (doccode);
create table log_s_h (formid integer, formname text, doccode text, docdate text, docstatus integer,
  usercode text, username text, event text, eventtime text default (datetime('now', 'localtime')));
create table s_arrears (doccode text, rowid text, amount real);
create table s_ledger (doccode text, rowid text, itemname text, amount real);
create index s_ledger_row on s_ledger (doccode, rowid);
insert into gform (formid, formname, hdtable, dttable, predocstatus, postdocstatus, showadd, showdel, showsave,
  showfind, transgroupcode) values (%1, '基准收费', 's_h', 's_d', 0, 1, 1, 1, 1, 1, '71');
insert into _sysmasterdetail (formid, DetailSumFields, MasterSumFields) values (%1, 'totalmoney', 'totalmoney');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
  calcuField, formula, showongrid, GridControlType, gridlength, sumfield) values
 (%1, 'doccode', '单号', 0, 1, 1, 1, 1, 1, 1, 0, null, 0, 0, 0, 0),
 (%1, 'docdate', '日期', 0, 2, 1, 5, 1, 2, 1, 0, null, 0, 0, 0, 0),
 (%1, 'cltcode', '客户', 0, 3, 1, 1, 2, 1, 1, 0, null, 0, 0, 0, 0),
 (%1, 'totalmoney', '合计', 0, 4, 1, 1, 2, 2, 1, 0, null, 0, 0, 0, 0),
 (%1, 'itemname', '项目', 1, 10, 1, 0, 0, 0, 0, 0, null, 1, 1, 80, 0),
 (%1, 'price', '单价', 1, 11, 1, 0, 0, 0, 0, 1, null, 1, 1, 60, 0),
 (%1, 'quantity', '数量', 1, 12, 1, 0, 0, 0, 0, 1, null, 1, 1, 60, 0),
 (%1, 'totalmoney', '金额', 1, 13, 1, 0, 0, 0, 0, 1, '&price&*&quantity&', 1, 1, 70, 1);
insert into gdoctype (formid, codeflag, codelength, curcode, periodtype) values (%1, 'BS', 10, 0, '1');
insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype)
  values ('P', date('now', 'localtime', '-1 year'), date('now', 'localtime', '+1 year'), '打开', '01', '1');
insert into _sysprocedure values ('bookrow', 'procedure',
 'delete from s_ledger where doccode=@doccode and rowid=@rowid;
  insert into s_ledger values (@doccode, @rowid, @itemname, @amount);');
insert into _sysprocedureparam values
 ('bookrow', 1, '@doccode', 'varchar', 20, null, null, 'IN'),
 ('bookrow', 2, '@rowid', 'varchar', 20, null, null, 'IN'),
 ('bookrow', 3, '@itemname', 'varchar', 40, null, null, 'IN'),
 ('bookrow', 4, '@amount', 'money', null, 19, 4, 'IN');
insert into _systransgroupdetail (transgroupcode, sortid, datatable, updatesql) values
 ('71', 1, 's_d', 'insert into s_arrears (doccode, rowid, amount) values (&doccode&, &rowid&, &totalmoney&)'),
 ('71', 2, 's_d', '! bookrow doccode rowid itemname totalmoney');
)")
                .arg(kFormId));
    return *db;
}

// A new document of kRows lines, filled as a user would through "增加", not yet saved.
Ttype05* newDocument()
{
    // Form type 5 opened on form 701 with an empty DocCode. A null result means the window was not
    // a Ttype05, and the caller reports that as an error.
    auto* w = qobject_cast<Ttype05*>(zx::openForm(
        5,
        [](FormTemplate& f) {
            f.FormId = kFormId;
            f.DocCode = QString();
        },
        false));
    if (!w)
        return nullptr;
    // The header is edited and posted before the first line is added.
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName(QStringLiteral("docdate"))->setAsString(today());
    w->client_hdtable->fieldByName(QStringLiteral("cltcode"))->setAsString(QStringLiteral("K01"));
    w->client_hdtable->post();
    // Each line is added through BT_ADDClick, as a user would add it. Line r = 13 gets item
    // "物业费6", price 1.5 + 3 = 4.5 and quantity 2, so its totalmoney by the gfield formula is 9.
    for (int r = 0; r < kRows; ++r) {
        w->BT_ADDClick();
        zx::DataSet* d = w->client_dttable;
        d->fieldByName(QStringLiteral("itemname"))->setAsString(QStringLiteral("物业费%1").arg(r % 7));
        d->fieldByName(QStringLiteral("price"))->setValue(1.5 + r % 10);
        d->fieldByName(QStringLiteral("quantity"))->setValue(2);
        d->post();
    }
    return w;
}

void BM_WindowSaveAndConfirm(benchmark::State& state)
{
    bench();
    // Collects the message texts the window shows during the run and gives the answers set on it.
    ScriptedMessages messages;
    int failed = 0;
    for (auto _ : state) {
        // Building the 2,000-line document stays untimed.
        state.PauseTiming();
        Ttype05* w = newDocument();
        if (!w) {
            state.SkipWithError(("the document did not open: " + messages.texts().join(QLatin1Char('|'))).toStdString().c_str());
            // With no window there is nothing to time, so the loop stops after recording the
            // error.
            break;
        }
        messages.answer(true); // "是否确认单据"
        state.ResumeTiming();
        // Only the save and the confirm are timed.
        w->BT_saveClick();
        w->BT_postdataClick();
        state.PauseTiming();
        // The run counts as failed if the status label does not read "已确认" or any message other
        // than the single confirm question appeared. The error is raised once after the loop, so
        // every iteration still runs.
        if (w->statusLable->text() != QStringLiteral("已确认")
            || messages.texts() != QStringList{QStringLiteral("是否确认单据")})
            ++failed;
        // Cleared every iteration, so the check above sees only the messages of this document.
        messages.clear();
        // Deleting the window stays untimed.
        delete w;
        state.ResumeTiming();
    }
    if (failed)
        state.SkipWithError("a document was not confirmed");
    state.counters["rows"] = kRows;
}

// The same writes, each statement prepared once, in one transaction: the header, the
// lines, the log row, then per line the two steps, the confirm's log row and status.
void BM_PreparedStatements(benchmark::State& state)
{
    test::TestDb& b = bench();
    QSqlDatabase sql = b.conn().database();
    // n gives each iteration its own document code, padded to eight digits, for example n = 1
    // gives "PL00000001". This avoids clashing with the primary key on s_h.doccode.
    int n = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("PL%1").arg(++n, 8, 10, QLatin1Char('0'));
        // One transaction per document, with every prepare inside the timed part.
        sql.transaction();
        QSqlQuery head(sql);
        head.prepare(QStringLiteral("insert into s_h (doccode, formid, docdate, docstatus, cltcode, totalmoney, periodid, "
                                    "CT, entername, enterdate, modifyname, modifydate) values (?, ?, ?, 0, 'K01', ?, "
                                    "'P', 1, 'bench', datetime('now'), 'bench', datetime('now'))"));
        // The same total the window sums from its lines. Each ten rows give 2 × (1.5 + 2.5 + … +
        // 10.5) = 2 × 60 = 120, so 2,000 rows give 200 × 120 = 24,000.
        double total = 0;
        for (int r = 0; r < kRows; ++r)
            total += (1.5 + r % 10) * 2;
        head.addBindValue(code);
        head.addBindValue(kFormId);
        head.addBindValue(today());
        head.addBindValue(total);
        head.exec();
        QSqlQuery log(sql);
        log.prepare(QStringLiteral("insert into log_s_h (formid, formname, doccode, docdate, docstatus, usercode, "
                                   "username, event) values (?, '基准收费', ?, ?, 0, 'bench', 'bench', ?)"));
        // The prepared log insert is reused for both the create row and the confirm row.
        const auto logRow = [&](const QString& event) {
            log.addBindValue(kFormId);
            log.addBindValue(code);
            log.addBindValue(today());
            log.addBindValue(event);
            log.exec();
        };
        logRow(QStringLiteral("创建"));
        QSqlQuery line(sql);
        line.prepare(QStringLiteral("insert into s_d (rowid, doccode, docitem, itemname, price, quantity, totalmoney) "
                                    "values (?, ?, ?, ?, ?, 2, ?)"));
        QSqlQuery arrears(sql);
        arrears.prepare(QStringLiteral("insert into s_arrears (doccode, rowid, amount) values (?, ?, ?)"));
        QSqlQuery unbook(sql);
        unbook.prepare(QStringLiteral("delete from s_ledger where doccode=? and rowid=?"));
        QSqlQuery book(sql);
        book.prepare(QStringLiteral("insert into s_ledger values (?, ?, ?, ?)"));
        for (int r = 0; r < kRows; ++r) {
            // The line rowid is the document code followed by the line number, for example
            // "PL000000010" for r = 0, which keeps it unique across documents.
            const QString rowid = code + QString::number(r);
            const QString item = QStringLiteral("物业费%1").arg(r % 7);
            const double price = 1.5 + r % 10;
            line.addBindValue(rowid);
            line.addBindValue(code);
            line.addBindValue(r + 1);
            line.addBindValue(item);
            line.addBindValue(price);
            line.addBindValue(price * 2);
            line.exec();
        }
        // This loop does the first posting step, the s_arrears insert, once per line.
        for (int r = 0; r < kRows; ++r) {
            const QString rowid = code + QString::number(r);
            const double amount = (1.5 + r % 10) * 2;
            arrears.addBindValue(code);
            arrears.addBindValue(rowid);
            arrears.addBindValue(amount);
            arrears.exec();
        }
        // This loop does the second step as bookrow does it: a delete, then an insert of the
        // s_ledger row for each line.
        for (int r = 0; r < kRows; ++r) {
            const QString rowid = code + QString::number(r);
            unbook.addBindValue(code);
            unbook.addBindValue(rowid);
            unbook.exec();
            book.addBindValue(code);
            book.addBindValue(rowid);
            book.addBindValue(QStringLiteral("物业费%1").arg(r % 7));
            book.addBindValue((1.5 + r % 10) * 2);
            book.exec();
        }
        logRow(QStringLiteral("确认"));
        QSqlQuery status(sql);
        // docstatus 1 is the postdocstatus set for form 701.
        status.prepare(QStringLiteral("update s_h set docstatus=1, postname='bench', postdate=datetime('now') "
                                      "where doccode=?"));
        status.addBindValue(code);
        status.exec();
        sql.commit();
    }
    state.counters["rows"] = kRows;
}

BENCHMARK(BM_WindowSaveAndConfirm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PreparedStatements)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Called once, before any benchmark runs.
    zx::registerProgramForms();
    zx::perf::signInForBench(&bench().conn());

    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("save and confirm a two-table document of %d lines, two posting steps a line: window / the same "
                "statements prepared in one transaction = %.2f (target <= 3)\n",
                kRows, reporter.ratio("BM_WindowSaveAndConfirm", "BM_PreparedStatements"));
    std::fflush(stdout);
    // The main form is deleted before the database is closed, and both happen while app still
    // exists.
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
