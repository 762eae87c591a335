#pragma once
// The main window: a bar across the top of the screen with the settings button, the
// menu label, the menu-id box, the shortcut buttons and the strip of open windows. It
// owns the program's database connection `CN_main` and the signed-in user's session.
#include "platform/db/StoredProc.h"
#include "shell/Caller.h"
#include "shell/MenuRows.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QAction;
class QToolBar;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class Tmainform;
}

namespace zx {
class Connection;
class DataGrid;
class DataSet;
}

// The signed-in user's state, set at sign-in and by init(), read by every template.
struct SessionState {
    QString UserCode;
    QString UserName;
    int FullRights = 0;
    QColor FooterColor;   // grid footers (sums)
    QColor KeyInputColor; // columns and editors of required fields
    QColor ReadOnlyColor; // read-only columns and editors
};

class Tmainform : public QWidget, public SessionState {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    // The program's one connection after sign-in.
    zx::Connection* CN_main = nullptr;
    // (Re)connects `CN_main` to the database file the sign-in checked against.
    void connectMain(const QString& connectionString);

    QPushButton* BT_start;     // "设置": drops the settings popup
    QLabel* LB_menu;           // "菜单": a double-click brings the menu window back
    QLineEdit* main_runmenu;   // the menu-id box
    QPushButton* Button1;      // the shortcut buttons
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;

    // The strip of open windows: every template puts its TaskButton here.
    QToolBar* Toolbar_formlist = nullptr;
    // The settings popup and its items.
    QMenu* ME_main = nullptr;
    QAction* N3 = nullptr; // "修改密码"
    QAction* N4 = nullptr; // "退出"

    // Active menu entries for the menu-id box, read once by init().
    QList<zx::MenuRow> data_mainmenu;

    // The images of the templates' tool bars (17 of them).
    QList<QIcon> iconlist;

    // Once after sign-in: colours, caption from `_sysinfo`, the menu-id box's entries,
    // the menu window.
    void init();

    // ==== published services ==========================================================
    // Called by every template on `mainform`. Data arguments are the caller's own
    // datasets, grid and field definitions (nullptr where the caller has none), for the
    // lookups, clearing, formulas and links in one record of the calling window
    // (shell/Caller.h); records are changed in place and left in edit or insert state,
    // saving stays with the caller. A caller window that has closed is never written into.

    // The signed-in user's form rights (formid, adddata, deldata, modifydata, savedata,
    // adddoc, deldoc, postdata) and hidden grid columns (formid, hidefields), loaded by init().
    zx::DataSet* data_formright = nullptr;
    zx::DataSet* data_hidedata = nullptr;
    // The procedures "GetXXXX;1" (@RETURN_VALUE, @XXXX) and "sp_newdoccode;1"
    // (@RETURN_VALUE, @formid, @opid, @doccode) on CN_main, made by init().
    std::unique_ptr<zx::StoredProc> rowidproc;
    std::unique_ptr<zx::StoredProc> doccodeproc;
    // Loads the two lists for UserCode and makes the procedures; run by init().
    void loadUserData();

    // ';'-lists of the metadata cells.
    QStringList StrSplit(const QString& S, const QString& Sep) const;
    QStringList StrSplit2(const QString& S) const;
    QStringList StrSplit3(const QString& S, const QString& Sep) const;

    // Grid columns from field definitions and the required-field check.
    void buildColumn(zx::DataGrid* Grid, zx::DataSet* FieldDefs);
    void gridvisible(zx::DataGrid* Grid, int FormId);
    bool keyinputcheck(zx::DataSet* Data, zx::DataSet* FieldDefs, int HeadFlag);

    // Lookups: the ellipsis button or Enter in a field of control type 3 or 7 on Side of
    // the caller, in a header editor (Grid null) or in a cell of Grid.
    void ButtonClick(const zx::svc::Caller& Caller, const QString& FieldId, zx::svc::Side Side,
                     zx::svc::ByButton ByButton, QWidget* Grid);
    // A picker's return button: its current row, or the rows selected in SourceGrid, into
    // the caller's record(s).
    void returnClick(zx::DataSet* SourceData, zx::DataGrid* SourceGrid, const zx::svc::ReturnTarget& Target);
    // Clears the fields that depend on FieldId on Side (its gfield.emptyrefdata list).
    void emptyrefdata(const zx::svc::Caller& Caller, const QString& FieldId, zx::svc::Side Side);

    // Drill-through links: LinkRow is the caller's _sysfunclink dataset on the chosen row.
    void linkClick(zx::DataSet* LinkRow, const zx::svc::Caller& Caller);
    // Form 9802 in the parameter-panel template, preset with the caller's gform values.
    void run9802(const QStringList& Values);

    // Formula fields that use FieldName, recomputed into the caller's record of Side.
    void calctotal(const zx::svc::Caller& Caller, const QString& FieldName, zx::svc::Side Side);
    // The list reopened with BaseSQL and the condition rows.
    void queryclick(zx::DataSet* Query, zx::DataSet* Conditions, const QString& BaseSQL);

    // Counters, document codes and periods.
    QString getrowid();
    // A row id for a new row of `table`, past the ids its `column` already stores.
    QString getrowid(const QString& table, const QString& column = QStringLiteral("rowid"));
    QString gettreeid();
    QString getautoid();
    QString gettable();
    QString newdoccode(int FormId);
    QString preperiod(const QString& Period) const;
    QString nextperiod(const QString& Period) const;
    void buildrowid(zx::DataSet* Data);
    void buildrowid_doc(zx::DataSet* FieldDefs, zx::DataSet* Data, const QString& DocCode);

    // False for nullptr and for anything that belongs to a template window that has
    // closed: windows check what their opener handed them before writing into it.
    static bool isLive(const QObject* target);
    // ==== end of published services ===================================================

    // ==== Excel export (excelout.cpp) =================================================
    // Asks for a file name, writes the visible columns of Grid and every record of its
    // dataset to an Excel (.xls) file and logs the export in `log_excelout`. Returns
    // when the user has cancelled or all is done; a failure is shown in the box "注意".
    void excleOUT(zx::DataGrid* Grid, const QString& FormIdText, const QString& FormName);
    // The question for the file name: the chosen path, or "" when cancelled. Tests put
    // their own in place of the save dialog; returns the one replaced (empty: the dialog).
    using SaveFileDialog = std::function<QString(QWidget* parent, const QString& filter, const QString& proposedName)>;
    static SaveFileDialog setSaveFileDialog(SaveFileDialog dialog);
    // ==== end of Excel export =========================================================

signals:
    // A lookup was asked for `fieldId` of the current record of `target` (its button, its
    // Enter, or a code typed into it and left): a window that waits to look up a typed
    // code there knows it is done.
    void lookupAsked(zx::DataSet* target, const QString& fieldId);

public slots:
    void BT_startClick();
    void LB_menuDblClick();
    void N3Click();
    void N4Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // The menu-id box on Enter: opens the active menu entry whose id was typed.
    void main_runmenuKeyDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::Tmainform* ui;
    void openList(int formId);
    void openDocumentList(int formId);
    void buildIcons();
};

// The one main window, reached everywhere.
extern QPointer<Tmainform> mainform;
