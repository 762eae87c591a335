/*
 * Runs a tree list over one table whose rows carry a path column: the tree sits on the left, and
 * the right side holds a record card, the grid and the query panel in one grid cell. Init opens
 * the rows with parents sorted first and builds the card from the field definitions in
 * data_gfield; each later show then builds the tree in FormShow. After that, AfterScroll moves the
 * selected node to the current row, and currentItemChanged locates the row of the selected node
 * through the path index in m_rowsByPath. Adding, deleting and dropping act only when nodeInStep
 * finds node and row in agreement, and each of them changes rows and nodes together.
 */
#include "templates/lists/mytype02.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "shell/FieldTokens.h"
#include "shell/GridColumns.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/TreePath.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>

#include <map>

namespace svc = zx::svc;

namespace {

// Column names the tree relies on: the row's own id, its path and its parent's id. FormShow checks
// the first two by name, and addRow writes all three.
const QString kRowid = QStringLiteral("rowid");
const QString kPath = QStringLiteral("treecontrol");
const QString kParent = QStringLiteral("parentrowid");

// The tree accepts drags from itself only, and only onto a node; the drop is handed to
// the window, which moves the node itself (the view must not remove what was dragged).
class TreeView : public zx::PathTree {
public:
    using zx::PathTree::PathTree;
    // Called on a drop with the dragged node and the node under the cursor; while it is unset, a
    // drop changes nothing.
    std::function<void(QTreeWidgetItem*, QTreeWidgetItem*)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->source() == this)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        // Outside a node the drag is refused, so the cursor shows no drop there; dropEvent still
        // checks the target again.
        if (e->source() == this && itemAt(e->position().toPoint())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
    void dropEvent(QDropEvent* e) override
    {
        // The dragged node is taken as the current item, not from the drag's data, so with several
        // nodes selected only the current one moves.
        QTreeWidgetItem* target = itemAt(e->position().toPoint());
        QTreeWidgetItem* node = currentItem();
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (e->source() == this && target && node && onDrop)
            onDrop(node, target);
    }
};


int gfieldInt(zx::DataSet& defs, const char* name)
{
    // fieldByName is used rather than a lookup that may come back empty, so a definition table
    // that lacks the column raises an error instead of yielding a default.
    return defs.fieldByName(QString::fromLatin1(name))->asInteger();
}

QString gfieldText(zx::DataSet& defs, const char* name)
{
    return defs.fieldByName(QString::fromLatin1(name))->asString();
}

} // namespace

Ttype02::Ttype02()
{
    // The data set's handlers and reading mode are set here, before Init opens it.
    setObjectName(QStringLiteral("Ttype02"));
    Data_treetable = new zx::DataSet(this);
    Data_treetable->setObjectName(QStringLiteral("Data_treetable"));
    buildTreeUi();
    m_rowsByPath = std::make_unique<zx::tree::RowsByPath>(*client_hdtable, kPath);
    client_hdtable->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { HDTable(); });
    // A discard can take away rows that still have nodes (a new row's node, for one); those nodes
    // are dropped before the selection is synced to the row.
    client_hdtable->on(zx::DataSetEvent::AfterDiscardEdit, [this](zx::DataSet&) {
        zx::tree::dropNodesWithoutRow(*TreeView1, *client_hdtable, kPath);
        HDTable();
    });
    // The grid's own adds and deletes are the tree's: a new row beside the current one
    // with its path and node, a row deleted with its subtree and node.
    dbg1->addRecord = [this](bool) { BT_ADDClick(); };
    dbg1->deleteRecord = [this] { BT_DelClick(); };
    dbg1->deleteRecords = [this](const QList<qint64>& bookmarks) { deleteSelected(bookmarks); };
    zx::tree::requirePathOnNewRows(*client_hdtable, kPath);
    // The tree shows every row, and finds, adds under and deletes any of them: every
    // reading reads them all, not a first packet.
    client_hdtable->setPacketRecords(-1);
    // With background fetching also off, a read returns only once every row is present, so
    // m_rowsByPath and the tree see the whole table.
    client_hdtable->setFetchInBackground(false);
}

// ---------------------------------------------------------------- layout

void Ttype02::buildTreeUi()
{
    // The add-child button is created here and stays hidden until initButtonRights shows it.
    BT_addchild = addChildButton([this] { BT_addchildClick(); });

    // The grid's area becomes the tree on the left and, on the right, the card, the grid
    // and the query panel in one place.
    QWidget* middle = dbg1->parentWidget();
    // The grid's parent must lay out with a QGridLayout; the static_cast does not check this.
    auto* stack = static_cast<QGridLayout*>(middle->layout());
    stack->removeWidget(dbg1);
    stack->removeWidget(Panelquery);

    Splitter1 = new QSplitter(Qt::Horizontal, middle);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // With collapsing off, dragging the handle cannot take either the tree or the right side down
    // to zero width.
    Splitter1->setChildrenCollapsible(false);
    auto* tree = new TreeView(Splitter1);
    TreeView1 = tree;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setIndentation(19);
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeView1->setDragEnabled(true);
    TreeView1->setAcceptDrops(true);
    TreeView1->setDragDropMode(QAbstractItemView::DragDrop);
    TreeView1->setDefaultDropAction(Qt::CopyAction);
    // A double-click opens dbg1DblClick, so it must not also expand or collapse the node.
    TreeView1->setExpandsOnDoubleClick(false);
    tree->onDrop = [this](QTreeWidgetItem* node, QTreeWidgetItem* target) {
        run([this, node, target] { TreeView1DragDrop(node, target); });
    };
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Change(); }); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { run([this] { dbg1DblClick(); }); });

    paneldbg = new QWidget(Splitter1);
    paneldbg->setObjectName(QStringLiteral("paneldbg"));
    auto* right = new QGridLayout(paneldbg);
    right->setContentsMargins(0, 0, 0, 0);
    Panel3 = new zx::EditorPanel(paneldbg);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    dbg1->setParent(paneldbg);
    Panelquery->setParent(paneldbg);
    Panelquery->setStacked(344, 8);
    Panelquery->setOperators(QueryPanel::Operators::Fixed);
    // The card, grid and query panel all sit in cell (0,0) and only one of them is visible at a
    // time; showCard and BT_findClick switch between them.
    right->addWidget(Panel3, 0, 0);
    right->addWidget(dbg1, 0, 0);
    right->addWidget(Panelquery, 0, 0);
    dbg1->hide();
    Panelquery->hide();
    Panel3->show();

    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(paneldbg);
    // Only the right side grows when the window widens; at the design width it gets DesignWidth −
    // 393 − the handle's width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({TreeWidth, DesignWidth - TreeWidth - Splitter1->handleWidth()});
    stack->addWidget(Splitter1, 0, 0);

    Panel1->setFixedHeight(39);
}

// ---------------------------------------------------------------- Init

void Ttype02::Init()
{
    // Order matters: initTreeSettings must open _systreeset before initBaseQuery sorts by the code
    // column named there, and initOpenAndReturn can end Init before the columns, card and window
    // are built.
    initWindow();
    initDefinitions();
    initButtonRights();
    initOpenerLists();
    initPrintMenu();
    initTableKey();
    initTreeSettings();
    initCaption();
    initLinks();
    initBaseQuery();
    if (!initOpenAndReturn())
        return;
    initSavedQueries();
    initColumns();
    initKeyFields();
    initShow();
}

void Ttype02::initButtonRights()
{
    showEditButtons();
    BT_addchild->show();
    applyQueryForm();
    applyGridOperations();
}

void Ttype02::initTreeSettings()
{
    // codeColumn and textColumn read this settings row; they return empty while it is closed or
    // has no row.
    zx::tpl::openWith(*Data_treetable, conn(), QStringLiteral("select * from _systreeset where formid=%1").arg(FormId));
}

QString Ttype02::codeColumn() const
{
    // With no settings row, nodeText falls back to just the blank between the parts.
    if (!Data_treetable->isActive() || Data_treetable->isEmpty())
        return {};
    return Data_treetable->fieldByName(QStringLiteral("nodeid"))->asString();
}

QString Ttype02::textColumn() const
{
    if (!Data_treetable->isActive() || Data_treetable->isEmpty())
        return {};
    return Data_treetable->fieldByName(QStringLiteral("listfield"))->asString();
}

void Ttype02::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm, ActionCardGrid, ActionDelete});
}

void Ttype02::initBaseQuery()
{
    // An order clause is appended to the list's base query: path length first, so "0001" comes
    // before "00010001", then the code column within one length, then the path itself.
    ListFrame::initBaseQuery();
    // Every parent before its children.
    client_hdtable->setCommandText(client_hdtable->commandText() + QStringLiteral(" order by len(treecontrol),")
                                   + zx::sql::identifier(codeColumn()) + QStringLiteral(",treecontrol"));
}

bool Ttype02::initOpenAndReturn()
{
    // Opens with every row (packet size −1), so recordCount() counts the whole result.
    client_hdtable->open();
    // When exactly one row matches a non-empty search text and the return button is shown, the row
    // is returned at once; false makes Init stop before initShow, so the window never shows.
    if (client_hdtable->recordCount() == 1 && !SeekText.isEmpty() && shown(BT_return) && ByButton == 0) {
        BT_returnClick();
        return false;
    }
    return true;
}

void Ttype02::initColumns()
{
    // Without a saved layout the grid starts with no columns and gets one for each definition
    // marked sumfield or showongrid.
    LayoutLoaded = initgrid();
    if (!LayoutLoaded)
        dbg1->clearColumns();
    // Until the window shows, the card takes the width it will have at the design size.
    buildCard(DesignWidth - TreeWidth - Splitter1->handleWidth() - 98);
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        if (!LayoutLoaded
            && (gfieldInt(*data_gfield, "sumfield") == 1 || gfieldInt(*data_gfield, "showongrid") == 1))
            buildDefaultColumn();
    }
    clearDependentsOnTyping();
    initChangeHandlers();
}

void Ttype02::initChangeHandlers()
{
    // Handlers from an earlier call are removed first, so calling this again does not rename a
    // node twice for one change.
    for (int id : m_changeHandlers)
        client_hdtable->removeHandler(id);
    m_changeHandlers.clear();
    // Every field of the form: a new code or text renames the node at once.
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        const QString name = gfieldText(*data_gfield, "fieldid");
        client_hdtable->fieldByName(name); // a definition without its column stops Init
        m_changeHandlers << client_hdtable->onFieldChange(name, [this](zx::Field& f) { client_HDChange(f); });
    }
}

void Ttype02::buildCard(int cardWidth)
{
    // The previous labels and editors are deleted, so the card can be rebuilt at a new width.
    qDeleteAll(CardControls);
    CardControls.clear();
    m_cardWidth = cardWidth;
    // Building the card walks data_gfield; its cursor is put back afterwards.
    const int at = data_gfield->recNo();
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next())
        buildCardField(cardWidth);
    data_gfield->setRecNo(at);
}

void Ttype02::buildCardField(int cardWidth)
{
    zx::DataSet& d = *data_gfield;
    // One definition row becomes a label and an editor on a grid of 26-pixel rows and columns
    // cardWidth + 83 wide. For example, RowNo 3, ColNo 2 and cardWidth 200 give top 62 and column
    // 283, so the label is at x 293 and the editor at x 371, 200 × lengthnum wide.
    const int rowNo = gfieldInt(d, "RowNo");
    if (gfieldInt(d, "visible") != 1 || rowNo == 0)
        return;
    // Empty column and length count as 1: the first column, one unit wide.
    const int colNo = std::max(1, gfieldInt(d, "ColNo"));
    const int length = std::max(1, gfieldInt(d, "lengthnum"));
    const bool hideLabel = gfieldInt(d, "hidelabel") == 1;
    const QString fieldId = gfieldText(d, "fieldid");
    // RowNo counts from 1: row 1 sits 10 pixels down, and each further row is 26 lower.
    const int top = 10 + 26 * (rowNo - 1);
    const int column = (cardWidth + 83) * (colNo - 1);

    auto* label = new QLabel(gfieldText(d, "fieldname"), Panel3);
    label->setGeometry(10 + column, top, 73, 21);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setVisible(!hideLabel);
    CardControls << label;

    // ControlType picks the editor: 1 plain edit, 2 dictionary list, 3 and 7 lookup with ellipsis,
    // 5 date, 6 check box storing "1"/"0"; any other type leaves only the label.
    const int type = gfieldInt(d, "ControlType");
    zx::DataEditor* editor = nullptr;
    switch (type) {
    case 1:
        editor = new zx::DbEdit(Panel3);
        break;
    case 2: {
        auto* combo = new zx::DbComboBox(Panel3);
        combo->setItems(zx::svc::dictionary(conn(), gfieldText(d, "ft")));
        editor = combo;
        break;
    }
    case 3:
    case 7: {
        auto* combo = new zx::DbComboBox(Panel3);
        combo->setButtonStyle(zx::DbComboBox::ButtonStyle::Ellipsis);
        connect(combo, &zx::DbComboBox::buttonClicked, this,
                [this, fieldId] { run([this, fieldId] { HDpop(fieldId); }); });
        combo->onKeyDown = [this, fieldId](QKeyEvent* e) {
            // Only Return or Enter on a ready form is taken and runs the lookup; every other key
            // returns false.
            if (!Ready || (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter))
                return false;
            run([this, fieldId] { HDKeyDown(fieldId); });
            return true;
        };
        // Only type 3 also watches typed codes; type 7 looks up only on the button or Enter.
        if (type == 3)
            watchTypedCode(combo, [this, fieldId] { HDKeyDown(fieldId); });
        editor = combo;
        break;
    }
    case 5:
        editor = new zx::DbDateEdit(Panel3);
        break;
    case 6: {
        auto* check = new zx::DbCheckBox(Panel3);
        check->setValues(QStringLiteral("1"), QStringLiteral("0"));
        editor = check;
        break;
    }
    default:
        return; // the label stands alone
    }
    QWidget* w = editor->widget();
    w->setObjectName(fieldId);
    // A hidden label gives its place to the editor, which starts 78 pixels further left and is 78
    // pixels wider. Either way the editor ends at 88 + column + cardWidth × length.
    if (hideLabel)
        w->setGeometry(10 + column, top, 78 + cardWidth * length, 21);
    else
        w->setGeometry(88 + column, top, cardWidth * length, 21);
    if (gfieldInt(d, "readonly") == 1) {
        editor->setReadOnly(true);
        // A read-only type-2 list is painted a fixed grey and other read-only editors get the main
        // form's read-only colour; a keyinput field then takes the key-input colour over either
        // one.
        editor->setColor(type == 2 ? QColor(0x80, 0x80, 0x80) : mainform->ReadOnlyColor);
    }
    if (gfieldInt(d, "keyinput") == 1)
        editor->setColor(mainform->KeyInputColor);
    editor->setDataSource(client_hdtable, fieldId);
    CardControls << w;
}

void Ttype02::initShow()
{
    // Ready is set before show(), because showEvent builds nothing while it is false.
    Ready = true;
    addTaskButton(gformText(QStringLiteral("formname")));
    client_hdtable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    show();
}

void Ttype02::showEvent(QShowEvent* event)
{
    ListFrame::showEvent(event);
    // Shows that come from the window system, and shows before Init finishes, do nothing here.
    if (event->spontaneous() || !Ready)
        return;
    run([this] {
        // The card is laid out once, for the width its panel has when the window opens.
        if (!m_cardShown && Panel3->width() > 98 && Panel3->width() - 98 != m_cardWidth)
            buildCard(Panel3->width() - 98);
        // FormShow runs on each show that passes the check above, so the tree is rebuilt from the
        // rows each time. The card is rebuilt only on the first such show, and only when Panel3 is
        // wider than 98 pixels and gives a width other than the current one.
        m_cardShown = true;
        FormShow();
    });
}

// ---------------------------------------------------------------- the tree

QString Ttype02::rowText(const char* field) const
{
    // With no rows the text is empty, so callers comparing paths see an empty path instead of
    // reading a field with no current row.
    if (!client_hdtable || client_hdtable->rowCount() == 0)
        return {};
    return client_hdtable->fieldByName(QString::fromLatin1(field))->asString();
}

QString Ttype02::nodeText() const
{
    const zx::Field* code = client_hdtable->findField(codeColumn());
    const zx::Field* text = client_hdtable->findField(textColumn());
    // A missing column empties its part but keeps the blank: code "A01" with no text column gives
    // "A01 ".
    return (code ? code->asString() : QString()) + QLatin1Char(' ') + (text ? text->asString() : QString());
}

QTreeWidgetItem* Ttype02::AddNode(QTreeWidgetItem* parent)
{
    // The node is given the current row's path; pathOf later reads it back to compare with a row's
    // path.
    QTreeWidgetItem* node = TreeView1->addNode(parent, nodeText(), rowText("treecontrol"));
    if (parent)
        parent->setExpanded(true);
    return node;
}

QTreeWidgetItem* Ttype02::AddNode2(QTreeWidgetItem* sibling)
{
    // A sibling goes under the same parent; with no sibling, or a top-level one, the new node is
    // top-level.
    return AddNode(sibling ? sibling->parent() : nullptr);
}

QTreeWidgetItem* Ttype02::SearchNode(const QString& path) const
{
    return TreeView1->searchNode(path);
}

bool Ttype02::nodeInStep() const
{
    // The tree may lag the rows (a refused locate leaves the row where it was): acting
    // on the node would act on another row.
    if (TreeView1->topLevelItemCount() == 0)
        return true;
    const QTreeWidgetItem* node = TreeView1->currentItem();
    return node && client_hdtable && client_hdtable->rowCount() > 0
        && zx::PathTree::pathOf(node) == rowText("treecontrol");
}

bool Ttype02::locatePath(const QString& path)
{
    return m_rowsByPath->locate(path);
}

void Ttype02::FormShow(bool dropOrphans)
{
    // A tree table without these columns is no tree: the field's error says which.
    client_hdtable->fieldByName(kRowid);
    client_hdtable->fieldByName(kPath);
    {
        ReadyOff quiet(*this);
        // dropOrphans decides whether a row whose parent has no node is left out or placed at the
        // top.
        zx::tree::buildTree(*TreeView1, *client_hdtable, codeColumn(), textColumn(), dropOrphans);
    }
    // Selecting the first top node fires currentItemChanged, which locates that node's row.
    if (client_hdtable->rowCount() > 0 && TreeView1->topLevelItemCount() > 0)
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

void Ttype02::TreeView1Change()
{
    if (!Ready || !client_hdtable)
        return;
    // The selected node's row is made current only when they differ. A locate that fails leaves
    // the row where it was, and nodeInStep then reports them out of step.
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    const QString path = zx::PathTree::pathOf(node);
    if (rowText("treecontrol") != path)
        locatePath(path);
}

void Ttype02::HDTable()
{
    // Runs only in Browse, so the selection is not moved while a row is inserted or edited.
    if (!Ready || !client_hdtable || client_hdtable->state() != zx::DataSetState::Browse
        || client_hdtable->rowCount() == 0)
        return;
    // A row without a node leaves the selection as it is. The check against the current item keeps
    // currentItemChanged from firing again for the same node.
    if (QTreeWidgetItem* node = SearchNode(rowText("treecontrol")); node && node != TreeView1->currentItem())
        TreeView1->setCurrentItem(node);
}

void Ttype02::client_HDChange(zx::Field& field)
{
    ListFrame::client_HDChange(field);
    if (!Ready || !client_hdtable)
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    // A node is renamed only when it shows the current row; other captions change at the next
    // FormShow.
    if (node && zx::PathTree::pathOf(node) == rowText("treecontrol")) {
        ReadyOff quiet(*this);
        node->setText(0, nodeText());
    }
}

void Ttype02::client_hdtableAfterInsert()
{
    ReadyOff quiet(*this);
    // Each new row takes a fresh tree id as its rowid, and addRow reads it back to build the path.
    const QString id = mainform->gettreeid();
    zx::tree::requireSegmentId(*client_hdtable, id);
    client_hdtable->fieldByName(kRowid)->setAsString(id);
    // A present docitem of 0 becomes recordCount() + 1, for example 6 when recordCount() returns
    // 5. The definitions' initial values are then applied with the day and user tokens.
    if (zx::Field* docitem = client_hdtable->findField(QStringLiteral("docitem")); docitem && docitem->asInteger() == 0)
        docitem->setAsInteger(client_hdtable->recordCount() + 1);
    zx::svc::DefaultValueOptions options;
    options.tokens = zx::svc::TokDay | zx::svc::TokUser;
    zx::svc::applyInitValues(*client_hdtable, *data_gfield, -1, mainform->UserName, options);
}

// ---------------------------------------------------------------- buttons

void Ttype02::BT_ADDClick()
{
    addRow(NewRow::Sibling);
}

void Ttype02::BT_addchildClick()
{
    addRow(NewRow::Child);
}

void Ttype02::addRow(NewRow where)
{
    // Nothing is added while the selected node and the current row disagree.
    if (!shown(BT_ADD) || !client_hdtable || !nodeInStep())
        return;
    // The path, the parent id and the node are all read before append(), which moves to the new
    // row.
    const QString oldPath = rowText("treecontrol");
    // A sibling shares the current row's parent; a child has the current row as parent.
    const QString parent = rowText(where == NewRow::Child ? "rowid" : "parentrowid");
    QTreeWidgetItem* node = TreeView1->currentItem();
    client_hdtable->append();
    if (zx::Field* f = client_hdtable->findField(codeColumn()))
        f->setAsString(QString());
    if (zx::Field* f = client_hdtable->findField(textColumn()))
        f->setAsString(QString());
    client_hdtable->fieldByName(kParent)->setAsString(parent);
    // Read after append(), so this is the new row's id, which feeds the new path.
    const QString id = rowText("rowid");
    client_hdtable->fieldByName(kPath)->setAsString(where == NewRow::Child ? zx::tree::childPath(oldPath, id)
                                                                           : zx::tree::siblingPath(oldPath, id));
    // The node is added last, because AddNode reads the new row's path and its blank caption.
    TreeView1->setCurrentItem(where == NewRow::Child ? AddNode(node) : AddNode2(node));
}

void Ttype02::BT_DelClick()
{
    if (!shown(BT_Del) || !client_hdtable || client_hdtable->rowCount() == 0)
        return;
    // A pending edit is posted first, and nodeInStep is then checked against the posted row.
    client_hdtable->checkBrowseMode();
    if (!nodeInStep())
        return;
    deleteSubtrees({rowText("treecontrol")});
}

void Ttype02::deleteSelected(const QList<qint64>& bookmarks)
{
    if (!shown(BT_Del) || !client_hdtable || client_hdtable->rowCount() == 0)
        return;
    zx::DataSet& ds = *client_hdtable;
    ds.checkBrowseMode();
    const int pathIndex = ds.fieldByName(kPath)->index();
    QStringList roots;
    // A bookmark that no longer finds a row is skipped; a selected row inside another's subtree
    // goes with that subtree.
    for (qint64 bm : bookmarks)
        if (const int row = ds.rowOfBookmark(bm); row >= 0)
            roots << ds.text(row, pathIndex);
    deleteSubtrees(roots);
}

void Ttype02::deleteSubtrees(const QStringList& roots)
{
    zx::DataSet& ds = *client_hdtable;
    // Empty paths are dropped; if none remain, nothing is deleted.
    QSet<QString> rootSet;
    for (const QString& r : roots)
        if (!r.isEmpty())
            rootSet.insert(r);
    if (rootSet.isEmpty())
        return;
    // The first root's parent is taken now, while its rows still exist, as the row to return to
    // afterwards.
    const QString parent = zx::tree::parentPath(roots.value(0));
    // The whole subtrees go, rows not read yet included: a filter shows only the rows read.
    if (!ds.fetchAll())
        return;
    {
        ReadyOff quiet(*this);
        for (const QString& r : roots)
            if (QTreeWidgetItem* node = TreeView1->searchNode(r))
                TreeView1->removeNode(node);  // a root below another went with it
        // The rows and their subtrees, in one pass; a row whose id merely starts like a
        // root's stays (a root is a prefix of whole segments).
        const auto inAny = [rootSet](const QString& path) {
            // With segments L long, a path 3L long is tested at 3L, 2L and L characters, so it
            // matches a root equal to it or to any whole-segment ancestor.
            for (qsizetype n = path.size(); n > 0; n -= zx::tree::TreeSegmentLength)
                if (rootSet.contains(path.left(n)))
                    return true;
            return false;
        };
        // The user's filter is swapped for a predicate that shows only the subtrees' rows, then
        // restored after the delete.
        const QString savedFilter = ds.filter();
        zx::Field* pathField = ds.fieldByName(kPath);
        ds.checkBrowseMode();
        ds.setFilter(QString());
        ds.setFilterPredicate([pathField, inAny] { return inAny(pathField->asString()); });
        ds.setFiltered(true);
        // Bookmarks grouped by path length: a root of length L has its child's row under 2L, and
        // the 2L group is deleted first.
        std::map<qsizetype, QList<qint64>> byDepth;
        const int pathIndex = ds.fieldIndex(kPath);
        for (int row = 0; row < ds.rowCount(); ++row)
            byDepth[ds.text(row, pathIndex).size()] << ds.bookmarkAt(row);
        // A level at a time from the leaves up, as the save deletes them: the database lets
        // a node go only once nothing is beneath it.
        for (auto level = byDepth.rbegin(); level != byDepth.rend(); ++level)
            ds.deleteRows(level->second);
        ds.setFiltered(false);
        ds.setFilterPredicate({});
        ds.setFilter(savedFilter);
    }
    // Returns to the first root's parent, or to the first row when that root was top-level or its
    // parent cannot be found; the tree then follows the row.
    if (parent.isEmpty() || !locatePath(parent))
        ds.first();
    HDTable();
}

void Ttype02::TreeView1DragDrop(QTreeWidgetItem* node, QTreeWidgetItem* target)
{
    if (!node || !target || !client_hdtable)
        return;
    // Both ends must show loaded rows: a target without its row has no path to take the
    // moved rows under, and a moved node without its row would move in the tree alone.
    {
        ReadyOff quiet(*this);
        client_hdtable->checkBrowseMode();
        // Both rows are located and then the set returns to the saved bookmark, so the check
        // leaves the current row where it was.
        const qint64 back = client_hdtable->bookmark();
        const bool loaded = locatePath(zx::PathTree::pathOf(target)) && locatePath(zx::PathTree::pathOf(node));
        client_hdtable->gotoBookmark(back);
        if (!loaded)
            return;
    }
    TreeView1->beginUpdate();
    const bool moved = TreeView1->moveNode(node, target);
    target->setExpanded(true);
    TreeView1->endUpdate();
    if (!moved)
        return; // onto itself or below itself: nothing moves and nothing is written
    {
        ReadyOff quiet(*this);
        QString path;
        QString rowid;
        // The target's path and rowid become the base for the moved rows; if its row cannot be
        // found, both stay empty.
        if (locatePath(zx::PathTree::pathOf(target))) {
            path = rowText("treecontrol");
            rowid = rowText("rowid");
        }
        // The target node is passed in, so the branch rewritten is the target's, which now holds
        // the moved subtree.
        updatetreecontrol(target, path, rowid);
        // Posted here, so that "取消" cannot drop the last moved row's new path alone.
        client_hdtable->checkBrowseMode();
    }
    // TreeView1Change is called directly, because setCurrentItem emits nothing when the target was
    // already current, and the row must still follow it.
    TreeView1->setCurrentItem(target);
    TreeView1Change();
}

void Ttype02::updatetreecontrol(QTreeWidgetItem* node, const QString& path, const QString& parentRowid)
{
    zx::tree::rewriteBranch(*client_hdtable, node, path, parentRowid);
}

void Ttype02::BT_saveClick()
{
    // refreshAfterSave runs only after a successful save, and the tree is rebuilt only when both
    // succeed.
    if (saveRows() && refreshAfterSave())
        FormShow();
}

void Ttype02::BT_cancelClick()
{
    if (!client_hdtable)
        return;
    client_hdtable->discardEdit();
    // Discarded rows can leave rows whose parent has no node; true leaves those out instead of
    // placing them at the top.
    FormShow(true);
}

void Ttype02::focusNewRow()
{
    // On the card, only an inserted row gets focus in its first editor; in the grid the list's own
    // behaviour applies.
    if (Panel3->isVisible()) {
        if (client_hdtable->state() == zx::DataSetState::Insert)
            zx::focusFirstEditor(Panel3);
    } else {
        ListFrame::focusNewRow();
    }
}

void Ttype02::showCard(bool card)
{
    Panel3->setVisible(card);
    dbg1->setVisible(!card);
    // Switching between card and grid always hides the query panel.
    Panelquery->hide();
}

void Ttype02::BT_findClick()
{
    // The first press hides card and grid, opens the panel through the list and disables adding
    // children; the second press shows the grid and runs the query.
    if (Panelquery->isHidden()) {
        Panel3->hide();
        dbg1->hide();
        ListFrame::BT_findClick();
        BT_addchild->setEnabled(false);
        return;
    }
    BT_addchild->setEnabled(true);
    Panel3->hide();
    dbg1->show();
    // A refused condition throws here, leaving the rows and the tree as they were.
    ListFrame::BT_findClick();
    // The rows were read again: the tree shows them, and only them.
    FormShow();
}

void Ttype02::Action1Execute(int tag)
{
    switch (tag) {
    case ActionDelete:
        BT_DelClick();
        break;
    case ActionMetaForm:
        ListFrame::Action1Execute(tag);
        break;
    case ActionCardGrid:
        // With the grid showing this switches to the card, and otherwise to the grid.
        showCard(!dbg1->isHidden());
        break;
    default:
        break;
    }
    // After any built-in action, the link whose sortid equals the tag also runs.
    if (data_linktable->locate(QStringLiteral("sortid"), tag))
        mainform->linkClick(data_linktable, caller());
}

// ---------------------------------------------------------------- card lookups

void Ttype02::HDpop(const QString& fieldId)
{
    // Compared with HDKeyDown, this differs only in passing ByButton::Button and in not posting
    // the row first.
    mainform->emptyrefdata(caller(), fieldId, svc::Side::Head);
    mainform->ButtonClick(caller(), fieldId, svc::Side::Head, svc::ByButton::Button, nullptr);
}

void Ttype02::HDKeyDown(const QString& fieldId)
{
    // Does nothing before Init finishes or without a table.
    if (!Ready || !client_hdtable)
        return;
    // The typed text becomes the field's value before the picker filters by it.
    client_hdtable->edit();
    client_hdtable->post();
    mainform->emptyrefdata(caller(), fieldId, svc::Side::Head);
    mainform->ButtonClick(caller(), fieldId, svc::Side::Head, svc::ByButton::Enter, nullptr);
}
