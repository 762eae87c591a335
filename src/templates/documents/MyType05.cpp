#include "templates/documents/MyType05.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "shell/FieldTokens.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "shell/myformat.h"
#include "templates/documents/FieldPanel.h"
#include "ui_MyType05.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

Ttype05::Ttype05() : Ttype05(std::make_unique<Ui::Ttype05>()) {}

Ttype05::Ttype05(std::unique_ptr<Ui::Ttype05> form)
    : TemplateFrame(Kind::Type05, [f = form.get()](QWidget* w) { f->setupUi(w); }), ui(std::move(form))
{
    setObjectName(QStringLiteral("Ttype05"));
    data_check = new zx::DataSet(this);
    data_check->setObjectName(QStringLiteral("data_check"));

    p_doc = ui->p_doc;
    bt_PREDOC = ui->bt_PREDOC;
    bt_NEXTDOC = ui->bt_NEXTDOC;
    Panel4 = ui->Panel4;

    connect(bt_PREDOC, &QToolButton::clicked, this, [this] { run([this] { bt_PREDOCClick(); }); });
    connect(bt_NEXTDOC, &QToolButton::clicked, this, [this] { run([this] { bt_NEXTDOCClick(); }); });
    connect(BT_postdata, &QToolButton::clicked, this, [this] { run([this] { BT_postdataClick(); }); });
    connect(BT_adddoc, &QToolButton::clicked, this, [this] { run([this] { BT_adddocClick(); }); });
    connect(BT_deldoc, &QToolButton::clicked, this, [this] { run([this] { BT_deldocClick(); }); });

    client_dttable->on(zx::DataSetEvent::AfterInsert, [this](zx::DataSet&) { client_dttableAfterInsert(); });
    client_dttable->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { dtTableAfterScroll(); });
}

Ttype05::~Ttype05() = default;

QString Ttype05::fieldQuery() const
{
    return QStringLiteral("select *  from gfield where  formid=%1 order by statisid ").arg(FormId);
}

doc::DocumentActions Ttype05::actions()
{
    return doc::DocumentActions(*this, data_check);
}

void Ttype05::Init()
{
    runInit([this] {
        // 1-2: bounds, colours and the data slots.
        initWindow();
        DetailData = client_dttable;
        ThirdData = nullptr;
        FooterColor = zx::fmt::bgrColor(0xC8D0D4);
        KeyInputColor = zx::fmt::bgrColor(0xFFD0D0);
        ReadOnlyColor = zx::fmt::bgrColor(0xE7E7E7);
        // 3: the form definition, header and detail fields together.
        initDefinitions();
        // 4-5: rights and the grid's operations.
        initRights();
        // 6: the range rules confirming reads.
        data_check->close();
        data_check->setConnection(&conn());
        data_check->setCommandText(
            QStringLiteral("select * from _sysdata_range_check where actived=1 and formid=?"));
        data_check->setParams({FormId});
        data_check->open();
        // 7: the sum pairs.
        QSqlQuery sums = conn().query(
            QStringLiteral("select DetailSumFields, MasterSumFields from _sysmasterdetail where formid=?"), {FormId});
        if (sums.next()) {
            DetailSumText = sums.value(0).toString();
            DetailSumFields = mainform->StrSplit(DetailSumText, QStringLiteral(";"));
            MasterSumFields = mainform->StrSplit(sums.value(1).toString(), QStringLiteral(";"));
        }
        // 8: the caption keeps the code the window was opened with.
        setWindowTitle(gformText(QStringLiteral("formid")) + QLatin1Char('_') + gformText(QStringLiteral("formname"))
                       + QLatin1Char(' ') + DocCode);
        // 9-10: links, the key actions and the report entries.
        initLinks();
        initPrintMenu();
        // 11-12: the header row (a new one for an empty code) and its detail rows.
        openHeader();
        if (DocCode.isEmpty())
            client_hdtable->append();
        reloadDetails();
        // 13-16: the header panel; 14-15: the detail columns.
        Panel3->build();
        LayoutApplied = initgrid();
        if (!LayoutApplied) {
            dbg1->clearColumns();
            for (data_gfield->first(); !data_gfield->eof(); data_gfield->next())
                if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() != 0)
                    mainform->buildColumn(dbg1, data_gfield);
            data_gfield->first();
        }
        // 18-19: the status of the document and the creator line.
        recordRights();
        applyOpeningStatus();
        showCreatorLine();
        // 20-23.
        Ready = 1;
        client_dttable->first();
        dtTableAfterScroll();
        addTaskButton(taskCaption());
        show();
    });
}

void Ttype05::initRights()
{
    for (QToolButton* b : {BT_add, BT_DEL, BT_save, BT_postdata, BT_deldoc, BT_adddoc})
        b->show();
    Editable = 1;
    RightAdd = RightDel = RightSave = true;
    if (gformInt(QStringLiteral("showadd")) == 0) {
        BT_add->hide();
        RightAdd = false;
    }
    if (gformInt(QStringLiteral("showdel")) == 0) {
        BT_DEL->hide();
        RightDel = false;
    }
    if (gformInt(QStringLiteral("showsave")) == 0) {
        BT_save->hide();
        RightSave = false;
    }
    if (gformInt(QStringLiteral("showfind")) == 0)
        BT_find->hide();
    if (gformInt(QStringLiteral("queryform")) == 1) {
        BT_add->hide();
        BT_DEL->hide();
        BT_save->hide();
        Editable = 0;
        RightAdd = RightDel = RightSave = false;
    }
    applyGridOperations();
}

bool Ttype05::initgrid()
{
    const std::optional<zx::svc::GridLayout> layout =
        zx::svc::defaultLayout(conn(), mainform ? mainform->UserCode : QString(), FormId, FormType);
    if (!layout)
        return false;
    zx::svc::applyLayout(*dbg1, *data_gfield, 1, *layout, conn(), zx::svc::templateLayoutStyle());
    return true;
}

void Ttype05::openHeader()
{
    // The form's own documents and those of the form it shares its data with.
    QVariantList binds{DocCode, FormId};
    QString ids = QStringLiteral("?");
    const QString shared = gformText(QStringLiteral("dataformid")).trimmed();
    if (!shared.isEmpty()) {
        ids += QStringLiteral(",?");
        binds << shared;
    }
    client_hdtable->close();
    client_hdtable->setConnection(&conn());
    client_hdtable->setCommandText(QStringLiteral("select * from ")
                                   + zx::sql::identifier(gformText(QStringLiteral("hdtable")))
                                   + QStringLiteral(" where doccode=? and formid in (") + ids + QLatin1Char(')'));
    client_hdtable->setParams(binds);
    client_hdtable->open();
    client_hdtable->setKeyFields({QStringLiteral("doccode")});
}

bool Ttype05::hasList() const
{
    return TemplateFrame::hasList();
}

// ---------------------------------------------------------------- new rows

void Ttype05::client_hdtableAfterInsert()
{
    applyHeaderDefaults();
    if (client_hdtable->hasField(QStringLiteral("rowid")))
        client_hdtable->fieldByName(QStringLiteral("rowid"))->setAsString(mainform->getrowid());
}

void Ttype05::client_dttableAfterInsert()
{
    ReadyOff off(*this);
    zx::DataSet* d = client_dttable;
    issueRowId(d, QStringLiteral("rowid"));
    if (zx::Field* item = d->findField(QStringLiteral("docitem")); item && item->asInteger() == 0)
        item->setValue(d->recordCount() + 1);
    zx::svc::DefaultValueOptions options;
    options.tokens = zx::svc::TokDate | zx::svc::TokDateTime | zx::svc::TokUser;
    options.headForCopies = client_hdtable;
    zx::svc::applyInitValues(*d, *data_gfield, 1, mainform->UserName, options);
}

void Ttype05::dtTableAfterScroll()
{
    if (Ready != 1)
        return;
    showRowPosition();
}


// ---------------------------------------------------------------- commands

void Ttype05::BT_adddocClick()
{
    client_hdtable->cancel();
    // What the document shown left unapplied would otherwise ride along with the next save.
    client_hdtable->cancelUpdates();
    client_hdtable->append();
    {
        ReadyOff off(*this);
        client_hdtable->fieldByName(QStringLiteral("doccode"))->setAsString(doc::NewDocCode);
    }
    statusLable->setText(QStringLiteral("未确认"));
    BT_add->setVisible(RightAdd);
    BT_DEL->setVisible(RightDel);
    BT_save->setVisible(RightSave);
    setEditable(RightModify);
}

void Ttype05::stepDocument(int direction)
{
    if (!stepList(direction, DocCode))
        return;
    {
        ReadyOff off(*this);
        openHeader();
    }
    // A document deleted meanwhile leaves no header row: show none of the rows left behind.
    client_hdtableAfterScroll();
    if (client_hdtable->isEmpty()) {
        reloadDetails();
        statusLable->setText(QString());
    }
}

void Ttype05::BT_findClick()
{
    showDocumentList(9);
}

void Ttype05::BT_ADDClick()
{
    client_dttable->append();
}

void Ttype05::BT_DelClick()
{
    if (shown(BT_DEL) && client_dttable->isActive() && !client_dttable->isEmpty())
        client_dttable->deleteRecord();
}

void Ttype05::BT_saveClick()
{
    actions().save();
}

void Ttype05::BT_postdataClick()
{
    actions().confirm();
}

void Ttype05::BT_cancelClick()
{
    actions().unconfirm();
}

void Ttype05::BT_deldocClick()
{
    actions().deleteDocument();
}

void Ttype05::refreshDocument()
{
    {
        ReadyOff off(*this);
        client_hdtable->cancelUpdates();
        // The document by the code it has now: a window opened for a new document has
        // its code from the first save on.
        openHeader();
        reloadDetails();
    }
    const int P = doc::statusNumber(gformText(QStringLiteral("predocstatus")));
    const int Q = doc::statusNumber(gformText(QStringLiteral("postdocstatus")));
    const std::optional<doc::DocStatus> status =
        client_hdtable->isEmpty() ? std::nullopt
                                  : doc::DocStatusText(P, Q, doc::statusNumber(headText(QStringLiteral("docstatus"))));
    if (client_hdtable->isEmpty()) {
        showStatus(doc::DocStatus{}); // the document is gone: nothing to enter into
    } else if (status && !status->editable) {
        showStatus(*status);
    } else if (status) {
        statusLable->setText(status->text);
        setEditable(RightModify);
        BT_postdata->setVisible(RightPost);
        BT_add->setVisible(RightAdd);
        BT_DEL->setVisible(RightDel);
        BT_save->setVisible(RightSave);
        BT_deldoc->setVisible(RightDelDoc);
        applyGridOperations();
    }
    client_dttable->first();
    updateTaskCaption();
    showCreatorLine();
}

void Ttype05::Action1Execute(int tag)
{
    switch (tag) {
    case ActionDelete:
        BT_DelClick();
        break;
    case ActionRequery:
        refreshDocument();
        break;
    case ActionMetaForm:
        runMetaForm();
        break;
    default:
        break;
    }
    if (data_linktable->locate(QStringLiteral("sortid"), tag))
        runLink();
}
