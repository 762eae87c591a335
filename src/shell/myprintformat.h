#pragma once
// The report-template dialog "打印设计": keeps the report templates of one form
// (its `_sysreport` rows), opens the designer on them, previews and prints them.
// The templates also use it hidden, to print one named report straight to the
// default printer from their print menus.
//
// A report reads the caller's records through the pipelines "hdtable" and
// "DTtable" and up to ten further pipelines from `_sysreportdatalink`. Templates
// are kept in the `template` column of the in-memory row set: a template saved in
// the designer stays pending with the other edits until "保存", which writes them all
// or none. No two rows of a form share a name, case ignored.
#include "platform/report/Pipeline.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QToolBar;
class QToolButton;
class QFrame;

namespace zx {
class Connection;
class DataGrid;
class DataSet;
namespace report {
class Designer;
class Report;
} // namespace report
} // namespace zx

class Tprintformat : public QDialog {
    Q_OBJECT
public:
    // Works on the named connection (the program's `CN_main` by default); created
    // with no owner, it frees itself when closed.
    explicit Tprintformat(const QString& connectionName = QStringLiteral("CN_main"), QWidget* parent = nullptr);
    ~Tprintformat() override;

    // --- Written by the opener before init() -------------------------------------
    int FormId = 0;
    int FormType = 0;
    // The caller's form name (gform.formname), for the caller's own use of the dialog.
    QString FormName;
    // The caller's header, detail and third record sets (null where absent).
    QPointer<zx::DataSet> HeadData;
    QPointer<zx::DataSet> DetailData;
    QPointer<zx::DataSet> ThirdData;
    // What shaped the printed rows, in words (parameters, conditions); reports read it as
    // the field "text" of the one-row pipeline "conditions" ("" when nothing narrowed them).
    QString PrintedConditions;

    // Loads the form's report rows and binds the report's pipelines. A data-link
    // query the database refuses throws its DbError; a caller without a "doccode"
    // in its header records while the form has data links throws FieldError.
    void init();

    // "打印设计": init() and the dialog shown modally; it is freed when it closes, and
    // also when init() fails (the error goes on to the caller).
    static void design(std::unique_ptr<Tprintformat> dialog);

    // Prints the report `reportName` on the system's default printer without any
    // dialog (the print menus of the templates). A name without a row throws the
    // template error; without a default printer the user is told in a plain message
    // and false is returned.
    bool printReport(const QString& reportName);

    // Prints the report `reportName` through the print dialog (the single-table
    // document's print menu): the user picks the printer; a cancelled dialog prints
    // nothing. A name without a row throws the template error. True when printed.
    bool printWithDialog(const QString& reportName);

    // The report that previews and prints would use for `reportName`, read from the row
    // set (pending designer saves included). Throws TemplateError when there is no such
    // row or its template cannot be read.
    zx::report::Report loadTemplate(const QString& reportName);

    // After init(): the "hdtable" pipeline prints only the caller's current header record
    // (a batch printing one document per job), or all its rows again.
    void setHeadRecordOnly(bool on);

    // The pipelines init() bound, by name.
    const zx::report::PipelineSet& pipelines() const { return m_pipelines; }

    // How the designer is run: modally by default; tests put a function of their own
    // in place to drive it. Returns the runner it replaces.
    using DesignerRunner = std::function<void(zx::report::Designer&)>;
    static DesignerRunner setDesignerRunner(DesignerRunner runner);

    // --- Components ---------------------------------------------------------------
    QToolBar* ToolBar1 = nullptr;
    QToolButton* BT_exit = nullptr;
    QToolButton* BT_ADD = nullptr;
    QToolButton* BT_Del = nullptr;
    QToolButton* BT_save = nullptr;
    QToolButton* BT_cancel = nullptr;
    QToolButton* BT_print = nullptr;
    QToolButton* BT_preview = nullptr;
    QToolButton* BT_link = nullptr;
    QToolButton* BT_design = nullptr;
    QToolButton* BT_profile = nullptr;
    zx::DataGrid* dbg1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    // The form's report rows (formid, formtype, reportname, template, showonmenu).
    zx::DataSet* client_hdtable = nullptr;

public slots:
    void BT_ADDClick();
    void BT_DelClick();
    void BT_saveClick();
    void BT_cancelClick();
    void BT_designClick();
    void BT_previewClick();
    void BT_printClick();
    void BT_linkClick();
    void BT_exitClick();

private:
    void buildUi();
    QToolButton* addButton(const char* name, const QString& caption, int image);
    void claimButtonKeys();
    void client_hdtableAfterInsert();
    // Titles, order and formats of the form's fields for a report made for the user.
    void presentFields(const QString& pipelineName, int headFlag);
    void bindDataLinks();
    QString currentReportName() const;
    // The row of `reportName` becomes current; false when there is none.
    bool locateReport(const QString& reportName);
    // Writes a template saved in the designer into the row of that bookmark (a new row for 0).
    void storeTemplate(qint64 row, const QByteArray& xml);
    // Whether a row other than the current one is named `name`, case ignored.
    bool nameTakenElsewhere(const QString& name) const;
    static QString nameTakenMessage(const QString& name);
    // Prints without dialogs; a missing printer becomes a plain message.
    bool printLoaded(const zx::report::Report& report);

    QString m_connectionName;
    zx::report::PipelineSet m_pipelines;
    // The caller's record sets as init() found them.
    QPointer<zx::DataSet> m_head;
    QPointer<zx::DataSet> m_detail;
    QPointer<zx::DataSet> m_third;
};
