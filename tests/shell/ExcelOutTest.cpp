// The grid export: the file is read back with xlrd (python3-xlrd), an independent
// reader, and the save dialog is scripted.
#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "support/XlsReadBack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

#include <cmath>
#include <memory>

using namespace zx;

namespace {

// The start of the warning shown when the file cannot be saved; the tests match it as a prefix.
const QString kFailure = QStringLiteral("保存文件发生异常,请检查是否有重名文件并且该文件没有被打开!");

// The first sheet as xlrd reads it: {"rows": [[cell...]...], "widths": {...}}.
QJsonObject readSheet(const QString& path)
{
    const test::XlsReadBack rb = test::readXls(path);
    // An empty log means xlrd read the file without complaint, and the export must hold exactly
    // one sheet.
    EXPECT_EQ(rb.log, QString());
    EXPECT_EQ(rb.sheets.size(), 1);
    return rb.sheet(0);
}

// Cells as the read-back reports them: a kind, the value and, for dates and formatted numbers, the
// cell's format.
QJsonValue text(const QString& s) { return QJsonArray{"text", s}; }
QJsonValue number(double v) { return QJsonArray{"number", v}; }
QJsonValue date(const QString& at, const QString& format) { return QJsonArray{"date", at, format}; }

// Fixture: seven fields and three records, shown by a grid of seven columns whose `memo` column is
// hidden, plus a save dialog hook that records each call.
class ExcelOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<Tmainform>();
        main->CN_main = &db.conn();
        main->UserCode = QStringLiteral("admin");
        main->UserName = QStringLiteral("系统管理员");
        // Each call is logged as "filter/proposed name"; the returned `chosen` is the path the
        // clerk picked, and an empty one acts as Cancel.
        Tmainform::setSaveFileDialog([this](QWidget*, const QString& filter, const QString& proposed) {
            asked.append(filter + u'/' + proposed);
            return chosen;
        });

        ds.addFieldDef("code", FieldType::String);
        ds.addFieldDef("cltname", FieldType::String);
        ds.addFieldDef("memo", FieldType::String);
        ds.addFieldDef("amount", FieldType::Double);
        ds.addFieldDef("qty", FieldType::Integer);
        ds.addFieldDef("docdate", FieldType::Date);
        ds.addFieldDef("stamp", FieldType::DateTime);
        ds.createDataSet();
        struct Row {
            const char* code;
            const char* name;
            double amount;
            int qty;
            QDate day;
            QDateTime stamp;
        };
        // The third record has an empty name, a zero amount and no date or time, so its sheet row
        // ends after the quantity.
        const Row rows[] = {
            {"A-01", "王建国", 161.1, 3, QDate(2024, 1, 5), QDateTime(QDate(2024, 1, 5), QTime(9, 30, 15))},
            {"A-02", "李小梅", -42.5, 0, QDate(2023, 12, 31), QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
            {"A-03", "", 0, 12, QDate(), QDateTime()},
        };
        for (const Row& r : rows) {
            ds.append();
            ds.fieldByName("code")->setAsString(r.code);
            ds.fieldByName("cltname")->setAsString(r.name);
            ds.fieldByName("memo")->setAsString("不导出");
            ds.fieldByName("amount")->setAsFloat(r.amount);
            ds.fieldByName("qty")->setAsInteger(r.qty);
            // Invalid dates are left unset, so the fields stay null instead of holding an invalid
            // value.
            if (r.day.isValid())
                ds.fieldByName("docdate")->setValue(r.day);
            if (r.stamp.isValid())
                ds.fieldByName("stamp")->setAsDateTime(r.stamp);
            ds.post();
        }

        grid.setDataSet(&ds);
        // Titles containing '|' are written with a space in its place, as the expected header
        // shows; widths are in pixels.
        const std::tuple<const char*, const char*, int> columns[] = {
            {"code", "编号", 80}, {"memo", "备注", 60}, {"cltname", "客户|名称", 120},
            {"amount", "客户|金额", 96}, {"qty", "数量", 40}, {"docdate", "日期", 100}, {"stamp", "时间", 150}};
        for (auto [field, title, width] : columns) {
            GridColumn* c = grid.addColumn(field);
            c->setTitle(title);
            c->setWidth(width);
        }
        // The hidden column must not appear in the sheet, which shifts each later column one place
        // left.
        grid.columnByField("memo")->setVisible(false);
    }

    void TearDown() override { Tmainform::setSaveFileDialog(nullptr); }

    QStringList logRows()
    {
        // Each stored row comes back as one string with its cells joined by '|', which the tests
        // split.
        return db.stored(QStringLiteral(
            "select formid, formname, usercode, username, event, eventtime from log_excelout order by rowid"));
    }

    QStringList filesWritten() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    test::TestDb db;
    ScriptedMessages messages;
    QTemporaryDir dir;
    std::unique_ptr<Tmainform> main;
    DataSet ds;
    DataGrid grid;
    QString chosen;
    QStringList asked;
};

} // namespace

TEST_F(ExcelOut, WritesTheVisibleColumnsAndEveryRecordAndLogsTheExport)
{
    chosen = dir.filePath("收费");
    ds.last(); // the current row does not limit what is written
    // One second of slack on each side, since the logged time is kept to whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    main->excleOUT(&grid, "2001", "收费登记");

    // One dialog, with the XLS filter and the proposed name 未命名.
    EXPECT_EQ(asked, QStringList{"Excel表格(*.XLS)/未命名"});
    EXPECT_TRUE(messages.shown().isEmpty());
    // The chosen name had no extension, so the file is written with .xls added.
    const QJsonObject sheet = readSheet(dir.filePath("收费.xls"));
    // Expected sheet: the header row, then one row per record. A date-only value and a midnight
    // stamp both get the yyyy-mm-dd format, and the empty name is a null cell.
    const QJsonArray want = {
        QJsonArray{text("编号"), text("客户 名称"), text("客户 金额"), text("数量"), text("日期"), text("时间")},
        QJsonArray{text("A-01"), text("王建国"), number(161.1), number(3), date("2024-01-05 00:00:00", "yyyy-mm-dd"),
                   date("2024-01-05 09:30:15", "yyyy-mm-dd hh:mm:ss")},
        QJsonArray{text("A-02"), text("李小梅"), number(-42.5), number(0), date("2023-12-31 00:00:00", "yyyy-mm-dd"),
                   date("2024-02-01 00:00:00", "yyyy-mm-dd")},
        QJsonArray{text("A-03"), QJsonValue(), number(0), number(12)},
    };
    const QJsonArray rows = sheet.value("rows").toArray();
    ASSERT_EQ(rows.size(), want.size());
    for (qsizetype r = 0; r < want.size(); ++r) {
        QJsonArray got = rows.at(r).toArray();
        // Trailing empty cells are dropped, so the row of A-03, with no date or time, compares
        // with its shorter expectation.
        while (!got.isEmpty() && got.last().isNull())
            got.removeLast();
        EXPECT_EQ(got, want.at(r).toArray()) << "row " << r << ": "
                                             << QJsonDocument(got).toJson(QJsonDocument::Compact).toStdString();
    }
    // Pixels to characters at 8 pixels a character, in 1/256 characters.
    const QJsonObject widths = sheet.value("widths").toObject();
    // Column 0 is 80 px, 80 / 8 = 10 characters, 2560; column 1 is cltname because memo is hidden,
    // 120 / 8 = 15, 3840.
    EXPECT_EQ(widths.value("0").toInt(), 10 * 256);
    EXPECT_EQ(widths.value("1").toInt(), 15 * 256);

    const QStringList log = logRows();
    ASSERT_EQ(log.size(), 1);
    const QStringList cells = log.first().split(u'|');
    // The first five cells: form id, form name, user code, user name and the event.
    EXPECT_EQ(cells.mid(0, 5), (QStringList{"2001", "收费登记", "admin", "系统管理员", "导出xls"}));
    const QDateTime at = QDateTime::fromString(cells.at(5), "yyyy-MM-dd hh:mm:ss");
    ASSERT_TRUE(at.isValid()) << cells.at(5).toStdString();
    EXPECT_GE(at, before);
    EXPECT_LE(at, QDateTime::currentDateTime().addSecs(1));
}

TEST_F(ExcelOut, WritesTheGridsViewOnly)
{
    // The filter hides A-02 (qty 0), so the sheet holds the title row, A-01 and A-03.
    ds.setFilter("qty > 0");
    ds.setFiltered(true);
    chosen = dir.filePath("filtered.xls");
    main->excleOUT(&grid, "2001", "收费登记");
    const QJsonArray rows = readSheet(chosen).value("rows").toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1).toArray().at(0), text("A-01"));
    EXPECT_EQ(rows.at(2).toArray().at(0), text("A-03"));
}

// A sum that a double cannot hold exactly (a cross table's cell) is written as the grid
// shows it, not with its binary remainder.
TEST_F(ExcelOut, ANumberIsWrittenWithoutItsBinaryRemainder)
{
    ds.first();
    ds.edit();
    // The next double above 478.15, which differs from it only in the last bit, as the assertion
    // below checks.
    ds.fieldByName("amount")->setAsFloat(std::nextafter(478.15, 1000.0));
    ds.post();
    ASSERT_NE(ds.fieldByName("amount")->asFloat(), 478.15);
    chosen = dir.filePath("sums.xls");
    main->excleOUT(&grid, "3007", "收费汇总");
    const QJsonArray rows = readSheet(chosen).value("rows").toArray();
    ASSERT_EQ(rows.size(), 4);
    // Column 2 is amount; the cell holds 478.15 as the grid shows it.
    EXPECT_EQ(rows.at(1).toArray().at(2), number(478.15));
}

TEST_F(ExcelOut, AddsTheExtensionUnlessTheNameEndsInXls)
{
    // The check ignores case and needs no dot: "reportxls" is kept, "sheet.txt" gets .xls, and a
    // two-letter name is extended like any other.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain.xls"},   {"upper.XLS", "upper.XLS"}, {"mixed.xLs", "mixed.xLs"},
        {"reportxls", "reportxls"}, {"sheet.txt", "sheet.txt.xls"}, {"ab", "ab.xls"},
    };
    QStringList expected;
    for (auto [typed, written] : cases) {
        chosen = dir.filePath(typed);
        main->excleOUT(&grid, "2001", "收费登记");
        expected << written;
    }
    // filesWritten() lists names sorted, so the expected list is sorted too.
    expected.sort();
    EXPECT_EQ(filesWritten(), expected);
    // Each of the six exports is logged.
    EXPECT_EQ(logRows().size(), 6);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ExcelOut, CancellingWritesAndLogsNothing)
{
    // An empty path from the dialog means the clerk cancelled.
    chosen.clear();
    main->excleOUT(&grid, "2001", "收费登记");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(filesWritten().isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ExcelOut, AFileThatCannotBeWrittenShowsTheWarningAndLogsNothing)
{
    // The folder does not exist, so opening the file fails; the warning names the path with .xls
    // added.
    chosen = dir.filePath("no-such-folder/out");
    main->excleOUT(&grid, "2001", "收费登记");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown().first().caption, "注意");
    EXPECT_TRUE(messages.shown().first().text.startsWith(kFailure + u'\n')) << messages.shown().first().text.toStdString();
    EXPECT_TRUE(messages.shown().first().text.contains(dir.filePath("no-such-folder/out.xls"))) << "names the file";
    EXPECT_TRUE(logRows().isEmpty());
}

// An export to a full disk (the database on it too): the warning says so, no file is left,
// nor part of one, and nothing is logged. Run apart, as a program whose files may not grow.
TEST_F(ExcelOut, AnExportToAFullDiskSaysSoLeavesNoFileAndLogsNothing)
{
    // Set only in the child process that runTestApart starts; without it, the test starts that
    // child and checks its result.
    if (qEnvironmentVariableIsSet("ZX_EXPORT_FULL_DISK")) {
        chosen = dir.filePath("out");
        // Every write to a file fails, as on a full disk (the system says "File too large").
        ::signal(SIGXFSZ, SIG_IGN);
        // A file-size limit of zero makes every write that grows a file fail, including the
        // database's.
        const rlimit none{0, 0};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        main->excleOUT(&grid, "2001", "收费登记");
        const QStringList shown = messages.texts(MessageKind::Warning);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().startsWith(kFailure)) << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(qt_error_string(EFBIG))) << shown.first().toStdString();
        EXPECT_FALSE(shown.first().contains("文件已保存"));
        // Not even a partial or hidden file may remain in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_TRUE(logRows().isEmpty());
        return;
    }
    QByteArray output;
    // The size limit stays inside the child, so the rest of the run is unaffected.
    EXPECT_TRUE(test::runTestApart("ZX_EXPORT_FULL_DISK", QStringLiteral("1"), &output)) << output.toStdString();
}

TEST_F(ExcelOut, AFailedLogAfterTheFileWasWrittenSaysTheFileWasSaved)
{
    // Cases in which the file is saved but the log insert fails: a form id that is not a number,
    // and a trigger that aborts the insert.
    struct Case {
        const char* formId;
        const char* setUp;
        const char* reason;
    } cases[] = {
        {"2001 or 1=1", "", "不是数值"}, // a form id is a number or nothing
        {"2001", "create trigger nolog before insert on log_excelout begin select raise(abort, '日志已满'); end;",
         "日志已满"},
    };
    for (const Case& c : cases) {
        messages.clear();
        QFile::remove(dir.filePath("out.xls")); // the case before wrote it
        // The first case needs no setup; the second installs the trigger.
        if (*c.setUp)
            db.run(c.setUp);
        chosen = dir.filePath("out");
        main->excleOUT(&grid, c.formId, "收费登记");
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("out.xls"))) << c.formId;
        const QStringList shown = messages.texts(MessageKind::Warning);
        ASSERT_EQ(shown.size(), 1) << c.formId;
        // The warning is not the save failure: it says the file was saved and gives its native
        // path, the log table and the reason.
        EXPECT_NE(shown.first(), kFailure);
        EXPECT_TRUE(shown.first().contains("文件已保存")) << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(QDir::toNativeSeparators(dir.filePath("out.xls"))));
        EXPECT_TRUE(shown.first().contains("log_excelout"));
        EXPECT_TRUE(shown.first().contains(QString::fromUtf8(c.reason))) << shown.first().toStdString();
        EXPECT_TRUE(logRows().isEmpty());
    }
}

TEST_F(ExcelOut, QuotesInNamesAreLoggedAsTyped)
{
    chosen = dir.filePath("quoted");
    // Quotes in the user and form names must reach the log unchanged.
    main->UserName = QStringLiteral("O'Neil");
    main->excleOUT(&grid, "2001", "老王's 收费");
    EXPECT_TRUE(messages.shown().isEmpty());
    ASSERT_EQ(logRows().size(), 1);
    EXPECT_TRUE(logRows().first().startsWith("2001|老王's 收费|admin|O'Neil|导出xls|"));
}

// The name a file is written under is the one asked about: a name typed without its
// extension, or the proposed "未命名" saved again, asks before an earlier file of that name
// is replaced; No goes back to the dialog. A name typed whole was asked about there.
TEST_F(ExcelOut, AnEarlierFileIsReplacedOnlyWhenTheClerkSaysSo)
{
    // `questions` is how many replace questions must be asked; `replaced` is whether the second
    // export overwrites the first file.
    struct Case {
        const char* name;
        const char* first;   // typed for the first export
        QStringList second;  // typed in the dialog for the second, in order ("" cancels)
        QList<bool> answers; // to the question "replace?"
        int questions;
        bool replaced;
    } cases[] = {
        {"without its extension, Yes", "汇总", {"汇总"}, {true}, 1, true},
        {"without its extension, No, then cancel", "汇总", {"汇总", ""}, {false}, 1, false},
        {"without its extension, No, then another name", "汇总", {"汇总", "另存"}, {false}, 1, false},
        {"the proposed name twice", "未命名", {"未命名"}, {true}, 1, true},
        {"typed with its extension: the dialog asked", "汇总", {"汇总.xls"}, {}, 0, true},
        {"another name", "汇总", {"其他"}, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QStringList typed{QString::fromUtf8(c.first)};
        typed << c.second;
        QStringList proposals;
        // Hands out the typed names in order, records each proposed name, and returns an empty
        // name unchanged so that it cancels.
        Tmainform::setSaveFileDialog([&](QWidget*, const QString&, const QString& proposed) {
            proposals << proposed;
            const QString name = typed.takeFirst();
            return name.isEmpty() ? name : folder.filePath(name);
        });
        messages.clear();

        // The first export writes the file with A-01 in row 1; changing that code lets the sheet
        // show whether the second export replaced it.
        main->excleOUT(&grid, "3007", "收费汇总");
        ds.first();
        ds.edit();
        ds.fieldByName("code")->setAsString("第二次");
        ds.post();
        // The answers are queued before the export that asks.
        for (bool yes : c.answers)
            messages.answer(yes);
        main->excleOUT(&grid, "2001", "收费登记");

        // Every scripted name was used, so the dialog opened exactly as often as the case expects.
        EXPECT_TRUE(typed.isEmpty());
        const QString first = folder.filePath(QString::fromUtf8(c.first) + ".xls");
        const QStringList asked = messages.texts(MessageKind::Question);
        ASSERT_EQ(asked.size(), c.questions) << asked.join('|').toStdString();
        if (c.questions > 0) {
            EXPECT_TRUE(asked.first().contains(QDir::toNativeSeparators(first))) << asked.first().toStdString();
            // A No reopens the dialog: for example, No then cancel gives 1 + 2 = 3 proposals, one
            // of them for the first export.
            EXPECT_EQ(proposals.size(), int(c.second.size()) + 1);
            if (c.second.size() > 1) {
                EXPECT_EQ(proposals.last(), folder.filePath(QString::fromUtf8(c.first)))
                    << "the dialog again, on the name typed, in the folder chosen";
            }
        }
        // Every queued answer was consumed.
        EXPECT_EQ(messages.unanswered(), 0);
        const QJsonArray rows = readSheet(first).value("rows").toArray();
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows.at(1).toArray().at(0), text(c.replaced ? "第二次" : "A-01"));

        // The code is restored, so the next case's first export writes A-01 again.
        ds.first();
        ds.edit();
        ds.fieldByName("code")->setAsString("A-01");
        ds.post();
    }
}

// Cells carry what the grid shows: numbers in the format of the column's mask (money to
// two decimals, optional decimals as shown, a sign and grouping), dates kept as text as
// dates, and a text longer than a cell holds is cut, which the export says.
TEST_F(ExcelOut, CellsCarryTheGridsFormatsAndALongTextIsCutWithANote)
{
    // A second dataset whose columns carry masks, checking how each shown value becomes a cell
    // format.
    DataSet lines;
    lines.addFieldDef("price", FieldType::Double);
    lines.addFieldDef("amount", FieldType::Double);
    lines.addFieldDef("qty", FieldType::Double);
    lines.addFieldDef("count", FieldType::Integer);
    lines.addFieldDef("docdate", FieldType::String);
    lines.addFieldDef("memo", FieldType::String);
    lines.createDataSet();
    // 40001 characters, more than the 32767 one cell holds, so the memo of the second record is
    // cut.
    const QString longText = QString(40000, u'长') + "尾";
    struct Line {
        double price, amount, qty;
        int count;
        const char* date;
        QString memo;
    } data[] = {
        {1.8, 243, 89.5, 3, "2026-12-05", "短"},
        {0.5283, -1234567.5, 12, 0, "2026-12-31 18:30:00", longText},
        {1.255, 0.001, 0.125, 12, "2026-13-01", longText.left(100)},
    };
    for (const Line& l : data) {
        lines.append();
        lines.fieldByName("price")->setAsFloat(l.price);
        lines.fieldByName("amount")->setAsFloat(l.amount);
        lines.fieldByName("qty")->setAsFloat(l.qty);
        lines.fieldByName("count")->setAsInteger(l.count);
        lines.fieldByName("docdate")->setAsString(l.date);
        lines.fieldByName("memo")->setAsString(l.memo);
        lines.post();
    }
    lines.fieldByName("amount")->setDisplayFormat("#,##0.00"); // the field's own, the column has none
    DataGrid sheetGrid;
    sheetGrid.setDataSet(&lines);
    const std::pair<const char*, const char*> columns[] = {{"price", "0.00"}, {"amount", ""},   {"qty", "#,##0.##"},
                                                           {"count", ""},     {"docdate", ""}, {"memo", ""}};
    for (auto [field, mask] : columns)
        sheetGrid.addColumn(field)->setDisplayFormat(mask);

    chosen = dir.filePath("格式");
    main->excleOUT(&sheetGrid, "3001", "收费明细");

    // The text the grid model displays for a record and field, which is what the export must
    // reproduce.
    const auto shown = [&](int row, const char* field) {
        return sheetGrid.model()->index(row, sheetGrid.columnByField(field)->index()).data().toString();
    };
    ASSERT_EQ(shown(0, "price"), "1.80");
    ASSERT_EQ(shown(1, "amount"), "-1,234,567.50");
    ASSERT_EQ(shown(2, "amount"), "0.00");
    ASSERT_EQ(shown(0, "qty"), "89.5");
    ASSERT_EQ(shown(1, "qty"), "12");
    // Under "#,##0.##", 0.125 is shown with two decimals as 0.13, so its cell format is 0.00.
    ASSERT_EQ(shown(2, "qty"), "0.13");
    const QJsonValue cut = text(longText.left(32767));
    // A mask becomes a two-part format that matches the shown text. Under #,##0.00, 243 shows no
    // grouping, so its format is 0.00, while -1234567.5 shows its sign and grouping. Under
    // #,##0.##, 89.5 shows one decimal, 0.0. The text "2026-13-01" has no valid month and stays
    // text.
    const QJsonArray want = {
        QJsonArray{text("price"), text("amount"), text("qty"), text("count"), text("docdate"), text("memo")},
        QJsonArray{QJsonArray{"number", 1.8, "0.00;0.00"}, QJsonArray{"number", 243, "0.00;0.00"},
                   QJsonArray{"number", 89.5, "0.0;0.0"}, number(3), date("2026-12-05 00:00:00", "yyyy-mm-dd"),
                   text("短")},
        QJsonArray{QJsonArray{"number", 0.5283, "0.00;0.00"},
                   QJsonArray{"number", -1234567.5, "\"-\"#,##0.00;\"-\"#,##0.00"}, QJsonArray{"number", 12, "0;0"},
                   number(0), date("2026-12-31 18:30:00", "yyyy-mm-dd hh:mm:ss"), cut},
        QJsonArray{QJsonArray{"number", 1.255, "0.00;0.00"}, QJsonArray{"number", 0.001, "0.00;0.00"},
                   QJsonArray{"number", 0.125, "0.00;0.00"}, number(12), text("2026-13-01"), text(longText.left(100))},
    };
    const QJsonArray rows = readSheet(dir.filePath("格式.xls")).value("rows").toArray();
    ASSERT_EQ(rows.size(), want.size());
    for (qsizetype r = 0; r < want.size(); ++r) {
        const QJsonArray got = rows.at(r).toArray();
        // Only the expected columns are compared; the message is cut to 200 bytes because a cell
        // can hold 32767 characters.
        for (qsizetype col = 0; col < want.at(r).toArray().size(); ++col)
            EXPECT_EQ(got.at(col), want.at(r).toArray().at(col))
                << "row " << r << " col " << col << ": "
                << QJsonDocument(QJsonArray{got.at(col)}).toJson(QJsonDocument::Compact).left(200).toStdString();
    }

    // Saved and logged, with a word about the text that did not fit.
    EXPECT_EQ(logRows().size(), 1);
    // One plain message after the save gives the count of cut cells, the limit and where the cut
    // is: the second record is sheet row 3, after the title row.
    const QStringList said = messages.texts(MessageKind::Plain);
    ASSERT_EQ(said.size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(said.first().contains("1 个单元格")) << said.first().toStdString();
    EXPECT_TRUE(said.first().contains("32767")) << said.first().toStdString();
    EXPECT_TRUE(said.first().contains("第 3 行“memo”")) << said.first().toStdString();
}
