/*
 * Shows the detail rows as a tree. Each row carries its path in treecontrol, and its node is
 * labelled with the NodeIdField and ListField values read from _systreeset. The constructor turns
 * the grid area into a splitter: the tree on the left, and on the right dbg1, a card panel panel_v
 * and the query panel, all stacked in one cell. Header datalink values select the rows (ordered by
 * path), rebuildTree redraws the tree after each reload, and tree selection and row scrolling
 * locate each other by path. Adding, deleting and drag-and-drop change rows and nodes together,
 * and nodeInStep refuses them while the current node and row disagree.
 */
#include "templates/lists/MyType20.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "shell/FieldTokens.h"
#include "shell/GridColumns.h"
#include "shell/main.h"
#include "shell/myformat.h"
#include "shell/mygridcontrol.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/ParamPanel.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/TreePath.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace svc = zx::svc;

namespace {

// Every row added through addTreeRow starts with this code and this name until the user edits
// them.
const QString kNewCode = QStringLiteral("新ID");
const QString kNewName = QStringLiteral("新结点");

} // namespace

Ttype20::Ttype20() : HeaderDetailFrame(ParamPanel::Variant::Type20)
{
    setObjectName(QStringLiteral("Ttype20"));
    // Adds beneath the current node, where BT_ADD adds beside it.
    BT_addchild = addChildButton([this] { BT_addchildClick(); });

    // The grid's area becomes the tree, a splitter and the right-hand area.
    QWidget* middle = dbg1->parentWidget();
    // dbg1 and Panelquery leave the middle grid layout so the splitter can take its cell 0,0.
    auto* stack = qobject_cast<QGridLayout*>(middle->layout());
    stack->removeWidget(dbg1);
    stack->removeWidget(Panelquery);
    Splitter1 = new QSplitter(Qt::Horizontal, middle);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    TreeView1 = new zx::PathTree(Splitter1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeView1->setDragEnabled(true);
    TreeView1->setAcceptDrops(true);
    TreeView1->setDragDropMode(QAbstractItemView::DragDrop);
    TreeView1->viewport()->installEventFilter(this);
    paneldbg = new QWidget(Splitter1);
    paneldbg->setObjectName(QStringLiteral("paneldbg"));
    auto* right = new QGridLayout(paneldbg);
    right->setContentsMargins(0, 0, 0, 0);
    dbg1->setParent(paneldbg);
    Panelquery->setParent(paneldbg);
    Panelquery->setStacked(344, 8);
    Panelquery->setOperators(QueryPanel::Operators::Fixed);
    panel_v = new QWidget(paneldbg);
    panel_v->setObjectName(QStringLiteral("panel_v"));
    // dbg1, panel_v and Panelquery share cell 0,0. With the grid and the query panel hidden, the
    // card panel is what shows first.
    right->addWidget(dbg1, 0, 0);
    right->addWidget(panel_v, 0, 0);
    right->addWidget(Panelquery, 0, 0);
    Panelquery->hide();
    dbg1->hide();
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(paneldbg);
    // The tree gets TreeWidth and the right-hand area the rest of DesignWidth.
    Splitter1->setSizes({TreeWidth, DesignWidth - TreeWidth});
    stack->addWidget(Splitter1, 0, 0);

    dbg1->setRowHighlight(false);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Change(); }); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (shown(BT_return))
            BT_return->click();
    });
    // The detail grid returns nothing on a double-click.
    disconnect(dbg1, &QAbstractItemView::doubleClicked, this, nullptr);
    // After an edit is discarded, nodes whose paths no longer have a row are dropped, and the
    // selection is brought back in line with the current row.
    client_dttable->on(zx::DataSetEvent::AfterDiscardEdit, [this](zx::DataSet&) {
        zx::tree::dropNodesWithoutRow(*TreeView1, *client_dttable, QStringLiteral("treecontrol"));
        dtTableAfterScroll();
    });
    // The grid's own adds and deletes are the tree's: a new row beside the current one
    // with its path and node, a row deleted with its subtree and node.
    dbg1->addRecord = [this](bool) { BT_ADDClick(); };
    dbg1->deleteRecord = [this] { BT_DelClick(); };
    zx::tree::requirePathOnNewRows(*client_dttable, QStringLiteral("treecontrol"));
}

// ---------------------------------------------------------------- Init

void Ttype20::Init()
{
    if (!initHeaderDetailWindow())
        return;
    initButtonRights();
    initOpenerLists();
    initDefinitions();
    client_dttable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    applyQueryForm();
    // Adding beneath is adding: the same rights as adding beside.
    BT_addchild->setVisible(shown(BT_ADD));
    applyGridOperations();
    initPrintMenu();
    initTableKey();
    initCaption();

    zx::DataSet treeset;
    // Without a _systreeset row for the form, NodeIdField and ListField keep their earlier values,
    // and an empty one reads as "" through current().
    zx::tpl::openWith(treeset, conn(), QStringLiteral("select * from _systreeset where formid=") + QString::number(FormId));
    if (!treeset.isEmpty()) {
        NodeIdField = treeset.fieldByName(QStringLiteral("nodeid"))->asString();
        ListField = treeset.fieldByName(QStringLiteral("listfield"))->asString();
    }

    initLinks();
    initSavedQueries();

    BaseSQL = QStringLiteral("select * from ") + gformTable(QStringLiteral("dttable"))
        + QStringLiteral(" where 1=1 ");
    client_dttable->setConnection(&conn());
    // The " and 1=2" opens the table with its columns but no rows, so the editors and field
    // handlers below can bind before any header is filled.
    client_dttable->setCommandText(BaseSQL + QStringLiteral(" and 1=2"));
    client_dttable->open();
    appendAccessFilter();
    beginHeaderPanel();

    dbg1->clearColumns();
    // Header definitions go to the panel. Every detail field gets a grid column, visible ones also
    // get a card editor, and fields that feed totals or the node label get the change handler.
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() == 0) {
            Panel3->addDefinition(conn());
            continue;
        }
        buildDefaultColumn();
        if (data_gfield->fieldByName(QStringLiteral("visible"))->asInteger() == 1)
            addDetailEditor();
        const QString id = data_gfield->fieldByName(QStringLiteral("fieldid"))->asString();
        // NodeIdField and ListField are watched so that editing either one relabels the current
        // node.
        if (data_gfield->fieldByName(QStringLiteral("calcuField"))->asInteger() == 1
            || data_gfield->fieldByName(QStringLiteral("sumfield"))->asInteger() == 1 || id == NodeIdField
            || id == ListField)
            client_dttable->onFieldChange(id, [this](zx::Field& f) { client_DTChange(f); });
    }
    openHeaderRecord();
    if (mainform)
        mainform->gridvisible(dbg1, FormId);

    if (!PresetValues.isEmpty()) {
        for (int i = 0; i < PresetFieldList.size(); ++i)
            client_hdtable->fieldByName(PresetFieldList.at(i))->setAsString(PresetValueList.value(i));
        // Read again with the header as it now stands, empty link values included.
        QString sql = BaseSQL;
        for (const QString& f : Panel3->DataLinkFields)
            if (client_hdtable->findField(f))
                sql += QStringLiteral(" and ") + zx::sql::identifier(f) + QLatin1Char('=')
                    + zx::sql::quoted(Panel3->headerText(f));
        // Pending detail edits are dropped before the preset rows replace them.
        client_dttable->discardPending();
        zx::tpl::openWith(*client_dttable, conn(), sql);
        initKeyFields();
        Ready = true;
        client_dttable->first();
        rebuildTree();
    }

    Ready = true;
    addTaskButton(gformText(QStringLiteral("formname")), QString());
    show();
}

void Ttype20::initButtonRights()
{
    applyFormRights();
}

void Ttype20::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm, ActionCardGrid, ActionDelete});
}

void Ttype20::addDetailEditor()
{
    auto intOf = [this](const char* c) { return data_gfield->fieldByName(QString::fromLatin1(c))->asInteger(); };
    const QString fieldId = data_gfield->fieldByName(QStringLiteral("fieldid"))->asString();
    // Row, column and length are floored at 1, so a zero or missing value still lands on the first
    // row or column with a width of one unit.
    const int rowNo = qMax(1, intOf("RowNo"));
    const int colNo = qMax(1, intOf("ColNo"));
    const int lengthNum = qMax(1, intOf("lengthnum"));
    const bool hideLabel = intOf("hidelabel") == 1;
    // The right-hand area is narrower than a header panel: the unit never falls so low
    // that editors vanish.
    const int unit = qMax(40, ParamPanel::columnUnit(panel_v->width()));

    auto* label = new QLabel(data_gfield->fieldByName(QStringLiteral("fieldname"))->asString(), panel_v);
    label->setGeometry(ParamPanel::labelRect(unit, rowNo, colNo));
    label->setVisible(!hideLabel);

    zx::DataEditor* de = nullptr;
    QWidget* editor = nullptr;
    // The control types are: 1 a plain edit, 2 a dictionary combo, 3 and 7 lookup combos with an
    // ellipsis button, 5 a date and 6 a check box. Any other type keeps its label but gets no
    // editor.
    switch (intOf("ControlType")) {
    case 1: {
        auto* e = new zx::DbEdit(panel_v);
        de = e;
        editor = e;
        break;
    }
    case 2: {
        auto* c = new zx::DbComboBox(panel_v);
        c->setItems(zx::svc::dictionary(conn(), data_gfield->fieldByName(QStringLiteral("ft"))->asString()));
        de = c;
        editor = c;
        break;
    }
    case 3:
    case 7: {
        auto* c = new zx::DbComboBox(panel_v);
        c->setButtonStyle(zx::DbComboBox::ButtonStyle::Ellipsis);
        connect(c, &zx::DbComboBox::buttonClicked, this, [this, fieldId] { run([this, fieldId] { DTpop(fieldId); }); });
        // Return or Enter runs the lookup for this field. The handler returns false for every key.
        c->onKeyDown = [this, fieldId](QKeyEvent* e) {
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                run([this, fieldId] { DTKeyDown(fieldId); });
            return false;
        };
        // Only type 3 also watches typed codes; type 7 looks up by button or Enter alone.
        if (intOf("ControlType") == 3)
            watchTypedCode(c, [this, fieldId] { DTKeyDown(fieldId); });
        de = c;
        editor = c;
        break;
    }
    case 5: {
        auto* d = new zx::DbDateEdit(panel_v);
        de = d;
        editor = d;
        break;
    }
    case 6: {
        auto* b = new zx::DbCheckBox(panel_v);
        // A tick stores "1" and no tick stores "0".
        b->setValues(QStringLiteral("1"), QStringLiteral("0"));
        // A tick is the check box's typing: a form that takes no typing takes no tick.
        if (!Editable)
            b->setReadOnly(true);
        de = b;
        editor = b;
        break;
    }
    default:
        return;
    }
    editor->setObjectName(fieldId);
    editor->setGeometry(ParamPanel::editorRect(unit, rowNo, colNo, lengthNum, hideLabel));
    // On a form that is not editable, each typed character is replaced by a null QChar.
    de->onKeyPress = [this](QChar& c) {
        if (!Editable)
            c = QChar();
    };
    // The flags call setColor in turn: readonly, then keyinput, then yellow for datalink.
    if (intOf("readonly") == 1) {
        de->setReadOnly(true);
        de->setColor(ReadOnlyColor);
    }
    if (intOf("keyinput") == 1)
        de->setColor(KeyInputColor);
    if (intOf("datalink") == 1)
        de->setColor(QColor(255, 255, 0));
    de->setDataSource(client_dttable, fieldId);
    // Setting the label's buddy sends its mnemonic to the editor.
    label->setBuddy(editor);
}

void Ttype20::DTpop(const QString& fieldId)
{
    // The button lookup empties the field's reference data first and passes no grid, since the
    // card editors are outside dbg1.
    mainform->emptyrefdata(caller(), fieldId, svc::Side::Detail);
    mainform->ButtonClick(caller(), fieldId, svc::Side::Detail, svc::ByButton::Button, nullptr);
}

void Ttype20::DTKeyDown(const QString& fieldId)
{
    // Unlike DTpop, the Enter lookup first brings the table back to browse mode.
    client_dttable->checkBrowseMode();
    mainform->emptyrefdata(caller(), fieldId, svc::Side::Detail);
    mainform->ButtonClick(caller(), fieldId, svc::Side::Detail, svc::ByButton::Enter, nullptr);
}

// ---------------------------------------------------------------- header and detail

QString Ttype20::detailQuery() const
{
    QString sql = BaseSQL;
    for (const QString& f : Panel3->DataLinkFields)
        if (client_hdtable->findField(f))
            sql += QStringLiteral(" and ") + zx::sql::identifier(f) + QLatin1Char('=')
                + zx::sql::quoted(Panel3->headerText(f));
    // Ordering by path puts a prefix before its extensions, so each parent's row comes before its
    // subtree.
    return sql + QStringLiteral(" order by treecontrol ");
}

void Ttype20::client_HDChange(zx::Field&)
{
    // Unlike the header change in form type 10, no Ready check is made here, so preset values
    // written during Init also reload.
    if (!Panel3->headerComplete())
        return;
    run([this] { reloadDetail(); });
}

void Ttype20::reloadDetail()
{
    const QString sql = detailQuery();
    client_dttable->discardPending();
    zx::tpl::openWith(*client_dttable, conn(), sql);
    client_dttable->first();
    initKeyFields();
    rebuildTree();
    dtTableAfterScroll();
}

QString Ttype20::current(const QString& field) const
{
    // An empty field name, no rows or an unknown field all give an empty string.
    if (field.isEmpty() || client_dttable->rowCount() == 0)
        return QString();
    const zx::Field* f = client_dttable->findField(field);
    return f ? f->asString() : QString();
}

void Ttype20::setCurrent(const QString& field, const QString& value)
{
    // An empty or unknown field name is ignored.
    if (zx::Field* f = field.isEmpty() ? nullptr : client_dttable->findField(field))
        f->setAsString(value);
}

QString Ttype20::nodeText() const
{
    // For example, node id "A01" and list value "Parts" give the label "A01 Parts".
    return current(NodeIdField) + QLatin1Char(' ') + current(ListField);
}

bool Ttype20::nodeInStep() const
{
    // The tree may lag the rows (a refused locate leaves the row where it was): acting on
    // the node would act on another row.
    if (TreeView1->topLevelItemCount() == 0)
        return true;
    const QTreeWidgetItem* node = TreeView1->currentItem();
    // The current node's path must equal the current row's treecontrol value.
    return node && client_dttable->rowCount() > 0 && zx::PathTree::pathOf(node) == current(QStringLiteral("treecontrol"));
}

bool Ttype20::locatePath(const QString& path)
{
    return client_dttable->locate(QStringLiteral("treecontrol"), path, zx::CaseInsensitive);
}

void Ttype20::rebuildTree()
{
    zx::tree::buildTree(*TreeView1, *client_dttable, NodeIdField, ListField, false);
    // When rows exist, the first top-level node is selected, which through TreeView1Change locates
    // its row.
    if (client_dttable->rowCount() > 0)
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

QString Ttype20::newDetailRowId()
{
    const QString id = mainform->getrowid();
    zx::tree::requireSegmentId(*client_dttable, id);
    return id;
}

void Ttype20::client_DTChange(zx::Field& field)
{
    if (!Ready)
        return;
    mainform->calctotal(caller(), field.fieldName(), svc::Side::Detail);
    QTreeWidgetItem* node = TreeView1->currentItem();
    // The node is relabelled only while it still belongs to the edited row.
    if (node && zx::PathTree::pathOf(node) == current(QStringLiteral("treecontrol")))
        node->setText(0, nodeText());
}

void Ttype20::dtTableAfterScroll()
{
    if (!client_dttable || !client_dttable->isActive())
        return;
    HeaderDetailFrame::dtTableAfterScroll();
    // The tree follows the row only in Browse, so scrolling while a new row is in insert or edit
    // leaves the selected node alone.
    if (!Ready || client_dttable->state() != zx::DataSetState::Browse)
        return;
    if (QTreeWidgetItem* node = TreeView1->searchNode(current(QStringLiteral("treecontrol"))))
        TreeView1->setCurrentItem(node);
}

void Ttype20::focusNewRow()
{
    if (panel_v->isVisible()) {
        // In card view only a row being inserted takes the focus to the first editor. In grid view
        // the base class decides.
        if (client_dttable->state() == zx::DataSetState::Insert)
            zx::focusFirstEditor(panel_v);
    } else {
        HeaderDetailFrame::focusNewRow();
    }
}

void Ttype20::TreeView1Change()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!Ready || !node || !client_dttable->isActive())
        return;
    const QString path = zx::PathTree::pathOf(node);
    // An empty path, or the row already current, needs no locate. This stops a selection made by
    // dtTableAfterScroll from locating again.
    if (path.isEmpty() || path == current(QStringLiteral("treecontrol")))
        return;
    locatePath(path);
}

// ---------------------------------------------------------------- tree editing

void Ttype20::BT_ADDClick()
{
    if (!headerChecked(AddRefused))
        return;
    // Adding beside needs the header check, rows open, BT_ADD shown and node and row in step.
    if (!client_dttable->isActive() || !shown(BT_ADD) || !nodeInStep())
        return;
    addTreeRow(false);
}

void Ttype20::BT_addchildClick()
{
    // Adding beneath also needs an editable form but skips the header check.
    if (!client_dttable->isActive() || !shown(BT_ADD) || !Editable || !nodeInStep())
        return;
    addTreeRow(true);
}

void Ttype20::addTreeRow(bool beneath)
{
    // The path, parent id and node are read before append, because after it the current row is the
    // new empty one.
    const QString path = current(QStringLiteral("treecontrol"));
    // A row beside shares the current row's parent; a row beneath takes the current row's rowid as
    // its parent.
    const QString parentRowid = current(beneath ? QStringLiteral("rowid") : QStringLiteral("parentrowid"));
    QTreeWidgetItem* node = TreeView1->currentItem();
    client_dttable->append();
    // The new row's rowid, as it stands after append, goes into its path.
    const QString rowid = current(QStringLiteral("rowid"));
    setCurrent(NodeIdField, kNewCode);
    setCurrent(ListField, kNewName);
    setCurrent(QStringLiteral("parentrowid"), parentRowid);
    setCurrent(QStringLiteral("treecontrol"),
               beneath ? zx::tree::childPath(path, rowid) : zx::tree::siblingPath(path, rowid));
    const QString newPath = current(QStringLiteral("treecontrol"));
    if (!beneath) {
        TreeView1->setCurrentItem(TreeView1->addSibling(node, nodeText(), newPath));
        return;
    }
    QTreeWidgetItem* child = TreeView1->addNode(node, nodeText(), newPath);
    // With an empty tree, node is null and there is nothing to expand.
    if (node)
        node->setExpanded(true);
    TreeView1->setCurrentItem(child);
}

void Ttype20::BT_DelClick()
{
    if (!client_dttable->isActive())
        return;
    // An edit the grid cannot commit stops the delete.
    if (!dbg1->commitEdit())
        return;
    client_dttable->checkBrowseMode();
    // The current row is brought to browse before checking there is a row and that its node is in
    // step.
    if (client_dttable->recordCount() < 1 || !nodeInStep())
        return;
    QString parent;
    // With BT_Del hidden nothing is deleted, but the row is still moved to the first one below.
    if (shown(BT_Del)) {
        const QString p = current(QStringLiteral("treecontrol"));
        // The parent path is taken before deleting, so the cursor can return to the parent.
        parent = zx::tree::parentPath(p);
        if (QTreeWidgetItem* node = TreeView1->currentItem())
            TreeView1->removeNode(node);
        // A row without a path has no subtree: the prefix would take every row.
        if (p.isEmpty()) {
            client_dttable->deleteRecord();
        } else {
            const int tc = client_dttable->fieldIndex(QStringLiteral("treecontrol"));
            ReadyOff off(*this);
            // Rows are grouped by path length, which grows with depth. For example, paths of
            // lengths 2, 4 and 6 are deleted as 6, then 4, then 2.
            std::map<qsizetype, QList<qint64>> byDepth;
            for (int r = 0; r < client_dttable->rowCount(); ++r)
                // Whole path segments only: deleting "12" never takes a row "123".
                if (const QString path = client_dttable->text(r, tc); zx::tree::inSubtree(path, p))
                    byDepth[path.size()] << client_dttable->bookmarkAt(r);
            // A level at a time from the leaves up, as the save deletes them: the database
            // lets a node go only once nothing is beneath it.
            for (auto level = byDepth.rbegin(); level != byDepth.rend(); ++level)
                client_dttable->deleteRows(level->second);
        }
    }
    // The parent row is current after a delete; with no parent, or a parent not found, the first
    // row is.
    if (parent.isEmpty() || !locatePath(parent))
        client_dttable->first();
    dtTableAfterScroll();
}

void Ttype20::updatetreecontrol(QTreeWidgetItem* node, const QString& path, const QString& parentId)
{
    zx::tree::rewriteBranch(*client_dttable, node, path, parentId);
}

void Ttype20::dropOn(QTreeWidgetItem* target)
{
    QTreeWidgetItem* moved = TreeView1->currentItem();
    if (!moved || !target || !Editable || !nodeInStep())
        return;
    // A target without a loaded row has no path to take the moved rows under.
    {
        ReadyOff off(*this);
        // The bookmark is restored, so checking the target leaves the current row where it was.
        const qint64 back = client_dttable->bookmark();
        const bool loaded = locatePath(zx::PathTree::pathOf(target));
        client_dttable->gotoBookmark(back);
        if (!loaded)
            return;
    }
    TreeView1->beginUpdate();
    // When moveNode refuses, no row is re-coded and the tree is left as moveNode left it.
    const bool ok = TreeView1->moveNode(moved, target);
    TreeView1->endUpdate();
    if (!ok)
        return;
    // The tree follows the rows only once the re-coding is done.
    {
        ReadyOff off(*this);
        QString path, id;
        // If the target's row cannot be located, an empty path and id are passed on.
        if (locatePath(zx::PathTree::pathOf(target))) {
            path = current(QStringLiteral("treecontrol"));
            id = current(QStringLiteral("rowid"));
        }
        updatetreecontrol(target, path, id);
    }
    target->setExpanded(true);
    TreeView1->setCurrentItem(target);
}

bool Ttype20::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != TreeView1->viewport())
        return ListFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Only drags from the tree itself over an item are accepted. Returning true keeps the
        // view's own drag handling out.
        if (e->source() == TreeView1 && TreeView1->itemAt(e->position().toPoint()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* target = e->source() == TreeView1 ? TreeView1->itemAt(e->position().toPoint()) : nullptr;
        // The tree is moved here, never by the view itself.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        if (target)
            run([this, target] { dropOn(target); });
        return true;
    }
    default:
        return ListFrame::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------- tool bar

void Ttype20::BT_cancelClick()
{
    if (!client_dttable->isActive())
        return;
    // Cancel drops every pending edit, reads the rows again and rebuilds the tree from them.
    client_dttable->discardPending();
    client_dttable->refresh();
    client_dttable->first();
    rebuildTree();
    dtTableAfterScroll();
}

void Ttype20::BT_findClick()
{
    if (!headerChecked(QueryRefused))
        return;
    // When the query panel opens, the grid and cards are hidden and the editing buttons disabled
    // until the conditions are applied.
    if (showQueryPanel()) {
        dbg1->hide();
        panel_v->hide();
        for (QToolButton* b : {BT_ADD, BT_addchild, BT_Del, BT_save, BT_cancel})
            b->setEnabled(false);
        return;
    }
    // Closing the panel re-enables BT_addchild and shows the grid rather than the cards.
    BT_addchild->setEnabled(true);
    panel_v->hide();
    dbg1->show();
    // A refused condition leaves the rows, their edits and the tree as they were.
    const QString sql = closeQueryPanel(*client_dttable, BaseSQL + Panel3->linkConditions());
    zx::tpl::openWith(*client_dttable, conn(), sql);
    client_dttable->first();
    initKeyFields();
    rebuildTree();
    dtTableAfterScroll();
}

void Ttype20::BT_returnClick()
{
    if (!shown(BT_return) || !client_dttable->isActive())
        return;
    // The tree list returns as by Enter, whatever opened it.
    svc::ReturnTarget target = svc::returnTargetOf(*this);
    // Unlike form type 10, this form stays open after returning.
    target.byButton = svc::ByButton::Enter;
    mainform->returnClick(client_dttable, dbg1, target);
}

// ---------------------------------------------------------------- menus

void Ttype20::Action1Execute(int tag)
{
    if (tag == ActionCardGrid) {
        // The action toggles between the grid and the cards, and the query panel is hidden either
        // way.
        const bool toCard = !dbg1->isHidden();
        panel_v->setVisible(toCard);
        dbg1->setVisible(!toCard);
        Panelquery->hide();
    }
    // The base action runs for every tag, this one included.
    HeaderDetailFrame::Action1Execute(tag);
}

