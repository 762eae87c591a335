#include "shell/login.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"
#include "shell/PasswordHash.h"
#include "ui_login.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// The picture of the sign-in window: a small house.
QPixmap housePicture()
{
    QPixmap pm(65, 65);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath roof;
    roof.moveTo(6, 30);
    roof.lineTo(32.5, 6);
    roof.lineTo(59, 30);
    roof.closeSubpath();
    p.fillPath(roof, QColor(176, 72, 48));
    p.fillRect(QRectF(13, 30, 39, 29), QColor(240, 226, 196));
    p.setPen(QPen(QColor(120, 90, 60), 1.5));
    p.drawRect(QRectF(13, 30, 39, 29));
    p.fillRect(QRectF(28, 41, 10, 18), QColor(116, 175, 216));
    p.fillRect(QRectF(17, 35, 8, 8), QColor(116, 175, 216));
    p.fillRect(QRectF(41, 35, 8, 8), QColor(116, 175, 216));
    return pm;
}

} // namespace

TloginForm::TloginForm(QWidget* parent) : QDialog(parent), ui(new Ui::TloginForm)
{
    ui->setupUi(this);
    ED_usercode = ui->ED_usercode;
    ED_password = ui->ED_password;
    BT_enter = ui->BT_enter;
    BT_exit = ui->BT_exit;
    Image1 = ui->Image1;
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(357, 205);
    Image1->setPixmap(housePicture());
    ED_password->setFocus();
    m_connectionName = QStringLiteral("TloginForm.ADOConnection1.%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    // The boxes of the sign-in carry the system's name, as every later box does: the name in
    // this window's caption (without its version) until the database gives its own.
    static const QRegularExpression version(QStringLiteral("\\s+[0-9][0-9.]*[A-Za-z]*$"));
    if (zx::messageCaption() == QCoreApplication::applicationName())
        zx::setMessageCaption(windowTitle().remove(version));
    connect(BT_enter, &QPushButton::clicked, this, [this] {
        zx::guard(this, [this] { BT_enterClick(); });
        accept(); // the button's modal result: OK, whatever the check found
    });
    connect(BT_exit, &QPushButton::clicked, this, [this] { done(3); }); // Abort
}

TloginForm::~TloginForm()
{
    zx::Connection::close(m_connectionName);
    delete ui;
}

void TloginForm::setVisible(bool visible)
{
    // A dialog places itself only while it has not been moved; its own centring of the
    // last showing counts as a move, so the next showing would land beside it.
    if (visible && !isVisible())
        setAttribute(Qt::WA_Moved, false);
    QDialog::setVisible(visible);
}

void TloginForm::BT_enterClick()
{
    zx::Connection::close(m_connectionName);
    const QString path = DatabasePath.isEmpty() ? zx::Connection::defaultPath() : DatabasePath;
    ConnectionString = path;
    try {
        checkUser(path);
    } catch (const zx::DbError& e) {
        // A damaged file is first met here: the user is told what it means for the sign-in,
        // which file it is and what helps.
        if (e.code() == SQLITE_CORRUPT || e.code() == SQLITE_NOTADB)
            throw zx::DbError(QStringLiteral("无法登录：数据库文件 %1 已损坏，其中的数据读不出来。请用它的备份替换它，再登录。")
                                  .arg(path),
                              e.statement(), e.code(), e.reason());
        throw;
    }
}

namespace {

void checkDefinitions(zx::Connection& conn)
{
    // Every window is built from the metadata tables: damage in them is found here, where the
    // user is told which file it is, rather than by each window, while saves go on into the
    // damaged file. A quick check of those tables alone (their pages and indexes) takes a moment.
    QStringList tables;
    QSqlQuery names = conn.rawQuery(QStringLiteral(
        "select name from sqlite_master where type = 'table' and (name like '\\_sys%' escape '\\' "
        "or name in ('gform', 'gfield', 'gdoctype', 'guserprofile', 'userformat'))"));
    while (names.next())
        tables << names.value(0).toString();
    names.finish();
    for (const QString& table : std::as_const(tables)) {
        QString name = table;
        QSqlQuery check = conn.rawQuery(QStringLiteral("PRAGMA quick_check(\"%1\")").arg(name.replace(u'"', QStringLiteral("\"\""))));
        QStringList found;
        while (check.next())
            found << check.value(0).toString();
        if (found != QStringList{QStringLiteral("ok")})
            throw zx::DbError(QStringLiteral("数据库文件已损坏"), QStringLiteral("PRAGMA quick_check(%1)").arg(table), SQLITE_CORRUPT,
                              found.join(u'\n'));
    }
}

} // namespace

void TloginForm::checkUser(const QString& path)
{
    zx::Connection* conn = zx::Connection::open(m_connectionName, path);
    ConnectionString = conn->path();
    checkDefinitions(*conn);
    QSqlQuery named = conn->query(QStringLiteral("select sysname from _sysinfo"));
    QStringList names;
    while (named.next())
        names << named.value(0).toString();
    if (names.size() == 1 && !names.first().trimmed().isEmpty())
        zx::setMessageCaption(names.first());

    const QString userCode = ED_usercode->text();
    const QString password = ED_password->text();

    const QString builtin = zx::builtinUserCode();
    if (!builtin.isEmpty() && userCode == builtin) {
        if (password.isEmpty()) {
            LoggedIn = 1;
            UserName = QStringLiteral("超级用户");
            FullRights = 1;
        }
        return;
    }

    FullRights = 1;
    // Code and password stay out of the SQL text; the first row whose password matches wins.
    QSqlQuery q = conn->query(QStringLiteral("select usercode, psword, username from _sysuser where usercode=?"),
                              {userCode});
    while (q.next()) {
        if (zx::passwordMatches(q.value(1), password)) {
            LoggedIn = 1;
            FullRights = 1;
            UserName = q.value(2).toString();
            return;
        }
    }
    zx::showMessage(QStringLiteral("用户名或密码错误"), this);
    LoggedIn = 0;
}

namespace zx {

QString builtinUserCode()
{
    if (qEnvironmentVariableIsSet("ZORIX_BUILTIN_USER"))
        return qEnvironmentVariable("ZORIX_BUILTIN_USER");
    const QSettings ini(QCoreApplication::applicationDirPath() + QStringLiteral("/zorix.ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("signin/builtin_user")).toString();
}

bool runSignIn(TloginForm& form, const std::function<int(TloginForm&)>& showModal)
{
    for (;;) {
        const int result = showModal ? showModal(form) : form.exec();
        if (form.LoggedIn == 1)
            return true;
        if (result != QDialog::Accepted)
            return false;
    }
}

} // namespace zx
