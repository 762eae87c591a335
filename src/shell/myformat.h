#pragma once
// Saved grid layouts: the dialog "显示格式" that keeps a user's named layouts of a
// form's grid (column order, widths, visibility) in `userformat`, and the functions
// that turn a layout into the grid's columns, also when a template opens.
//
// A layout stores, per grid column from left to right, "name;" in `formatstr`,
// "width in pixels;" in `widthstr` and "1;" or "0;" (visible or hidden) in `visstr`.
#include "shell/GridColumns.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zx {
class Connection;
class DataGrid;
class DataSet;
} // namespace zx

namespace zx::svc {

// The three texts of a saved layout.
struct GridLayout {
    QString formatstr;
    QString widthstr;
    QString visstr;
};

// The layout of the grid's columns as they stand, hidden ones included.
GridLayout layoutOf(const DataGrid& grid);

// The style the templates build their columns in: the session's colours, with formats.
LayoutStyle templateLayoutStyle();

// Replaces the grid's columns by those of `layout`, each from the field definition
// (a `gfield` row of `fieldDefs`) with the same field name, ignoring case, and the
// head flag `headFlag`; a name without a definition gets no column. A column is shown
// only when the layout shows it and its definition puts it on the grid. Pick lists
// come from `_sysdict` on `conn`. The definitions' cursor does not move.
void applyLayout(DataGrid& grid, const DataSet& fieldDefs, int headFlag, const GridLayout& layout, Connection& conn,
                 const LayoutStyle& style);

// The user's default layout of the form; none when there is none or when more than
// one row claims to be the default.
std::optional<GridLayout> defaultLayout(Connection& conn, const QString& userCode, int formId, int formType);

// When a template opens: the signed-in user's default layout of the form, if any,
// replaces the grid's columns (definitions of `headFlag`: 0 the list or header, 1 the
// detail rows). True when one was applied.
bool applyDefaultLayout(DataGrid& grid, const DataSet& fieldDefs, int formId, int formType, int headFlag = 0,
                        const LayoutStyle& style = templateLayoutStyle());

} // namespace zx::svc

// The layout dialog "显示格式". Created with no owner and shown modally by the
// opener after it has written the public fields; it frees itself when closed.
class TGridFormat : public QDialog {
    Q_OBJECT
public:
    // Works on the named connection (the program's `CN_main` by default) for the
    // signed-in user of the main window.
    explicit TGridFormat(const QString& connectionName = QStringLiteral("CN_main"), QWidget* parent = nullptr);

    // --- Written by the opener before showing -------------------------------------
    int FormId = 0;
    int FormType = 0;
    // The head flag under which the layout's fields are looked up in FieldDefs.
    int HeadFlag = 0;
    QPointer<zx::DataGrid> Grid;       // the caller's grid
    QPointer<zx::DataSet> FieldDefs;   // the caller's loaded `gfield` rows

    // The owner of the layouts: taken from the session when the dialog is made.
    QString UserCode;
    QString UserName;

    // --- Components ---------------------------------------------------------------
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;            // the layout's name
    zx::DataGrid* DBGridEh1 = nullptr;     // the user's layouts of the form
    zx::DataSet* data_format = nullptr;
    QPushButton* Button1 = nullptr;        // "保存格式"
    QPushButton* Button3 = nullptr;        // "设置为缺省"
    QPushButton* Button2 = nullptr;        // "退出"
    QPushButton* Button4 = nullptr;        // "删除格式"

public slots:
    // Lists the user's layouts of the form (run when the dialog is shown).
    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    // Applies the current layout to the caller's grid and closes.
    void DBGridEh1DblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    zx::Connection& connection() const;
    void openList();
    void data_formatAfterScroll();

    QString m_connectionName;
    bool m_shown = false;
};
