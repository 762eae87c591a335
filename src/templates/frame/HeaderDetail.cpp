/*
 * Implements the header–detail base: the constructor creates the detail dataset, puts the
 * parameter panel into the window's layout, wires the panel's hooks to the window's command guard,
 * its Editable flag and typed-code lookups, and adds a first/prior/next/last navigator beside the
 * record counter. Init is expected to call initHeaderDetailWindow, then beginHeaderPanel, then
 * openHeaderRecord, because finishBuild completes what beginBuild started. headerChecked commits
 * the panel's editors and gates saving and every grid or print menu item on a complete header.
 * closeEvent detaches the grid and deletes the detail dataset before the base class closes.
 */
#include "templates/frame/HeaderDetail.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/FormFields.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/FieldTokens.h"
#include "shell/RecordAccess.h"
#include "shell/debug.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/QueryPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

const QString HeaderDetailFrame::AddRefused = QStringLiteral("主表录入数据不完整,不能增加");
const QString HeaderDetailFrame::SaveRefused = QStringLiteral("主表录入数据不完整,不能保存");
const QString HeaderDetailFrame::QueryRefused = QStringLiteral("主表录入数据不完整,不能查询");

HeaderDetailFrame::HeaderDetailFrame(ParamPanel::Variant variant) : m_variant(variant)
{
    // Created first, because the grid and the navigator buttons below bind to it.
    client_dttable = zx::tpl::newDataSet(this, "client_dttable");

    Panel3 = new ParamPanel(variant, this);
    // The panel goes to index 1 only when the window's layout is a QVBoxLayout; otherwise it is
    // left out of any layout.
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(1, Panel3);
    // Panel commands run through run(), so they share the window's command guard.
    Panel3->runGuarded = [this](const std::function<void()>& command) { run(command); };
    // Editable is read on every call, so a later change by applyFormRights reaches the panel.
    Panel3->editable = [this] { return int(Editable); };
    // A header code typed and left however is looked up as Enter looks it up.
    Panel3->codeTyped = [this](const QString& fieldId) {
        noteTypedCode(client_hdtable, fieldId, nullptr, [this, fieldId] { Panel3->HDKeyDown(fieldId); });
    };

    dbg1->setDataSet(client_dttable);
    // In a window that may not edit, every typed character is replaced by a null character.
    dbg1->onKeyPress = [this](QChar& c) {
        if (!Editable)
            c = QChar();
    };
    DBNavigator1 = new QWidget(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    const struct {
        const char* text;
        Move move;
    } moves[] = {{"|<", Move::First}, {"<", Move::Prior}, {">", Move::Next}, {">|", Move::Last}};
    for (const auto& m : moves) {
        auto* b = new QToolButton(DBNavigator1);
        b->setText(QString::fromLatin1(m.text));
        // Without focus, clicking a navigator button leaves the keyboard where it was.
        b->setFocusPolicy(Qt::NoFocus);
        navigateOn(b, client_dttable, m.move);
        nav->addWidget(b);
    }
    if (auto* bottom = qobject_cast<QHBoxLayout*>(Panel1->layout()))
        bottom->insertWidget(bottom->indexOf(Label1), DBNavigator1);

    client_dttable->on(zx::DataSetEvent::AfterInsert, [this](zx::DataSet&) { client_dttableAfterInsert(); });
    client_dttable->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { dtTableAfterScroll(); });
    // The counter is refreshed on scroll, on a count change and on a current-row change; the
    // qualified calls here skip virtual dispatch, while the AfterScroll handler above dispatches
    // virtually.
    onCountChange(*client_dttable, [this] { HeaderDetailFrame::dtTableAfterScroll(); });
    connect(client_dttable, &zx::DataSet::currentChanged, this, [this] { HeaderDetailFrame::dtTableAfterScroll(); });
}

// ---------------------------------------------------------------- Init parts

bool HeaderDetailFrame::initHeaderDetailWindow()
{
    initWindow();
    // Meta-form ids above 9000 are refused by the parameter panel only.
    if (m_variant == ParamPanel::Variant::Type10 && FormId > MetaFormThreshold) {
        close();
        return false;
    }
    // Without a main window the three colours keep their default, invalid QColor values.
    if (mainform) {
        FooterColor = mainform->FooterColor;
        KeyInputColor = mainform->KeyInputColor;
        ReadOnlyColor = mainform->ReadOnlyColor;
    }
    // The generic data slots point at this template's two datasets; there is no third table.
    HeadData = client_hdtable;
    DetailData = client_dttable;
    ThirdData = nullptr;
    return true;
}

zx::svc::Caller HeaderDetailFrame::caller() const
{
    zx::svc::Caller c = ListFrame::caller();
    c.structure = zx::svc::Structure::HeadDetail;
    c.detailQuery = client_dttable;
    return c;
}

void HeaderDetailFrame::lookUpCell(const QString& field)
{
    // An inactive or empty detail set gets no lookup.
    if (!client_dttable || !client_dttable->isActive() || client_dttable->isEmpty())
        return;
    // The detail set is returned to browse mode before the lookup reads the current row.
    client_dttable->checkBrowseMode();
    // Clearing the dependent fields needs an editable window, but the lookup itself runs in either
    // case.
    if (Editable)
        mainform->emptyrefdata(caller(), field, zx::svc::Side::Detail);
    mainform->ButtonClick(caller(), field, zx::svc::Side::Detail, zx::svc::ByButton::Enter, dbg1);
}

QString HeaderDetailFrame::fieldQuery() const
{
    // Header definitions first, each side in its own order.
    return zx::fieldsSql({.formid = FormId, .order = zx::FieldOrder::HeadflagStatisid});
}

void HeaderDetailFrame::initTableKey()
{
    // Key rows are read for the detail table named by the form's dttable setting, with the name
    // quoted into the SQL.
    zx::tpl::openWith(*data_tablekey, conn(),
                      QStringLiteral("select * from _systablekey where tablename=")
                          + zx::sql::quoted(gformText(QStringLiteral("dttable"))));
}

void HeaderDetailFrame::initSavedQueries()
{
    Panelquery->FormId = FormId;
    Panelquery->FormType = FormType;
    Panelquery->HeadFlag = 1; // conditions on the detail fields
    Panelquery->UserName = mainform ? mainform->UserName : QString();
    Panelquery->openConditions(conn());
}

void HeaderDetailFrame::initKeyFields()
{
    // Key fields are resolved only for an open detail set, matched against its own field names.
    if (client_dttable && client_dttable->isActive())
        client_dttable->setKeyFields(
            zx::resolveKeyFields(conn(), gformText(QStringLiteral("dttable")), client_dttable->fieldNames()));
}

QString HeaderDetailFrame::printMenuQuery() const
{
    // Type10 keeps the base print menu; the other variants use the profile menu.
    if (m_variant == ParamPanel::Variant::Type10)
        return ListFrame::printMenuQuery();
    return profilePrintMenuQuery();
}

void HeaderDetailFrame::applyFormRights()
{
    if (!mainform || mainform->FullRights == 1) {
        showEditButtons();
    } else {
        // Without a row for the form the user holds none of its rights.
        int add = 0, del = 0, modify = 0, save = 0;
        // If the rights set is closed or has no row for this form, all four rights stay 0.
        if (zx::DataSet* rights = mainform->data_formright;
            rights && rights->isActive() && rights->locate(QStringLiteral("formid"), FormId)) {
            add = rights->fieldByName(QStringLiteral("adddata"))->asInteger();
            del = rights->fieldByName(QStringLiteral("deldata"))->asInteger();
            modify = rights->fieldByName(QStringLiteral("modifydata"))->asInteger();
            save = rights->fieldByName(QStringLiteral("savedata"))->asInteger();
        }
        BT_ADD->setVisible(add != 0);
        SavedEnabled.add = add != 0;
        BT_Del->setVisible(del != 0);
        SavedEnabled.del = del != 0;
        Editable = modify != 0;
        BT_save->setVisible(save != 0);
        BT_cancel->setVisible(save != 0);
        // One save right governs both the save and the cancel buttons.
        SavedEnabled.save = SavedEnabled.cancel = save != 0;
    }
    // The find button is shown whatever the rights are.
    BT_find->show();
}

void HeaderDetailFrame::appendAccessFilter()
{
    BaseSQL += zx::svc::accessConditions(conn(), FormId, mainform ? mainform->UserCode : QString(), true,
                                         zx::svc::AccessRule::EveryUser);
}

void HeaderDetailFrame::beginHeaderPanel()
{
    // The panel takes the window's width now; later resizes lay it out again.
    if (layout())
        layout()->activate();
    Panel3->FormId = FormId;
    Panel3->HeadData = client_hdtable;
    Panel3->DetailData = client_dttable;
    Panel3->ThirdData = nullptr;
    Panel3->FieldDefs = data_gfield;
    // These colours are set by initHeaderDetailWindow, so that step must run first.
    Panel3->ReadOnlyColor = ReadOnlyColor;
    Panel3->KeyInputColor = KeyInputColor;
    Panel3->beginBuild();
}

void HeaderDetailFrame::openHeaderRecord()
{
    Panel3->finishBuild();
    // The field-change handlers are registered only after append returns, so defaults written
    // while appending do not reach client_HDChange; link fields missing from the record are
    // skipped.
    client_hdtable->append();
    for (const QString& f : Panel3->DataLinkFields)
        if (client_hdtable->findField(f))
            client_hdtable->onFieldChange(f, [this](zx::Field& field) { client_HDChange(field); });
}

void HeaderDetailFrame::usePrintButtonClick()
{
    // MenuButtonPopup splits the button: a click runs BT_printClick under the guard, and the arrow
    // opens the menu.
    BT_print->setPopupMode(QToolButton::MenuButtonPopup);
    connect(BT_print, &QToolButton::clicked, this, [this] { run([this] { BT_printClick(); }); });
}

QString HeaderDetailFrame::linkConditions() const
{
    return Panel3->linkConditions();
}

bool HeaderDetailFrame::headerChecked(const QString& message)
{
    // Committing first means text still sitting in an editor counts toward the check.
    Panel3->commitEditors();
    if (Panel3->headerComplete())
        return true;
    // The message is shown over this window, and the false result makes the caller stop.
    zx::showMessage(message, this);
    return false;
}

ListFrame::SaveRules HeaderDetailFrame::saveRules() const
{
    // The detail set is stored with head flag 1.
    return {client_dttable, 1, true};
}

bool HeaderDetailFrame::saveAllowed()
{
    return headerChecked(SaveRefused);
}

void HeaderDetailFrame::BT_saveClick()
{
    saveRows();
}

QList<QStringList> HeaderDetailFrame::definitions(bool detail, const QStringList& columns) const
{
    QList<QStringList> out;
    const zx::DataSet& defs = *data_gfield;
    // Rows are read by index, so the definitions' cursor never moves; a requested column the set
    // lacks yields empty strings.
    const int hf = defs.fieldIndex(QStringLiteral("headflag"));
    QList<int> idx;
    for (const QString& c : columns)
        idx << defs.fieldIndex(c);
    for (int r = 0; r < defs.rowCount(); ++r) {
        // A headflag of "1" is taken as a detail definition; "0", an empty value or any other text
        // that toInt reads as 0 counts as header.
        if ((defs.text(r, hf).toInt() != 0) != detail)
            continue;
        QStringList row;
        for (int i : idx)
            row << (i >= 0 ? defs.text(r, i) : QString());
        out << row;
    }
    return out;
}

// ---------------------------------------------------------------- new records

void HeaderDetailFrame::client_hdtableAfterInsert()
{
    zx::svc::DefaultValueOptions options;
    options.tokens = zx::svc::TokDate | zx::svc::TokDateTime | zx::svc::TokUser;
    // With skipOwnFieldNames, an initvalue that names a header field is not resolved from the
    // record.
    options.skipOwnFieldNames = true;
    const QString user = mainform ? mainform->UserName : QString();
    const QDateTime now = QDateTime::currentDateTime();
    for (const QStringList& d : definitions(false, {QStringLiteral("fieldid"), QStringLiteral("initvalue")})) {
        // Definitions without an initvalue keep whatever the field already holds.
        if (d.at(1).isEmpty())
            continue;
        // A definition that is not visible has no header field to take its default.
        zx::Field* target = client_hdtable->findField(d.at(0));
        if (!target)
            continue;
        // When the token yields nothing, the field is left as it is.
        if (const std::optional<QString> v = zx::svc::DefaultValueToken(d.at(1), user, now, options, client_hdtable))
            target->setAsString(*v);
    }
}

QString HeaderDetailFrame::newDetailRowId()
{
    return mainform->getrowid(gformText(QStringLiteral("dttable")));
}

void HeaderDetailFrame::client_dttableAfterInsert()
{
    ReadyOff off(*this, true);
    if (zx::Field* rowid = client_dttable->findField(QStringLiteral("rowid"))) {
        QString id;
        try {
            id = newDetailRowId();
        } catch (...) {
            // A row without its id is not kept: the add is refused with the error.
            if (client_dttable->state() == zx::DataSetState::Insert)
                client_dttable->discardEdit();
            throw;
        }
        rowid->setAsString(id);
    }
    zx::svc::DefaultValueOptions options;
    options.tokens = zx::svc::TokDay | zx::svc::TokUser;
    // Detail defaults may copy values from the header record.
    options.headForCopies = client_hdtable;
    const QString user = mainform ? mainform->UserName : QString();
    const QDateTime now = QDateTime::currentDateTime();
    for (const QStringList& d : definitions(true, {QStringLiteral("fieldid"), QStringLiteral("initvalue")})) {
        if (d.at(1).isEmpty())
            continue;
        zx::Field* target = client_dttable->findField(d.at(0));
        if (!target)
            continue;
        if (const std::optional<QString> v = zx::svc::DefaultValueToken(d.at(1), user, now, options, client_dttable))
            target->setAsString(*v);
    }
}

void HeaderDetailFrame::dtTableAfterScroll()
{
    if (!client_dttable || !client_dttable->isActive())
        return;
    // An empty detail set shows a blank counter instead of a count.
    Label1->setText(client_dttable->rowCount() < 1 ? QString() : counterText(*client_dttable));
}

// ---------------------------------------------------------------- menus and links

void HeaderDetailFrame::FrosenClick()
{
    // Each grid and print menu item needs a complete header first and shows the save-refusal text
    // when it is not.
    if (headerChecked(SaveRefused))
        ListFrame::FrosenClick();
}

void HeaderDetailFrame::GridshowchangeClick()
{
    // 1 selects the detail side, matching gridHeadFlag.
    if (headerChecked(SaveRefused))
        openColumnDialog(1);
}

void HeaderDetailFrame::GridcontrolClick()
{
    if (headerChecked(SaveRefused))
        openLayoutDialog(1);
}

void HeaderDetailFrame::printdesignClick()
{
    if (headerChecked(SaveRefused))
        ListFrame::printdesignClick();
}

void HeaderDetailFrame::PrintMenuItemsClick(QAction* item)
{
    if (headerChecked(SaveRefused))
        ListFrame::PrintMenuItemsClick(item);
}

void HeaderDetailFrame::BT_printClick()
{
    // Does nothing when there is no diagnostics window.
    if (debugform)
        debugform->showInFront();
}

void HeaderDetailFrame::PopupMenuItemsClick(QAction* item)
{
    // The item's data carries the link's sortid; if no link matches, nothing happens.
    if (!data_linktable->locate(QStringLiteral("sortid"), item->data().toInt()))
        return;
    mainform->linkClick(data_linktable, caller());
}

void HeaderDetailFrame::Action1Execute(int tag)
{
    // The tag tests are independent, so after a delete or the meta form, a link with the same
    // sortid still runs if one exists.
    if (tag == ActionDelete)
        BT_DelClick();
    if (tag == ActionMetaForm)
        runMetaForm();
    if (!data_linktable->isActive() || !data_linktable->locate(QStringLiteral("sortid"), tag))
        return;
    // The actions hand on the detail rows only where the template says so.
    zx::svc::Caller c = caller();
    // By default actionDetail is null, so the link gets no detail rows.
    c.detail = actionDetail();
    mainform->linkClick(data_linktable, c);
}

// ---------------------------------------------------------------- window group

void HeaderDetailFrame::closeEvent(QCloseEvent* event)
{
    // The grid is detached before the dataset is deleted so it never holds a deleted set;
    // DetailData is cleared too, and the base close runs last.
    dbg1->setDataSet(nullptr);
    delete client_dttable;
    client_dttable = nullptr;
    DetailData = nullptr;
    ListFrame::closeEvent(event);
}
