#pragma once
// The main window: a bar across the top of the screen with the settings button, the
// menu label, the menu-id box, the shortcut buttons and the strip of open windows. It
// owns the program's database connection `CN_main` and the signed-in user's session.
#include "shell/MenuRows.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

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
