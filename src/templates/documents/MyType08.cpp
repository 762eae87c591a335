#include "templates/documents/MyType08.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FormFields.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/FieldTokens.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/FieldPanel.h"
#include "ui_MyType08.h"

#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolButton>

Ttype08::Ttype08() : Ttype08(std::make_unique<Ui::Ttype08>()) {}

Ttype08::Ttype08(std::unique_ptr<Ui::Ttype08> form)
    : DocumentFrame(TemplateKind::Type08, [f = form.get()](QWidget* w) { f->setupUi(w); }), ui(std::move(form))
{
    setObjectName(QStringLiteral("Ttype08"));

    // The sub-detail grid under the splitter keeps its height as the window grows.
    Splitter1 = ui->Splitter1;
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({200, 162});
    ui->dbg2->confirmDelete = [this] { return zx::askYesNo(QStringLiteral("删除记录吗?"), QStringLiteral("确认"), this); };
    attachSubDetailGrid(ui->dbg2);

    // DBNavigator1 over the detail rows.
    DBNavigator1 = ui->DBNavigator1;
    const auto navigate = [this](QToolButton* b, Move move) {
        navigateOn(b, client_dttable, move);
        return b;
    };
    NavFirst = navigate(ui->NavFirst, Move::First);
    NavPrior = navigate(ui->NavPrior, Move::Prior);
    NavNext = navigate(ui->NavNext, Move::Next);
    NavLast = navigate(ui->NavLast, Move::Last);

    client_detailtable->on(zx::DataSetEvent::AfterInsert, [this](zx::DataSet&) { client_detailtableAfterInsert(); });
}

Ttype08::~Ttype08() = default;

void Ttype08::Init()
{
    runInit([this] {
        // 1-2: bounds and the data slots.
        initWindow();
        DetailData = client_dttable;
        ThirdData = client_detailtable;
        // 3: the form definition.
        initDefinitions();
        // 4-7: rights, a query-only form, the rights kept, the detail grid's operations.
        initRights();
        // 8-9: the sum pairs and the sub-detail form.
        initSubDetailForm();
        // 10-12: caption, links and the key actions, the report entries.
        initDocumentCaption();
        initLinks();
        initPrintMenu();
        // 13-17: the header rows, then the detail and sub-detail rows of the current one.
        openDocumentHeader();
        reloadDetails();
        // 18: the range rules confirming reads.
        openRangeRules();
        // 19-20: the header panel and the detail columns.
        Panel3->build();
        buildDetailColumns();
        // 21: the detail columns hidden for the form.
        mainform->gridvisible(dbg1, FormId);
        // 22: a column for every definition of the sub-detail form.
        dbg2->clearColumns();
        for (data_detailgfield->first(); !data_detailgfield->eof(); data_detailgfield->next())
            mainform->buildColumn(dbg2, data_detailgfield);
        data_detailgfield->first();
        // 24-25: the status of the document and the creator line.
        applyOpeningStatus();
        showCreatorLine();
        // 26-27.
        addTaskButton(taskCaption());
        show();
        Ready = true;
        // The panel took its width when shown: its editors follow it now.
        Panel3->Panel3Resize();
        dtTableAfterScroll();
    });
}

void Ttype08::initRights()
{
    const FormRights r = formRights();
    const bool full = !mainform || mainform->FullRights == 1;
    BT_ADD->setVisible(r.add);
    BT_Del->setVisible(r.del);
    BT_save->setVisible(r.save);
    BT_postdata->setVisible(r.post);
    BT_deldoc->setVisible(r.delDoc);
    // With full rights a new document comes from the list.
    BT_adddoc->setVisible(!full && r.addDoc);
    Editable = r.modify;
    if (gformInt(QStringLiteral("queryform")) == 1) {
        for (QToolButton* b : {BT_ADD, BT_Del, BT_cancel, BT_save})
            b->hide();
        Editable = false;
    }
    recordRights();
    applyGridOperations();
}

void Ttype08::initSubDetailForm()
{
    QSqlQuery sums = conn().query(QStringLiteral("select MasterSumFields, DetailSumFields, detailFormid, "
                                                 "SUBMasterSumFields, SUBDetailSumFields from _sysmasterdetail "
                                                 "where formid=?"),
                                  {FormId});
    if (sums.next()) {
        MasterSumFields = mainform->StrSplit(sums.value(0).toString(), QStringLiteral(";"));
        DetailSumText = sums.value(1).toString();
        DetailSumFields = mainform->StrSplit(DetailSumText, QStringLiteral(";"));
        DetailFormId = sums.value(2).toInt();
        SUBMasterSumFields = mainform->StrSplit(sums.value(3).toString(), QStringLiteral(";"));
        SUBDetailSumFields = mainform->StrSplit(sums.value(4).toString(), QStringLiteral(";"));
    }
    DetailTableName =
        conn().scalar(QStringLiteral("select hdtable from gform where formid=?"), {DetailFormId}).toString().trimmed();
    if (DetailFormId == 0 || DetailTableName.isEmpty())
        throw zx::DbError(QStringLiteral("表单%1没有定义明细子表（_sysmasterdetail.detailFormid）").arg(FormId));
    data_detailgfield->close();
    data_detailgfield->setConnection(&conn());
    data_detailgfield->setCommandText(zx::fieldsSql({.formid = DetailFormId, .computedColumns = true}));
    data_detailgfield->open();
    zx::tpl::keepShownDecimals(*client_detailtable, *data_detailgfield, 0);
    zx::tpl::keepCodesPlain(*client_detailtable, *data_detailgfield, 0, conn(), DetailTableName);
}

// ---------------------------------------------------------------- rows

void Ttype08::client_detailtableAfterInsert()
{
    ReadyOff off(*this);
    zx::DataSet* s = client_detailtable;
    issueRowId(s, QStringLiteral("detailrowid"));
    const zx::Field* parent =
        client_dttable->currentRow() >= 0 ? client_dttable->findField(QStringLiteral("rowid")) : nullptr;
    s->fieldByName(QStringLiteral("rowid"))->setAsString(parent ? parent->asString() : QString());
    if (zx::Field* item = s->findField(QStringLiteral("docitem")); item && item->asInteger() == 0)
        item->setValue(s->recordCount() + 1);
    zx::svc::DefaultValueOptions options;
    options.tokens = zx::svc::TokDay | zx::svc::TokUser; // "@date" and "@datetime" stay literal
    options.headForCopies = client_hdtable;
    options.detailForCopies = client_dttable;
    zx::svc::applyInitValues(*s, *data_detailgfield, 0, mainform->UserName, options);
}

// ---------------------------------------------------------------- commands

int Ttype08::focusedGrid() const
{
    const QWidget* f = QApplication::focusWidget();
    if (!f)
        return 0;
    if (f == dbg2 || dbg2->isAncestorOf(f))
        return 2;
    if (f == dbg1 || dbg1->isAncestorOf(f))
        return 1;
    return 0;
}

void Ttype08::BT_ADDClick()
{
    switch (focusedGrid()) {
    case 2:
        // A sub-detail row belongs to a detail row: without one there is nothing to add to.
        client_dttable->checkBrowseMode();
        if (client_dttable->currentRow() >= 0)
            client_detailtable->append();
        break;
    case 1:
        client_dttable->append();
        break;
    default:
        break;
    }
}

void Ttype08::BT_DelClick()
{
    if (!shown(BT_Del))
        return;
    switch (focusedGrid()) {
    case 2:
        if (client_detailtable->isActive() && !client_detailtable->isEmpty())
            client_detailtable->deleteRecord();
        break;
    case 1:
        if (!client_dttable->isActive() || client_dttable->isEmpty())
            break;
        // The detail row's sub-detail rows first, then the row itself.
        followDetailRow();
        for (int n = client_detailtable->recordCount(); n > 0 && !client_detailtable->isEmpty(); --n) {
            client_detailtable->first();
            client_detailtable->deleteRecord();
        }
        client_dttable->deleteRecord();
        break;
    default:
        break;
    }
}

void Ttype08::stepDocument(int direction)
{
    zx::DataSet* h = client_hdtable;
    h->discardEdit();
    QString code;
    if (stepList(direction, code)) {
        if (code.isEmpty())
            return;
        {
            ReadyOff off(*this);
            leaveDocument();
            // The list's document among the window's rows; else the list's query again
            // (refreshed since), else the document alone.
            if (!h->locate(QStringLiteral("doccode"), QVariantList{code}, zx::CaseInsensitive)) {
                DocCode = code;
                openDocumentHeader();
            }
        }
        client_hdtableAfterScroll();
        return;
    }
    // Without a list: the window's own rows.
    const int to = h->currentRow() + direction;
    if (h->currentRow() < 0 || to < 0 || to >= h->rowCount())
        return;
    const qint64 target = h->bookmarkAt(to);
    {
        ReadyOff off(*this);
        leaveDocument();
        h->gotoBookmark(target);
    }
    client_hdtableAfterScroll();
}
