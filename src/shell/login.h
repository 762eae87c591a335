#pragma once
// The sign-in window: checks the user code and password against `_sysuser` over a
// connection of its own to the program's database file.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TloginForm;
}

class TloginForm : public QDialog {
    Q_OBJECT
public:
    explicit TloginForm(QWidget* parent = nullptr);
    ~TloginForm() override;

    QLineEdit* ED_usercode;  // read-only, preset "admin"
    QLineEdit* ED_password;
    QPushButton* BT_enter;   // "确认"
    QPushButton* BT_exit;    // "取消", hidden
    QLabel* Image1;

    // 1 after a successful check; 0 after a failed `_sysuser` check.
    int LoggedIn = 0;
    // 1 after every check except a refused built-in attempt.
    int FullRights = 0;
    QString UserName;
    // The database file the check connected to; the main connection opens the same one.
    QString ConnectionString;

    // Where the check connects: the program's own database file unless set otherwise.
    QString DatabasePath;

    // Every showing is centred on the desktop, not only the first.
    void setVisible(bool visible) override;

public slots:
    // "确认": runs the check; the window then closes with OK whatever its outcome.
    void BT_enterClick();

private:
    // The check against `_sysuser` of the database at `path`.
    void checkUser(const QString& path);

    Ui::TloginForm* ui;
    QString m_connectionName;
};

namespace zx {

// The user code that signs in with an empty password and no `_sysuser` row, or empty
// when there is none. Read from the environment variable ZORIX_BUILTIN_USER when it is
// set (an empty value turns the built-in user off), else from the key
// signin/builtin_user of zorix.ini beside the program; without either there is none.
QString builtinUserCode();

// Shows the sign-in window modally until a check succeeds or the window is closed any
// other way than with "确认". True when signed in. `showModal` stands in for exec() in
// tests.
bool runSignIn(TloginForm& form, const std::function<int(TloginForm&)>& showModal = {});

} // namespace zx
