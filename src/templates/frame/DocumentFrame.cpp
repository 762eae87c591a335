/*
 * Builds the document window for the three document kinds, which differ only by one row of a
 * traits table: list type, column naming and field order, profile menus, how printing works, and
 * which buttons a new document shows. The constructor wires the toolbar buttons through run(), the
 * previous and next buttons when a form setup supplies them, and the detail grid's insert and
 * scroll events. Opening reads the header either by document code or through the list's own query,
 * then moves to the document or appends a new row. Save, confirm, cancel and delete each go to a
 * fresh doc::DocumentActions built over this window and its range rules. Typed codes are looked up
 * before a save or confirm, and forgotten before a cancel or delete.
 */
#include "templates/frame/DocumentFrame.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FieldTokens.h"
#include "shell/main.h"
#include "shell/myprintformat.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/FieldPanel.h"

#include <QAction>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>

#include <memory>

using zx::tpl::openWith;

// The rows are built once, on the first call; fields a row leaves out keep their defaults, and
// rowOf returns the row for the given kind.
const DocumentFrame::Traits& DocumentFrame::docTraits(TemplateKind kind)
{
    const QString add = QStringLiteral("BT_add"), del = QStringLiteral("BT_DEL"), save = QStringLiteral("BT_save"),
                  cancel = QStringLiteral("BT_cancel");
    static const Traits rows[] = {
        {.kind = TemplateKind::Type05, .listType = 9, .printDetail = true,
         .newDocButtons = {add, del, save}},
        {.kind = TemplateKind::Type08, .listType = 15, .namedColumns = true,
         .listRows = true, .profileMenus = true, .printDetail = true, .printShownOnly = true,
         .newDocButtons = {add, del, save, cancel}},
        {.kind = TemplateKind::Type16, .listType = 17, .namedColumns = true, .fieldOrder = zx::FieldOrder::HeadflagRowColStatisid,
         .listRows = true, .profileMenus = true, .printDialog = true, .printShownOnly = true,
         .newDocButtons = {save, cancel}},
    };
    // The table must have exactly DocumentKinds rows, so adding a kind without adding its row
    // fails to compile.
    static_assert(std::extent_v<decltype(rows)> == DocumentKinds);
    return rowOf(rows, kind);
}

DocumentFrame::DocumentFrame(TemplateKind kind, const FormSetup& setupForm) : TemplateFrame(kind, setupForm)
{
    // Holds the active range rules that openRangeRules reads; documentActions hands them to every
    // command.
    data_check = zx::tpl::newDataSet(this, "data_check");
    // Before a confirm, as before 保存: what is still being typed in a cell goes in and a
    // blank line goes, so that the header's sums are the lines'.
    connect(BT_postdata, &QToolButton::clicked, this, [this] {
        run([this] {
            // When dropBlankRows returns false, the confirm does not start.
            if (dropBlankRows())
                BT_postdataClick();
        });
    });
    connect(BT_adddoc, &QToolButton::clicked, this, [this] { run([this] { BT_adddocClick(); }); });
    connect(BT_deldoc, &QToolButton::clicked, this, [this] { run([this] { BT_deldocClick(); }); });
    // The previous and next buttons are looked up only when a form setup is given; the connects
    // below run only for the buttons found.
    if (setupForm) {
        bt_PREDOC = formPart<QToolButton>("bt_PREDOC");
        bt_NEXTDOC = formPart<QToolButton>("bt_NEXTDOC");
    }
    if (bt_PREDOC)
        connect(bt_PREDOC, &QToolButton::clicked, this, [this] { run([this] { bt_PREDOCClick(); }); });
    if (bt_NEXTDOC)
        connect(bt_NEXTDOC, &QToolButton::clicked, this, [this] { run([this] { bt_NEXTDOCClick(); }); });
    if (traits().detailGrid) {
        // A new line receives its row id, its line number and its defaults in
        // client_dttableAfterInsert.
        client_dttable->on(zx::DataSetEvent::AfterInsert, [this](zx::DataSet&) { client_dttableAfterInsert(); });
        client_dttable->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { dtTableAfterScroll(); });
        // A keyboard walks the header, the lines, then on to what follows them: Enter and
        // Down add a line, Tab past the last one leaves.
        if (dbg1)
            dbg1->setTabLeavesAtEnd(true);
    }
}

QString DocumentFrame::fieldQuery() const
{
    const Traits& t = docTraits();
    return zx::fieldsSql({.formid = FormId, .order = t.fieldOrder, .computedColumns = t.namedColumns});
}

QString DocumentFrame::linkQuery() const
{
    return docTraits().profileMenus ? profileLinkQuery() : TemplateFrame::linkQuery();
}

QString DocumentFrame::printMenuQuery() const
{
    return docTraits().profileMenus ? profilePrintMenuQuery() : TemplateFrame::printMenuQuery();
}

DocumentFrame::FormRights DocumentFrame::formRights() const
{
    FormRights r;
    // Without a main form, or with full rights, every right is granted and the rights table is not
    // read.
    if (!mainform || mainform->FullRights == 1) {
        r.add = r.del = r.modify = r.save = r.addDoc = r.delDoc = r.post = true;
        return r;
    }
    zx::DataSet* rights = mainform->data_formright;
    // With no rights table, a closed one, or no row for this form, r is returned as constructed.
    if (!rights || !rights->isActive() || !rights->locate(QStringLiteral("formid"), FormId))
        return r;
    // A right counts only when its column exists and holds a non-zero integer, so a missing column
    // denies that right.
    const auto allowed = [rights](const char* column) {
        const zx::Field* f = rights->findField(QString::fromLatin1(column));
        return f && f->asInteger() != 0;
    };
    r.add = allowed("adddata");
    r.del = allowed("deldata");
    r.modify = allowed("modifydata");
    r.save = allowed("savedata");
    r.addDoc = allowed("adddoc");
    r.delDoc = allowed("deldoc");
    r.post = allowed("postdata");
    return r;
}

void DocumentFrame::initDocumentCaption()
{
    setWindowTitle(documentTitle(DocCode));
}

void DocumentFrame::openHeaderByCode()
{
    // The bind values follow the placeholders in order. For example, with dataformid "X" the query
    // becomes "formid in (?,?)" with binds {DocCode, FormId, "X"}.
    QVariantList binds{DocCode, FormId};
    QString ids = QStringLiteral("?");
    const QString shared = gformText(QStringLiteral("dataformid")).trimmed();
    if (!shared.isEmpty()) {
        ids += QStringLiteral(",?");
        binds << shared;
    }
    openWith(*client_hdtable, conn(),
             QStringLiteral("select * from ") + gformTable(QStringLiteral("hdtable"))
                 + QStringLiteral(" where doccode=? and formid in (") + ids + QLatin1Char(')'),
             binds);
    client_hdtable->setKeyFields({QStringLiteral("doccode")});
}

void DocumentFrame::openDocumentHeader()
{
    // The list's query is used only when the kind lists rows and ListSQL is not blank.
    if (!docTraits().listRows || ListSQL.trimmed().isEmpty()) {
        openHeaderByCode();
    } else {
        // The list's own query, with its filter: the window holds the list's documents.
        openWith(*client_hdtable, conn(), ListSQL);
        // When the document is not among the list's rows, the header is reopened by code alone,
        // which replaces the list.
        if (!DocCode.isEmpty()
            && !client_hdtable->locate(QStringLiteral("doccode"), QVariantList{DocCode}, zx::CaseInsensitive))
            openHeaderByCode();
    }
    // The table name is set after the open, so saves go to gform's hdtable even when the rows came
    // from ListSQL.
    client_hdtable->setTableName(gformText(QStringLiteral("hdtable")));
    client_hdtable->setKeyFields({QStringLiteral("doccode")});
    // An empty DocCode means a new document, so a row is appended; otherwise the cursor moves to
    // the document when any rows were read.
    if (DocCode.isEmpty())
        client_hdtable->append();
    else if (client_hdtable->rowCount() > 0)
        client_hdtable->locate(QStringLiteral("doccode"), QVariantList{DocCode}, zx::CaseInsensitive);
}

void DocumentFrame::openRangeRules()
{
    openWith(*data_check, conn(), QStringLiteral("select * from _sysdata_range_check where actived=1 and formid=?"),
             {FormId});
}

void DocumentFrame::buildDetailColumns()
{
    dbg1->clearColumns();
    // Only fields whose headflag is non-zero get a grid column; afterwards the field cursor goes
    // back to the first field.
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next())
        if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() != 0)
            buildDefaultColumn();
    data_gfield->first();
}

void DocumentFrame::leaveDocument()
{
    client_hdtable->discardEdit();
    // What the document left did not save would otherwise ride along with the next save.
    client_hdtable->discardPending();
}

void DocumentFrame::client_hdtableAfterInsert()
{
    applyHeaderDefaults();
}

void DocumentFrame::client_dttableAfterInsert()
{
    ReadyOff off(*this);
    zx::DataSet* d = client_dttable;
    issueRowId(d, QStringLiteral("rowid"));
    // A line whose docitem is 0 is numbered one past recordCount; with recordCount 4 it gets 5.
    if (zx::Field* item = d->findField(QStringLiteral("docitem")); item && item->asInteger() == 0)
        item->setValue(d->recordCount() + 1);
    zx::svc::DefaultValueOptions options;
    // TokDate, TokDateTime and TokUser are the only tokens that get replaced in the defaults.
    options.tokens = zx::svc::TokDate | zx::svc::TokDateTime | zx::svc::TokUser; // "@day" stays literal
    options.headForCopies = client_hdtable;
    zx::svc::applyInitValues(*d, *data_gfield, 1, mainform->UserName, options);
}

void DocumentFrame::dtTableAfterScroll()
{
    // While Ready is off, scrolling updates neither the row position nor the followed row.
    if (!Ready)
        return;
    showRowPosition();
    followDetailRow();
}

doc::DocumentActions DocumentFrame::documentActions()
{
    // A form without range rules (the single-table document's) has them closed.
    return doc::DocumentActions(*this, data_check);
}

void DocumentFrame::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm, ActionDelete});
}

// ---------------------------------------------------------------- commands

void DocumentFrame::BT_adddocClick()
{
    // The current document's pending edits are dropped first, so they cannot ride along with the
    // new document's save.
    leaveDocument();
    client_hdtable->append();
    {
        ReadyOff off(*this);
        // The placeholder code marks the row as never saved; showEvent tests for it.
        client_hdtable->fieldByName(QStringLiteral("doccode"))->setAsString(doc::NewDocCode);
    }
    statusLable->setText(QStringLiteral("未确认"));
    // Only the buttons this kind lists are shown or hidden, each by its right; a name with no
    // button is skipped.
    for (const QString& name : docTraits().newDocButtons)
        if (QToolButton* b = button(name))
            b->setVisible(Rights.value(name));
    setEditable(RightModify);
    if (Panel3)
        Panel3->focusFirstEditable();
}

void DocumentFrame::showEvent(QShowEvent* event)
{
    TemplateFrame::showEvent(event);
    // Focus moves only on the first show that is not spontaneous, and only when the header holds a
    // new document.
    if (m_shownOnce || event->spontaneous())
        return;
    m_shownOnce = true;
    const zx::Field* code = client_hdtable ? client_hdtable->findField(QStringLiteral("doccode")) : nullptr;
    if (Panel3 && code && code->asString() == doc::NewDocCode)
        Panel3->focusFirstEditable();
}

void DocumentFrame::BT_saveClick()
{
    // A code typed into the header or a line and not looked up yet is looked up before it
    // is stored.
    if (settleTypedCodes())
        documentActions().save();
}

void DocumentFrame::BT_cancelClick()
{
    // On cancel, codes still being typed are dropped without a lookup, unlike on save and confirm.
    forgetTypedCodes();
    // A date half typed in the header is thrown away with the other edits, unchecked.
    zx::dropTypedTexts(Panel3);
    documentActions().cancel();
}

void DocumentFrame::BT_postdataClick()
{
    if (settleTypedCodes())
        documentActions().confirm();
}

void DocumentFrame::BT_deldocClick()
{
    forgetTypedCodes();
    documentActions().deleteDocument();
}

void DocumentFrame::BT_findClick()
{
    showDocumentList(docTraits().listType);
}

void DocumentFrame::PrintMenuItemsClick(QAction* item)
{
    const Traits& t = docTraits();
    // Never shown, freed when the print is done.
    auto d = std::make_unique<Tprintformat>(conn().name());
    d->FormId = FormId;
    d->FormType = FormType;
    d->FormName = gformText(QStringLiteral("formname"));
    d->HeadData = HeadData;
    // Detail and third data go to the print only for kinds with printDetail; the other kinds print
    // the header alone.
    if (t.printDetail) {
        d->DetailData = DetailData;
        d->ThirdData = ThirdData;
    }
    d->init();
    // The document shown, also where the window holds the list's documents.
    if (t.printShownOnly)
        d->setHeadRecordOnly(true);
    const QString name = item->data().toString();
    if (t.printDialog)
        d->printWithDialog(name);
    else
        d->printReport(name);
}

void DocumentFrame::Action1Execute(int tag)
{
    // The meta form opens only for full rights; the tag is then consumed either way and goes to no
    // link.
    if (tag == ActionMetaForm) {
        if (mainform && mainform->FullRights == 1)
            runMetaForm();
        return;
    }
    // The link of that sortid, 9803 (ctrl+D) among them; the actions hand on no detail rows.
    if (mainform && data_linktable->locate(QStringLiteral("sortid"), tag))
        runLink(false);
}
