/*
 * Builds the grid's find dialog and turns its widgets into a GridFindOptions that the grid
 * searches with. The constructor creates the text box, the scope and match combos, the case and
 * direction check boxes and two buttons, lays them out and wires the default button to findNext.
 * Each press reads options() afresh, so anything changed between presses counts on the next one.
 * DataGrid::findNext does the search, and its false (nothing found) becomes a plain message naming
 * the text.
 */
#include "platform/widgets/GridFind.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zx {

// The grid is the dialog's parent; m_grid is a QPointer, so it reads null once the grid is
// deleted.
GridFindDialog::GridFindDialog(DataGrid* grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("查找"));
    // Closing frees the dialog, so a caller keeping a raw pointer to it must not use it after
    // close.
    setAttribute(Qt::WA_DeleteOnClose);

    ED_text = new QLineEdit(this);
    ED_text->setObjectName(QStringLiteral("ED_text"));
    CB_scope = new QComboBox(this);
    CB_scope->setObjectName(QStringLiteral("CB_scope"));
    CB_scope->addItems({QStringLiteral("当前列"), QStringLiteral("所有列")});
    CB_match = new QComboBox(this);
    CB_match->setObjectName(QStringLiteral("CB_match"));
    CB_match->addItems({QStringLiteral("任意部分"), QStringLiteral("整个字段"), QStringLiteral("字段开头")});
    CK_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    CK_case->setObjectName(QStringLiteral("CK_case"));
    CK_up = new QCheckBox(QStringLiteral("向上查找"), this);
    CK_up->setObjectName(QStringLiteral("CK_up"));
    BT_next = new QPushButton(QStringLiteral("查找下一个"), this);
    BT_next->setObjectName(QStringLiteral("BT_next"));
    // As the default button it takes Enter pressed in the text box.
    BT_next->setDefault(true);
    BT_close = new QPushButton(QStringLiteral("关闭"), this);
    BT_close->setObjectName(QStringLiteral("BT_close"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容"), ED_text);
    form->addRow(QStringLiteral("查找范围"), CB_scope);
    form->addRow(QStringLiteral("匹配方式"), CB_match);
    auto* checks = new QHBoxLayout;
    checks->addWidget(CK_case);
    checks->addWidget(CK_up);
    checks->addStretch();
    form->addRow(checks);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BT_next);
    buttons->addWidget(BT_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BT_next, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(BT_close, &QPushButton::clicked, this, &QDialog::close);
}

GridFindOptions GridFindDialog::options() const
{
    GridFindOptions o;
    o.text = ED_text->text();
    // Only index 1 gives AllColumns; any other index, -1 for an empty combo included, gives
    // CurrentColumn.
    o.scope = CB_scope->currentIndex() == 1 ? GridFindOptions::AllColumns : GridFindOptions::CurrentColumn;
    // The combo's items are in the order of the Match enum; qBound turns -1 into 0 (AnyPart), and
    // a new item needs a matching enum value.
    o.match = static_cast<GridFindOptions::Match>(qBound(0, CB_match->currentIndex(), 2));
    o.caseSensitive = CK_case->isChecked();
    o.upwards = CK_up->isChecked();
    return o;
}

void GridFindDialog::findNext()
{
    const GridFindOptions o = options();
    // Empty text searches nothing and shows no message.
    if (!m_grid || o.text.isEmpty())
        return;
    if (!m_grid->findNext(o))
        showMessage(QStringLiteral("找不到“%1”").arg(o.text), this);
}

} // namespace zx
