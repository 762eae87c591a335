#pragma once
// The grid's own find dialog (ctrl+F in a grid): a text sought in the current column or
// in every visible column, as any part, the whole cell or its start, and "查找下一个"
// moving the grid's current cell to the next cell that shows it.
#include <QDialog>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zx {

class DataGrid;

struct GridFindOptions {
    enum Scope { CurrentColumn, AllColumns };
    enum Match { AnyPart, WholeCell, CellStart };
    QString text;
    Scope scope = CurrentColumn;
    Match match = AnyPart;
    bool caseSensitive = false;
    bool upwards = false;
};

class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid* grid);

    GridFindOptions options() const;

    QLineEdit* ED_text = nullptr;      // "查找内容"
    QComboBox* CB_scope = nullptr;     // "当前列", "所有列"
    QComboBox* CB_match = nullptr;     // "任意部分", "整个字段", "字段开头"
    QCheckBox* CK_case = nullptr;      // "区分大小写"
    QCheckBox* CK_up = nullptr;        // "向上查找"
    QPushButton* BT_next = nullptr;    // "查找下一个"
    QPushButton* BT_close = nullptr;   // "关闭"

private:
    void findNext();
    QPointer<DataGrid> m_grid;
};

} // namespace zx
