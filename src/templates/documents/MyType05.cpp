#include "templates/documents/MyType05.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/widgets/DataGrid.h"
#include "shell/main.h"
#include "templates/frame/FieldPanel.h"
#include "ui_MyType05.h"

#include <QFrame>
#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>

Ttype05::Ttype05() : Ttype05(std::make_unique<Ui::Ttype05>()) {}

Ttype05::Ttype05(std::unique_ptr<Ui::Ttype05> form)
    : DocumentFrame(TemplateKind::Type05, [f = form.get()](QWidget* w) { f->setupUi(w); }), ui(std::move(form))
{
    setObjectName(QStringLiteral("Ttype05"));
    p_doc = ui->p_doc;
    Panel4 = ui->Panel4;
}

Ttype05::~Ttype05() = default;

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
        openRangeRules();
        // 7: the sum pairs.
        QSqlQuery sums = conn().query(
            QStringLiteral("select DetailSumFields, MasterSumFields from _sysmasterdetail where formid=?"), {FormId});
        if (sums.next()) {
            DetailSumText = sums.value(0).toString();
            DetailSumFields = mainform->StrSplit(DetailSumText, QStringLiteral(";"));
            MasterSumFields = mainform->StrSplit(sums.value(1).toString(), QStringLiteral(";"));
        }
        // 8: the caption names the code the window was opened with (then the one shown).
        initDocumentCaption();
        // 9-10: links, the key actions and the report entries.
        initLinks();
        initPrintMenu();
        // 11-12: the header row (a new one for an empty code) and its detail rows.
        openDocumentHeader();
        reloadDetails();
        // 13-16: the header panel; 14-15: the detail columns.
        Panel3->build();
        LayoutApplied = initgrid();
        if (!LayoutApplied)
            buildDetailColumns();
        // 18-19: the status of the document and the creator line.
        recordRights();
        applyOpeningStatus();
        showCreatorLine();
        // 20-23.
        Ready = true;
        client_dttable->first();
        dtTableAfterScroll();
        addTaskButton(taskCaption());
        show();
    });
}

void Ttype05::initRights()
{
    for (QToolButton* b : {BT_ADD, BT_Del, BT_save, BT_postdata, BT_deldoc, BT_adddoc})
        b->show();
    Editable = true;
    // Init records what stays shown as the rights.
    if (gformInt(QStringLiteral("showadd")) == 0)
        BT_ADD->hide();
    if (gformInt(QStringLiteral("showdel")) == 0)
        BT_Del->hide();
    if (gformInt(QStringLiteral("showsave")) == 0)
        BT_save->hide();
    if (gformInt(QStringLiteral("showfind")) == 0)
        BT_find->hide();
    if (gformInt(QStringLiteral("queryform")) == 1) {
        BT_ADD->hide();
        BT_Del->hide();
        BT_save->hide();
        Editable = false;
    }
    applyGridOperations();
}

// ---------------------------------------------------------------- new rows

void Ttype05::client_hdtableAfterInsert()
{
    DocumentFrame::client_hdtableAfterInsert();
    if (client_hdtable->hasField(QStringLiteral("rowid")))
        client_hdtable->fieldByName(QStringLiteral("rowid"))->setAsString(mainform->getrowid(gformText(QStringLiteral("hdtable"))));
}

void Ttype05::stepDocument(int direction)
{
    if (!stepList(direction, DocCode))
        return;
    {
        ReadyOff off(*this);
        openHeaderByCode();
    }
    // A document deleted meanwhile leaves no header row: the display shows none of the
    // rows left behind.
    client_hdtableAfterScroll();
}

void Ttype05::BT_ADDClick()
{
    client_dttable->append();
}

void Ttype05::BT_DelClick()
{
    if (shown(BT_Del) && client_dttable->isActive() && !client_dttable->isEmpty())
        client_dttable->deleteRecord();
}

void Ttype05::refreshDocument()
{
    {
        ReadyOff off(*this);
        client_hdtable->discardPending();
        // The document by the code it has now: a window opened for a new document has
        // its code from the first save on.
        openHeaderByCode();
        reloadDetails();
    }
    // A locked document, or none (gone meanwhile): nothing to enter into.
    const std::optional<doc::DocStatus> status = currentStatus();
    if (status && !status->editable) {
        showStatus(*status);
    } else if (status) {
        statusLable->setText(status->text);
        setEditable(RightModify);
        for (const QString& name : doc::statusButtons(kind()))
            if (QToolButton* b = button(name))
                b->setVisible(Rights.value(name));
        applyGridOperations();
    }
    client_dttable->first();
    updateTaskCaption();
    showCreatorLine();
}

void Ttype05::addBuiltInActions()
{
    DocumentFrame::addBuiltInActions();
    addBuiltInKeys({ActionRequery});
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
