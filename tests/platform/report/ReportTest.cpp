/*
 * Tests the report engine from template to paper. Templates are built in code or read from XML,
 * fed by named pipelines (in memory, SQL or a client data set), laid out into pages by prerender,
 * and written to PDF or handed to the print sink. Two helpers, a document's pipelines and a
 * designed template, are shared by several tests, and some tests depend on the order in which the
 * helper adds items. Tests that change the process-wide print sink put the previous one back
 * through a scope guard. The full-disk test runs itself again in a child process, chosen by an
 * environment variable.
 */
#include "platform/data/DataSet.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/FunctionRegistry.h"
#include "platform/report/Pipeline.h"
#include "platform/report/PreRenderer.h"
#include "platform/report/Printing.h"
#include "platform/report/Renderer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/TemplateXml.h"
#include "platform/report/box/BoxItem.h"
#include "platform/report/expression/ExpressionItem.h"
#include "platform/report/field/FieldItem.h"
#include "platform/report/image/ImageItem.h"
#include "platform/report/label/LabelItem.h"
#include "platform/report/line/LineItem.h"
#include "support/PdfJobs.h"
#include "support/PdfReadBack.h"
#include "support/TestDb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

#include <functional>

using namespace zx::report;

using zx::test::pdfText;

namespace {

// Reads the PDF's "Pages" entry through pdfInfo; QString::toInt gives 0 when that entry is missing
// or not a number.
int pdfPages(const QString& path)
{
    return zx::test::pdfInfo(path, QStringLiteral("Pages")).toInt();
}

// A document header and its detail rows, as a document window binds them.
PipelineSet documentPipelines(int detailRows = 3)
{
    // hdtable holds exactly one row, and that row is the header the title fields read.
    PipelineSet set;
    set.add(std::make_shared<MemoryPipeline>(
        QStringLiteral("hdtable"), QStringList{QStringLiteral("doccode"), QStringLiteral("docdate"), QStringLiteral("amount")},
        QList<QVariantList>{{QStringLiteral("SF2024050001"), QDate(2024, 5, 1), 1234.5}}));
    auto detail = std::make_shared<MemoryPipeline>(
        QStringLiteral("DTtable"), QStringList{QStringLiteral("item"), QStringLiteral("qty"), QStringLiteral("price")});
    // Row i has qty i and price 2.5 * i, so three rows give prices 2.5, 5 and 7.5, which sum to
    // 15.
    for (int i = 1; i <= detailRows; ++i)
        detail->appendRow({QStringLiteral("物业费%1").arg(i), i, 2.5 * i});
    set.add(detail);
    return set;
}

// A template as a user would design it: header fields, a detail table, a sum and an expression.
Report designedReport()
{
    // Items are added in a fixed order, and the round-trip test reaches them by index: the title
    // label is item 0, the summary sum is item 0, the box is item 1 and the line is item 2.
    Report r;
    r.page.documentName = QStringLiteral("收费单");
    Band& title = r.ensureBand(BandType::Title, 20);
    auto* caption = static_cast<LabelItem*>(title.addItem(std::make_unique<LabelItem>(QStringLiteral("收费单据"))));
    caption->geometry = QRectF(0, 0, 200, 8);
    caption->font.size = 16;
    caption->font.bold = true;
    caption->alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    auto* code = title.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("doccode")));
    code->geometry = QRectF(0, 10, 60, 6);
    auto* date = title.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("docdate")));
    date->geometry = QRectF(70, 10, 60, 6);
    // In this mask "mm" prints the month, so 2024-05-01 comes out as 2024年05月01日 in the PDF test.
    date->displayFormat = QStringLiteral("yyyy年mm月dd日");
    Band& detail = r.ensureBand(BandType::Detail, 6);
    detail.pipeline = QStringLiteral("DTtable");
    detail.addItem(std::make_unique<FieldItem>(QStringLiteral("DTtable"), QStringLiteral("item")))->geometry = QRectF(0, 0, 60, 6);
    auto* price = detail.addItem(std::make_unique<FieldItem>(QStringLiteral("DTtable"), QStringLiteral("price")));
    price->geometry = QRectF(70, 0, 40, 6);
    // With this mask the prices of three rows print as 2.50, 5.00 and 7.50.
    price->displayFormat = QStringLiteral("#,##0.00");
    // The text operand makes '+' join, so the third row prints "数量:3".
    auto* line = detail.addItem(std::make_unique<ExpressionItem>(QStringLiteral("'数量:' + DTtable.qty")));
    line->geometry = QRectF(120, 0, 40, 6);
    Band& summary = r.ensureBand(BandType::Summary, 8);
    // Sum over all detail rows: 2.5 + 5 + 7.5 = 15, which the mask prints as "合计 15.00" with its
    // literal prefix kept.
    auto* sum = summary.addItem(std::make_unique<FieldItem>(QStringLiteral("DTtable"), QStringLiteral("price"), Aggregate::Sum));
    sum->geometry = QRectF(70, 0, 40, 6);
    sum->displayFormat = QStringLiteral("合计 #,##0.00");
    // The box and the line follow the sum, at summary indexes 1 and 2.
    summary.addItem(std::make_unique<BoxItem>())->geometry = QRectF(0, 0, 200, 8);
    summary.addItem(std::make_unique<LineItem>())->geometry = QRectF(0, 7, 200, 1);
    return r;
}

} // namespace

TEST(ReportTemplate, XmlRoundTripKeepsTheWholeModel)
{
    Report r = designedReport();
    // Values that differ from the defaults, so a lossy save or load would show up as a change.
    r.page.orientation = QPageLayout::Landscape;
    r.page.margins = QMarginsF(10, 12.5, 8, 6);
    r.ensureBand(BandType::Header).reprintOnNewPage = false;
    auto* label = static_cast<LabelItem*>(r.band(BandType::Title)->item(0));
    // A line break, markup characters and both quote kinds, which must survive escaping in the
    // XML.
    label->text = QStringLiteral("两行\n<&> \"引号\"");
    label->wordWrap = true;
    label->font.italic = true;
    // Index 2 of the summary band is the LineItem that designedReport adds last.
    auto* line = static_cast<LineItem*>(r.band(BandType::Summary)->item(2));
    line->orientation = LineItem::Orientation::Vertical;
    line->penWidth = 0.5;
    auto image = std::make_unique<ImageItem>();
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The PNG bytes are written straight into the item's data buffer. The image is 4 by 2, which
    // is checked after the reload.
    QBuffer buf(&image->data);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    r.band(BandType::Summary)->addItem(std::move(image));

    const QByteArray xml = r.toXml();
    const Report back = Report::fromXml(xml);
    // Saving the loaded copy must give the same bytes as the first save, so save followed by load
    // loses nothing.
    EXPECT_EQ(back.toXml(), xml);
    EXPECT_EQ(back.page, r.page);
    ASSERT_EQ(back.bands().size(), r.bands().size());
    const auto* l2 = dynamic_cast<const LabelItem*>(back.band(BandType::Title)->item(0));
    ASSERT_TRUE(l2);
    EXPECT_EQ(l2->text, label->text);
    EXPECT_EQ(l2->font, label->font);
    EXPECT_EQ(l2->alignment, label->alignment);
    EXPECT_TRUE(l2->wordWrap);
    const auto* sum = dynamic_cast<const FieldItem*>(back.band(BandType::Summary)->item(0));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->aggregate, Aggregate::Sum);
    EXPECT_EQ(sum->displayFormat, QStringLiteral("合计 #,##0.00"));
    EXPECT_FALSE(back.band(BandType::Header)->reprintOnNewPage);
    EXPECT_EQ(back.band(BandType::Detail)->pipeline, QStringLiteral("DTtable"));
    // Index 3 is the image appended after designedReport's three summary items.
    const auto* img2 = dynamic_cast<const ImageItem*>(back.band(BandType::Summary)->item(3));
    ASSERT_TRUE(img2);
    EXPECT_EQ(img2->image().size(), QSize(4, 2));
}

TEST(ReportTemplate, LoadRejectsWhatIsNotOurTemplate)
{
    // Each input must be refused with a TemplateError whose message starts with the common prefix:
    // empty input, binary bytes, foreign XML, a missing or too-new version, an unknown band or
    // item, a bad height, and a cut-short file.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x00\x01TPF0 binary", 12),
        "<html><body/></html>",
        "<zorixreport><band type=\"detail\"/></zorixreport>",                      // no version
        "<zorixreport version=\"99\"/>",                                          // newer than us
        "<zorixreport version=\"1\"><band type=\"sidebar\"/></zorixreport>",
        "<zorixreport version=\"1\"><band type=\"detail\"><gauge/></band></zorixreport>",
        "<zorixreport version=\"1\"><band type=\"detail\" height=\"abc\"/></zorixreport>",
        "<zorixreport version=\"1\"><band type=\"detail\">",                       // cut short
    };
    for (const QByteArray& xml : cases) {
        try {
            Report::fromXml(xml);
            // Reached only when fromXml returned without throwing.
            ADD_FAILURE() << "accepted: " << xml.constData();
        } catch (const TemplateError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("报表模板无法读取"))) << e.message().toStdString();
        }
    }
}

TEST(ReportLayout, DefaultReportListsHeaderFieldsAndDetailTable)
{
    const PipelineSet pipes = documentPipelines(2);
    // makeDefault's page settings are myREPORT on A4 portrait with 6.35 margins on every side.
    const Report r = Report::makeDefault(pipes);
    EXPECT_EQ(r.page.documentName, QStringLiteral("myREPORT"));
    EXPECT_EQ(r.page.paperSize, QSizeF(210.0, 297.0));  // A4
    EXPECT_EQ(r.page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(r.page.margins, QMarginsF(6.35, 6.35, 6.35, 6.35));

    const RenderDocument doc = prerender(r, pipes);
    ASSERT_EQ(doc.pages.size(), 1u);
    const QStringList texts = doc.pages[0].texts();
    // Header fields show as "name:" labels beside their values, the date in ISO form, then column
    // titles and rows. "5" is the price of row 2 (2.5 * 2). The footer gives the page number and
    // count.
    for (const char* s : {"doccode:", "SF2024050001", "docdate:", "2024-05-01", "amount:", "1234.5",
                          "item", "qty", "price", "物业费1", "物业费2", "2.5", "5", "第 1 页 / 共 1 页"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(s))) << s;

    // With only a header pipeline (a list window), its rows form the table.
    PipelineSet listOnly;
    listOnly.add(std::make_shared<MemoryPipeline>(QStringLiteral("hdtable"), QStringList{QStringLiteral("name")},
                                                  QList<QVariantList>{{QStringLiteral("甲")}, {QStringLiteral("乙")}}));
    // With no detail pipeline, the header pipeline's two rows become the table rows.
    const QStringList listTexts = prerender(Report::makeDefault(listOnly), listOnly).pages[0].texts();
    EXPECT_TRUE(listTexts.contains(QStringLiteral("甲")));
    EXPECT_TRUE(listTexts.contains(QStringLiteral("乙")));
}

TEST(ReportLayout, DetailOverflowBreaksPagesAndRepeatsPageBands)
{
    const PipelineSet pipes = documentPipelines(100);
    Report r = Report::makeDefault(pipes);
    r.ensureBand(BandType::PageHeader, 8).addItem(std::make_unique<LabelItem>(QStringLiteral("页眉文字")));
    // Body per page is 250.1. Page 1 holds (250.1 - 14 - 7) / 6 = 38 rows and later pages hold
    // (250.1 - 7) / 6 = 40, so 38 + 40 + 22 gives three pages.
    r.page.paperSize = QSizeF(215.9, 279.4);  // Letter, for the page arithmetic below
    const RenderDocument doc = prerender(r, pipes);
    // Letter 279.4 mm less margins, page header 8, page footer 8: 250.1 mm of body;
    // title 14, column titles 7, rows 6 mm: 38 rows on page 1, 40 below the reprinted titles.
    ASSERT_EQ(doc.pages.size(), 3u);
    int rows = 0;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        const QStringList t = doc.pages[p].texts();
        EXPECT_TRUE(t.contains(QStringLiteral("页眉文字"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("item"))) << "column titles on page " << p;
        EXPECT_TRUE(t.contains(QStringLiteral("第 %1 页 / 共 3 页").arg(p + 1))) << p;
        // Only the title band carries the header field, so the document code appears on page 0 and
        // nowhere else.
        EXPECT_EQ(t.contains(QStringLiteral("SF2024050001")), p == 0) << "title only on the first page";
        // Every detail row starts with 物业费, so the count across pages must come to the 100 rows
        // with none lost or repeated.
        rows += int(std::count_if(t.begin(), t.end(), [](const QString& s) { return s.startsWith(QStringLiteral("物业费")); }));
    }
    EXPECT_EQ(rows, 100);
    // Row 38 is the last on page 1 and row 39 the first on page 2, which matches the arithmetic
    // above.
    EXPECT_TRUE(doc.pages[0].texts().contains(QStringLiteral("物业费38")));
    EXPECT_TRUE(doc.pages[1].texts().contains(QStringLiteral("物业费39")));

    QTemporaryDir dir;
    // Rendering the same document must give a PDF with as many pages as prerender laid out.
    renderToPdf(doc, dir.filePath(QStringLiteral("long.pdf")));
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("long.pdf"))), 3);
}

TEST(ReportLayout, CurrentRecordModeAndUnboundPipelines)
{
    PipelineSet pipes;
    auto list = std::make_shared<MemoryPipeline>(QStringLiteral("hdtable"), QStringList{QStringLiteral("doccode")},
                                                 QList<QVariantList>{{QStringLiteral("A1")}, {QStringLiteral("A2")}, {QStringLiteral("A3")}});
    // Row indexes start at 0, so row 1 is "A2", as the CurrentRecord result below shows.
    list->setCurrentRow(1);
    pipes.add(list);
    Report r;
    Band& detail = r.ensureBand(BandType::Detail, 6);
    detail.pipeline = QStringLiteral("HDTABLE"); // names match without regard to case
    // The field name also differs in case from the pipeline's "doccode" and still resolves.
    detail.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("DocCode")));
    detail.addItem(std::make_unique<FieldItem>(QStringLiteral("DTtable"), QStringLiteral("qty"))); // not bound: blank
    Band& summary = r.ensureBand(BandType::Summary, 6);
    summary.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("doccode"), Aggregate::Count));

    // In the default mode each of the three rows prints its code and an empty text for the unbound
    // field, and the Count comes to 3.
    EXPECT_EQ(prerender(r, pipes).pages[0].texts(),
              (QStringList{"A1", "", "A2", "", "A3", "", "3"}));
    list->setMode(Pipeline::Mode::CurrentRecord);
    // In CurrentRecord mode only the current row, A2, is printed, and the Count drops to 1.
    EXPECT_EQ(prerender(r, pipes).pages[0].texts(), (QStringList{"A2", "", "1"}));
}

TEST(ReportExpression, EvaluatesLiteralsFieldsFunctionsAndPageNumbers)
{
    // The registry is a process-wide instance, so Twice stays registered for the tests that run
    // after this one. TWICE and twice below show that names are matched without regard to case.
    FunctionRegistry::instance().add(QStringLiteral("Twice"), QStringLiteral("function Twice(X: double): double;"),
                                     [](const QVariantList& a) { return QVariant(a.value(0).toDouble() * 2); });
    PipelineSet pipes = documentPipelines(1);
    struct Case {
        const char* expression;
        // Worked values: 1234.5 * 2 - 0.5 = 2468.5; -(1 + 2) * 2 = -6, doubled to -12; a doubled
        // single quote is one quote; once a text is on the left, "+ 1 + 1" joins to "11"; 1 / 0
        // prints blank.
        const char* expected;
    } cases[] = {
        {"'合计:' + DTtable.qty", "合计:1"},
        {"hdtable.amount * 2 - 0.5", "2468.5"},
        {"TWICE(hdtable.amount)", "2469"},
        {"twice(-(1 + 2) * 2)", "-12"},
        {"'it''s ' + \"两\" + 1 + 1", "it's 两11"},
        {"1 + 1", "2"},
        {"7 / 2", "3.5"},
        {"1 / 0", ""},
        {"'第' + page + '/' + PAGECOUNT", "第1/1"},
        {"hdtable.docdate", "2024-05-01"},
        {"nosuch.field", ""},
    };
    Report r;
    // A height of 100 leaves room for every case in one title band.
    Band& title = r.ensureBand(BandType::Title, 100);
    for (const Case& c : cases)
        title.addItem(std::make_unique<ExpressionItem>(QString::fromUtf8(c.expression)));
    const QStringList texts = prerender(r, pipes).pages[0].texts();
    // Each expression item gives exactly one text, in the order it was added, so the texts line up
    // with the cases by index.
    ASSERT_EQ(texts.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(texts[int(i)], QString::fromUtf8(cases[i].expected)) << cases[i].expression;

    // Syntax errors, the empty text among them, are refused by Expression::parse itself, before
    // any report is laid out.
    for (const char* bad : {"UPPER(", "'open", "1 +", "a.", "f(1,,2)", "#", ""}) {
        EXPECT_THROW(Expression::parse(QString::fromUtf8(bad)), ReportError) << bad;
    }
    Report unknown;
    unknown.ensureBand(BandType::Title).addItem(std::make_unique<ExpressionItem>(QStringLiteral("NoSuchFn(1)")));
    // An unknown function name passes construction but fails when prerender evaluates it.
    EXPECT_THROW(prerender(unknown, pipes), ReportError);
    unknown.band(BandType::Title)->item(0)->setContent(QStringLiteral("Pages"));
    // "Pages" is not accepted the way "page" and "PAGECOUNT" are above, and it fails like the
    // unknown function.
    EXPECT_THROW(prerender(unknown, pipes), ReportError);
}

TEST(ReportOutput, DesignedTemplateSavedLoadedAndPrintedToPdf)
{
    QTemporaryDir dir;
    const QByteArray xml = designedReport().toXml();
    // Printing the loaded copy, not designedReport itself, shows that the masks, the aggregate and
    // the expression all survive the XML.
    const Report loaded = Report::fromXml(xml);
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    printToPdf(loaded, documentPipelines(3), path);
    const QString text = pdfText(path);
    for (const char* s : {"收费单据", "SF2024050001", "2024年05月01日", "物业费1", "物业费3", "2.50", "7.50",
                          "数量:3", "合计 15.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_EQ(pdfPages(path), 1);
}

// A printed number never loses digits: one wider than its field is printed smaller, whole,
// beside the field before it; one far too wide for its field is marked "###" across it.
TEST(ReportOutput, AFigureWiderThanItsFieldIsPrintedWholeOrMarked)
{
    PipelineSet pipes;
    // 99999999999.99 printed through "#,##0.00" needs 17 characters, far more than the 66.60
    // beside it.
    pipes.add(std::make_shared<MemoryPipeline>(
        QStringLiteral("hdtable"), QStringList{QStringLiteral("area"), QStringLiteral("monthfee")},
        QList<QVariantList>{{66.6, 99999999999.99}}));
    const struct {
        double width; // mm of the fee's field
        const char* fee; // as printed; a run of '#' for "too wide"
    } cases[] = {
        {40, "99,999,999,999.99"},
        {22, "99,999,999,999.99"},
        {8, "###"},
    };
    Report r;
    // Each case takes its own 6-unit strip of one detail band, so each case prints on its own line
    // of PDF text.
    Band& detail = r.ensureBand(BandType::Detail, 6 * std::size(cases));
    detail.pipeline = QStringLiteral("hdtable");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const double y = 6.0 * double(i);
        auto* area = detail.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("area")));
        // The area field ends at 62, exactly where the fee field begins, so a fee that spills left
        // would run into 66.60.
        area->geometry = QRectF(40, y, 22, 6);
        auto* fee = detail.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("monthfee")));
        fee->geometry = QRectF(62, y, cases[i].width, 6);
        // Both fields share the mask, right alignment and 9-point size, so only the fee's width
        // differs between cases.
        for (ReportItem* item : {area, fee}) {
            item->displayFormat = QStringLiteral("#,##0.00");
            item->alignment = Qt::AlignRight | Qt::AlignVCenter;
            item->font.size = 9;
        }
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    printToPdf(r, pipes, path);
    const QStringList lines = pdfText(path).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(lines[int(i)].toStdString());
        const QString line = lines[int(i)].simplified();
        EXPECT_TRUE(line.startsWith(QStringLiteral("66.60"))) << "the field before it is untouched";
        // The first five characters are the area "66.60". Whatever follows, trimmed, is the fee as
        // the PDF reader returns it.
        const QString fee = line.mid(5).trimmed();
        if (cases[i].fee[0] == '#')
            EXPECT_TRUE(!fee.isEmpty() && fee.count(u'#') == fee.size()) << "no digits, only the mark";
        else
            EXPECT_EQ(fee, QString::fromLatin1(cases[i].fee));
    }
}

TEST(ReportOutput, PdfTextReadsBackAsTheCharactersPrinted)
{
    // Characters whose glyphs some CJK fonts share with a radical (户 ⼾, 月 ⽉, 面 ⾯, 大 ⼤,
    // 页 ⻚, 角 ⻆, 日 ⽇): a reader's search and copy must find the characters themselves,
    // also in a template saved while Noto was the report font.
    const QString line = QStringLiteral("客户 月费 建筑面积 大写 第 1 页 角 日期");
    // Each family is tried in turn, because a template can carry either one as its saved font.
    for (const QString& family : {defaultFontFamily(), QStringLiteral("Noto Sans CJK SC")}) {
        Report r;
        auto* label = r.ensureBand(BandType::Title, 10).addItem(std::make_unique<LabelItem>(line));
        label->geometry = QRectF(0, 0, 180, 8);
        label->font.family = family;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text.pdf"));
        // The XML round trip makes the printed font the one stored in the template.
        printToPdf(Report::fromXml(r.toXml()), PipelineSet(), path);
        EXPECT_TRUE(pdfText(path).contains(line)) << family.toStdString() << "\n" << pdfText(path).toStdString();
    }
}

TEST(ReportOutput, SqlPipelineFeedsTheReport)
{
    zx::test::TestDb db;
    db.run(QStringLiteral("create table fee (name text, amount real);"
                          "insert into fee values ('水费', 12.5), ('电费', 30);"));
    PipelineSet pipes;
    pipes.add(std::make_shared<SqlPipeline>(QStringLiteral("fees"), db.conn(),
                                            QStringLiteral("select name, amount from fee order by amount")));
    // "hdtable" is not in this set, so the "fees" rows form the table. They are ordered by amount,
    // 水费 at 12.5 before 电费 at 30.
    const Report r = Report::makeDefault(pipes, QStringLiteral("hdtable"), QStringLiteral("fees"));
    const QStringList texts = prerender(r, pipes).pages[0].texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("水费")));
    EXPECT_TRUE(texts.contains(QStringLiteral("30")));
    // The statement is finished: the table can be dropped while the pipeline lives.
    EXPECT_NO_THROW(db.conn().rawExec(QStringLiteral("drop table fee")));
    // A query on a missing table fails as a DbError while the SqlPipeline is being constructed.
    EXPECT_THROW(SqlPipeline(QStringLiteral("bad"), db.conn(), QStringLiteral("select * from nosuch")), zx::DbError);
}

TEST(ReportOutput, PrintSinkTakesJobsAndDefaultPrinterMustExist)
{
    const PipelineSet pipes = documentPipelines(1);
    const Report r = Report::makeDefault(pipes);

    // No default printer: a plain message, nothing printed.
    auto previous = setPrintSink(std::make_unique<SystemPrintSink>([](const QString&) { return QPrinterInfo(); }));
    const auto restore = qScopeGuard([&previous] { setPrintSink(std::move(previous)); });
    try {
        print(r, pipes, QStringLiteral("default"));
        ADD_FAILURE() << "printed without a printer";
    } catch (const ReportError& e) {
        // Asking for "default" with no default printer gives this exact message.
        EXPECT_EQ(e.message(), QStringLiteral("没有默认打印机"));
    }
    // A printer given by name that the lookup cannot find is also an error.
    EXPECT_THROW(print(r, pipes, QStringLiteral("Office-3F")), ReportError);

    zx::test::PdfJobs pdf;
    // Neither print nor preview is given a printer name here. The print job is recorded under
    // "default", and the preview counts as a second job with a PDF file of its own.
    print(r, pipes);
    preview(r, pipes);
    ASSERT_EQ(pdf->jobs().size(), 2u);
    EXPECT_EQ(pdf->jobs()[0].printerName, QStringLiteral("default"));
    EXPECT_EQ(pdf->jobs()[0].documentName, QStringLiteral("myREPORT"));
    EXPECT_TRUE(pdfText(pdf->jobs()[1].filePath).contains(QStringLiteral("SF2024050001")));
}

// The folder of print jobs holds an earlier run's jobs (numbered with a gap, and a file of
// another name): the new jobs are numbered on after the last, and none is written over.
TEST(ReportOutput, PdfJobsNumberOnAfterTheFilesInTheFolder)
{
    const PipelineSet pipes = documentPipelines(1);
    const Report r = Report::makeDefault(pipes);
    QTemporaryDir folder;
    // A gap (1, then 7) and a name with no number. Numbering must continue from the highest
    // number, 7, and ignore job-x.
    const QStringList earlier{QStringLiteral("job-1.pdf"), QStringLiteral("job-7.pdf"), QStringLiteral("job-x.pdf")};
    for (const QString& name : earlier) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    auto previous = setPrintSink(std::make_unique<PdfPrintSink>(folder.path()));
    const auto restore = qScopeGuard([&previous] { setPrintSink(std::move(previous)); });
    print(r, pipes);
    // The print becomes job-8 and the preview job-9.
    preview(r, pipes);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name),
              QStringList({"job-1.pdf", "job-7.pdf", "job-8.pdf", "job-9.pdf", "job-x.pdf"}));
    // Each earlier file must keep its own name as its content, which proves nothing was written
    // over it.
    for (const QString& name : earlier) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), name.toUtf8()) << "written over";
    }
    EXPECT_TRUE(pdfText(folder.filePath(QStringLiteral("job-9.pdf"))).contains(QStringLiteral("SF2024050001")));
}

// Print jobs to a full disk: each says so with its reason, leaves no file (nor part of one,
// so no number is used up) and is not counted as printed. Run apart, as a program whose
// files may not grow.
TEST(ReportOutput, PrintingToAFullDiskSaysSoAndLeavesNoFile)
{
    const PipelineSet pipes = documentPipelines(1);
    const Report r = Report::makeDefault(pipes);
    // The child branch runs only when runTestApart below starts the test again with this variable
    // set.
    if (qEnvironmentVariableIsSet("ZX_PRINT_FULL_DISK")) {
        QTemporaryDir folder;
        auto previous = setPrintSink(std::make_unique<PdfPrintSink>(folder.path()));
        const auto restore = qScopeGuard([&previous] { setPrintSink(std::move(previous)); });
        const RenderDocument doc = prerender(r, pipes);
        // Every write to a file fails, as on a full disk (the system says "File too large").
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        // The soft and hard limits on file size are both 0, so any byte written to a file fails.
        // The limit is set after prerender.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        // Three routes to a PDF: print and preview through the sink, and renderToPdf straight to a
        // path.
        const std::function<void()> jobs[] = {
            [&] { print(r, pipes); },
            [&] { preview(r, pipes); },
            [&] { renderToPdf(doc, folder.filePath(QStringLiteral("out.pdf"))); },
        };
        for (const auto& job : jobs) {
            try {
                job();
                ADD_FAILURE() << "printed to a full disk";
            } catch (const ReportError& e) {
                // Each failure must carry the system's own text for EFBIG.
                EXPECT_TRUE(e.message().contains(qt_error_string(EFBIG))) << e.message().toStdString();
            }
        }
        // Hidden entries are listed too, so a half-written or temporary file would also fail this
        // check.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The sink installed above is a PdfPrintSink, so the cast holds. It must have recorded no
        // job.
        EXPECT_TRUE(static_cast<PdfPrintSink&>(printSink()).jobs().empty());
        return;
    }
    QByteArray output;
    // The parent runs the test again apart and passes only if the child passes. The child's output
    // is shown on failure.
    EXPECT_TRUE(zx::test::runTestApart("ZX_PRINT_FULL_DISK", QStringLiteral("1"), &output)) << output.toStdString();
}

TEST(ReportOutput, PreviewDialogDrawsThroughTheSameRenderer)
{
    const PipelineSet pipes = documentPipelines(1);
    const RenderDocument doc = prerender(Report::makeDefault(pipes), pipes);
    auto dialog = makePreviewDialog(doc, nullptr);
    int painted = 0;
    // Each paint request is counted. A count of at least one shows that the dialog asked for pages
    // through its paintRequested signal.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, [&](QPrinter*) { ++painted; });
    dialog->show(); // the preview asks for its pages when shown
    // Showing the dialog only queues the request, and processing events lets the preview ask for
    // its pages.
    QCoreApplication::processEvents();
    EXPECT_GE(painted, 1);
    dialog->close();
}

TEST(ReportPipelines, ClientDataSetPipelineReadsViewCursorAndLabels)
{
    // Created with new and no owner, so the test can delete it later while the pipeline still
    // holds it.
    auto* ds = new zx::DataSet;
    ds->addFieldDef(QStringLiteral("doccode"), zx::FieldType::String, 20);
    ds->addFieldDef(QStringLiteral("amount"), zx::FieldType::Double);
    ds->createDataSet();
    for (auto [code, amount] : {std::pair{"D1", 10.0}, {"D2", 20.5}, {"D3", 30.0}}) {
        ds->append();
        ds->fieldByName(QStringLiteral("doccode"))->setAsString(QString::fromLatin1(code));
        ds->fieldByName(QStringLiteral("amount"))->setAsFloat(amount);
        ds->post();
    }
    ds->fieldByName(QStringLiteral("amount"))->setDisplayLabel(QStringLiteral("金额"));
    // Record numbers start at 1 and pipeline rows at 0: record 2 is row 1, as the next check
    // shows.
    ds->setRecNo(2);

    auto pipe = std::make_shared<DataSetPipeline>(QStringLiteral("hdtable"), ds);
    EXPECT_EQ(pipe->fieldNames(), (QStringList{"doccode", "amount"}));
    EXPECT_EQ(pipe->rowCount(), 3);
    EXPECT_EQ(pipe->currentRow(), 1);
    // Field names are matched without regard to case. Row 2 is D3, whose amount is 30.
    EXPECT_EQ(pipe->value(2, QStringLiteral("AMOUNT")).toDouble(), 30.0);
    EXPECT_EQ(pipe->displayLabel(QStringLiteral("amount")), QStringLiteral("金额"));

    PipelineSet pipes;
    pipes.add(pipe);
    Report r;
    r.ensureBand(BandType::Title).addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("doccode")));
    r.ensureBand(BandType::Summary).addItem(
        std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("amount"), Aggregate::Sum));
    // The title reads the current record, D2. The sum covers every row: 10 + 20.5 + 30 = 60.5.
    EXPECT_EQ(prerender(r, pipes).pages[0].texts(), (QStringList{"D2", "60.5"}));

    delete ds; // the window closed: the pipeline reads as empty
    // Once the data set is deleted, the pipeline reports no rows, and the report below still lays
    // out.
    EXPECT_EQ(pipe->rowCount(), 0);
    // With no rows the field prints blank and the sum prints 0.
    EXPECT_EQ(prerender(r, pipes).pages[0].texts(), (QStringList{"", "0"}));
}

// A blank operand (no value, or an empty text) makes a calculation blank whatever the
// operator, and so does a text that is no number under - * / and minus, never read as 0; a
// text that reads as a number counts as it there, and '+' joins texts. A number comes out
// as a number, printed through the item's mask; whole numbers past their range do not wrap.
TEST(ReportExpression, BlanksAndTextsFollowOneRuleForEveryOperator)
{
    PipelineSet pipes;
    pipes.add(std::make_shared<MemoryPipeline>(
        QStringLiteral("hdtable"),
        QStringList{QStringLiteral("amount"), QStringLiteral("latefee"), QStringLiteral("fee"), QStringLiteral("big"),
                    QStringLiteral("memo"), QStringLiteral("tenant"), QStringLiteral("code")},
        QList<QVariantList>{
            {120.5, QVariant(), 20, qlonglong(1) << 62, QString(""), QStringLiteral("租户"), QStringLiteral("12")}}));
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        // a blank: null or ''
        {"hdtable.amount + hdtable.latefee", ""},
        {"hdtable.amount - hdtable.latefee", ""},
        {"hdtable.amount * hdtable.latefee", ""},
        {"hdtable.amount / hdtable.latefee", ""},
        {"hdtable.latefee + hdtable.amount", ""},
        {"-hdtable.latefee", ""},
        {"5 + hdtable.memo", ""},
        {"hdtable.memo + 5", ""},
        {"5 - hdtable.memo", ""},
        {"5 * hdtable.memo", ""},
        {"5 / hdtable.memo", ""},
        {"-hdtable.memo", ""},
        {"hdtable.memo + hdtable.latefee", ""},
        // a text that is no number
        {"4 - '租户'", ""},
        {"4 - hdtable.tenant", ""},
        {"hdtable.tenant * 2", ""},
        {"8 / hdtable.tenant", ""},
        {"-hdtable.tenant", ""},
        // a text that reads as a number
        {"10 - '12'", "-2.00"},
        {"10 * hdtable.code", "120.00"},
        {"hdtable.code / 8", "1.50"},
        {"-hdtable.code", "-12.00"},
        // texts join under '+', a blank as nothing
        {"'滞纳金:' + hdtable.latefee", "滞纳金:"},
        {"'备注:' + hdtable.memo", "备注:"},
        {"hdtable.tenant + hdtable.memo", "租户"},
        {"5 + '12'", "512"},
        // numbers
        {"hdtable.amount + hdtable.fee", "140.50"},
        {"hdtable.big + hdtable.big", "9,223,372,036,854,780,000.00"},
        {"0 - hdtable.big - hdtable.big - 1", "-9,223,372,036,854,780,000.00"},
        {"hdtable.big * 4", "18,446,744,073,709,600,000.00"},
    };
    Report r;
    Band& title = r.ensureBand(BandType::Title, 200);
    for (const Case& c : cases)
        title.addItem(std::make_unique<ExpressionItem>(QString::fromUtf8(c.expression)))->displayFormat =
            QStringLiteral("#,##0.00");
    const QStringList texts = prerender(r, pipes).pages[0].texts();
    ASSERT_EQ(texts.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(texts[int(i)], QString::fromUtf8(cases[i].expected)) << cases[i].expression;
}

// Nesting deep enough to exhaust the stack is refused with a message naming the text; a
// stored template with such an item fails its preview instead of ending the program.
TEST(ReportExpression, DeepNestingIsRefusedNamingTheText)
{
    // Four kinds of depth: nested parentheses, repeated unary minus, parentheses inside a call
    // argument, and a flat chain of 20000 additions, which must be refused as too deep as well.
    const QString deep[] = {
        QString(50000, u'(') + "1" + QString(50000, u')'),
        QString(100000, u'-') + "1",
        "f(" + QString(20000, u'(') + "1" + QString(20000, u')') + ")",
        QStringList(QList<QString>(20000, "1")).join('+'),
    };
    for (const QString& text : deep) {
        try {
            Expression::parse(text);
            ADD_FAILURE() << text.left(20).toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains("嵌套太深")) << e.message().toStdString();
            // The message must quote the start of the text, its first 40 characters, so the user
            // can find the item.
            EXPECT_TRUE(e.message().contains(text.left(40))) << e.message().left(80).toStdString();
        }
    }
    Report stored;
    stored.ensureBand(BandType::Title).addItem(std::make_unique<ExpressionItem>(deep[1]));
    // A deep item stored in a template and read back is refused when prerender evaluates it, as a
    // ReportError the caller can catch.
    EXPECT_THROW(prerender(Report::fromXml(stored.toXml()), documentPipelines(1)), ReportError);

    // What people write nests far less and still works.
    PipelineSet pipes = documentPipelines(1);
    Report r;
    r.ensureBand(BandType::Title, 100)
        .addItem(std::make_unique<ExpressionItem>(QString(100, u'(') + "-1" + QString(100, u')') + "*(" +
                                                  QStringList(QList<QString>(100, "1")).join('+') + ")"));
    EXPECT_EQ(prerender(r, pipes).pages[0].texts(), QStringList{"-100"});
}
