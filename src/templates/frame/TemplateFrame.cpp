/*
 * Implements one window class for several templates, each set by its row of traits(): the
 * constructor creates the data sets, the field panel and the document buttons that row asks for.
 * Status display reads the current header record through headText and sets editability, the status
 * label, the buttons and the grid operations to match. lookup runs the LookupRule for this
 * template and trigger, then hands over to mainform's ButtonClick. Formula handlers are registered
 * whenever field definitions open; they call calctotal and carry sums from sub-lines to lines and
 * from lines to the header. Most handlers return early while Ready is false, so code that writes
 * fields itself turns Ready off with ReadyOff to keep them quiet.
 */
#include "templates/frame/TemplateFrame.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/db/StoredProc.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/TaskButton.h"
#include "shell/Counters.h"
#include "shell/FieldTokens.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "shell/myformat.h"
#include "shell/myprintformat.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/FieldPanel.h"
#include "templates/frame/LookupCodes.h"
#include "templates/frame/QueryPanel.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace svc = zx::svc;

namespace {

using zx::tpl::newDataSet;
using zx::tpl::openWith;

using Trigger = TemplateFrame::Trigger;
using CanEdit = TemplateFrame::CanEdit;

// A record put into edit and posted again, so that what a lookup reads is stored.
void editPost(zx::DataSet* ds, bool edit = true)
{
    if (!ds || !ds->isActive())
        return;
    // An empty set in browse has no record to edit or post.
    if (ds->state() == zx::DataSetState::Browse && ds->isEmpty())
        return;
    // With edit false only post runs, on the record in whatever state it already has.
    if (edit)
        ds->edit();
    ds->post();
}

// How one template runs a lookup from one trigger: what it does first, whether it clears
// the dependent fields, and the lookup service's arguments besides the window's record.
struct LookupRule {
    TemplateKind kind;
    Trigger trigger;
    // Each value matches one case of lookup's switch, which runs before the lookup itself.
    // ReadyOff sets Ready false; the EditPost values run editPost on the header, the line or the
    // sub-line; HeadPost posts without editing; HeadEdit only puts a non-empty header into edit.
    enum Before { None, ReadyOff, HeadEditPost, HeadPostReadyOff, HeadPost, HeadEdit, DetailEditPost, ThirdEditPost };
    Before before = None;
    // WhenEditable looks at Editable when the lookup runs, so on a locked document the dependent
    // fields are kept; Always clears whatever the status.
    enum Clear { NoClear, Always, WhenEditable };
    Clear clear = NoClear;  // the fields that depend on this one, on its side
    // Ready is turned on after clearing, so emptyrefdata runs with Ready as the before step left
    // it; for a ReadyOff rule, that is off.
    bool readyOn = false;   // Ready on before the lookup
    svc::Side side = svc::Side::Head;
    svc::ByButton byButton = svc::ByButton::Button;
    enum Grid { NoGrid, Dbg1, Dbg2 };
    Grid grid = NoGrid;     // the caller's grid the service moves in
};

// The rule of a template's trigger; none where the trigger opens no lookup there.
const LookupRule* lookupRule(TemplateKind kind, Trigger trigger)
{
    using R = LookupRule;
    using T = Trigger;
    using S = svc::Side;
    constexpr svc::ByButton Enter = svc::ByButton::Enter;
    // A field left out of a row takes the struct's default: no before step, no clearing, the
    // header side, a button press and no grid. For example, Type05's HeadButton turns Ready off,
    // clears when editable, turns Ready on and looks up on the header with no grid.
    static const LookupRule rules[] = {
        {.kind = TemplateKind::Type05, .trigger = T::HeadButton, .before = R::ReadyOff, .clear = R::WhenEditable, .readyOn = true},
        {.kind = TemplateKind::Type05, .trigger = T::HeadEnter, .before = R::HeadEditPost, .readyOn = true, .byButton = Enter},
        {.kind = TemplateKind::Type05, .trigger = T::DetailButton, .readyOn = true, .side = S::Detail, .grid = R::Dbg1},
        {.kind = TemplateKind::Type05, .trigger = T::DetailEnter, .before = R::DetailEditPost, .readyOn = true,
         .side = S::Detail, .byButton = Enter, .grid = R::Dbg1},
        // A lookup on a locked document only shows: it clears nothing that depends on the field.
        {.kind = TemplateKind::Type08, .trigger = T::HeadButton, .clear = R::WhenEditable},
        {.kind = TemplateKind::Type08, .trigger = T::HeadEnter, .clear = R::WhenEditable, .byButton = Enter},
        {.kind = TemplateKind::Type08, .trigger = T::DetailButton, .clear = R::WhenEditable, .side = S::Detail,
         .grid = R::Dbg1},
        {.kind = TemplateKind::Type08, .trigger = T::DetailEnter, .before = R::DetailEditPost, .clear = R::WhenEditable,
         .side = S::Detail, .byButton = Enter, .grid = R::Dbg1},
        {.kind = TemplateKind::Type08, .trigger = T::ThirdButton, .clear = R::WhenEditable, .side = S::SubDetail,
         .grid = R::Dbg2},
        {.kind = TemplateKind::Type08, .trigger = T::ThirdEnter, .before = R::ThirdEditPost, .clear = R::WhenEditable,
         .side = S::SubDetail, .byButton = Enter, .grid = R::Dbg2},
        {.kind = TemplateKind::Type16, .trigger = T::HeadButton, .before = R::ReadyOff, .clear = R::WhenEditable, .readyOn = true},
        {.kind = TemplateKind::Type16, .trigger = T::HeadEnter, .before = R::HeadPostReadyOff, .clear = R::WhenEditable,
         .readyOn = true, .byButton = Enter},
        {.kind = TemplateKind::Type18, .trigger = T::HeadButton, .clear = R::Always},
        {.kind = TemplateKind::Type18, .trigger = T::HeadEnter, .before = R::HeadPost, .byButton = Enter},
        {.kind = TemplateKind::Type18, .trigger = T::DetailButton, .side = S::Detail, .grid = R::Dbg1},
        {.kind = TemplateKind::Type38, .trigger = T::HeadButton, .clear = R::Always, .grid = R::Dbg1},
        {.kind = TemplateKind::Type38, .trigger = T::HeadEnter, .before = R::HeadPost, .byButton = Enter, .grid = R::Dbg1},
        {.kind = TemplateKind::Type38, .trigger = T::DetailButton, .before = R::DetailEditPost, .clear = R::Always,
         .side = S::Detail, .grid = R::Dbg1},
        // The operation form's parameters open their lookups as the other forms' do.
        {.kind = TemplateKind::Type22, .trigger = T::HeadButton, .before = R::HeadEdit},
        {.kind = TemplateKind::Type22, .trigger = T::HeadEnter, .byButton = Enter},
        {.kind = TemplateKind::Type06, .trigger = T::DetailButton, .side = S::Detail, .grid = R::Dbg1},
    };
    // Each kind and trigger pair appears at most once, so the first match is the only one. A pair
    // that is not listed, such as Type16 with DetailButton, gets nullptr.
    for (const LookupRule& r : rules)
        if (r.kind == kind && r.trigger == trigger)
            return &r;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- the table

const TemplateFrame::Traits& TemplateFrame::traits(TemplateKind kind)
{
    using C = StripCaption;
    using E = Excel;
    using Q = QueryPanel::Operators;
    // The table has one row per template kind. Fields a row leaves out keep Traits' defaults, so a
    // row names only where its template differs.
    static const Traits rows[] = {
        {.kind = TemplateKind::Type05, .formType = 5, .gridMenu = true, .gridHeadFlag = 1, .freezeLastColumn = true,
         .printDesign = true, .excel = E::Command, .links = true, .caption = C::FormNameDocCode,
         .freed = FreeHead | FreeDetail, .linkDetail = true, .returnSide = svc::Side::Detail, .canEdit = CanEdit::Editable,
         .linkGrid = true, .panel = true, .detailGrid = true, .docTables = 2,
         .lineOperations = LineOperations::ButtonsAfterOpening, .lockedLineKeys = LockedKeys::CopyOnly,
         .cellClears = true},
        {.kind = TemplateKind::Type08, .formType = 8, .gridHeadFlag = 1, .printDesign = true, .excel = E::Command,
         .links = true, .caption = C::FormNameDocCode, .freed = FreeHead | FreeDetail | FreeThird,
         .linkDetail = true, .linkThirdQuery = true, .canEdit = CanEdit::Editable, .linkGrid = true, .panel = true,
         .detailGrid = true, .structure = svc::Structure::ThreeTables, .docTables = 3,
         .lockedLineKeys = LockedKeys::None, .keysFromProcedure = true},
        {.kind = TemplateKind::Type16, .formType = 16, .printDesign = true, .excel = E::Disabled, .links = true,
         .caption = C::FormNameDocCode, .canEdit = CanEdit::Editable, .panel = true, .docTables = 1},
        {.kind = TemplateKind::Type18, .formType = 18, .gridMenu = true, .gridHeadFlag = 1, .printDesign = true,
         .excel = E::Command, .links = true, .freed = FreeHead | FreeDetail, .linkDetail = true,
         .canEdit = CanEdit::Always, .linkGrid = true, .panel = true, .detailGrid = true,
         .conditionPanel = QueryPanel::HostTraits{.headFlag = 1, .operators = Q::PerRow}},
        {.kind = TemplateKind::Type38, .formType = 38, .gridMenu = true, .gridHeadFlag = 1, .printDesign = true,
         .excel = E::Command, .links = true, .freed = FreeHead | FreeDetail, .linkDetail = true,
         .canEdit = CanEdit::Always, .linkGrid = true, .panel = true, .detailGrid = true,
         .conditionPanel = QueryPanel::HostTraits{.shownAtOpening = true, .headFlag = 1, .operators = Q::PerRow}},
        {.kind = TemplateKind::Type22, .formType = 22, .canEdit = CanEdit::Always, .panel = true, .printButton = false},
        {.kind = TemplateKind::Type09, .formType = 9, .gridMenu = true, .printDesign = true, .excel = E::Command,
         .links = true, .caption = C::FormNameList, .listTypeForDialogs = true, .linkGrid = true,
         .conditionPanel = QueryPanel::HostTraits{.operators = Q::FirstChosen}},
        {.kind = TemplateKind::Type06, .formType = 6, .links = true, .linkGrid = true,
         .structure = svc::Structure::Single,
         .conditionPanel = QueryPanel::HostTraits{.operators = Q::FirstChosen}},
        {.kind = TemplateKind::Type24, .formType = 24, .caption = C::FileQuery, .freed = 0, .printButton = false},
    };
    // The row count must equal TemplateKinds, so a kind added without its row stops the build.
    static_assert(std::extent_v<decltype(rows)> == TemplateKinds);
    return rowOf(rows, kind);
}

// ---------------------------------------------------------------- the window

TemplateFrame::TemplateFrame(TemplateKind kind, const FormSetup& setupForm) : ListFrame(setupForm), m_kind(kind)
{
    const Traits& t = traits();
    FormType = t.formType;
    client_dttable = newDataSet(this, "client_dttable");
    // The row counter is only rewritten while Ready, so rows loaded with Ready off do not redraw
    // it one by one.
    onCountChange(*client_dttable, [this] {
        if (Ready)
            showRowPosition();
    });
    // Only sub-detail templates get the sub-line data set and its field definitions. Elsewhere
    // both stay null, and the code below checks for that.
    if (hasSubDetail()) {
        client_detailtable = newDataSet(this, "client_detailtable");
        data_detailgfield = newDataSet(this, "data_detailgfield");
    }
    // Rows that go as a set (deleted, a new row cancelled, an edit cancelled) change the
    // sums without a change of the summed field: the sums are carried up again.
    if (hasDetailLines()) {
        for (const auto e : {zx::DataSetEvent::AfterDelete, zx::DataSetEvent::AfterDiscardEdit}) {
            client_dttable->on(e, [this](zx::DataSet&) {
                if (Ready)
                    carryHeaderSums();
            });
            if (client_detailtable)
                client_detailtable->on(e, [this](zx::DataSet&) {
                    if (Ready) {
                        // The order matters: the sub-line sums go into the line first, so the
                        // header sum that follows already sees the line's new total.
                        carrySubDetailSums();
                        carryHeaderSums();
                    }
                });
        }
    }
    // A document's formula fields recompute, and carry their sums up, when they change:
    // watched afresh whenever their definitions are read.
    if (isDocument()) {
        // Every open of the definitions registers the handlers again; watchFormulaFields drops the
        // earlier ones first, so a reopen does not double them.
        data_gfield->on(zx::DataSetEvent::AfterOpen, [this](zx::DataSet&) { watchFormulaFields(); });
        if (data_detailgfield)
            data_detailgfield->on(zx::DataSetEvent::AfterOpen, [this](zx::DataSet&) { watchSubLineFormulas(); });
    }
    FooterColor = zx::fmt::bgrColor(0xC8D0D4);
    // The key-input and read-only colours come from the main form when there is one, and from
    // fixed values otherwise. The footer colour is always the fixed one.
    KeyInputColor = mainform ? mainform->KeyInputColor : zx::fmt::bgrColor(0xF0FFFF);
    ReadOnlyColor = mainform ? mainform->ReadOnlyColor : zx::fmt::bgrColor(0xE7E7E7);

    // The cast assumes the base window's layout is a vertical box layout.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QWidget* gridArea = dbg1->parentWidget();
    // A window built from a form setup takes Panel3 and the other parts by name from that form
    // instead of creating them.
    const bool fromForm = bool(setupForm);
    if (t.panel && fromForm) {
        Panel3 = formPart<FieldPanel>("Panel3");
        Panel3->setHost(kind, panelHost());
    } else if (t.panel) {
        Panel3 = new FieldPanel(kind, panelHost(), this);
        // The panel goes below the item at index 0. It takes stretch 1 only when there is no
        // detail grid, and so fills the room the hidden grid leaves.
        layout->insertWidget(1, Panel3, t.detailGrid ? 0 : 1);
    }
    if (t.detailGrid)
        dbg1->setDataSet(client_dttable);
    // A panel-only template hides the grid area. Unless the panel fills the window, a stretch
    // below the panel pushes it to the top.
    if (t.panel && !t.detailGrid && !fromForm) {
        gridArea->hide();
        layout->setStretchFactor(gridArea, 0);
        if (!FieldPanel::traits(kind).fillsWindow)
            layout->insertStretch(2, 1);
    }
    if (!t.gridMenu)
        dbg1->setContextMenuPolicy(Qt::NoContextMenu);
    if (!t.printDesign)
        N_printdesign->setVisible(false);
    // Disabled greys the Excel entry out, None hides it, and Command leaves it as it is.
    if (t.excel == Excel::Disabled)
        N_excel->setEnabled(false);
    if (t.excel == Excel::None)
        N_excel->setVisible(false);
    if (!t.printButton)
        BT_print->hide();
    if (!t.links)
        BT_link->hide();
    if (isDocument())
        buildDocumentParts(fromForm);
    // Only templates with detail lines filter the keys typed in the line grid.
    if (hasDetailLines())
        dbg1->onKeyPress = [this](QChar& c) { dbg1KeyPress(c); };
}

TemplateFrame::~TemplateFrame() = default;

void TemplateFrame::buildDocumentParts(bool fromForm)
{
    // From a form setup, the buttons and labels are only fetched: no renaming, no new widgets, and
    // no row-button hiding.
    if (fromForm) {
        BT_postdata = formPart<QToolButton>("BT_postdata");
        BT_adddoc = formPart<QToolButton>("BT_adddoc");
        BT_deldoc = formPart<QToolButton>("BT_deldoc");
        statusLable = formPart<QLabel>("statusLable");
        Label2 = formPart<QLabel>("Label2");
        return;
    }
    BT_find->setText(QStringLiteral("清单"));
    BT_find->setToolTip(BT_find->text());
    // These object names use the spelling that button() and the Rights keys use for the two row
    // buttons.
    BT_ADD->setObjectName(QStringLiteral("BT_add"));
    BT_Del->setObjectName(QStringLiteral("BT_DEL"));
    BT_postdata = addToolButton("BT_postdata", QStringLiteral("确认"), 15);
    BT_adddoc = addToolButton("BT_adddoc", QStringLiteral("新单"), 10);
    BT_deldoc = addToolButton("BT_deldoc", QStringLiteral("删单"), 4);
    // The row buttons act on lines: the single-table document has none.
    if (!hasDetailLines()) {
        BT_ADD->hide();
        BT_Del->hide();
    }

    statusLable = new QLabel(QStringLiteral("未确认"), Panel2);
    statusLable->setObjectName(QStringLiteral("statusLable"));
    statusLable->setAlignment(Qt::AlignCenter);
    statusLable->setFixedWidth(hasDetailLines() ? 89 : 117);
    QFont f = statusLable->font();
    f.setBold(true);
    f.setPixelSize(21);
    statusLable->setFont(f);
    Panel2->layout()->addWidget(statusLable);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The creator line goes first in Panel1 with stretch 1, so it takes the panel's free width.
    static_cast<QBoxLayout*>(Panel1->layout())->insertWidget(0, Label2, 1);
}

// Maps each rights name to its member. The result is nullptr for an unknown name, or where the
// member was never built.
QToolButton* TemplateFrame::button(const QString& name) const
{
    if (name == QLatin1String("BT_add"))
        return BT_ADD;
    if (name == QLatin1String("BT_DEL"))
        return BT_Del;
    if (name == QLatin1String("BT_save"))
        return BT_save;
    if (name == QLatin1String("BT_cancel"))
        return BT_cancel;
    if (name == QLatin1String("BT_adddoc"))
        return BT_adddoc;
    if (name == QLatin1String("BT_deldoc"))
        return BT_deldoc;
    if (name == QLatin1String("BT_postdata"))
        return BT_postdata;
    return nullptr;
}

void TemplateFrame::recordRights()
{
    for (const char* name : {"BT_add", "BT_DEL", "BT_save", "BT_cancel", "BT_adddoc", "BT_deldoc", "BT_postdata"}) {
        const QString n = QString::fromLatin1(name);
        // Status displays show a button only where Rights holds true, so what is recorded here
        // caps every later display. This must run before a status hides a button that the rights
        // give.
        Rights[n] = shown(button(n));
        // A button the rights give keeps its place while the document's status hides it:
        // the buttons after it do not move under the pointer between two clicks.
        if (QToolButton* b = button(n); b && Rights[n]) {
            QSizePolicy policy = b->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            b->setSizePolicy(policy);
        }
    }
    // RightModify takes whatever Editable holds at this moment.
    RightModify = Editable;
}

// ---------------------------------------------------------------- status

QString TemplateFrame::headText(const QString& column) const
{
    // The result is an empty string when there is no header set, it is not open, there is no
    // current row, or the column is missing. Callers read the empty string as no document.
    if (!client_hdtable || !client_hdtable->isActive() || client_hdtable->currentRow() < 0)
        return {};
    const zx::Field* f = client_hdtable->findField(column);
    return f ? f->asString() : QString();
}

std::optional<doc::DocStatus> TemplateFrame::currentStatus() const
{
    // No current header row gives a default status, not an empty optional.
    if (client_hdtable->currentRow() < 0)
        return doc::DocStatus{};
    // The form's before-posting and after-posting status numbers are combined with the header's
    // own docstatus to give the text and the editability.
    const int P = doc::statusNumber(gformText(QStringLiteral("predocstatus")));
    const int Q = doc::statusNumber(gformText(QStringLiteral("postdocstatus")));
    return doc::DocStatusText(P, Q, doc::statusNumber(headText(QStringLiteral("docstatus"))));
}

void TemplateFrame::client_hdtableAfterScroll()
{
    // Scrolls made while loading, with Ready off, do not redraw the document.
    if (Ready)
        showCurrentDocument();
}

void TemplateFrame::showCurrentDocument()
{
    if (!client_hdtable || !isDocument())
        return;
    showPrintEntries();
    const std::optional<doc::DocStatus> status = currentStatus();
    if (status)
        showStatus(*status);
    // Every move of the header cursor queries the document's lines and sub-lines again.
    reloadDetails();
    updateTaskCaption();
    showCreatorLine();
    // Asked for by a command whose handlers are off, the lines' own scroll display
    // (the counter) does not run.
    showRowPosition();
}

void TemplateFrame::showStatus(const doc::DocStatus& status)
{
    setEditable(status.editable);
    statusLable->setText(status.text);
    // A status button shows only when the document is editable and the rights give it, so a button
    // the rights deny stays hidden on an editable document.
    for (const QString& name : doc::statusButtons(m_kind))
        if (QToolButton* b = button(name))
            b->setVisible(status.editable && Rights.value(name));
    if (!hasDetailLines())
        return;
    if (!status.editable) {
        dbg1->setAllowedOperations({});
    } else if (traits().lineOperations == LineOperations::All) {
        dbg1->setAllowedOperations(zx::DataGrid::AllOperations);
    } else {
        // The operations follow the buttons as they now stand; with neither row
        // button nor "保存" the grid keeps what it had.
        using Op = zx::DataGrid;
        // shown() is read after the loop above has set the buttons, so the grid follows this
        // status and not the one before it. For example, with "add" shown and "delete" hidden,
        // lines can be inserted, updated and appended but not deleted.
        const bool add = shown(BT_ADD);
        const bool del = shown(BT_Del);
        if (add && del)
            dbg1->setAllowedOperations(Op::AllOperations);
        else if (add)
            dbg1->setAllowedOperations(Op::OpInsert | Op::OpUpdate | Op::OpAppend);
        else if (del)
            dbg1->setAllowedOperations(Op::OpUpdate | Op::OpDelete);
        else if (shown(BT_save))
            dbg1->setAllowedOperations(Op::OpUpdate);
    }
}

void TemplateFrame::setEditable(bool on)
{
    Editable = on;
    // A list template only records the flag, which caller() and the key filters read; it touches
    // no widgets.
    if (!isDocument())
        return;
    if (Panel3)
        Panel3->setLocked(!on);
    // A locked document's lines take no edit; an editable one's operations are the
    // status display's and the rights'.
    if (!on && traits().detailGrid)
        dbg1->setAllowedOperations({});
    // The sub-detail rows are the document's as much as its lines are.
    if (dbg2)
        dbg2->setAllowedOperations(on ? zx::DataGrid::AllOperations : zx::DataGrid::Operations{});
}

void TemplateFrame::showPrintEntries()
{
    if (!isDocument() || !printmenu)
        return;
    // A report of no document prints an empty form that reads as a real one.
    const bool shows = client_hdtable && client_hdtable->isActive() && client_hdtable->currentRow() >= 0;
    // Separators and entries with no data are left alone; only the report entries follow whether a
    // document is shown.
    for (QAction* a : printmenu->actions())
        if (!a->isSeparator() && !a->data().toString().isEmpty())
            a->setEnabled(shows);
}

void TemplateFrame::applyOpeningStatus()
{
    showPrintEntries();
    const std::optional<doc::DocStatus> status = currentStatus();
    // With no status, the current flag is applied again to the panel and the grids.
    if (!status) {
        setEditable(Editable);
        return;
    }
    setEditable(status->editable);
    statusLable->setText(status->text);
    // At opening, buttons are only hidden, never shown, unlike showStatus, which also shows them
    // on an editable document.
    if (!status->editable)
        for (const QString& name : doc::statusButtons(m_kind))
            if (QToolButton* b = button(name))
                b->hide();
    if (hasDetailLines() && traits().lineOperations == LineOperations::ButtonsAfterOpening)
        dbg1->setAllowedOperations(status->editable ? zx::DataGrid::AllOperations : zx::DataGrid::Operations{});
}

void TemplateFrame::showRowPosition()
{
    zx::DataSet* d = client_dttable;
    if (!hasDetailLines() || !d || !d->isActive() || !Label1)
        return;
    Label1->setText(counterText(*d));
}

void TemplateFrame::showCreatorLine()
{
    if (!Label2)
        return;
    // The dates go out as raw values for creatorLine to format. There is a null value when there
    // is no current header row.
    const auto value = [this](const char* column) -> QVariant {
        const zx::Field* f = client_hdtable && client_hdtable->currentRow() >= 0
            ? client_hdtable->findField(QString::fromLatin1(column))
            : nullptr;
        return f ? f->value() : QVariant();
    };
    // A new document has no creator: the line of the document shown before goes.
    Label2->setText(doc::creatorLine(headText(QStringLiteral("entername")), value("enterdate"),
                                     headText(QStringLiteral("postname")), value("postdate")));
}

void TemplateFrame::reloadDetails()
{
    if (!hasDetailLines())
        return;
    const QString code = headText(QStringLiteral("doccode"));
    // A new document has no stored rows: rows stored under an empty or placeholder code
    // belong to no document and must not be taken over by its first save.
    const bool fresh = code.isEmpty() || code == doc::NewDocCode;
    const auto reload = [&](zx::DataSet* ds, const QString& table, const QString& key) {
        // "1=0" opens the table with its columns but no rows. Otherwise the code is quoted into
        // the text.
        const QString where = fresh ? QStringLiteral(" where 1=0") : QStringLiteral(" where doccode=") + zx::sql::quoted(code);
        openWith(*ds, conn(), QStringLiteral("select * from ") + zx::sql::identifier(table) + where);
        // The key field is rowid for lines and detailrowid for sub-lines.
        ds->setKeyFields({key});
    };
    reload(client_dttable, gformText(QStringLiteral("DTtable")), QStringLiteral("rowid"));
    client_dttable->first();
    // Sub-lines need a sub-detail template, the data set and a table name, and are skipped without
    // any one of them.
    if (!hasSubDetail() || !client_detailtable || DetailTableName.isEmpty())
        return;
    reload(client_detailtable, DetailTableName, QStringLiteral("detailrowid"));
    followDetailRow();
}

void TemplateFrame::followDetailRow()
{
    zx::DataSet* sub = client_detailtable;
    if (!hasSubDetail() || !sub || !sub->isActive() || !client_dttable)
        return;
    const zx::Field* rowid = client_dttable->isActive() && client_dttable->currentRow() >= 0
        ? client_dttable->findField(QStringLiteral("rowid"))
        : nullptr;
    // With no current line the filter key is empty.
    const QString parent = rowid ? rowid->asString() : QString();
    // A sub-line table without a rowid column cannot be linked to its lines, and a FieldError goes
    // to the caller.
    if (sub->fieldIndex(QStringLiteral("rowid")) < 0)
        throw zx::FieldError(QStringLiteral("字段 'rowid' 不存在"));
    // The rows whose rowid is the detail row's (rowid='<rowid>'), compared on the stored
    // text: every move of the detail row filters the document's sub-rows again.
    if (!sub->filter().isEmpty())
        sub->setFilter(QString());
    sub->setFilterKey(QStringLiteral("rowid"), parent);
    if (!sub->filtered())
        sub->setFiltered(true);
    sub->first();
}

bool TemplateFrame::hasList() const
{
    // Both the list window and its data set must still be live, because the list may have been
    // closed since it was opened.
    return ListDataSetRef && ListForm && mainform && mainform->isLive(ListForm) && mainform->isLive(ListDataSetRef);
}

bool TemplateFrame::stepList(int direction, QString& code)
{
    // With no list, false comes back and code is left as it was. Otherwise the code is empty when
    // the step leaves no current row or there is no doccode field.
    if (!hasList())
        return false;
    zx::DataSet* list = ListDataSetRef;
    // A negative direction steps back; zero or a positive one steps forward.
    if (direction < 0)
        list->prior();
    else
        list->next();
    const zx::Field* f = list->currentRow() >= 0 ? list->findField(QStringLiteral("doccode")) : nullptr;
    code = f ? f->asString() : QString();
    return true;
}

void TemplateFrame::showDocumentList(int listType)
{
    // An open list is brought to the front rather than opened a second time.
    if (hasList()) {
        ListForm->raise();
        ListForm->activateWindow();
        return;
    }
    // The setup function gives the new list this window's form and the list type before it loads.
    zx::FormTemplate* list = zx::openForm(
        listType,
        [this, listType](zx::FormTemplate& w) {
            w.FormId = FormId;
            w.ListType = listType;
        },
        false);
    if (!list)
        return;
    ListForm = list;
    // The list's header set is found by its object name. If it is missing, hasList stays false,
    // and the next call opens another list.
    ListDataSetRef = list->findChild<zx::DataSet*>(QStringLiteral("client_hdtable"));
    // A list that closed itself while opening is not shown.
    if (!list->isClosed())
        list->show();
}

void TemplateFrame::applyHeaderDefaults()
{
    zx::DataSet* h = client_hdtable;
    if (zx::Field* f = h->findField(QStringLiteral("docdate")))
        f->setAsString(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // doccode must exist, since fieldByName is used, while docdate is only set when present. The
    // placeholder code marks a new document for reloadDetails.
    h->fieldByName(QStringLiteral("doccode"))->setAsString(doc::NewDocCode);
    zx::svc::DefaultValueOptions options;
    options.tokens = zx::svc::TokDate | zx::svc::TokDateTime | zx::svc::TokUser; // "@day" stays literal
    options.skipOwnFieldNames = true;
    zx::svc::applyInitValues(*h, *data_gfield, 0, mainform ? mainform->UserName : QString(), options);
}

void TemplateFrame::issueRowId(zx::DataSet* ds, const QString& field)
{
    QString id;
    // The id must not be one the row's table stores already.
    const QString table = ds == client_detailtable ? DetailTableName
        : ds == client_dttable                     ? gformText(QStringLiteral("dttable"))
                                                   : gformText(QStringLiteral("hdtable"));
    try {
        // The procedure path is used only where the template row asks for it and the procedure
        // exists; unusedId calls it for candidate ids. mainform must not be null here.
        if (traits().keysFromProcedure && mainform->rowidproc) {
            id = zx::svc::unusedId(conn(), table, field, [] {
                mainform->rowidproc->execProc();
                return mainform->rowidproc->param(QStringLiteral("@XXXX")).toString();
            });
        } else {
            id = mainform->getrowid(table, field);
        }
    } catch (...) {
        // On failure the row's edit is discarded, so no row is left without an id, and the error
        // then goes to the caller.
        ds->discardEdit();
        throw;
    }
    ds->fieldByName(field)->setAsString(id);
}

doc::DocumentHost::SumPairs TemplateFrame::sumPairs() const
{
    // Each list is paired by position with the one it sums into: lines into the header, and
    // sub-lines into lines.
    return {.lineFields = DetailSumFields,
            .headerFields = MasterSumFields,
            .subLineFields = SUBDetailSumFields,
            .lineFieldsOfSubLines = SUBMasterSumFields,
            .subLineTable = DetailTableName};
}

void TemplateFrame::writeLog(doc::LogEvent event)
{
    doc::LogRow row;
    row.formid = gformInt(QStringLiteral("formid"));
    row.formname = gformText(QStringLiteral("formname"));
    row.hdtable = gformText(QStringLiteral("hdtable"));
    // The code, date and status come from the current header, and are empty when there is none.
    row.doccode = headText(QStringLiteral("doccode"));
    row.docdate = headText(QStringLiteral("docdate"));
    row.docstatus = doc::statusNumber(headText(QStringLiteral("docstatus")));
    row.usercode = mainform ? mainform->UserCode : QString();
    row.username = mainform ? mainform->UserName : QString();
    row.event = event;
    doc::writeLog(conn(), m_kind, row);
}

void TemplateFrame::rereadHeaderRow()
{
    zx::DataSet* h = client_hdtable;
    // The record is only re-read while browsing a current row with nothing pending, so the user's
    // own changes are never overwritten.
    if (!h || !h->isActive() || h->currentRow() < 0 || h->state() != zx::DataSetState::Browse || h->hasPending())
        return;
    QSqlQuery q = conn().query(QStringLiteral("select * from ") + gformTable(QStringLiteral("hdtable"))
                                   + QStringLiteral(" where doccode=?"),
                               {headText(QStringLiteral("doccode"))});
    if (!q.next())
        return;
    // The stored values are written with Ready off, so no change handler computes on them.
    ReadyOff off(*this);
    const QSqlRecord stored = q.record();
    for (int i = 0; i < stored.count(); ++i) {
        zx::Field* f = h->findField(stored.fieldName(i));
        // Values are compared as the field's text. Equal fields are skipped, so a record that
        // matches storage stays in browse.
        if (!f || f->asString() == zx::Field::text(f->def(), q.value(i)))
            continue;
        h->edit();
        f->setValue(q.value(i));
    }
    if (h->state() == zx::DataSetState::Browse)
        return;
    h->post();
    // The stored values become the record's starting point rather than pending changes of its own.
    h->mergeChangeLog();
}

// ---------------------------------------------------------------- lookups and events

void TemplateFrame::lookup(Trigger trigger, const QString& fieldId)
{
    const LookupRule* r = lookupRule(m_kind, trigger);
    // With no rule for this template and trigger, or no main form, nothing happens.
    if (!r || !mainform)
        return;
    switch (r->before) {
    case LookupRule::None:
        break;
    case LookupRule::ReadyOff:
        Ready = false;
        break;
    case LookupRule::HeadEditPost:
        editPost(client_hdtable);
        break;
    case LookupRule::HeadPostReadyOff:
        editPost(client_hdtable, false);
        Ready = false;
        break;
    case LookupRule::HeadPost:
        editPost(client_hdtable, false);
        break;
    case LookupRule::HeadEdit:
        if (client_hdtable && client_hdtable->isActive() && !client_hdtable->isEmpty())
            client_hdtable->edit();
        break;
    case LookupRule::DetailEditPost:
        editPost(client_dttable);
        break;
    case LookupRule::ThirdEditPost:
        editPost(client_detailtable);
        break;
    }
    // Clearing is decided after the before step, and reads Editable as it stands at this point.
    const bool clear = r->clear == LookupRule::Always || (r->clear == LookupRule::WhenEditable && Editable);
    if (clear)
        mainform->emptyrefdata(caller(), fieldId, r->side);
    if (r->readyOn)
        Ready = true;
    // For example, Type08's ThirdEnter posts the sub-line, clears on an editable document, and
    // looks up on the sub-detail side in dbg2.
    QWidget* grid = r->grid == LookupRule::Dbg1   ? static_cast<QWidget*>(dbg1)
                    : r->grid == LookupRule::Dbg2 ? static_cast<QWidget*>(dbg2)
                                                  : nullptr;
    mainform->ButtonClick(caller(), fieldId, r->side, r->byButton, grid);
}

svc::Caller TemplateFrame::caller() const
{
    const Traits& t = traits();
    svc::Caller c = ListFrame::caller();
    c.structure = t.structure;
    c.subDetailFieldDefs = data_detailgfield;
    // Always makes the lookup editable whatever the status; Editable follows the document's flag;
    // any other value gives false.
    c.editable = t.canEdit == CanEdit::Always || (t.canEdit == CanEdit::Editable && Editable);
    // The lines and sub-lines go along only where the template row links them.
    c.detailQuery = t.linkDetail ? client_dttable : nullptr;
    c.thirdQuery = t.linkThirdQuery ? client_detailtable : nullptr;
    c.returnSide = t.returnSide;
    c.grid = t.linkGrid ? dbg1 : nullptr;
    return c;
}

namespace {

// The panel's row of the table, none for a template without a panel.
const FieldPanel::Traits* panelTraits(const TemplateFrame& w)
{
    return w.traits().panel ? &FieldPanel::traits(w.kind()) : nullptr;
}

void keepUnlocked(LockedKeys keeps, QChar& c)
{
    // None drops every key, CopyOnly lets through only character 3, which Ctrl+C types, and any
    // other value keeps every key.
    if (keeps == LockedKeys::None || (keeps == LockedKeys::CopyOnly && c != QChar(3)))
        c = QChar();
}

} // namespace

FieldPanel::Host TemplateFrame::panelHost()
{
    FieldPanel::Host h;
    h.window = this;
    h.record = client_hdtable;
    h.fieldDefs = data_gfield;
    h.tabAfter = dbg1;
    // The panel gets pointers to the window's colours and to Ready, so it always reads their
    // current values.
    h.footerColour = &FooterColor;
    h.keyInputColour = &KeyInputColor;
    h.readOnlyColour = &ReadOnlyColor;
    h.windowReady = &Ready;
    h.database = [this]() -> zx::Connection& { return conn(); };
    h.lookUpCode = [this](const QString& fieldId, FieldPanel::LookupFrom from) {
        // A button press and Enter on a header field each map to their own trigger, and so to
        // their own rule.
        lookup(from == FieldPanel::LookupFrom::Button ? Trigger::HeadButton : Trigger::HeadEnter, fieldId);
    };
    h.dropsKey = [this](int key) { return HDKeyDownFilter(key); };
    h.filterTyped = [this](int tag, QChar& c) { HDKeyPress(tag, c); };
    h.leftEdited = [this](const QString& fieldId) { HDExit(fieldId); };
    // A document's header code typed and left however (a click, 保存) is looked up as Enter
    // looks it up.
    h.codeTyped = [this](const QString& fieldId) {
        if (isDocument())
            noteTypedCode(client_hdtable, fieldId, nullptr, [this, fieldId] { lookup(Trigger::HeadEnter, fieldId); });
    };
    h.fieldChanged = [this](const QString& fieldId) { parameterChanged(fieldId); };
    return h;
}

void TemplateFrame::HDKeyPress(int tag, QChar& c) const
{
    const FieldPanel::Traits* p = panelTraits(*this);
    if (!p)
        return;
    if (!Editable)
        keepUnlocked(p->lockedKeys, c);
    // Controls tagged above ReadOnlyTag take no keys at all where the panel's row says so,
    // editable or not.
    if (p->readOnlyTakesNoKeys && tag > FieldPanel::ReadOnlyTag)
        c = QChar();
}

bool TemplateFrame::HDKeyDownFilter(int key) const
{
    const FieldPanel::Traits* p = panelTraits(*this);
    // Delete is dropped only on a locked document, and only where the panel's row asks for it.
    return p && p->lockedDropsDelete && !Editable && key == Qt::Key_Delete;
}

void TemplateFrame::HDExit(const QString& fieldId)
{
    const FieldPanel::Traits* p = panelTraits(*this);
    if (p && p->exitClears && Editable && mainform)
        mainform->emptyrefdata(caller(), fieldId, svc::Side::Head);
}

void TemplateFrame::parameterChanged(const QString& fieldId)
{
    const FieldPanel::Traits* p = panelTraits(*this);
    if (p && p->changeClears && mainform)
        mainform->emptyrefdata(caller(), fieldId, svc::Side::Head);
}

void TemplateFrame::dbg1KeyPress(QChar& c) const
{
    if (!Editable)
        keepUnlocked(traits().lockedLineKeys, c);
}

void TemplateFrame::dbg1Columns0UpdateData()
{
    if (!traits().cellClears) {
        ListFrame::dbg1Columns0UpdateData();
        return;
    }
    // recNo of 1 or more means a current line exists. On a locked document the dependent fields
    // are kept.
    if (Editable && client_dttable && client_dttable->recNo() >= 1 && mainform)
        mainform->emptyrefdata(caller(), dbg1->selectedField(), svc::Side::Detail);
}

void TemplateFrame::client_HDChange(zx::Field& field)
{
    // Changes made while loading, or with Ready off, compute nothing.
    if (!Ready || !mainform)
        return;
    mainform->calctotal(caller(), field.fieldName(), svc::Side::Head);
}

namespace {

// Forgets the handlers of `ids` on `ds` (a data set freed meanwhile has none left).
void forgetHandlers(zx::DataSet* ds, QList<int>& ids)
{
    // The ids are cleared even when the data set is gone, so a later call removes nothing twice.
    if (ds)
        for (const int id : ids)
            ds->removeHandler(id);
    ids.clear();
}

} // namespace

void TemplateFrame::watchFormulaFields()
{
    forgetHandlers(client_hdtable, m_headerFormulaHandlers);
    forgetHandlers(client_dttable, m_lineFormulaHandlers);
    zx::DataSet& defs = *data_gfield;
    for (int r = 0; r < defs.rowCount(); ++r) {
        // Only fields marked calcuField = 1 are watched. A non-zero headflag makes a field a line
        // field; zero makes it a header field.
        if (defs.value(r, defs.fieldIndex(QStringLiteral("calcuField"))).toInt() != 1)
            continue;
        const QString fieldId = defs.value(r, defs.fieldIndex(QStringLiteral("fieldid"))).toString();
        if (defs.value(r, defs.fieldIndex(QStringLiteral("headflag"))).toInt() != 0) {
            // Line formulas need detail lines. Header formulas are watched only when visible.
            if (hasDetailLines() && client_dttable)
                m_lineFormulaHandlers << client_dttable->onFieldChange(fieldId, [this](zx::Field& f) {
                    client_DTChange(f);
                });
        } else if (defs.value(r, defs.fieldIndex(QStringLiteral("visible"))).toInt() == 1) {
            // Those the header panel shows.
            m_headerFormulaHandlers << client_hdtable->onFieldChange(fieldId, [this](zx::Field& f) {
                client_HDChange(f);
            });
        }
    }
}

void TemplateFrame::watchSubLineFormulas()
{
    forgetHandlers(client_detailtable, m_subLineFormulaHandlers);
    zx::DataSet& defs = *data_detailgfield;
    if (!client_detailtable)
        return;
    // Every sub-line field marked calcuField = 1 is watched, whatever its headflag.
    for (int r = 0; r < defs.rowCount(); ++r)
        if (defs.value(r, defs.fieldIndex(QStringLiteral("calcuField"))).toInt() == 1)
            m_subLineFormulaHandlers << client_detailtable->onFieldChange(
                defs.value(r, defs.fieldIndex(QStringLiteral("fieldid"))).toString(),
                [this](zx::Field& f) { client_detailChange(f); });
}

namespace {

int entryIndex(const QStringList& list, const QString& name)
{
    // Names match without regard to case, so "Qty" finds "qty".
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

void TemplateFrame::calcOrRefuse(zx::Field& field, svc::Side side, const std::function<void()>& carry)
{
    const auto calc = [&] {
        mainform->calctotal(caller(), field.fieldName(), side);
        carry();
    };
    try {
        calc();
    } catch (const zx::FieldError&) {
        // A result its field cannot take (a product or a sum past what the field keeps)
        // refuses the entry that led to it: the field takes back its value, and what it
        // computes and carries.
        {
            ReadyOff off(*this);
            // The old value is written back with Ready off, so the change handler does not run the
            // computation again on its own.
            field.setValue(field.priorValue());
        }
        // The computation runs again so that the computed and carried fields match the restored
        // value. The error then goes on to the caller.
        calc();
        throw;
    }
}

void TemplateFrame::client_DTChange(zx::Field& field)
{
    if (!Ready || !mainform || !client_dttable)
        return;
    const QString name = field.fieldName();
    calcOrRefuse(field, svc::Side::Detail, [&] {
        // contains is a substring test; entryIndex then needs a whole-name match, ignoring case. A
        // match past the end of MasterSumFields writes nothing.
        if (!DetailSumText.contains(name, Qt::CaseInsensitive))
            return;
        const int i = entryIndex(DetailSumFields, name);
        // The lists pair up to the shorter one. The line being edited counts with its
        // new value: it stays in edit, for the clerk to go on with or to cancel.
        if (i >= 0 && i < MasterSumFields.size() && client_hdtable && client_hdtable->isActive()) {
            // The sum covers every line the set shows. The header is put into edit but not posted.
            const double total = client_dttable->sum(name);
            client_hdtable->edit();
            client_hdtable->fieldByName(MasterSumFields.at(i))->setAsFloat(total);
        }
    });
}

void TemplateFrame::client_detailChange(zx::Field& field)
{
    if (!Ready || !mainform || !client_detailtable)
        return;
    const QString name = field.fieldName();
    calcOrRefuse(field, svc::Side::SubDetail, [&] {
        const int i = entryIndex(SUBDetailSumFields, name);
        // A sub-line field with no partner line field carries nothing.
        if (i < 0 || i >= SUBMasterSumFields.size())
            return;
        if (!client_dttable || client_dttable->isEmpty())
            return;
        // The sub-line being edited counts with its new value and stays in edit.
        const double total = client_detailtable->sum(name);
        client_dttable->edit();
        client_dttable->fieldByName(SUBMasterSumFields.at(i))->setAsFloat(total);
        // Unlike the header, the line is posted as soon as its sum is written.
        client_dttable->post();
    });
}

namespace {

// Carries the sum of each of `fromFields` over the rows `from` shows (a three-table
// document's sub-lines: those of the current line) into the field at the same position
// of `toFields` in the current record of `into` (the lists pair up to the shorter one).
// A sum that stands is not written, so that the record is not put into edit for nothing;
// `post` posts a record written.
void carryPairs(zx::DataSet* from, const QStringList& fromFields, zx::DataSet* into, const QStringList& toFields,
                bool post)
{
    if (!into || !into->isActive() || into->currentRow() < 0 || !from || !from->isActive())
        return;
    // For example, fromFields {a, b, c} and toFields {x, y} carry a into x and b into y; c is not
    // carried.
    for (int i = 0; i < fromFields.size() && i < toFields.size(); ++i) {
        const double total = from->sum(fromFields.at(i));
        zx::Field* f = into->fieldByName(toFields.at(i));
        // Sums within 1e-9 of the stored value count as equal. A null field is always written,
        // even with a sum of 0.
        if (!f->isNull() && qAbs(f->asFloat() - total) < 1e-9)
            continue;
        into->edit();
        f->setAsFloat(total);
        if (post)
            into->post();
    }
}

} // namespace

void TemplateFrame::carryHeaderSums()
{
    // The header is left in edit, for the user to save or cancel with the rest of the document.
    carryPairs(client_dttable, DetailSumFields, client_hdtable, MasterSumFields, false);
}

void TemplateFrame::carrySubDetailSums()
{
    carryPairs(client_detailtable, SUBDetailSumFields, client_dttable, SUBMasterSumFields, true);
}

void TemplateFrame::carrySums()
{
    zx::DataSet* d = client_dttable;
    zx::DataSet* s = client_detailtable;
    if (hasSubDetail() && d && d->isActive() && s && s->isActive() && !SUBDetailSumFields.isEmpty()) {
        // Every detail row from its own sub-detail rows; the grids hear of it once.
        ReadyOff off(*this);
        const qint64 at = d->bookmark();
        // Controls are disabled so the grids are not redrawn on every line. The guard turns them
        // on again in reverse order, even if a carry throws.
        d->disableControls();
        s->disableControls();
        const auto enable = qScopeGuard([d, s] {
            s->enableControls();
            d->enableControls();
        });
        // By bookmark: a line whose sum changes may move in a grid sorted by it.
        std::vector<qint64> lines;
        // All bookmarks are taken before any line changes.
        for (int r = 0; r < d->rowCount(); ++r)
            lines.push_back(d->bookmarkAt(r));
        for (const qint64 line : lines) {
            d->gotoBookmark(line);
            followDetailRow();
            carrySubDetailSums();
        }
        // Back on the line the user was on, its sub-lines are filtered again.
        d->gotoBookmark(at);
        followDetailRow();
    }
    // The header carry runs with Ready off, whether or not there are sub-lines.
    ReadyOff off(*this);
    carryHeaderSums();
}

// ---------------------------------------------------------------- frame handlers

bool TemplateFrame::initgrid()
{
    return zx::svc::applyDefaultLayout(*dbg1, *data_gfield, FormId, FormType, traits().gridHeadFlag);
}

int TemplateFrame::dialogFormType() const
{
    // A list template opens its dialogs under its list type; the others use the form type.
    return traits().listTypeForDialogs ? ListType : FormType;
}

void TemplateFrame::FrosenClick()
{
    if (!traits().freezeLastColumn) {
        ListFrame::FrosenClick();
        return;
    }
    const int i = dbg1->selectedIndex();
    // With no column selected the frozen columns stay as they were.
    if (i >= 0)
        dbg1->setFrozenColumns(i);
}

void TemplateFrame::withDialogFormType(const std::function<void()>& open)
{
    // The document list keeps its saved layouts under its list type, apart from the
    // documents it opens.
    struct Restore {
        TemplateFrame* w;
        int type;
        // FormType is restored even if open throws. For example, a list with ListType 7 opens its
        // dialogs with FormType 7 and then gets its own type back.
        ~Restore() { w->FormType = type; }
    } restore{this, FormType};
    FormType = dialogFormType();
    open();
}

void TemplateFrame::GridshowchangeClick()
{
    withDialogFormType([this] { openColumnDialog(traits().gridHeadFlag); });
}

void TemplateFrame::GridcontrolClick()
{
    withDialogFormType([this] { openLayoutDialog(traits().gridHeadFlag); });
}

void TemplateFrame::printdesignClick()
{
    if (!traits().printDesign)
        return;
    auto d = std::make_unique<Tprintformat>(conn().name());
    d->FormId = FormId;
    d->FormType = dialogFormType();
    d->FormName = gformText(QStringLiteral("formname"));
    d->HeadData = HeadData;
    d->DetailData = DetailData;
    d->ThirdData = ThirdData;
    // The dialog's ownership passes to design.
    Tprintformat::design(std::move(d));
}

void TemplateFrame::runLink(bool withDetail)
{
    // A link hands on the header record, the detail rows where the template says so, and
    // never the sub-detail rows.
    svc::Caller c = caller();
    if (!traits().linkDetail || !withDetail)
        c.detail = nullptr;
    c.third = nullptr;
    mainform->linkClick(data_linktable, c);
}

void TemplateFrame::PopupMenuItemsClick(QAction* item)
{
    // An item whose sortid is not among the link rows runs nothing.
    if (!mainform || !data_linktable->locate(QStringLiteral("sortid"), item->data().toInt()))
        return;
    runLink();
}

void TemplateFrame::attachSubDetailGrid(zx::DataGrid* grid)
{
    dbg2 = grid;
    dbg2->setDataSet(client_detailtable);
    // Sub-line keys pass the same filter as line keys, so a locked document keeps lockedLineKeys
    // there as well.
    dbg2->onKeyPress = [this](QChar& c) { dbg1KeyPress(c); };
    connect(dbg2, &zx::DataGrid::editButtonClicked, this, [this](zx::GridColumn*) {
        run([this] { lookup(Trigger::ThirdButton, dbg2->selectedField()); });
    });
    dbg2->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            run([this] { lookup(Trigger::ThirdEnter, dbg2->selectedField()); });
        return false;
    };
    // A code typed into a sub-line field that looksUpCode accepts is looked up as Enter would look
    // it up.
    watchTypedCodes(
        dbg2, [this](const QString& field) { return zx::tpl::looksUpCode(data_detailgfield, 0, field, true); },
        [this](const QString& field) { lookup(Trigger::ThirdEnter, field); });
}

void TemplateFrame::lookUpCell(const QString& field)
{
    // A template without detail lines looks nothing up from a cell.
    if (hasDetailLines())
        lookup(Trigger::DetailEnter, field);
}

void TemplateFrame::initConditionPanel()
{
    const std::optional<QueryPanel::HostTraits>& host = traits().conditionPanel;
    if (!host)
        return;
    Panelquery->setHost(*host);
    Panelquery->FormId = FormId;
    // Conditions are saved under the list type for a list template, as its dialogs are.
    Panelquery->FormType = dialogFormType();
    Panelquery->UserName = mainform ? mainform->UserName : QString();
    Panelquery->openConditions(conn());
    Panelquery->setVisible(host->shownAtOpening);
    // A panel shown at opening is raised so that it covers the grid.
    if (!Panelquery->isHidden())
        Panelquery->raise();
}

void TemplateFrame::BT_findClick()
{
    if (!traits().conditionPanel) {
        ListFrame::BT_findClick();
        return;
    }
    // When showQueryPanel returns true nothing else happens. Otherwise the panel is hidden, and
    // conditionsClosed runs after that.
    if (showQueryPanel())
        return;
    Panelquery->hide();
    conditionsClosed();
}

void TemplateFrame::dbg1EditButtonClick()
{
    lookup(Trigger::DetailButton, dbg1->selectedField());
}

void TemplateFrame::dbg1KeyDown()
{
    lookup(Trigger::DetailEnter, dbg1->selectedField());
}

void TemplateFrame::hdtable1AfterScroll()
{
    // A non-document template with a detail grid runs neither handler.
    if (isDocument())
        client_hdtableAfterScroll();
    else if (!traits().detailGrid)
        ListFrame::hdtable1AfterScroll();
}

void TemplateFrame::rowCountChanged()
{
    // A document keeps its own status line; only the plain list counts rows.
    if (!isDocument() && !traits().detailGrid)
        ListFrame::rowCountChanged();
}

QString TemplateFrame::taskCaption() const
{
    const QString name = gformText(QStringLiteral("formname"));
    switch (traits().caption) {
    case StripCaption::FormName:
        break;
    case StripCaption::FormNameDocCode:
        // For example, form name "X" and code "C" give "X--C".
        return name + QStringLiteral("--") + headText(QStringLiteral("doccode"));
    case StripCaption::FormNameList:
        return name + QStringLiteral("(列表)");
    case StripCaption::FileQuery:
        return QStringLiteral("文件查询");
    }
    return name;
}

void TemplateFrame::updateTaskCaption()
{
    if (zx::TaskButton* b = taskButton())
        b->setText(taskCaption());
    // A document's caption names the document shown, as its strip button does: after a
    // step to another one, and after the save that gave a new one its code.
    if (isDocument() && client_hdtable && client_hdtable->findField(QStringLiteral("doccode")))
        setWindowTitle(documentTitle(headText(QStringLiteral("doccode"))));
}

QString TemplateFrame::documentTitle(const QString& code) const
{
    // For example, formid "12", name "X" and code "C" give "12_X C".
    return gformText(QStringLiteral("formid")) + QLatin1Char('_') + gformText(QStringLiteral("formname")) +
           QLatin1Char(' ') + code;
}

bool TemplateFrame::runInit(const std::function<void()>& steps)
{
    // The pointer goes null if the steps deleted the window, so it is not touched again.
    QPointer<TemplateFrame> self(this);
    if (zx::guard(nullptr, steps))
        return true;
    // The window was never shown: it goes, and its strip button with it.
    if (self) {
        // The strip button is deleted before close, so no button is left for a window that never
        // showed.
        delete taskButton();
        close();
    }
    return false;
}

void TemplateFrame::closeEvent(QCloseEvent* event)
{
    const int freed = traits().freed;
    if (Panel3) {
        // Unsaved edits go without a word when the window closes, a text the field would
        // refuse with them: the focus leaving its box must not check it first.
        zx::dropTypedTexts(Panel3);
        Panel3->setEnabled(false);
    }
    // Each grid is detached before its data set is deleted, so no grid refers to a freed set. The
    // frame's pointers are cleared too.
    if ((freed & FreeThird) && client_detailtable) {
        if (dbg2)
            dbg2->setDataSet(nullptr);
        delete client_detailtable;
        client_detailtable = nullptr;
        ThirdData = nullptr;
    }
    if ((freed & FreeDetail) && client_dttable) {
        dbg1->setDataSet(nullptr);
        delete client_dttable;
        client_dttable = nullptr;
        DetailData = nullptr;
    }
    ListFrame::closeEvent(event);
}
