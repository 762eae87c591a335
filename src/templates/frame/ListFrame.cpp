/*
 * Runs a single-table list window: it builds a toolbar, a grid and a row counter, either as a
 * default layout or from a form setup callback, and binds the grid to the header dataset
 * client_hdtable. The Init steps read the form's definition rows (gform, gfield, links, reports,
 * table keys), build a SELECT over the header table and open it. initDefinitions must run before
 * any step that reads gformText, and initLinks before the first show, because claimButtonKeys only
 * takes keys nobody holds yet. Every button, menu and key handler runs through run, the command
 * guard. The Ready flag keeps the counter and change handlers quiet while loading, and
 * SavedEnabled keeps the edit buttons' state while the query panel is open.
 */
#include "templates/frame/ListFrame.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FormFields.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/Shortcut.h"
#include "platform/widgets/TaskButton.h"
#include "shell/Counters.h"
#include "shell/FieldTokens.h"
#include "shell/Formula.h"
#include "shell/QueryCondition.h"
#include "shell/main.h"
#include "shell/myformat.h"
#include "shell/mygridcontrol.h"
#include "shell/myprintformat.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/LookupCodes.h"
#include "templates/frame/QueryPanel.h"
#include "templates/frame/TypedCodes.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace svc = zx::svc;

namespace {

using zx::tpl::newDataSet;
using zx::tpl::openWith;

// Texts from data shown as menu captions: a '&' is a character, not a mnemonic.
QString menuCaption(const QString& text)
{
    // Doubles each ampersand so the menu shows it literally: a report named "A&B" becomes "A&&B"
    // and is shown as "A&B".
    QString t = text;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// An empty FormSetup makes buildUi take the buildDefaultLayout path.
ListFrame::ListFrame() : ListFrame(FormSetup{}) {}

// The datasets are made before buildUi, because buildUi binds dbg1 to client_hdtable and its
// lambdas capture these members.
ListFrame::ListFrame(const FormSetup& setupForm) : m_formulas(std::make_unique<zx::svc::FormulaChain>())
{
    client_hdtable = newDataSet(this, "client_hdtable");
    data_gform = newDataSet(this, "data_gform");
    data_gfield = newDataSet(this, "data_gfield");
    data_linktable = newDataSet(this, "data_linktable");
    data_tablekey = newDataSet(this, "data_tablekey");
    AQ_init = newDataSet(this, "AQ_init");
    buildUi(setupForm);
    // Long lists open at once: the first rows paint, the rest follow between events.
    client_hdtable->setPacketRecords(256);
    // With packets of 256, a long list shows its first packet at once and reads the rest in the
    // background.
    client_hdtable->setFetchInBackground(true);
    // Rows arriving between events change the count only: they never stand for a move of
    // the current record, so they run none of its after-scroll work (a document's status
    // and detail reload would drop the detail rows being edited).
    connect(client_hdtable, &zx::DataSet::rowsRead, this, [this] { rowCountChanged(); });

    // The handler id is kept in m_counterHandler; each scroll refreshes the counter label.
    m_counterHandler =
        client_hdtable->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { hdtable1AfterScroll(); });
    // Post, discard and delete change the count without a scroll, so they refresh the counter too.
    onCountChange(*client_hdtable, [this] { rowCountChanged(); });
    // A sort puts the current row elsewhere without a scroll.
    connect(client_hdtable, &zx::DataSet::currentChanged, this, [this] { rowCountChanged(); });
    // A new header row gets its id and default values as soon as it is inserted
    // (client_hdtableAfterInsert).
    m_insertHandler =
        client_hdtable->on(zx::DataSetEvent::AfterInsert, [this](zx::DataSet&) { client_hdtableAfterInsert(); });
}

// m_formulas is a unique_ptr and is released here.
ListFrame::~ListFrame() = default;

// ---------------------------------------------------------------- layout

QToolButton* ListFrame::addToolButton(const char* name, const QString& caption, int image)
{
    // Each button is appended to ToolBar1's layout, so the order of calls in buildDefaultLayout is
    // the toolbar's order. NoFocus leaves keyboard focus where it was (for instance in the grid's
    // cell editor) when the button is clicked.
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(31, 36);
    b->setFocusPolicy(Qt::NoFocus);
    setButtonImage(b, image);
    ToolBar1->layout()->addWidget(b);
    return b;
}

void ListFrame::setButtonImage(QToolButton* b, int image)
{
    // A negative or out-of-range index, or a missing main window, leaves the button without an
    // icon instead of failing. For example, image 20 with 16 icons loaded does nothing.
    if (mainform && image >= 0 && image < mainform->iconlist.size())
        b->setIcon(mainform->iconlist.at(image));
}

QObject* ListFrame::findPart(QLatin1String name) const
{
    // Compares object names case-insensitively over all descendants and returns the first match in
    // findChildren order, or nullptr if none matches.
    for (QObject* o : findChildren<QObject*>())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

QToolButton* ListFrame::addChildButton(const std::function<void()>& onClick)
{
    // Gives BT_ADD a "same level" caption and adds a second "child" button. addToolButton appends
    // at the end of the bar, so the new button is moved to just after BT_ADD.
    BT_ADD->setText(QStringLiteral("增加同级"));
    BT_ADD->setToolTip(BT_ADD->text());
    QToolButton* b = addToolButton("BT_addchild", QStringLiteral("增加下级"), 1);
    auto* bar = static_cast<QHBoxLayout*>(ToolBar1->layout());
    bar->removeWidget(b);
    bar->insertWidget(bar->indexOf(BT_ADD) + 1, b);
    // Like BT_ADD, the child add runs inside the guard and then puts the grid into editing the new
    // row.
    connect(b, &QToolButton::clicked, this, [this, onClick] {
        run([this, onClick] {
            onClick();
            focusNewRow();
        });
    });
    return b;
}

void ListFrame::focusNewRow()
{
    dbg1->editNewRow();
}

void ListFrame::buildDefaultLayout()
{
    // Three bands stacked top to bottom: Panel2 holds the toolbar (41 px high), the middle holds
    // the grid (it takes all the stretch), and Panel1 holds the counter (28 px high).
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    auto* topLayout = new QHBoxLayout(Panel2);
    topLayout->setContentsMargins(2, 2, 2, 2);
    ToolBar1 = new QWidget(Panel2);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    topLayout->addWidget(ToolBar1);
    topLayout->addStretch();

    BT_exit = addToolButton("BT_exit", QStringLiteral("退出"), 3);
    BT_ADD = addToolButton("BT_ADD", QStringLiteral("增加"), 1);
    BT_Del = addToolButton("BT_Del", QStringLiteral("删除"), 11);
    BT_find = addToolButton("BT_find", QStringLiteral("查询"), 6);
    BT_save = addToolButton("BT_save", QStringLiteral("保存"), 16);
    BT_save->setToolTip(QStringLiteral("保存单据。"));
    BT_cancel = addToolButton("BT_cancel", QStringLiteral("取消"), 5);
    // The gap separates the edit buttons from the print, link and return buttons.
    bar->addSpacing(8);
    BT_print = addToolButton("BT_print", QStringLiteral("打印"), 14);
    BT_link = addToolButton("BT_link", QStringLiteral("链接"), 9);
    BT_return = addToolButton("BT_return", QStringLiteral("返回"), 10);
    layout->addWidget(Panel2);

    // The query panel lies over the grid's area.
    auto* middle = new QWidget(this);
    // dbg1 and Panelquery share grid cell (0,0). The panel is added last, so it lies above the
    // grid when shown; showQueryPanel also raises it.
    auto* stack = new QGridLayout(middle);
    stack->setContentsMargins(0, 0, 0, 0);
    dbg1 = new zx::DataGrid(middle);
    dbg1->setObjectName(QStringLiteral("dbg1"));
    dbg1->setMultiSelect(true);
    dbg1->setEnterAsTab(true);
    dbg1->setRowHighlight(true);
    Panelquery = new QueryPanel(middle);
    Panelquery->hide();
    stack->addWidget(dbg1, 0, 0);
    stack->addWidget(Panelquery, 0, 0);
    layout->addWidget(middle, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(28);
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(2, 0, 2, 0);
    bottom->addStretch();
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(36);
    Label1->setAlignment(Qt::AlignCenter);
    bottom->addWidget(Label1);
    layout->addWidget(Panel1);

    // A form-built window must supply these same actions under the names N1 to N4 (see adoptForm).
    gridmenu = new QMenu(this);
    gridmenu->setObjectName(QStringLiteral("gridmenu"));
    N_frozen = gridmenu->addAction(QStringLiteral("表格冻结"));
    N_frozenFree = gridmenu->addAction(QStringLiteral("表格解除冻结"));
    N_gridshow = gridmenu->addAction(QStringLiteral("显示格式调整"));
    N_gridcontrol = gridmenu->addAction(QStringLiteral("显示格式管理"));

    // Report items are appended after the separator by initPrintMenu.
    printmenu = new QMenu(this);
    printmenu->setObjectName(QStringLiteral("printmenu"));
    N_printdesign = printmenu->addAction(QStringLiteral("打印设计"));
    N_excel = printmenu->addAction(QStringLiteral("转excle"));
    printmenu->addSeparator();

    // Left empty here; initLinks fills it with one item per link row.
    linkmenu = new QMenu(this);
    linkmenu->setObjectName(QStringLiteral("linkmenu"));
}

void ListFrame::adoptForm(const FormSetup& setupForm)
{
    // setupForm builds its widgets into this window first. Each part is then found by object name,
    // and a missing required part ends the program with qFatal, naming the class and the part.
    setupForm(this);
    const auto required = [this](QObject* part, const char* name) {
        if (!part)
            qFatal("%s: the form has no %s", metaObject()->className(), name);
    };
    required(Panel2 = formPart<QFrame>("Panel2"), "Panel2");
    required(ToolBar1 = formPart<QWidget>("ToolBar1"), "ToolBar1");
    required(BT_exit = formPart<QToolButton>("BT_exit"), "BT_exit");
    required(BT_ADD = formPart<QToolButton>("BT_ADD"), "BT_ADD");
    required(BT_Del = formPart<QToolButton>("BT_Del"), "BT_Del");
    required(BT_find = formPart<QToolButton>("BT_find"), "BT_find");
    required(BT_save = formPart<QToolButton>("BT_save"), "BT_save");
    required(BT_cancel = formPart<QToolButton>("BT_cancel"), "BT_cancel");
    required(BT_print = formPart<QToolButton>("BT_print"), "BT_print");
    required(BT_link = formPart<QToolButton>("BT_link"), "BT_link");
    // BT_return is optional: shown() treats null as hidden, and buildUi wires it only when it
    // exists.
    BT_return = formPart<QToolButton>("BT_return");
    required(dbg1 = formPart<zx::DataGrid>("dbg1"), "dbg1");
    required(Panel1 = formPart<QFrame>("Panel1"), "Panel1");
    required(Label1 = formPart<QLabel>("Label1"), "Label1");
    required(gridmenu = formPart<QMenu>("gridmenu"), "gridmenu");
    required(N_frozen = formPart<QAction>("N1"), "N1");
    required(N_frozenFree = formPart<QAction>("N2"), "N2");
    required(N_gridshow = formPart<QAction>("N3"), "N3");
    required(N_gridcontrol = formPart<QAction>("N4"), "N4");
    required(printmenu = formPart<QMenu>("printmenu"), "printmenu");
    required(N_printdesign = formPart<QAction>("N5"), "N5");
    required(N_excel = formPart<QAction>("excle1"), "excle1");
    required(linkmenu = formPart<QMenu>("linkmenu"), "linkmenu");
    // A form gives a tool button's picture as its "image": an index into the main
    // window's images, which exist only at run time.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        // Only buttons that carry an "image" property get an icon; the index goes through
        // setButtonImage's range check.
        const QVariant image = b->property("image");
        if (image.isValid())
            setButtonImage(b, image.toInt());
    }
    // Such a window has no query conditions over its grid; the panel stays hidden.
    Panelquery = new QueryPanel(this);
    Panelquery->hide();
}

void ListFrame::buildUi(const FormSetup& setupForm)
{
    // The 12-pixel font is set before any child widget exists, so every child inherits it.
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    resize(DesignWidth, DesignHeight);
    if (setupForm)
        adoptForm(setupForm);
    else
        buildDefaultLayout();
    // The edit buttons show once Init has read the rights.
    BT_ADD->hide();
    BT_Del->hide();
    BT_save->hide();
    setReturnButton(BT_return);
    dbg1->setDataSet(client_hdtable);
    dbg1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid asks before deleting; a No answer leaves the row in place.
    dbg1->confirmDelete = [this] { return zx::askYesNo(QStringLiteral("删除记录吗?"), QStringLiteral("确认"), this); };
    // A paste of many lines draws the new rows' ids at once (applyNewRowDefaults takes them).
    dbg1->addingRows = [this](int count) -> std::shared_ptr<void> {
        // Without a rowid field an empty pointer is returned and no ids are reserved. Otherwise a
        // RowIdBlock is made for count ids in the header table's rowid column.
        if (!client_hdtable->findField(QStringLiteral("rowid")))
            return {};
        return std::make_shared<zx::svc::RowIdBlock>(conn(), gformText(QStringLiteral("hdtable")),
                                                     QStringLiteral("rowid"), count);
    };

    BT_print->setMenu(printmenu);
    BT_print->setPopupMode(QToolButton::InstantPopup);
    BT_link->setMenu(linkmenu);
    BT_link->setPopupMode(QToolButton::InstantPopup);

    AC_fill = new QAction(QStringLiteral("最大化/还原"), this);
    AC_fill->setObjectName(QStringLiteral("AC_fill"));
    // Window context lets the key work anywhere in this window; initLinks claims ctrl+F10 for it
    // last.
    AC_fill->setShortcutContext(Qt::WindowShortcut); // its key comes after the links' (initLinks)
    QWidget::addAction(AC_fill);
    Panel1->setContextMenuPolicy(Qt::ActionsContextMenu);
    Panel1->addAction(AC_fill);

    // Wiring: every handler runs inside the command guard.
    auto wire = [this](QToolButton* b, void (ListFrame::*slot)()) {
        connect(b, &QToolButton::clicked, this, [this, slot] { run([this, slot] { (this->*slot)(); }); });
    };
    wire(BT_exit, &ListFrame::BT_exitClick);
    connect(BT_ADD, &QToolButton::clicked, this, [this] {
        run([this] {
            BT_ADDClick();
            focusNewRow();
        });
    });
    wire(BT_Del, &ListFrame::BT_DelClick);
    // A row appended by moving past the end with nothing typed in it is no part of a
    // save or a query.
    connect(BT_find, &QToolButton::clicked, this, [this] {
        run([this] {
            // The query runs only when both grids dropped or kept their trailing row; false from
            // dropBlankRows stops it.
            if (dropBlankRows())
                BT_findClick();
        });
    });
    // A code typed into a lookup field is looked up before anything is checked or stored.
    connect(BT_save, &QToolButton::clicked, this, [this] {
        run([this] {
            // The order matters: blank rows are dropped, then pending codes are looked up, and
            // only then is the save run. A false result at any step ends the save with nothing
            // written.
            if (dropBlankRows() && settleTypedCodes())
                BT_saveClick();
        });
    });
    connect(BT_cancel, &QToolButton::clicked, this, [this] {
        run([this] {
            // Pending typed codes are forgotten before the cancel, so no lookup later runs against
            // rows the cancel threw away.
            forgetTypedCodes();
            BT_cancelClick();
        });
    });
    if (BT_return)
        wire(BT_return, &ListFrame::BT_returnClick);
    auto wireAction = [this](QAction* a, void (ListFrame::*slot)()) {
        connect(a, &QAction::triggered, this, [this, slot] { run([this, slot] { (this->*slot)(); }); });
    };
    wireAction(N_frozen, &ListFrame::FrosenClick);
    wireAction(N_frozenFree, &ListFrame::FrosenFreeClick);
    wireAction(N_gridshow, &ListFrame::GridshowchangeClick);
    wireAction(N_gridcontrol, &ListFrame::GridcontrolClick);
    wireAction(N_printdesign, &ListFrame::printdesignClick);
    wireAction(N_excel, &ListFrame::excleOUTClick);
    wireAction(AC_fill, &ListFrame::captionDoubleClick);

    // The request gives a point in viewport coordinates, so it is mapped through the viewport to
    // place the menu.
    connect(dbg1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { gridmenu->popup(dbg1->viewport()->mapToGlobal(at)); });
    connect(dbg1, &zx::DataGrid::editButtonClicked, this, [this](zx::GridColumn*) {
        run([this] { dbg1EditButtonClick(); });
    });
    connect(dbg1, &QAbstractItemView::doubleClicked, this, [this] { run([this] { dbg1DblClick(); }); });
    // Enter triggers the cell lookup. Returning false still lets the grid handle the key.
    dbg1->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            run([this] { dbg1KeyDown(); });
        return false; // the grid then moves on as for Tab
    };
    // In dbg1 a typed cell is watched only if its field is a header-side lookup field
    // (looksUpCode); lookUpCell then resolves it.
    watchTypedCodes(
        dbg1, [this](const QString& field) { return zx::tpl::looksUpCode(data_gfield, gridHeadFlag(), field, true); },
        [this](const QString& field) { lookUpCell(field); });
}

// ---------------------------------------------------------------- typed codes

void ListFrame::watchTypedCodes(zx::DataGrid* grid, const std::function<bool(const QString&)>& isLookup,
                                const std::function<void(const QString&)>& lookUp)
{
    // A null column, an empty field name or a field that is not a lookup field is ignored.
    // Otherwise the code is recorded with a lookup bound to that field name.
    connect(grid, &zx::DataGrid::cellTyped, this, [this, grid, isLookup, lookUp](zx::GridColumn* column) {
        const QString field = column ? column->fieldName() : QString();
        if (field.isEmpty() || !isLookup(field))
            return;
        noteTypedCode(grid->dataSet(), field, grid, [lookUp, field] { lookUp(field); });
    });
}

void ListFrame::watchTypedCode(zx::DataEditor* editor, const std::function<void()>& lookUp)
{
    // Assigning onTyped replaces any handler the editor had before.
    editor->onTyped = [this, editor, lookUp] { noteTypedCode(editor->dataSet(), editor->dataField(), nullptr, lookUp); };
}

void ListFrame::noteTypedCode(zx::DataSet* rows, const QString& field, zx::DataGrid* grid,
                              const std::function<void()>& lookUp)
{
    // TypedCodes is created on the first typed code and parented to this window; until then settle
    // and forget do nothing.
    if (!m_typedCodes)
        m_typedCodes = new TypedCodes(this);
    m_typedCodes->note(rows, field, grid, lookUp);
}

bool ListFrame::settleTypedCodes()
{
    // What is still being typed goes in first: a code left by pressing a tool button.
    for (zx::DataGrid* g : findChildren<zx::DataGrid*>())
        if (!g->commitEdit())
            return false;
    for (QWidget* w : findChildren<QWidget*>()) {
        auto* editor = dynamic_cast<zx::DataEditor*>(w);
        // Only editors with unwritten changes are committed; a failing commit stops the settle.
        if (editor && editor->modified() && !editor->commit())
            return false;
    }
    // With no typed codes it is true once all commits succeed; otherwise all pending codes are
    // looked up.
    return !m_typedCodes || m_typedCodes->lookUpAll(true);
}

void ListFrame::forgetTypedCodes()
{
    if (m_typedCodes)
        m_typedCodes->forget();
}

void ListFrame::run(const std::function<void()>& command)
{
    // Every command of this window runs through zx::guard with this window.
    zx::guard(this, command);
}

void ListFrame::navigateOn(QToolButton* button, zx::DataSet* const& rows, Move move)
{
    // rows is captured by reference, so each click uses whatever dataset the caller's pointer
    // holds at that moment. A null or inactive dataset makes the click do nothing.
    connect(button, &QToolButton::clicked, this, [this, &rows, move] {
        run([&rows, move] {
            if (!rows || !rows->isActive())
                return;
            switch (move) {
            case Move::First: rows->first(); break;
            case Move::Prior: rows->prior(); break;
            case Move::Next: rows->next(); break;
            case Move::Last: rows->last(); break;
            }
        });
    });
}

bool ListFrame::shown(const QWidget* w)
{
    // This checks isHidden rather than isVisible, so during Init, before the window is shown, a
    // button that was not hidden still counts as shown. Null counts as hidden.
    return w && !w->isHidden();
}

// ---------------------------------------------------------------- helpers

zx::Connection& ListFrame::conn() const
{
    // Every database step goes through here, and throws DbError when there is no main window or
    // connection.
    if (!mainform || !mainform->CN_main)
        throw zx::DbError(QStringLiteral("没有连接数据库"));
    return *mainform->CN_main;
}

QString ListFrame::gformText(const QString& column) const
{
    // Returns an empty string when the form's definition row is not open or is missing.
    if (!data_gform->isActive() || data_gform->isEmpty())
        return {};
    return data_gform->fieldByName(column)->asString();
}

void ListFrame::requireDefinition() const
{
    if (!data_gform->isActive() || data_gform->isEmpty())
        throw zx::DbError(QStringLiteral("窗体 %1 没有定义 (gform 中没有这个窗体号)").arg(FormId));
}

QString ListFrame::gformTable(const QString& column) const
{
    // A window that reads a table needs the form's row (an operation runs without one).
    requireDefinition();
    // The name is put into SQL text as it is, so only letters, digits and underscores are
    // accepted. " orders " is trimmed and accepted; "a.orders" is refused with a DbError.
    const QString name = gformText(column).trimmed();
    if (name.isEmpty())
        throw zx::DbError(QStringLiteral("窗体 %1 的定义缺少表名 (gform.%2 为空)").arg(FormId).arg(column));
    static const QRegularExpression usable(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!usable.match(name).hasMatch())
        throw zx::DbError(QStringLiteral("窗体 %1 的表名“%2”无效 (gform.%3)").arg(FormId).arg(name, column));
    return name;
}

int ListFrame::gformInt(const QString& column) const
{
    // Without a definition row every flag reads 0, so applyShowFlags would hide the add, delete,
    // save, cancel and find buttons.
    if (!data_gform->isActive() || data_gform->isEmpty())
        return 0;
    return data_gform->fieldByName(column)->asInteger();
}

QString ListFrame::presetCondition(const QString& field, const QString& value)
{
    // The field goes through sql::identifier and the value through sql::quoted. Field "dept" with
    // value "A1" gives " and " + identifier(dept) + " = " + quoted(A1).
    return QStringLiteral(" and ") + zx::sql::identifier(field) + QStringLiteral(" = ") + zx::sql::quoted(value);
}

// ---------------------------------------------------------------- Init steps

void ListFrame::initWindow()
{
    setGeometry(DesignLeft, DesignTop, DesignWidth, DesignHeight);
    // A list has only a header dataset; caller() passes the null detail and third on to the main
    // window's services.
    HeadData = client_hdtable;
    DetailData = nullptr;
    ThirdData = nullptr;
}

svc::Caller ListFrame::caller() const
{
    // A new Caller is built on each call, so it always holds the current datasets and the current
    // Editable flag.
    return {.structure = svc::Structure::Single,
            .formId = FormId,
            .head = HeadData,
            .detail = DetailData,
            .third = ThirdData,
            .fieldDefs = data_gfield,
            .editable = Editable,
            .headQuery = client_hdtable,
            .grid = dbg1,
            .formulas = m_formulas.get()};
}

void ListFrame::initButtonRights()
{
    showEditButtons();
    // Operations follow from which buttons are visible, so this must run after the buttons are
    // shown or hidden.
    applyGridOperations();
}

void ListFrame::showEditButtons()
{
    BT_ADD->show();
    BT_Del->show();
    BT_save->show();
    Editable = true;
    // closeQueryPanel restores the buttons' enabled state from SavedEnabled.
    SavedEnabled = {true, true, true, true};
}

void ListFrame::applyShowFlags()
{
    // A flag of 0 hides its button and records it as disabled. Hiding save also hides cancel.
    if (gformInt(QStringLiteral("showadd")) == 0) {
        BT_ADD->hide();
        SavedEnabled.add = false;
    }
    if (gformInt(QStringLiteral("showdel")) == 0) {
        BT_Del->hide();
        SavedEnabled.del = false;
    }
    if (gformInt(QStringLiteral("showsave")) == 0) {
        BT_save->hide();
        BT_cancel->hide();
        SavedEnabled.save = false;
        SavedEnabled.cancel = false;
    }
    if (gformInt(QStringLiteral("showfind")) == 0)
        BT_find->hide();
}

void ListFrame::applyQueryForm()
{
    // queryform=1 makes the window read-only: no edit buttons, Editable false, and an empty
    // SavedEnabled.
    if (gformInt(QStringLiteral("queryform")) != 1)
        return;
    BT_ADD->hide();
    BT_Del->hide();
    BT_cancel->hide();
    BT_save->hide();
    Editable = false;
    SavedEnabled = {};
}

void ListFrame::applyGridOperations()
{
    using Op = zx::DataGrid;
    // This starts from the grid's current operations. If add, delete and save are all hidden, none
    // of the four cases applies and the grid keeps what it had. A window that is not Editable
    // always ends with no operations.
    zx::DataGrid::Operations ops = dbg1->allowedOperations();
    const bool add = shown(BT_ADD);
    const bool del = shown(BT_Del);
    if (add && del)
        ops = Op::OpInsert | Op::OpUpdate | Op::OpDelete | Op::OpAppend;
    if (add && !del)
        ops = Op::OpInsert | Op::OpUpdate | Op::OpAppend;
    if (!add && del)
        ops = Op::OpUpdate | Op::OpDelete;
    if (!add && !del && shown(BT_save))
        ops = Op::OpUpdate;
    if (!Editable)
        ops = {};
    dbg1->setAllowedOperations(ops);
}

void ListFrame::initOpenerLists()
{
    // Each list is split on ';'. PresetValues is already a list, so it is taken as it stands.
    const QString sep = QStringLiteral(";");
    SourceFieldList = mainform->StrSplit(SourceFields, sep);
    TargetFieldList = mainform->StrSplit(TargetFields, sep);
    PresetValueList = PresetValues;
    PresetFieldList = mainform->StrSplit(PresetFields, sep);
}

QString ListFrame::fieldQuery() const
{
    // The field query asks only for header definitions (headflag 0).
    return zx::fieldsSql({.formid = FormId, .headflag = 0});
}

void ListFrame::initDefinitions()
{
    // FormId goes into the SQL as a bare number.
    openWith(*data_gform, conn(), QStringLiteral("select * from gform where formid=%1").arg(FormId));
    openWith(*data_gfield, conn(), fieldQuery());
    // What the header and detail rows' definitions show, their fields hold; their codes
    // and numbers are kept as they read.
    zx::tpl::keepShownDecimals(*client_hdtable, *data_gfield, 0);
    zx::tpl::keepCodesPlain(*client_hdtable, *data_gfield, 0, conn(), gformText(QStringLiteral("hdtable")));
    // initWindow leaves DetailData null, so for a plain list only the header dataset is set up.
    if (DetailData) {
        zx::tpl::keepShownDecimals(*DetailData, *data_gfield, 1);
        zx::tpl::keepCodesPlain(*DetailData, *data_gfield, 1, conn(), gformText(QStringLiteral("dttable")));
    }
}

QString ListFrame::printMenuQuery() const
{
    return QStringLiteral("select reportname from _sysreport where showonmenu=1 and  formid=%1 and formtype= %2")
        .arg(FormId)
        .arg(FormType);
}

QString ListFrame::profilePrintMenuQuery() const
{
    // Full rights, or no main window, means every report is listed. Otherwise only reports named
    // in a profile of the current user.
    if (!mainform || mainform->FullRights == 1)
        return ListFrame::printMenuQuery();
    // The report name qualified: both sides of the join have one.
    return QStringLiteral("select a.reportname from _sysreport a inner join ( select distinct formid,formtype,reportname "
                          " from _sysreportprofile where profileid in (select profileid from guserprofile where "
                          "usercode=")
        + zx::sql::quoted(mainform->UserCode)
        + QStringLiteral(")) b on a.formid=b.formid and a.formtype=b.formtype and a.reportname=b.reportname "
                         " where a.showonmenu=1 and a.formid=%1 and a.formtype=%2")
              .arg(FormId)
              .arg(FormType);
}

QString ListFrame::profileLinkQuery() const
{
    // Full rights, or no main window, gives the plain link query.
    if (!mainform || mainform->FullRights == 1)
        return ListFrame::linkQuery();
    // Without full rights only links to forms that the user's profiles open.
    return QStringLiteral("select * from _sysfunclink a inner join (select distinct formid from vUserProfileformop "
                          "where usercode=")
        + zx::sql::quoted(mainform->UserCode)
        + QStringLiteral(") b on a.linkformid=b.formid where a.origformid=%1 and origformtype=%2")
              .arg(FormId)
              .arg(FormType);
}

void ListFrame::initPrintMenu()
{
    // One menu action per report row. The action's data holds the raw report name and its caption
    // holds the escaped one; PrintMenuItemsClick prints by the data.
    openWith(*AQ_init, conn(), printMenuQuery());
    for (AQ_init->first(); !AQ_init->eof(); AQ_init->next()) {
        const QString name = AQ_init->fieldByName(QStringLiteral("reportname"))->asString();
        QAction* item = printmenu->addAction(menuCaption(name));
        item->setData(name);
        connect(item, &QAction::triggered, this, [this, item] { run([this, item] { PrintMenuItemsClick(item); }); });
    }
}

void ListFrame::initTableKey()
{
    // _systablekey is read for the header table named in the definition row.
    openWith(*data_tablekey, conn(),
             QStringLiteral("select * from _systablekey where tablename=") + zx::sql::quoted(gformText("hdtable")));
}

void ListFrame::initCaption()
{
    // The title is formid and formname joined by an underscore, for example "1201_Customers".
    setWindowTitle(gformText(QStringLiteral("formid")) + QLatin1Char('_') + gformText(QStringLiteral("formname")));
}

void ListFrame::claimShortcut(QAction* action, const QKeySequence& key)
{
    // Qt serves a key that two actions of the window hold to neither ("Ambiguous shortcut
    // overload"): the first to ask keeps it, a later one goes without.
    if (key.isEmpty() || keyHeld(key, action))
        return;
    action->setShortcut(key);
}

bool ListFrame::keyHeld(const QKeySequence& key, const QAction* besides) const
{
    // Scans all of the window's actions. The action named in besides is skipped, so an action
    // asking again for its own key is not refused.
    for (const QAction* other : findChildren<QAction*>())
        if (other != besides && other->shortcuts().contains(key))
            return true;
    return false;
}

QAction* ListFrame::addKeyAction(int tag, const QString& caption, const QString& shortcutText)
{
    // The tag is stored as the action's data and passed to Action1Execute. Every such action is
    // also kept in LinkActions.
    auto* a = new QAction(caption, this);
    a->setData(tag);
    a->setShortcutContext(Qt::WindowShortcut);
    claimShortcut(a, zx::parseShortcut(shortcutText));
    QWidget::addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { run([this, tag] { Action1Execute(tag); }); });
    LinkActions.append(a);
    return a;
}

QString ListFrame::linkQuery() const
{
    return QStringLiteral("select * from _sysfunclink a where a.origformid='%1' and origformtype=%2")
        .arg(FormId)
        .arg(FormType);
}

void ListFrame::initLinks()
{
    // The link button shows only when there is at least one link row.
    openWith(*data_linktable, conn(), linkQuery());
    BT_link->setVisible(!data_linktable->isEmpty());
    LinkActions.clear();
    for (data_linktable->first(); !data_linktable->eof(); data_linktable->next()) {
        const QString caption = data_linktable->fieldByName(QStringLiteral("linkdescribe"))->asString();
        const int tag = data_linktable->fieldByName(QStringLiteral("sortid"))->asInteger();
        const QString hotkey = data_linktable->fieldByName(QStringLiteral("hotkey"))->asString();
        // The action serves the key; the menu item shows it when the action got it.
        const QKeySequence key = addKeyAction(tag, caption, hotkey)->shortcut();
        QString text = menuCaption(caption);
        if (!key.isEmpty())
            text += QLatin1Char('\t') + key.toString(QKeySequence::NativeText);
        QAction* item = linkmenu->addAction(text);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, item] { run([this, item] { PopupMenuItemsClick(item); }); });
    }
    // The built-in keys come after the links, so a link's hotkey wins over a built-in one. The
    // fill key comes last of all.
    addBuiltInActions();
    claimShortcut(AC_fill, zx::parseShortcut(QStringLiteral("ctrl+F10")));
}

void ListFrame::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm, ActionDelete, ActionRequery});
}

void ListFrame::addBuiltInKeys(std::initializer_list<int> tags)
{
    struct BuiltIn {
        int tag;
        const char* caption;
        const char* key;
    };
    // The captions are shown as they stand. ActionCardGrid is in the table but is only added when
    // a caller passes its tag; addBuiltInActions does not.
    static constexpr BuiltIn builtIns[] = {
        {ActionMetaForm, "9802", "ctrl+ALT+F12"},
        {ActionDelete, "9803", "ctrl+D"},
        {ActionRequery, "9804", "F5"},
        {ActionCardGrid, "F11", "ctrl+F11"},
    };
    const bool fullRights = mainform && mainform->FullRights == 1;
    for (const int tag : tags) {
        // The meta-form action is made only for a user with full rights.
        if (tag == ActionMetaForm && !fullRights)
            continue;
        for (const BuiltIn& b : builtIns)
            if (b.tag == tag)
                addKeyAction(tag, QString::fromLatin1(b.caption), QString::fromLatin1(b.key));
    }
}

void ListFrame::claimButtonKeys()
{
    for (const zx::ButtonKeys& k : zx::buttonKeyTable()) {
        // Buttons the form lacks are skipped.
        QToolButton* b = formPart<QToolButton>(k.button);
        if (!b)
            continue;
        // After the links' and the built-in actions' keys: theirs stay theirs.
        QList<QKeySequence> keys;
        for (const QKeySequence& key : k.keys)
            if (!keyHeld(key, nullptr))
                keys << key;
        // When every one of the button's keys is already held, no action is made and the tooltip
        // stays unchanged.
        if (keys.isEmpty())
            continue;
        auto* a = new QAction(b->text(), this);
        a->setObjectName(QStringLiteral("key_") + b->objectName());
        a->setShortcutContext(Qt::WindowShortcut);
        a->setShortcuts(keys);
        QWidget::addAction(a);
        const QString keyText = a->shortcut().toString(QKeySequence::NativeText);
        // The first key is added to the tooltip: a tooltip "Save" becomes "Save (key)", and an
        // empty tooltip becomes just the key text.
        b->setToolTip(b->toolTip().isEmpty() ? keyText : b->toolTip() + QStringLiteral(" (") + keyText + QLatin1Char(')'));
        // The key is the click, with its checks: nothing while the button is hidden (no
        // right, or not in this state) or disabled.
        connect(a, &QAction::triggered, this, [this, b = QPointer<QToolButton>(b)] {
            // The QPointer makes the key do nothing once the button has been deleted.
            if (!b || !b->isVisibleTo(this) || !b->isEnabled())
                return;
            // A button with an instant popup menu opens its menu instead of clicking.
            if (b->menu() && b->popupMode() == QToolButton::InstantPopup)
                b->showMenu();
            else
                b->click();
        });
    }
}

void ListFrame::showEvent(QShowEvent* event)
{
    zx::FormTemplate::showEvent(event);
    // This runs on the first show that the program itself causes; m_buttonKeysClaimed keeps it
    // from running again on later shows.
    if (m_buttonKeysClaimed || event->spontaneous())
        return;
    m_buttonKeysClaimed = true;
    // Init has made the links' and the built-in actions: the buttons' keys come after.
    claimButtonKeys();
    // Opened by a key (the menu-id box, 新单, a lookup), the window takes the keyboard.
    activateWindow();
}

void ListFrame::initBaseQuery()
{
    // "where 1=1" lets every following condition start with " and ". BaseSQL holds only the table
    // and the record access condition, so a query from the panel, which starts from BaseSQL, drops
    // the presets, the seek and ExtraFilter.
    BaseSQL = QStringLiteral("select * from ") + gformTable(QStringLiteral("hdtable"))
        + QStringLiteral(" where 1=1 ") + recordAccess();
    QString sql = BaseSQL;
    for (int i = 0; i < PresetFieldList.size(); ++i)
        sql += presetCondition(PresetFieldList.at(i), PresetValueList.value(i));
    sql += seekCondition();
    // Parenthesised, so that an "or" inside the filter cannot undo the conditions before it.
    if (!ExtraFilter.isEmpty())
        sql += QStringLiteral(" and (") + ExtraFilter + QStringLiteral(")");
    // The dataset is closed and given its command here; initOpenAndReturn opens it.
    client_hdtable->close();
    client_hdtable->setConnection(&conn());
    client_hdtable->setCommandText(sql);
}

QString ListFrame::seekCondition() const
{
    if (SeekText.isEmpty())
        return {};
    // SeekField is looked up in TargetFieldList without regard to case, and the source field at
    // the same position is searched. Targets "code;name", sources "c1;n1", SeekField "NAME" and
    // SeekText "ab" give " and n1 like 'ab%'" (a prefix match).
    int k = -1;
    for (int i = 0; i < TargetFieldList.size() && k < 0; ++i)
        if (TargetFieldList.at(i).compare(SeekField, Qt::CaseInsensitive) == 0)
            k = i;
    // No matching target, or no source at that position, adds no condition.
    if (k < 0 || k >= SourceFieldList.size())
        return {};
    return QStringLiteral(" and ") + zx::sql::identifier(SourceFieldList.at(k)) + QStringLiteral(" like ")
        + zx::sql::quoted(SeekText + QLatin1Char('%'));
}

void ListFrame::clearDependentsOnTyping()
{
    // Only editable columns get the handler. It clears the dependants of the typed field and
    // returns true, so the typed value is kept.
    for (zx::GridColumn* c : dbg1->columns()) {
        if (c->readOnly())
            continue;
        c->updateData = [this](zx::GridColumn&, QString&) {
            run([this] { dbg1Columns0UpdateData(); });
            return true;
        };
    }
}

bool ListFrame::initOpenAndReturn()
{
    // With exactly one row, a shown return button, a window not opened by a button and a target to
    // return to, the row is returned at once and the window closes. False tells the caller to end
    // Init.
    client_hdtable->open();
    if (client_hdtable->recordCount() == 1 && shown(BT_return) && ByButton == 0 && TargetData) {
        BT_returnClick();
        return false;
    }
    return true;
}

void ListFrame::initSavedQueries()
{
    Panelquery->FormId = FormId;
    Panelquery->FormType = FormType;
    Panelquery->HeadFlag = 0;
    Panelquery->UserName = mainform ? mainform->UserName : QString();
    // The panel's saved conditions are read for this form, type and user on the header side
    // (HeadFlag 0).
    Panelquery->openConditions(conn());
}

bool ListFrame::initgrid()
{
    // True when a saved layout was applied; initColumns then skips building the default columns.
    return zx::svc::applyDefaultLayout(*dbg1, *data_gfield, FormId, FormType);
}

zx::GridColumn* ListFrame::buildDefaultColumn()
{
    mainform->buildColumn(dbg1, data_gfield);
    return dbg1->column(dbg1->columnCount() - 1);
}

void ListFrame::initColumns()
{
    // The batch lives for the whole function, so the columns are rebuilt in one batch.
    const zx::DataGrid::ColumnBatch batch(*dbg1);
    LayoutLoaded = initgrid();
    if (!LayoutLoaded) {
        dbg1->clearColumns();
        // buildDefaultColumn reads the current data_gfield row. Only rows with sumfield=1 or
        // showongrid=1 get a column.
        for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
            if (data_gfield->fieldByName(QStringLiteral("sumfield"))->asInteger() != 1
                && data_gfield->fieldByName(QStringLiteral("showongrid"))->asInteger() != 1)
                continue;
            buildDefaultColumn();
        }
    }
    // Typed cells clear the fields that depend on them.
    clearDependentsOnTyping();
}

void ListFrame::initChangeHandlers()
{
    // Handlers from an earlier call are removed first, so calling this again never doubles a
    // field's handler.
    for (int id : m_changeHandlers)
        client_hdtable->removeHandler(id);
    m_changeHandlers.clear();
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        if (data_gfield->fieldByName(QStringLiteral("calcuField"))->asInteger() != 1
            && data_gfield->fieldByName(QStringLiteral("sumfield"))->asInteger() != 1)
            continue;
        const QString name = data_gfield->fieldByName(QStringLiteral("fieldid"))->asString();
        // Calculated and summed fields send their changes to client_HDChange.
        m_changeHandlers << client_hdtable->onFieldChange(name, [this](zx::Field& f) { client_HDChange(f); });
    }
}

void ListFrame::initKeyFields()
{
    // Key fields are resolved from the header table's name and the dataset's actual field names.
    client_hdtable->setKeyFields(zx::resolveKeyFields(conn(), gformText(QStringLiteral("hdtable")), client_hdtable->fieldNames()));
}

QString ListFrame::taskCaption() const
{
    return gformText(QStringLiteral("formname"));
}

void ListFrame::initShow()
{
    // Ready is set before first(), so the scroll that follows already updates the counter. index1
    // from the definition sets the sort order.
    Ready = true;
    client_hdtable->first();
    client_hdtable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    addTaskButton(taskCaption(), gformText(QStringLiteral("formname")));
    show();
}

// ---------------------------------------------------------------- window group

bool ListFrame::dropBlankRows()
{
    // && short-circuits: when dbg1 refuses, the query panel's grid is not touched.
    return dbg1->dropBlankRow() && Panelquery->dbgleft->dropBlankRow();
}

void ListFrame::BT_exitClick()
{
    close();
}

void ListFrame::closeEvent(QCloseEvent* event)
{
    // The datasets go first: whoever still holds them (a picker, a link) finds them gone.
    dbg1->setDataSet(nullptr);
    Panelquery->dbgleft->setDataSet(nullptr);
    Panelquery->dbgright->setDataSet(nullptr);
    // The dataset is deleted here, and HeadData is cleared, so hdtable1AfterScroll and lookUpCell,
    // which check for null, do nothing afterwards.
    delete client_hdtable;
    client_hdtable = nullptr;
    HeadData = nullptr;
    event->accept();
    zx::FormTemplate::closeEvent(event);
}

void ListFrame::captionDoubleClick()
{
    // The toggle works by position: if the window still sits where the last fill put it, it goes
    // back to its design geometry.
    if (y() == FilledTop && x() == FilledLeft) {
        setGeometry(DesignLeft, DesignTop, DesignWidth, DesignHeight);
        return;
    }
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen, a 1024x768 area is used.
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    move(work.topLeft());
    // The frame is subtracted so the whole window fits: a 1920x1040 work area with a 16x39 frame
    // gives a 1904x1001 client area.
    resize(work.size() - (frameGeometry().size() - size()));
    FilledTop = y();
    FilledLeft = x();
}

void ListFrame::onCountChange(zx::DataSet& data, const std::function<void()>& update)
{
    // The count changes without a scroll when a row is posted, cancelled or deleted.
    for (const auto e : {zx::DataSetEvent::AfterPost, zx::DataSetEvent::AfterDiscardEdit, zx::DataSetEvent::AfterDelete})
        data.on(e, [update](zx::DataSet&) { update(); });
}

QString ListFrame::counterText(const zx::DataSet& data)
{
    // While inserting, the new row is not yet counted by recordCount, so one is added: 10 records
    // during an insert show "recNo / 11".
    const int records = data.recordCount() + (data.state() == zx::DataSetState::Insert ? 1 : 0);
    return QStringLiteral("%1 / %2").arg(data.recNo()).arg(records);
}

void ListFrame::rowCountChanged()
{
    // The qualified call always runs ListFrame's own version.
    ListFrame::hdtable1AfterScroll();
}

void ListFrame::hdtable1AfterScroll()
{
    // Nothing is shown before initShow sets Ready, or after closeEvent has deleted the dataset.
    if (!Ready || !client_hdtable)
        return;
    // Rows made while the views are muted (a paste of many lines) move the record once per
    // row: the count is shown once, when the views hear of the move (currentChanged).
    if (client_hdtable->controlsDisabled())
        return;
    // A query that finds nothing says so: the count of the rows listed before is gone.
    if (client_hdtable->recordCount() < 1 && client_hdtable->state() != zx::DataSetState::Insert) {
        Label1->setText(QStringLiteral("0 / 0"));
        return;
    }
    // "+": more rows follow (still being read)
    Label1->setText(counterText(*client_hdtable) + (client_hdtable->canFetchMore() ? QStringLiteral("+") : QString()));
}

// ---------------------------------------------------------------- lookup group

// The grid shows the list's records: a field's dependants are cleared among the header
// definitions, and its lookup is that of a grid cell.
void ListFrame::dbg1EditButtonClick()
{
    // The button clears the field's dependants and then opens the lookup as a button press
    // (ByButton::Button). Enter uses ByButton::Enter (lookUpCell).
    const QString field = dbg1->selectedField();
    mainform->emptyrefdata(caller(), field, svc::Side::Head);
    mainform->ButtonClick(caller(), field, svc::Side::Detail, svc::ByButton::Button, dbg1);
}

void ListFrame::dbg1KeyDown()
{
    lookUpCell(dbg1->selectedField());
}

void ListFrame::lookUpCell(const QString& field)
{
    if (!client_hdtable)
        return;
    // The open edit is posted before the lookup reads the row.
    client_hdtable->checkBrowseMode();
    mainform->ButtonClick(caller(), field, svc::Side::Detail, svc::ByButton::Enter, dbg1);
}

void ListFrame::dbg1Columns0UpdateData()
{
    // A read-only window leaves dependants as they are.
    if (Editable)
        mainform->emptyrefdata(caller(), dbg1->selectedField(), svc::Side::Head);
}

// ---------------------------------------------------------------- return group

void ListFrame::dbg1DblClick()
{
    if (shown(BT_return))
        BT_returnClick();
}

void ListFrame::BT_returnClick()
{
    // Returning needs the button shown and the dataset alive. The current row is posted, handed to
    // the main window for the opener's target, and then the window closes.
    if (!shown(BT_return) || !client_hdtable)
        return;
    client_hdtable->checkBrowseMode();
    mainform->returnClick(client_hdtable, dbg1, svc::returnTargetOf(*this));
    close();
}

// ---------------------------------------------------------------- grid menu group

void ListFrame::FrosenClick()
{
    const int i = dbg1->selectedIndex();
    // Freezing needs at least one unfrozen column to its right: with 5 columns, index 3 freezes
    // and index 4 does nothing.
    if (i >= 0 && i <= dbg1->columnCount() - 2)
        dbg1->setFrozenColumns(i);
}

void ListFrame::FrosenFreeClick()
{
    dbg1->setFrozenColumns(0);
}

void ListFrame::GridshowchangeClick()
{
    openColumnDialog(0);
}

void ListFrame::GridcontrolClick()
{
    openLayoutDialog(0);
}

void ListFrame::openColumnDialog(int headFlag)
{
    // The dialog is modal and gets the connection's name, the form and the grid it changes.
    auto* d = new Tgridcontrol(conn().name());
    d->FormId = FormId;
    d->FormType = FormType;
    d->Grid = dbg1;
    d->HeadFlag = headFlag;
    d->exec();
}

void ListFrame::openLayoutDialog(int headFlag)
{
    auto* d = new TGridFormat(conn().name());
    d->FormId = FormId;
    d->FormType = FormType;
    d->Grid = dbg1;
    d->FieldDefs = data_gfield;
    d->HeadFlag = headFlag;
    d->exec();
}

void ListFrame::runMetaForm()
{
    // The meta form receives five definition texts in this order: formid, formname, hdtable,
    // dttable, transgroupcode.
    mainform->run9802({gformText(QStringLiteral("formid")), gformText(QStringLiteral("formname")),
                       gformText(QStringLiteral("hdtable")), gformText(QStringLiteral("dttable")),
                       gformText(QStringLiteral("transgroupcode"))});
}

// ---------------------------------------------------------------- print and export

void ListFrame::printdesignClick()
{
    // The design call takes ownership of the print object.
    auto d = std::make_unique<Tprintformat>(conn().name());
    d->FormId = FormId;
    d->FormType = FormType;
    d->HeadData = HeadData;
    d->DetailData = DetailData;
    d->ThirdData = ThirdData;
    d->PrintedConditions = printedConditions();
    Tprintformat::design(std::move(d));
}

void ListFrame::PrintMenuItemsClick(QAction* item)
{
    auto* d = new Tprintformat(conn().name());
    // owner deletes the print object when the function ends, also if init or printReport throws.
    std::unique_ptr<Tprintformat> owner(d);
    d->FormId = FormId;
    d->FormType = FormType;
    d->HeadData = HeadData;
    d->DetailData = DetailData;
    d->ThirdData = ThirdData;
    d->PrintedConditions = printedConditions();
    d->init();
    d->printReport(item->data().toString());
}

void ListFrame::excleOUTClick()
{
    mainform->excleOUT(dbg1, gformText(QStringLiteral("formid")), gformText(QStringLiteral("formname")));
}

// ---------------------------------------------------------------- links and actions

bool ListFrame::codesFound(zx::DataSet& data)
{
    // Side 1 applies only when data is the detail dataset and not also the header; a list always
    // checks side 0.
    const int side = DetailData && &data == DetailData && &data != client_hdtable ? 1 : 0;
    // A detail row's lookup reads the header as its filter and premises name it.
    const svc::RecordSources sources = side == 1 ? svc::RecordSources{HeadData, &data} : svc::RecordSources{&data};
    // An empty reason means every code was found; otherwise the reason is shown and the save
    // stops.
    const QString why = zx::tpl::unmatchedCode(conn(), data, FormId, side, sources);
    if (why.isEmpty())
        return true;
    zx::showMessage(why, this);
    return false;
}

ListFrame::SaveRules ListFrame::saveRules() const
{
    // A list saves client_hdtable as side 0, and as a whole: one refused row keeps the commit from
    // running.
    return {client_hdtable, 0, true};
}

bool ListFrame::writeTyped(const zx::DataSet& rows)
{
    // Only editors bound to these rows are committed, after the grid's open cell.
    if (!dbg1->commitEdit())
        return false;
    for (QWidget* w : findChildren<QWidget*>()) {
        auto* editor = dynamic_cast<zx::DataEditor*>(w);
        if (editor && editor->dataSet() == &rows && editor->modified() && !editor->commit())
            return false;
    }
    return true;
}

bool ListFrame::saveRows()
{
    const SaveRules rules = saveRules();
    zx::DataSet* rows = rules.rows;
    if (!rows || !rows->isActive())
        return false;
    if (!writeTyped(*rows))
        return false;
    // Browse state with no pending changes means nothing to save, which counts as success with no
    // checks.
    if (rows->state() == zx::DataSetState::Browse && !rows->hasPending())
        return true;
    // keyinputcheck returns true when a required typed field is missing, which stops the save.
    if (mainform->keyinputcheck(rows, data_gfield, rules.side))
        return false;
    rows->checkBrowseMode();
    if (!saveAllowed())
        return false;
    // Write groups and row names are set just before applying, so they follow the current
    // definitions.
    describeRows(*rows, rules.side);
    return applyInTransaction(*rows, rules.whole);
}

void ListFrame::describeRows(zx::DataSet& rows, int side)
{
    const QString ofSide = QStringLiteral("headflag=%1").arg(side);
    // A formula's result is stored with the fields it is computed from (&name&): a save
    // that writes one of them finds the others as they were read, so that a row never
    // keeps its result beside operands another program has changed since.
    static const QRegularExpression token(QStringLiteral("&([^&]+)&"));
    QList<QStringList> together;
    for (const QStringList& d : zx::svc::definitionRows(*data_gfield, {QStringLiteral("fieldid"), QStringLiteral("formula")},
                                                        ofSide + QStringLiteral(" and (calcuField=1)"))) {
        const QString& formula = d.at(1);
        if (formula.trimmed().isEmpty())
            continue;
        // Text after '|' lists the group explicitly; otherwise the field itself starts the group.
        // Tokens in the formula part are added. "amt" with "&qty&*&price&" gives {amt, qty,
        // price}; "&qty&*&price&|amt;tax" gives {amt, tax, qty, price}.
        const qsizetype bar = formula.indexOf(QLatin1Char('|'));
        QStringList group = bar >= 0 ? mainform->StrSplit(formula.mid(bar + 1), QStringLiteral(";")) : QStringList{d.at(0)};
        for (auto it = token.globalMatch(bar >= 0 ? formula.left(bar) : formula); it.hasNext();)
            group << it.next().captured(1);
        together << group;
    }
    rows.setWrittenTogether(together);
    // A row is named to the user by the fields that must be typed for it (its code).
    QStringList names;
    for (const QStringList& d :
         zx::svc::definitionRows(*data_gfield, {QStringLiteral("fieldid")}, ofSide + QStringLiteral(" and (keyinput=1)")))
        names << d.at(0);
    rows.setNameFields(names);
}

void ListFrame::showRefusedRow(zx::DataSet& data)
{
    // The first refused row that is still in the list (a refused delete's row is not).
    for (const zx::ApplyError& e : data.lastErrors())
        if (data.gotoBookmark(e.bookmark))
            return;
}

bool ListFrame::refreshAfterSave()
{
    // The flag refresh_aftersave=1 requeries and keeps the position; true says the list was read
    // again.
    if (gformInt(QStringLiteral("refresh_aftersave")) != 1)
        return false;
    requery(false);
    return true;
}

bool ListFrame::applyInTransaction(zx::DataSet& data, bool whole)
{
    // Codes are checked before any transaction starts.
    if (!codesFound(data))
        return false;
    QStringList reasons;
    bool failed = false;
    bool committed = false;
    const int pending = data.changeCount();
    int refused = 0;
    try {
        zx::Transaction tx(conn());
        // -1 applies all changes. The number returned counts refused rows.
        refused = data.applyUpdates(-1, zx::DataSet::Merge::Later);
        if (refused > 0) {
            failed = true;
            reasons = zx::rejectedReasons(data);
        }
        // For a whole save one refusal skips the commit; otherwise the accepted rows are committed
        // beside the refusals.
        if (!failed || !whole) {
            tx.commit();
            committed = true;
        }
    } catch (const zx::Error& e) {
        failed = true;
        reasons << e.message();
        // A database error also has its statement recorded.
        zx::noteStatement(e);
    } catch (const std::exception& e) {
        failed = true;
        reasons << QString::fromLocal8Bit(e.what());
    }
    // Only now that the commit holds do the applied changes become the original state.
    if (committed)
        data.mergeApplied();
    if (failed) {
        // The clerk is shown the row the refusal names, and told whether the others went in.
        showRefusedRow(data);
        // With 5 pending, 2 refused and a partial commit, the message says 3 rows were saved and 2
        // not. Without a commit no count is shown.
        const int saved = committed ? pending - refused : 0;
        zx::showUpdateFailure(reasons, this,
                              saved > 0 ? QStringLiteral("已保存 %1 行；以下 %2 行没有保存，修改仍在表格中:")
                                              .arg(saved)
                                              .arg(refused)
                                        : QString());
        return false;
    }
    return true;
}

void ListFrame::requery(bool toFirst)
{
    if (!client_hdtable)
        return;
    // Pending changes are thrown away before the rows are read again.
    client_hdtable->discardPending();
    client_hdtable->refresh();
    if (toFirst)
        client_hdtable->first();
}

void ListFrame::PopupMenuItemsClick(QAction* item)
{
    const int tag = item->data().toInt();
    // A tag with no link row does nothing.
    if (!data_linktable->locate(QStringLiteral("sortid"), tag))
        return;
    const int refresh = data_linktable->fieldByName(QStringLiteral("refresh_origform"))->asInteger();
    const int linkType = data_linktable->fieldByName(QStringLiteral("linkformtype"))->asInteger();
    mainform->linkClick(data_linktable, caller());
    // The link row's values are read before linkClick runs. The list is read again only when
    // refresh_origform is 1 and linkformtype is 22.
    if (refresh == 1 && linkType == 22)
        requery(true);
}

void ListFrame::Action1Execute(int tag)
{
    // Built-in tags are handled here; any other tag is a link's sortid.
    switch (tag) {
    case ActionRequery:
        requery(false);
        return;
    case ActionDelete:
        // The template's delete, also while the query panel has the button disabled.
        BT_DelClick();
        return;
    case ActionMetaForm:
        runMetaForm();
        return;
    default:
        if (data_linktable->locate(QStringLiteral("sortid"), tag))
            mainform->linkClick(data_linktable, caller());
        return;
    }
}

// ---------------------------------------------------------------- query panel

bool ListFrame::showQueryPanel()
{
    // False when the panel is already open; BT_findClick then runs the query.
    if (!Panelquery->isHidden())
        return false;
    Panelquery->show();
    Panelquery->raise();
    return true;
}

void ListFrame::BT_findClick()
{
    // The first press opens the panel and disables the edit buttons; the second closes it and runs
    // the query.
    if (showQueryPanel()) {
        BT_ADD->setEnabled(false);
        BT_Del->setEnabled(false);
        BT_save->setEnabled(false);
        BT_cancel->setEnabled(false);
        return;
    }
    if (!client_hdtable)
        return;
    // The query is rebuilt from BaseSQL plus the panel's conditions, then reopened at the first
    // row, and its key fields are resolved again.
    const QString sql = closeQueryPanel(*client_hdtable, BaseSQL);
    openWith(*client_hdtable, conn(), sql);
    client_hdtable->first();
    initKeyFields();
}

QString ListFrame::closeQueryPanel(const zx::DataSet& list, const QString& base)
{
    // The edit buttons get back the state recorded in SavedEnabled.
    BT_ADD->setEnabled(SavedEnabled.add);
    BT_Del->setEnabled(SavedEnabled.del);
    BT_save->setEnabled(SavedEnabled.save);
    BT_cancel->setEnabled(SavedEnabled.cancel);
    Panelquery->hide();
    // A condition may name only the list's own columns: what it names goes into SQL.
    return base
        + zx::svc::conditionText(zx::svc::conditionRows(*Panelquery->client_querytable),
                                 zx::svc::queryColumns(conn(), list, base));
}

// ---------------------------------------------------------------- new rows and changes

void ListFrame::client_hdtableAfterInsert()
{
    zx::svc::DefaultValueOptions options;
    // A new header row's default values may use the day and user tokens.
    options.tokens = zx::svc::TokDay | zx::svc::TokUser;
    applyNewRowDefaults(options);
}

void ListFrame::applyNewRowDefaults(const zx::svc::DefaultValueOptions& options)
{
    // The id is drawn before anything else. A failure takes the insert back and rethrows, so the
    // guard shows the error.
    zx::Field* rowid = client_hdtable->findField(QStringLiteral("rowid"));
    QString id;
    if (rowid) {
        try {
            id = mainform->getrowid(gformText(QStringLiteral("hdtable")));
        } catch (...) {
            // A row without its id is not kept: the add is refused with the error, and the
            // list stays as it was rather than holding a blank row that no save can store
            // (taken back before the views are muted, so that the counter follows).
            if (client_hdtable->state() == zx::DataSetState::Insert)
                client_hdtable->discardEdit();
            throw;
        }
    }
    // ReadyOff is made only after the id is drawn, so a failed draw never reaches it.
    ReadyOff off(*this, true);
    if (rowid)
        rowid->setAsString(id);
    const QList<QStringList> head =
        zx::svc::definitionRows(*data_gfield, {QStringLiteral("fieldid")}, QStringLiteral("headflag=0"));
    if (std::any_of(head.cbegin(), head.cend(), [](const QStringList& d) {
            return d.at(0).compare(QLatin1String("docitem"), Qt::CaseInsensitive) == 0;
        })) {
        // When the definition has a docitem field and the new row's is still 0, it is numbered
        // after all rows: with 12 rows it becomes 13.
        if (zx::Field* docitem = client_hdtable->findField(QStringLiteral("docitem")); docitem && docitem->asInteger() == 0)
            docitem->setAsInteger(client_hdtable->totalRecordCount() + 1);
    }
    // -1 is passed for the definition side, and the user name is used for user defaults.
    zx::svc::applyInitValues(*client_hdtable, *data_gfield, -1, mainform->UserName, options);
}

void ListFrame::client_HDChange(zx::Field& field)
{
    // Changes made while Ready is off, such as loading or filling defaults, run no totals.
    if (!Ready)
        return;
    const QString name = field.fieldName();
    mainform->calctotal(caller(), name, svc::Side::Head);
    // A summed field posts its record, so that the footer takes the new value.
    const QList<QStringList> summed = zx::svc::definitionRows(*data_gfield, {QStringLiteral("fieldid")},
                                                              QStringLiteral("(headflag=0) and (sumfield=1)"));
    if (std::any_of(summed.cbegin(), summed.cend(),
                    [&](const QStringList& d) { return d.at(0).compare(name, Qt::CaseInsensitive) == 0; })) {
        // Posting lets the footer take the new value, and edit reopens the row so typing can go
        // on.
        client_hdtable->post();
        client_hdtable->edit();
    }
}
