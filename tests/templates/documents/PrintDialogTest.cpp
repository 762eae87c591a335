// Printing a named report through the print dialog, as the single-table document's
// print menu does: the report prints once the dialog is confirmed and not at all when
// it is cancelled; the dialog carries the caller's form name.
#include "support/DocFixture.h"

#include "platform/report/Renderer.h"
#include "platform/report/Report.h"
#include "platform/report/label/LabelItem.h"
#include "shell/myprintformat.h"

#include "support/PdfJobs.h"

using namespace zx;
using namespace zx::test;
using namespace zx::report;

namespace {

TEST_F(Docs, NamedReportPrintsThroughThePrintDialog)
{
    Report r;
    r.ensureBand(BandType::Title, 10).addItem(std::make_unique<LabelItem>(QStringLiteral("单据")))->geometry =
        QRectF(0, 0, 80, 8);
    QSqlQuery q = db.conn().query(QStringLiteral("insert into _sysreport (formid, formtype, reportname, template, showonmenu) "
                                                 "values (7004, 16, '单据', ?, 1)"),
                                  {r.toXml()});
    PdfJobs pdf;

    DocWindow* w = open(TemplateKind::Type16, 7004, QString());
    auto* d = new Tprintformat(db.conn().name());
    std::unique_ptr<Tprintformat> owner(d);
    d->FormId = 7004;
    d->FormType = 16;
    d->FormName = w->gformText(QStringLiteral("formname"));
    d->HeadData = w->HeadData;
    d->init();
    EXPECT_EQ(d->FormName, QStringLiteral("单表单"));
    EXPECT_TRUE(d->printWithDialog(QStringLiteral("单据")));
    ASSERT_EQ(pdf->jobs().size(), 1u);
    EXPECT_EQ(pdf->jobs().front().printerName, PdfPrintSink::DialogPrinter);
    pdf->cancelDialogs = true;
    EXPECT_FALSE(d->printWithDialog(QStringLiteral("单据")));
    EXPECT_EQ(pdf->jobs().size(), 1u);
}

} // namespace
