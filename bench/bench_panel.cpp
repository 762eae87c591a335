// Building a document's header panel of 80 field definitions bound to its row (labels,
// editors by control type, colours, events, values shown, painted once) against the same
// Qt widgets made directly and filled from the row with a plain query, in the same run.
// Prints the ratio at the end.
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/frame/FieldPanel.h"
#include "templates/frame/TemplateFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zx;

namespace {

// Eighty definitions cycle through the eight control codes, so each code appears ten times; they
// fill 20 panel rows of 4 columns.
constexpr int kFields = 80;
constexpr int kFormId = 802;
// Control types in turn: edit, date, lookup, check box, pick list, edit, text popup, edit.
constexpr int kCodes[] = {1, 5, 3, 6, 2, 1, 7, 1};

std::unique_ptr<test::TestDb> db;

// Picks the control code for field c by cycling through kCodes, for example c = 11 gives kCodes[3]
// = 6, a check box.
int codeOf(int c)
{
    return kCodes[c % 8];
}

// Builds the database once and caches it in db: table t_doc has one row, D0001, with f00 to f79 as
// text. Each field's value suits its control: '1' for check boxes, a fixed date for date fields,
// and a text value otherwise.
test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchpanel"));
    QStringList cols{QStringLiteral("doccode text primary key"), QStringLiteral("docstatus integer")};
    QStringList values{QStringLiteral("'D0001'"), QStringLiteral("0")};
    QStringList defs;
    for (int c = 0; c < kFields; ++c) {
        const QString name = QStringLiteral("f%1").arg(c, 2, 10, QLatin1Char('0'));
        cols << name + QStringLiteral(" text");
        values << (codeOf(c) == 6 ? QStringLiteral("'1'") : codeOf(c) == 5 ? QStringLiteral("'2026-12-14'")
                                                                          : QStringLiteral("'值%1'").arg(c));
        // The tuple's columns, in order: formid, fieldid, fieldname, headflag 0, statisid c,
        // visible 1, ControlType, RowNo c/4+1, ColNo c%4+1, lengthnum 1, readonly when c%5 is 0,
        // keyinput when c%7 is 0, and ft '201'. For example, c = 10 gives code 3, row 3, column 3,
        // read-only.
        defs << QStringLiteral("(%1, '%2', '字段%3', 0, %3, 1, %4, %5, %6, 1, %7, %8, '201')")
                    .arg(kFormId)
                    .arg(name)
                    .arg(c)
                    .arg(codeOf(c))
                    .arg(c / 4 + 1)
                    .arg(c % 4 + 1)
                    .arg(c % 5 == 0 ? 1 : 0)
                    .arg(c % 7 == 0 ? 1 : 0);
    }
    // The two-argument arg fills %1 and %2 in a single pass.
    db->run(QStringLiteral("create table t_doc (%1); insert into t_doc values (%2);")
                .arg(cols.join(','), values.join(',')));
    // The three dictionary entries under '201' match the ft of every definition; the pick lists on
    // both sides read them.
    db->run(QStringLiteral("insert into gform (formid, formname, hdtable) values (%1, '基准单据', 't_doc');"
                           "insert into _sysdict (dictid, dictvalue) values ('201', '甲'), ('201', '乙'), ('201', '丙');"
                           "insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType,"
                           " RowNo, ColNo, lengthnum, readonly, keyinput, ft) values %2;")
                .arg(kFormId)
                .arg(defs.join(',')));
    return *db;
}

// A document window with its definitions and its row open, the panel's host.
class Host : public TemplateFrame {
public:
    // Init does nothing here, so setup happens only in open(): definitions first, then the header
    // dataset opened on row D0001.
    Host() : TemplateFrame(TemplateKind::Type05) {}
    void Init() override {}
    void open()
    {
        FormId = kFormId;
        initWindow();
        initDefinitions();
        client_hdtable->setConnection(&conn());
        client_hdtable->setCommandText(QStringLiteral("select * from t_doc where doccode='D0001'"));
        client_hdtable->open();
        Ready = 1;
        Editable = 1;
    }

protected:
    // Ordering by statisid, which was set to c, keeps the definitions in creation order, the same
    // order BM_PlainWidgets reads them in.
    QString fieldQuery() const override
    {
        return QStringLiteral("select * from gfield where formid=%1 order by statisid").arg(kFormId);
    }
};

// Created and opened in main after sign-in and before the benchmarks run; every BM_FieldPanel
// round builds its panel over this host's panelHost without reopening it.
Host* host = nullptr;

void BM_FieldPanel(benchmark::State& state)
{
    // Each round times the panel's build, the first paint, and its deletion through the parent,
    // which owns the panel.
    for (auto _ : state) {
        auto* parent = new QWidget;
        parent->resize(790, 600);
        auto* panel = new FieldPanel(TemplateKind::Type05, host->panelHost(), parent);
        panel->resize(790, 600);
        panel->build();
        parent->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(panel->fields().size());
        delete parent;
    }
    state.counters["fields"] = kFields;
}

// The same labels and editors, placed by the same arithmetic and filled from the row
// read with a plain query; the pick lists read the same dictionary.
void BM_PlainWidgets(benchmark::State& state)
{
    test::TestDb& d = bench();
    for (auto _ : state) {
        auto* parent = new QWidget;
        parent->resize(790, 600);
        // The row and the definitions are queried again each round, so query time counts on this
        // side as well.
        QSqlQuery row = d.conn().query(QStringLiteral("select * from t_doc where doccode='D0001'"));
        row.next();
        QSqlQuery defs = d.conn().query(
            QStringLiteral("select fieldid, fieldname, ControlType, RowNo, ColNo, lengthnum, readonly, keyinput, ft "
                           "from gfield where formid=%1 order by statisid")
                .arg(kFormId));
        // The column unit is computed from 790, the same width the panel gets, so the rectangles
        // match the panel's arithmetic.
        const int unit = FieldPanel::columnUnit(TemplateKind::Type05, 790);
        while (defs.next()) {
            const QString id = defs.value(0).toString();
            const QString caption = defs.value(1).toString();
            const int code = defs.value(2).toInt();
            const int rowNo = defs.value(3).toInt();
            const int colNo = defs.value(4).toInt();
            auto* label = new QLabel(caption, parent);
            const int lw = FieldPanel::labelWidth(TemplateKind::Type05, caption);
            label->setGeometry(FieldPanel::labelRect(TemplateKind::Type05, unit, rowNo, colNo, lw));
            const QRect r = FieldPanel::editorRect(TemplateKind::Type05, unit, rowNo, colNo, 1, false, lw);
            const QString value = row.value(id).toString();
            QWidget* editor = nullptr;
            // Only codes 6 and 2 get their own widgets here; every other code (1, 3, 5, 7) becomes
            // a QLineEdit.
            if (code == 6) {
                auto* b = new QCheckBox(parent);
                b->setChecked(value == QLatin1String("1"));
                editor = b;
            } else if (code == 2) {
                auto* c = new QComboBox(parent);
                c->setEditable(true);
                // The dictionary is queried once per pick list, which is ten queries per round.
                QSqlQuery dict = d.conn().query(QStringLiteral("select * from _sysdict where dictid='201'"));
                while (dict.next())
                    c->addItem(dict.value(QStringLiteral("dictvalue")).toString());
                c->setEditText(value);
                editor = c;
            } else {
                auto* e = new QLineEdit(value, parent);
                // Column 6 of the definitions query is readonly.
                e->setReadOnly(defs.value(6).toInt() == 1);
                editor = e;
            }
            editor->setGeometry(r);
        }
        parent->show();
        QApplication::processEvents();
        delete parent;
    }
    state.counters["fields"] = kFields;
}

// Thirty rounds each, in a single run with no repetitions.
BENCHMARK(BM_FieldPanel)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PlainWidgets)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

// The order matters: the offscreen choice before QApplication, sign-in before the host opens, and
// the host opened before any benchmark. Teardown deletes host, then mainform, then the database,
// all while app still lives.
int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zx::perf::signInForBench(&bench().conn());
    host = new Host;
    host->open();

    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double panel = reporter.time("BM_FieldPanel");
    const double plain = reporter.time("BM_PlainWidgets");
    // The ratio prints as 0 when the plain time is 0, which avoids dividing by zero.
    std::printf("header panel of %d definitions bound to a row: FieldPanel / plain Qt widgets = %.2f (target <= 2)\n",
                kFields, plain > 0 ? panel / plain : 0.0);
    std::fflush(stdout);
    delete host;
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
