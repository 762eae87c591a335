/*
 * Shows the rows of _sysmenu as a tree and opens an entry's form on double-click. Each showing
 * that is not a restore rereads the rows and hangs each row under the node whose path is its
 * treecontrol less the last segment. Selecting a node keeps the index of the row whose treecontrol
 * equals the node's path. A double-click on the viewport opens that row's form. Every handler runs
 * inside zx::guard.
 */
#include "shell/menu.h"

#include "platform/db/Connection.h"
#include "platform/widgets/CommandGuard.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "ui_menu.h"

#include <QEvent>
#include <QShowEvent>

// QPointer becomes null by itself when the window is destroyed.
QPointer<TMENUFORM> MENUFORM;

namespace {
// Each level adds this many characters to treecontrol: a 12-character path has its parent at its
// first 6.
constexpr int TreeSegmentLength = 6;
}

TMENUFORM::TMENUFORM(QWidget* parent) : QWidget(parent), ui(new Ui::TMENUFORM)
{
    ui->setupUi(this);
    TreeView1 = ui->TreeView1;
    setWindowFlags(Qt::Window);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { zx::guard(this, [this, node] { TreeView1Change(node); }); });
    // Double-clicks arrive at the viewport, not at the tree widget itself, so the filter is
    // installed there.
    TreeView1->viewport()->installEventFilter(this);
}

TMENUFORM::~TMENUFORM()
{
    delete ui;
}

void TMENUFORM::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window is no new showing.
    if (!event->spontaneous())
        zx::guard(this, [this] { FormShow(); });
}

bool TMENUFORM::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        zx::guard(this, [this] { TreeView1DblClick(); });
    return QWidget::eventFilter(watched, event);
}

QTreeWidgetItem* TMENUFORM::AddNode(zx::PathTree* tree, QTreeWidgetItem* parent, const zx::MenuRow& row)
{
    // An entry is named by its menu id, the number the menu-id box takes (and the guide
    // names), not by its form id; a folder by its name after a blank.
    const bool entry = row.formIdValue() > 0 && row.formTypeValue() > 0;
    // An entry with menu id ' 105 ' and name Sales shows as '105 Sales'; a blank menu id falls
    // back to the form id.
    const QString number = entry && !row.menuid.trimmed().isEmpty() ? row.menuid.trimmed() : row.formid.toString();
    return tree->addNode(parent, number + QLatin1Char(' ') + row.menuname, row.treecontrol);
}

QTreeWidgetItem* TMENUFORM::SearchNode(zx::PathTree* tree, const QString& path) const
{
    return tree->searchNode(path);
}

void TMENUFORM::FormShow()
{
    zx::Connection* conn = mainform ? mainform->CN_main : zx::Connection::byName(QStringLiteral("CN_main"));
    QList<zx::MenuRow> rows;
    if (conn)
        rows = zx::readMenuRows(*conn, QStringLiteral(
                                           "select * from _sysmenu order by len(treecontrol),menuid,treecontrol,formid"));
    sysmenu = rows;
    m_current = sysmenu.isEmpty() ? -1 : 0;

    // Clearing and refilling fire no change signal; the blocker is still active when the first
    // node is selected, so it is handed to TreeView1Change explicitly.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    TreeView1->beginUpdate();
    for (const zx::MenuRow& row : sysmenu) {
        QTreeWidgetItem* parent = nullptr;
        if (row.rowid != row.treecontrol) {
            // A parent path with no node leaves parent null, and the row becomes a top node.
            const QString parentPath = row.treecontrol.left(row.treecontrol.size() - TreeSegmentLength);
            parent = SearchNode(TreeView1, parentPath);
        }
        AddNode(TreeView1, parent, row);
    }
    TreeView1->endUpdate();
    if (TreeView1->topLevelItemCount() > 0) {
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
        TreeView1Change(TreeView1->topLevelItem(0));
    }
}

void TMENUFORM::TreeView1Change(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const QString path = zx::PathTree::pathOf(node);
    // Matching is case-insensitive and the first match wins; a path with no row keeps the old
    // index.
    for (int i = 0; i < sysmenu.size(); ++i)
        if (sysmenu.at(i).treecontrol.compare(path, Qt::CaseInsensitive) == 0) {
            m_current = i;
            return;
        }
}

void TMENUFORM::TreeView1DblClick()
{
    if (m_current < 0 || m_current >= sysmenu.size())
        return;
    const zx::MenuRow& row = sysmenu.at(m_current);
    // Folders, whose form id or type is not positive, open nothing.
    if (row.formIdValue() > 0 && row.formTypeValue() > 0)
        OpenForm(row.formIdValue(), row.formTypeValue());
}

void TMENUFORM::OpenForm(int formId, int formType)
{
    zx::openFromMenu(zx::MenuTree, formId, formType);
}
