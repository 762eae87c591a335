/*
 * Lists the header rows of one form id and its shared forms, read from the hdtable for a date
 * window and narrowed on the client by a status radio button. The constructor lays the condition
 * strip above the grid and routes every button, radio and Enter key through run(). Init builds
 * BaseSQL once; windowQuery, the quick search and the closed condition panel each reopen
 * client_hdtable from it, then reread or applyStatusFilter move to the first row and recount the
 * footers. openDocument and batchPrintClick take the rows as the list shows them, query text and
 * client filter together.
 */
#include "templates/documents/mytype09.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "shell/myformat.h"
#include "shell/myprintformat.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/QueryPanel.h"

#include "ui_mytype09.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>

namespace {

// Dates go into the query between # marks, always in year-month-day order whatever the locale.
QString dateText(const zx::DateBox* e)
{
    return e->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Enter in the quick-search box.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    // Only Return and Enter key presses are consumed; every other event goes on to the line edit.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_onEnter();
        return true;
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

Ttype09::Ttype09() : TemplateFrame(TemplateKind::Type09), ui(new Ui::Ttype09)
{
    setObjectName(QStringLiteral("Ttype09"));
    setWindowTitle(QStringLiteral("凭证列表(应用所有的凭证形式）"));

    Panel4 = new QWidget(this);
    ui->setupUi(Panel4);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    datebegin = ui->datebegin;
    dateend = ui->dateend;
    datebegin->setCaption(QStringLiteral("凭证日期 从"));
    dateend->setCaption(QStringLiteral("凭证日期 到"));
    fastdoccode = ui->fastdoccode;
    CK_showunpost = ui->CK_showunpost;
    RB_current = ui->RB_current;
    RB_unpost = ui->RB_unpost;
    RB_posted = ui->RB_posted;
    RB_last = ui->RB_last;
    RB_left = ui->RB_left;
    RB_all = ui->RB_all;
    // Panel4 becomes the second item of the frame's layout, which is taken to be a box layout.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, Panel4);

    // The list's own tool buttons: no row editing here.
    for (QToolButton* b : {BT_ADD, BT_Del, BT_save, BT_cancel, BT_return})
        b->hide();
    BT_newdoc = addToolButton("BT_newdoc", QStringLiteral("新单"), 10);
    BT_print->setToolTip(QStringLiteral("打印"));

    dbg1->setAllowedOperations({});
    dbg1->setEnterAsTab(false);

    connect(BT_newdoc, &QToolButton::clicked, this, [this] { run([this] { BT_newdocClick(); }); });
    // The member-function pointer is captured by value, so the one helper wires all six radio
    // buttons through run().
    const auto wireRadio = [this](QRadioButton* b, void (Ttype09::*slot)()) {
        connect(b, &QRadioButton::clicked, this, [this, slot] { run([this, slot] { (this->*slot)(); }); });
    };
    wireRadio(RB_current, &Ttype09::RB_currentClick);
    wireRadio(RB_unpost, &Ttype09::RB_unpostClick);
    wireRadio(RB_posted, &Ttype09::RB_postedClick);
    wireRadio(RB_last, &Ttype09::RB_lastClick);
    wireRadio(RB_left, &Ttype09::RB_leftClick);
    wireRadio(RB_all, &Ttype09::RB_allClick);
    fastdoccode->installEventFilter(new EnterFilter(this, [this] { run([this] { fastdoccodeKeyDown(); }); }));
}

Ttype09::~Ttype09()
{
    delete ui;
}

// A result of 0 makes openDocument return at once, so "新单" and double-clicks open nothing for an
// unknown list type.
int Ttype09::docFormTypeOf(int listType)
{
    switch (listType) {
    case 9:
        return 5;
    case 15:
        return 8;
    case 17:
        return 16;
    default:
        return 0;
    }
}

int Ttype09::preStatus() const
{
    return doc::statusNumber(gformText(QStringLiteral("predocstatus")));
}

int Ttype09::postStatus() const
{
    return doc::statusNumber(gformText(QStringLiteral("postdocstatus")));
}

// ---------------------------------------------------------------- Init

void Ttype09::Init()
{
    runInit([this] {
        // 1: bounds and data slots; the list's type stands for the form type throughout.
        initWindow();
        // The batch print opens each document's detail rows into client_dttable and hands them on
        // through DetailData.
        DetailData = client_dttable;
        ThirdData = nullptr;
        // The list's own type becomes FormType, and the type of its documents is kept apart for
        // opening them and for the batch reports.
        DocFormType = docFormTypeOf(ListType);
        FormType = ListType;
        // 2-3: definitions and caption.
        initDefinitions();
        initCaption();
        // 4: report entries of the list, the heading, the batch entries of the documents.
        initPrintMenu();
        initBatchEntries();
        // 5: links, 9802 and 9804.
        initLinks();
        // 6: the condition panel.
        initConditionPanel();
        // 7: the base query of the form's documents, and those of the form it shares data with.
        QString ids = QString::number(FormId);
        // For FormId 12 and dataformid "15, ,17" the split skips the empty entry, and each of the
        // two ids is trimmed and passed through zx::sql::number before it joins the list after 12.
        const QString shared = gformText(QStringLiteral("dataformid")).trimmed();
        if (!shared.isEmpty())
            for (const QString& id : shared.split(QLatin1Char(','), Qt::SkipEmptyParts))
                ids += QLatin1Char(',') + zx::sql::number(id.trimmed());
        BaseSQL = QStringLiteral("select * from ") + gformTable(QStringLiteral("hdtable"))
            + QStringLiteral(" where formid in (") + ids + QLatin1Char(')');
        // 8-10: the date window, the list query, the status filter, and the rows in the
        // form's order.
        initDateWindow();
        // The index and the RB_current filter are set while the dataset is closed, so the first
        // rows shown are already sorted and narrowed.
        client_hdtable->close();
        client_hdtable->setIndexFieldNames(gformText(QStringLiteral("index1")));
        client_hdtable->setFilter(statusFilter(RB_current));
        client_hdtable->setFiltered(true);
        RB_current->setChecked(true);
        zx::tpl::openWith(*client_hdtable, conn(), windowQuery(false));
        // 11: the saved layout, else the definitions' columns.
        initColumns();
        // After initColumns, no column of the list keeps an updateData handler.
        for (zx::GridColumn* c : dbg1->columns())
            c->updateData = nullptr;
        // 12: strip button, show.
        Ready = true;
        // The scroll handler is called by hand after first(), as reread and applyStatusFilter also
        // do.
        client_hdtable->first();
        hdtable1AfterScroll();
        addTaskButton(taskCaption(), gformText(QStringLiteral("formname")));
        show();
    });
}

void Ttype09::initBatchEntries()
{
    N_batchHeading = printmenu->addAction(QStringLiteral("-以下是批量打印-"));
    N_batchHeading->setObjectName(QStringLiteral("N_batchHeading"));
    // The batch reports are those of the documents' form type, not the list's.
    QSqlQuery q = conn().query(
        QStringLiteral("select reportname from _sysreport where showonmenu=1 and  formid=? and formtype= ?"),
        {FormId, DocFormType});
    while (q.next()) {
        const QString name = q.value(0).toString();
        QString caption = name;
        // A single & would become a menu accelerator, so it is doubled for the caption, while the
        // action's data keeps the plain name that batchPrintClick prints.
        QAction* item = printmenu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(name);
        item->setProperty("batch", true);
        connect(item, &QAction::triggered, this, [this, item] { run([this, item] { batchPrintClick(item); }); });
    }
}

void Ttype09::addBuiltInActions()
{
    // No delete key in a list that edits nothing.
    addBuiltInKeys({ActionMetaForm, ActionRequery});
}

void Ttype09::initDateWindow()
{
    const QDate today = QDate::currentDate();
    QSqlQuery q = conn().query(
        QStringLiteral("select begindate, enddate, showallnopost from _sysdatefilter where formid=?"), {FormId});
    struct Row {
        int begin, end, all;
    };
    QList<Row> rows;
    // With exactly one _sysdatefilter row its values are day offsets from today, e.g. begin -30
    // and end 0 give the last thirty days; zero rows or several give the last seven days, and the
    // check box is then left as it is.
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    if (rows.size() == 1) {
        datebegin->setDate(today.addDays(rows.front().begin));
        dateend->setDate(today.addDays(rows.front().end));
        CK_showunpost->setChecked(rows.front().all == 1);
    } else {
        datebegin->setDate(today.addDays(-7));
        dateend->setDate(today);
    }
}

bool Ttype09::initgrid()
{
    // LayoutApplied records whether the base class applied a layout.
    LayoutApplied = TemplateFrame::initgrid();
    return LayoutApplied;
}

// ---------------------------------------------------------------- queries

QString Ttype09::windowQuery(bool between) const
{
    const QString b = dateText(datebegin);
    const QString e = dateText(dateend);
    QString sql = BaseSQL;
    // The final ')' closes the group opened after "and". With the check box set, the text reads
    // "and ((docdate between #b# and #e#) or docstatus= P)", so unconfirmed documents of any date
    // join the window.
    if (between)
        sql += QStringLiteral(" and ( ( docdate between #") + b + QStringLiteral("# and #") + e + QStringLiteral("#) ");
    else
        sql += QStringLiteral(" and (( docdate >=#") + b + QStringLiteral("# and docdate<=#") + e + QStringLiteral("#) ");
    if (CK_showunpost->isChecked())
        sql += QStringLiteral(" or  docstatus= ") + QString::number(preStatus());
    return sql + QLatin1Char(')');
}

QString Ttype09::statusFilter(const QRadioButton* button) const
{
    // With P = 1 and Q = 2: RB_current keeps status 1 or 2, RB_last status below 1, RB_left above
    // 2; RB_all and any other button keep every row.
    const QString P = QString::number(preStatus());
    const QString Q = QString::number(postStatus());
    if (button == RB_current)
        return QStringLiteral(" ( docstatus = ") + P + QStringLiteral(" ) or ( ") + QStringLiteral(" docstatus = ") + Q
            + QLatin1Char(')');
    if (button == RB_unpost)
        return QStringLiteral("docstatus = ") + P;
    if (button == RB_posted)
        return QStringLiteral("docstatus = ") + Q;
    if (button == RB_last)
        return QStringLiteral("docstatus < ") + P;
    if (button == RB_left)
        return QStringLiteral("docstatus > ") + Q;
    return QStringLiteral("1=1");
}

void Ttype09::applyStatusFilter(const QRadioButton* button)
{
    if (!client_hdtable)
        return;
    // Only the client filter changes; no query runs, so the rows already read are narrowed and the
    // footers are summed again over what remains.
    client_hdtable->setFilter(statusFilter(button));
    client_hdtable->setFiltered(true);
    client_hdtable->first();
    dbg1->refreshFooter();
    hdtable1AfterScroll();
}

void Ttype09::reread()
{
    // Edits not yet posted are discarded before the first row is made current.
    client_hdtable->discardPending();
    client_hdtable->first();
    dbg1->refreshFooter();
    hdtable1AfterScroll();
}

void Ttype09::fastdoccodeKeyDown()
{
    if (!client_hdtable)
        return;
    // What the user typed is a pattern, never SQL: their own % and _ still match.
    zx::tpl::openWith(*client_hdtable, conn(),
                      BaseSQL + QStringLiteral(" and  doccode like ") + zx::sql::quoted(fastdoccode->text()));
    reread();
}

void Ttype09::conditionsClosed()
{
    if (!client_hdtable || !mainform)
        return;
    // The list is read for dates the user typed, never for others made of them.
    if (!datebegin->checkDate() || !dateend->checkDate())
        return;
    mainform->queryclick(client_hdtable, Panelquery->client_querytable, windowQuery(true));
    reread();
}

void Ttype09::Action1Execute(int tag)
{
    switch (tag) {
    case ActionRequery:
        // After the requery, the footers and the row-dependent state are brought up to date the
        // way reread does.
        requery(false);
        dbg1->refreshFooter();
        hdtable1AfterScroll();
        return;
    case ActionMetaForm:
        runMetaForm();
        return;
    default:
        // Any other tag is a link's sortid; the link runs only when the main form exists and the
        // locate finds the row.
        if (mainform && data_linktable->locate(QStringLiteral("sortid"), tag))
            runLink();
        return;
    }
}

// ---------------------------------------------------------------- documents

void Ttype09::openDocument(bool current)
{
    if (DocFormType == 0 || !client_hdtable)
        return;
    // The opened window gets the list's query with its client filter folded in, e.g. "... and (
    // docstatus = 1 )", along with the list dataset and this window.
    const QString listSql = client_hdtable->commandText() + QStringLiteral(" and ( ") + client_hdtable->filter()
        + QLatin1Char(')');
    QString code;
    // The code stays empty, which opens a new document, when current is false, when there is no
    // current row, or when the list has no doccode column.
    if (current && client_hdtable->currentRow() >= 0)
        if (const zx::Field* f = client_hdtable->findField(QStringLiteral("doccode")))
            code = f->asString();
    const int formType = DocFormType;
    zx::openForm(
        formType,
        [&](zx::FormTemplate& w) {
            w.FormId = FormId;
            w.FormType = formType;
            w.ListSQL = listSql;
            w.ListDataSetRef = client_hdtable;
            w.ListForm = this;
            w.DocCode = code;
        },
        false);
}

void Ttype09::batchPrintClick(QAction* item)
{
    if (!client_hdtable)
        return;
    const QString reportName = item->data().toString();
    const QString detailTable = gformText(QStringLiteral("DTtable")).trimmed();
    // The list's detail rows are the batch's own: a later list report must not print the
    // last document's rows under the list.
    struct ClearDetail {
        // This guard closes client_dttable on every way out of the loop, the early returns
        // included.
        zx::DataSet* detail;
        ~ClearDetail()
        {
            if (detail)
                detail->close();
        }
    } clear{client_dttable};

    // Every row must be fetched before the loop; if fetchAll fails, nothing prints.
    if (!client_hdtable->fetchAll())
        return;
    for (client_hdtable->first(); !client_hdtable->eof(); client_hdtable->next()) {
        std::unique_ptr<Tprintformat> d = std::make_unique<Tprintformat>(conn().name());
        d->FormId = FormId;
        d->FormType = DocFormType;
        d->FormName = gformText(QStringLiteral("formname"));
        // A form whose documents have no detail table prints its headers alone.
        if (!detailTable.isEmpty()) {
            // Each header's detail rows are reread by its doccode into client_dttable before its
            // report is built.
            zx::tpl::openWith(*client_dttable, conn(),
                              QStringLiteral("select * from ") + zx::sql::identifier(detailTable)
                                  + QStringLiteral(" where doccode=")
                                  + zx::sql::quoted(client_hdtable->fieldByName(QStringLiteral("doccode"))->asString()));
        }
        d->HeadData = HeadData;
        d->DetailData = detailTable.isEmpty() ? nullptr : DetailData.data();
        d->ThirdData = nullptr;
        d->init();
        d->setHeadRecordOnly(true);
        // A failed report ends the whole batch, so later documents are not printed.
        if (!d->printReport(reportName))
            return; // no printer: the user was told once
        // The dataset is checked again after each report, as at the top; once it is null the loop
        // ends.
        if (!client_hdtable)
            return;
    }
}
