#include "shell/myprintformat.h"

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FormFields.h"
#include "platform/db/SqlText.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Designer.h"
#include "platform/report/Printing.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/Shortcut.h"
#include "shell/FormFactory.h"
#include "shell/main.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The data-link rows a report may use; rows after these are left out.
constexpr int kMaxDataLinks = 10;
// The data-link rows that are narrowed to the caller's current document.
constexpr int kDocumentLinks = 2;

Tprintformat::DesignerRunner& designerRunner()
{
    static Tprintformat::DesignerRunner runner;
    return runner;
}

} // namespace

Tprintformat::Tprintformat(const QString& connectionName, QWidget* parent)
    : QDialog(parent), m_connectionName(connectionName)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("打印设计"));

    client_hdtable = new zx::DataSet(this);
    client_hdtable->setObjectName(QStringLiteral("client_hdtable"));
    client_hdtable->on(zx::DataSetEvent::AfterInsert, [this](zx::DataSet&) { client_hdtableAfterInsert(); });
    // ... and by any other way it reaches the row.
    client_hdtable->on(zx::DataSetEvent::BeforePost, [this](zx::DataSet& ds) {
        const QString name = ds.fieldByName(QStringLiteral("reportname"))->asString();
        if (nameTakenElsewhere(name))
            throw zx::FieldError(nameTakenMessage(name));
    });

    buildUi();
}

Tprintformat::~Tprintformat()
{
    // A name still being typed is ended while the dialog whose check it passes stands,
    // not when the widgets go after it.
    delete dbg1;
    dbg1 = nullptr;
    // The pipelines read the caller's datasets and ours: let go of them first.
    m_pipelines.clear();
}

Tprintformat::DesignerRunner Tprintformat::setDesignerRunner(DesignerRunner runner)
{
    DesignerRunner previous = std::move(designerRunner());
    designerRunner() = std::move(runner);
    return previous;
}

// ---------------------------------------------------------------- layout

QToolButton* Tprintformat::addButton(const char* name, const QString& caption, int image)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(43, 36);
    if (mainform && image >= 0 && image < mainform->iconlist.size())
        b->setIcon(mainform->iconlist.at(image));
    ToolBar1->addWidget(b);
    return b;
}

void Tprintformat::buildUi()
{
    setGeometry(350, 254, 652, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    BT_exit = addButton("BT_exit", QStringLiteral("退出"), 3);
    BT_ADD = addButton("BT_ADD", QStringLiteral("增加"), 1);
    BT_Del = addButton("BT_Del", QStringLiteral("删除"), 11);
    BT_save = addButton("BT_save", QStringLiteral("保存"), 16);
    BT_cancel = addButton("BT_cancel", QStringLiteral("取消"), 5);
    ToolBar1->addSeparator();
    BT_print = addButton("BT_print", QStringLiteral("打印"), 14);
    BT_preview = addButton("BT_preview", QStringLiteral("预览"), 6);
    BT_link = addButton("BT_link", QStringLiteral("数据源"), 9);
    BT_design = addButton("BT_design", QStringLiteral("设计"), 13);
    BT_profile = addButton("BT_profile", QStringLiteral("权限"), 12);
    layout->addWidget(ToolBar1);

    dbg1 = new zx::DataGrid(this);
    dbg1->setObjectName(QStringLiteral("dbg1"));
    dbg1->setDataSet(client_hdtable);
    zx::GridColumn* name = dbg1->addColumn(QStringLiteral("reportname"));
    name->setTitle(QStringLiteral("报表名称"));
    name->setWidth(336);
    // A report is chosen by its name: one that another row holds is refused as it is typed.
    name->updateData = [this](zx::GridColumn&, QString& text) {
        if (!nameTakenElsewhere(text))
            return true;
        zx::showMessage(nameTakenMessage(text), this);
        return false;
    };
    zx::GridColumn* onMenu = dbg1->addColumn(QStringLiteral("showonmenu"));
    onMenu->setTitle(QStringLiteral("启用"));
    onMenu->setWidth(49);
    onMenu->setCheckValues(QStringLiteral("1"), QStringLiteral("0"));
    layout->addWidget(dbg1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(6, 2, 6, 2);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    panelLayout->addWidget(Label1);
    layout->addWidget(Panel1);

    auto wire = [this](QToolButton* b, void (Tprintformat::*slot)()) {
        connect(b, &QToolButton::clicked, this, [this, slot] { zx::guard(this, [this, slot] { (this->*slot)(); }); });
    };
    wire(BT_exit, &Tprintformat::BT_exitClick);
    wire(BT_ADD, &Tprintformat::BT_ADDClick);
    wire(BT_Del, &Tprintformat::BT_DelClick);
    wire(BT_save, &Tprintformat::BT_saveClick);
    wire(BT_cancel, &Tprintformat::BT_cancelClick);
    wire(BT_print, &Tprintformat::BT_printClick);
    wire(BT_preview, &Tprintformat::BT_previewClick);
    wire(BT_link, &Tprintformat::BT_linkClick);
    wire(BT_design, &Tprintformat::BT_designClick);
    // "权限" has no action.
    claimButtonKeys();
}

void Tprintformat::claimButtonKeys()
{
    // The buttons take the keys the windows' buttons take (ctrl+I 增加, ctrl+S 保存, ...),
    // so that such a key adds a row rather than reaching the grid as typing; ctrl+D
    // deletes, as in the windows.
    QList<zx::ButtonKeys> table = zx::buttonKeyTable();
    table.append({"BT_Del", {Qt::CTRL | Qt::Key_D}});
    for (const zx::ButtonKeys& k : table) {
        auto* b = findChild<QToolButton*>(QString::fromLatin1(k.button));
        if (!b)
            continue;
        auto* a = new QAction(b->text(), this);
        a->setObjectName(QStringLiteral("key_") + b->objectName());
        a->setShortcutContext(Qt::WindowShortcut);
        a->setShortcuts(k.keys);
        addAction(a);
        b->setToolTip(a->shortcut().toString(QKeySequence::NativeText));
        connect(a, &QAction::triggered, b, [this, b] {
            if (b->isVisibleTo(this) && b->isEnabled())
                b->click();
        });
    }
}

// ---------------------------------------------------------------- init

void Tprintformat::init()
{
    m_head = HeadData;
    m_detail = DetailData;
    m_third = ThirdData;

    const QString form = QString::number(FormId);
    const QString type = QString::number(FormType);
    client_hdtable->close();
    client_hdtable->setConnection(zx::Connection::byName(m_connectionName));
    client_hdtable->setCommandText(QStringLiteral("select * from _sysreport where formid=") + form +
                                   QStringLiteral(" and formtype= ") + type);
    client_hdtable->setTableName(QStringLiteral("_sysreport"));
    client_hdtable->open();
    // A renamed report must still find its row: the old key values identify it.
    client_hdtable->setKeyFields({QStringLiteral("formid"), QStringLiteral("formtype"), QStringLiteral("reportname")});

    m_pipelines.clear();
    if (m_head)
        m_pipelines.add(std::make_shared<zx::report::DataSetPipeline>(QStringLiteral("hdtable"), m_head));
    if (m_detail)
        m_pipelines.add(std::make_shared<zx::report::DataSetPipeline>(QStringLiteral("DTtable"), m_detail));
    m_pipelines.add(std::make_shared<zx::report::MemoryPipeline>(
        QStringLiteral("conditions"), QStringList{QStringLiteral("text")},
        QList<QVariantList>{QVariantList{PrintedConditions}}));
    presentFields(QStringLiteral("hdtable"), 0);
    presentFields(QStringLiteral("DTtable"), 1);
    bindDataLinks();
}

void Tprintformat::setHeadRecordOnly(bool on)
{
    if (zx::report::Pipeline* head = m_pipelines.find(QStringLiteral("hdtable")))
        head->setMode(on ? zx::report::Pipeline::Mode::CurrentRecord : zx::report::Pipeline::Mode::AllRows);
}

void Tprintformat::design(std::unique_ptr<Tprintformat> dialog)
{
    dialog->init();
    QPointer<Tprintformat> shown = dialog.release();
    shown->exec();
    // Closed by its close box it has freed itself; ended another way (Esc) it is freed here.
    if (shown)
        shown->deleteLater();
}

void Tprintformat::presentFields(const QString& pipelineName, int headFlag)
{
    // A report made for the user titles the form's fields as its windows do and shows
    // the ones they show, in their order.
    zx::report::Pipeline* pipeline = m_pipelines.find(pipelineName);
    zx::Connection* conn = zx::Connection::byName(m_connectionName);
    if (!pipeline || !conn)
        return;
    QList<zx::report::FieldPresentation> fields;
    for (const zx::GFieldRow& f :
         zx::readFields(*conn, {.formid = FormId, .headflag = headFlag, .filter = zx::FieldFilter::Shown})) {
        if (!pipeline->hasField(f.fieldid))
            continue;
        // A title in bands ("金额|合计") reads as one line.
        const QString label = QString(f.fieldname).replace(u'|', u' ').trimmed();
        fields.append({f.fieldid, label.isEmpty() ? f.fieldid : label, f.displayformat.trimmed(), f.gridlength});
    }
    pipeline->setPresentation(fields);
}

void Tprintformat::bindDataLinks()
{
    zx::Connection* conn = zx::Connection::byName(m_connectionName);
    if (!conn)
        throw zx::DbError(QStringLiteral("数据库连接 %1 未打开").arg(m_connectionName));
    struct Link {
        QString name;
        QString sql;
    };
    QList<Link> links;
    {
        QSqlQuery q = conn->query(QStringLiteral("select * from _sysreportdatalink where formid=") +
                                  QString::number(FormId) + QStringLiteral(" and formtype= ") +
                                  QString::number(FormType));
        while (links.size() < kMaxDataLinks && q.next())
            links.append({q.value(QStringLiteral("linkdataname")).toString(),
                          q.value(QStringLiteral("sqlstring")).toString()});
    }
    for (int k = 0; k < links.size(); ++k) {
        QString sql = links[k].sql;
        if (k < kDocumentLinks) {
            // The first links show the caller's current document only. The stored query
            // ends in a condition on the alias "a"; the code is quoted as a value.
            if (!m_head)
                throw zx::FieldError(QStringLiteral("字段 'doccode' 不存在"));
            sql += QStringLiteral(" and a.doccode=") + zx::sql::quoted(m_head->fieldByName(QStringLiteral("doccode"))->asString());
        }
        m_pipelines.add(std::make_shared<zx::report::SqlPipeline>(links[k].name, *conn, sql));
    }
}

// ---------------------------------------------------------------- rows

void Tprintformat::client_hdtableAfterInsert()
{
    client_hdtable->fieldByName(QStringLiteral("formid"))->setAsInteger(FormId);
    client_hdtable->fieldByName(QStringLiteral("formtype"))->setAsInteger(FormType);
}

void Tprintformat::BT_ADDClick()
{
    if (!dbg1->commitEdit())
        return;
    client_hdtable->append();
    // The name is typed next: the keys go into the new row's name cell.
    dbg1->editNewRow();
}

void Tprintformat::BT_DelClick()
{
    if (!client_hdtable->isActive())
        return;
    if (client_hdtable->isEmpty() && client_hdtable->state() != zx::DataSetState::Insert)
        return;
    client_hdtable->deleteRecord();
}

void Tprintformat::BT_cancelClick()
{
    if (client_hdtable->isActive())
        client_hdtable->discardEdit();
}

void Tprintformat::BT_saveClick()
{
    if (!dbg1->commitEdit())
        return;
    client_hdtable->checkBrowseMode();
    // A report is chosen by its name: a new or changed one without a name is not saved,
    // and the cursor stays on it.
    const qint64 mark = client_hdtable->bookmark();
    for (client_hdtable->first(); !client_hdtable->eof(); client_hdtable->next()) {
        if (client_hdtable->rowStatus() != zx::RowStatus::Unchanged
            && client_hdtable->fieldByName(QStringLiteral("reportname"))->asString().trimmed().isEmpty()) {
            zx::showMessage(QStringLiteral("请输入报表名称"), this);
            return;
        }
    }
    client_hdtable->gotoBookmark(mark);
    bool failed = false;
    QStringList reasons;
    try {
        // All rows or none: a save that fails has written nothing, and stops at its first refusal.
        failed = client_hdtable->applyUpdates(0) > 0;
        if (failed)
            reasons = zx::rejectedReasons(*client_hdtable);
    } catch (const zx::DbError& e) {
        failed = true;
        reasons << e.message();
    }
    // The changes stay pending, so the user can correct them and save again.
    if (failed)
        zx::showUpdateFailure(reasons, this);
}

bool Tprintformat::nameTakenElsewhere(const QString& name) const
{
    // An unnamed row is refused when it is saved, whatever the others are called.
    if (name.trimmed().isEmpty() || !client_hdtable->isActive())
        return false;
    const int field = client_hdtable->fieldIndex(QStringLiteral("reportname"));
    const int current = client_hdtable->currentRow();
    for (int row = 0; row < client_hdtable->rowCount(); ++row) {
        if (row != current && client_hdtable->text(row, field).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString Tprintformat::nameTakenMessage(const QString& name)
{
    return QStringLiteral("报表名称“%1”已存在").arg(name);
}

QString Tprintformat::currentReportName() const
{
    if (!client_hdtable->isActive() || client_hdtable->rowCount() == 0)
        return QString();
    return client_hdtable->fieldByName(QStringLiteral("reportname"))->asString();
}

bool Tprintformat::locateReport(const QString& reportName)
{
    // Names are compared as the table compares them: without regard to case.
    return client_hdtable->isActive() &&
           client_hdtable->locate(QStringLiteral("reportname"), reportName, zx::CaseInsensitive);
}

// ---------------------------------------------------------------- templates

zx::report::Report Tprintformat::loadTemplate(const QString& reportName)
{
    if (!locateReport(reportName))
        throw zx::report::TemplateError(QStringLiteral("找不到报表模板: %1").arg(reportName));
    const QByteArray xml = client_hdtable->fieldByName(QStringLiteral("template"))->asBytes();
    zx::report::Report report = zx::report::Report::fromXml(xml);
    // A document the designer left unnamed is titled by its report (a PDF's title, a print job's name).
    const QString unnamed = zx::report::PageSetup().documentName;
    if (report.page.documentName.trimmed().isEmpty() || report.page.documentName == unnamed)
        report.page.documentName = reportName;
    return report;
}

void Tprintformat::storeTemplate(qint64 row, const QByteArray& xml)
{
    client_hdtable->checkBrowseMode();
    if (row == 0) {
        // Designed with no row at all: the report gets a row of its own.
        client_hdtable->append();
    } else {
        if (!client_hdtable->gotoBookmark(row))
            throw zx::Error(QStringLiteral("设计的报表已不在列表中，模板没有保存"));
        client_hdtable->edit();
    }
    client_hdtable->fieldByName(QStringLiteral("template"))->setValue(xml);
    client_hdtable->post();
}

void Tprintformat::BT_designClick()
{
    if (!dbg1->commitEdit())
        return;
    client_hdtable->checkBrowseMode();
    const QString name = currentReportName();
    // The design goes back into the row it was opened on, whatever names the others hold.
    const qint64 row = client_hdtable->rowCount() == 0 ? 0 : client_hdtable->bookmark();
    const bool empty = client_hdtable->rowCount() == 0 ||
                       client_hdtable->fieldByName(QStringLiteral("template"))->asBytes().isEmpty();
    const zx::report::Report report =
        empty ? zx::report::Report::makeDefault(m_pipelines, QStringLiteral("hdtable"), QStringLiteral("DTtable"), name)
              : loadTemplate(name);

    zx::report::Designer designer(report, m_pipelines, this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = designer.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        designer.move(frame.topLeft());
    }
    connect(&designer, &zx::report::Designer::saved, this, [this, row](const QByteArray& xml) {
        zx::guard(this, [&] { storeTemplate(row, xml); });
    });
    if (designerRunner())
        designerRunner()(designer);
    else
        designer.exec();
}

void Tprintformat::BT_previewClick()
{
    if (!dbg1->commitEdit())
        return;
    client_hdtable->checkBrowseMode();
    const zx::report::Report report = loadTemplate(currentReportName());
    zx::report::preview(report, m_pipelines, this);
}

// ---------------------------------------------------------------- printing

bool Tprintformat::printLoaded(const zx::report::Report& report)
{
    try {
        zx::report::print(report, m_pipelines, QStringLiteral("default"));
    } catch (const zx::report::ReportError& e) {
        // No default printer (or one that refuses the job): say so plainly, nothing is printed.
        zx::showMessage(e.message(), isVisible() ? this : nullptr);
        return false;
    }
    return true;
}

bool Tprintformat::printReport(const QString& reportName)
{
    return printLoaded(loadTemplate(reportName));
}

bool Tprintformat::printWithDialog(const QString& reportName)
{
    const zx::report::Report report = loadTemplate(reportName);
    try {
        return zx::report::printWithDialog(report, m_pipelines, isVisible() ? this : nullptr);
    } catch (const zx::report::ReportError& e) {
        zx::showMessage(e.message(), isVisible() ? this : nullptr);
        return false;
    }
}

void Tprintformat::BT_printClick()
{
    if (!dbg1->commitEdit())
        return;
    client_hdtable->checkBrowseMode();
    printReport(currentReportName());
}

// ---------------------------------------------------------------- others

void Tprintformat::BT_linkClick()
{
    // The data sources are kept in a parameter form of their own.
    const int formId = FormId;
    const int formType = FormType;
    zx::openForm(
        10,
        [formId, formType](zx::FormTemplate& w) {
            w.FormId = 9942;
            w.FormType = 10;
            w.setReturnVisible(false);
            w.PresetFields = QStringLiteral("formid;formtype");
            w.PresetValues = {QString::number(formId), QString::number(formType)};
            w.ByButton = 1;
        },
        false);
}

void Tprintformat::BT_exitClick()
{
    close();
}
