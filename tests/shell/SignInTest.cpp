#include "platform/db/Connection.h"
#include "platform/widgets/Messages.h"
#include "shell/PasswordHash.h"
#include "shell/login.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using zx::test::TestDb;

// Unsets the built-in user for a test and restores the environment afterwards.
class BuiltinUser {
public:
    explicit BuiltinUser(const char* value)
        : m_had(qEnvironmentVariableIsSet("ZORIX_BUILTIN_USER")), m_old(qgetenv("ZORIX_BUILTIN_USER"))
    {
        qputenv("ZORIX_BUILTIN_USER", value);
    }
    ~BuiltinUser()
    {
        if (m_had)
            qputenv("ZORIX_BUILTIN_USER", m_old);
        else
            qunsetenv("ZORIX_BUILTIN_USER");
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Types each password in turn and presses "确认"; an empty script entry... none left
// closes the window with its close box.
std::function<int(TloginForm&)> typing(QStringList passwords, int* shown = nullptr)
{
    return [passwords, shown](TloginForm& f) mutable -> int {
        if (shown)
            ++*shown;
        if (passwords.isEmpty())
            return QDialog::Rejected;
        f.ED_password->setText(passwords.takeFirst());
        f.BT_enter->click();
        return f.result();
    };
}

class SignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.run(QStringLiteral("insert into _sysuser (usercode, psword, username) values ('admin', '%1', '系统管理员')")
                   .arg(zx::hashPassword(QStringLiteral("secret"))));
        form.DatabasePath = db.path();
    }

    TestDb db{{}, QStringLiteral("signintest")};
    BuiltinUser builtin{""};
    zx::ScriptedMessages messages;
    TloginForm form;
};

TEST(PasswordHash, RoundTripAndTheStoredValueRules)
{
    const QString h = zx::hashPassword(QStringLiteral("密码123"));
    EXPECT_TRUE(h.startsWith(QLatin1String("$argon2id$")));
    EXPECT_NE(h, zx::hashPassword(QStringLiteral("密码123"))); // salted
    EXPECT_TRUE(zx::passwordMatches(h, QStringLiteral("密码123")));
    EXPECT_FALSE(zx::passwordMatches(h, QStringLiteral("密码124")));
    EXPECT_FALSE(zx::passwordMatches(h, QString()));
    // Empty stored: no password; null stored: nothing matches; plain text is no hash.
    EXPECT_TRUE(zx::passwordMatches(QString(""), QString()));
    EXPECT_FALSE(zx::passwordMatches(QString(""), QStringLiteral("x")));
    EXPECT_FALSE(zx::passwordMatches(QVariant(), QString()));
    EXPECT_FALSE(zx::passwordMatches(QStringLiteral("secret"), QStringLiteral("secret")));
}

TEST_F(SignIn, WrongPasswordsAreRefusedUntilTheRightOne)
{
    EXPECT_EQ(form.ED_usercode->text(), "admin");
    EXPECT_TRUE(form.ED_usercode->isReadOnly());
    int shown = 0;
    EXPECT_TRUE(zx::runSignIn(form, typing({"a", "b", "c", "secret"}, &shown)));
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(messages.texts(zx::MessageKind::Plain),
              QStringList(3, QStringLiteral("用户名或密码错误")));
    EXPECT_EQ(form.LoggedIn, 1);
    EXPECT_EQ(form.FullRights, 1);
    EXPECT_EQ(form.UserName, "系统管理员");
    EXPECT_EQ(form.ConnectionString, db.conn().path());
}

TEST_F(SignIn, AFailedCheckKeepsTheTypedPasswordForTheNextShowing)
{
    QString seen;
    int round = 0;
    EXPECT_FALSE(zx::runSignIn(form, [&](TloginForm& f) -> int {
        if (round++ == 0) {
            f.ED_password->setText("wrong");
            f.BT_enter->click();
            return f.result();
        }
        seen = f.ED_password->text();
        return QDialog::Rejected;
    }));
    EXPECT_EQ(seen, "wrong");
    EXPECT_EQ(form.LoggedIn, 0);
}

TEST_F(SignIn, ClosingTheWindowGivesUpWithoutAMessage)
{
    EXPECT_FALSE(zx::runSignIn(form, typing({})));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(form.LoggedIn, 0);
    EXPECT_EQ(zx::Connection::byName("CN_main"), nullptr); // no main connection was opened
}

TEST_F(SignIn, TypedTextNeverBecomesSql)
{
    form.ED_usercode->setText("x' or '1'='1");
    EXPECT_FALSE(zx::runSignIn(form, typing({"' or '1'='1"})));
    form.ED_usercode->setText("admin");
    EXPECT_FALSE(zx::runSignIn(form, typing({"x' or psword like '%"})));
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(form.LoggedIn, 0);
}

TEST_F(SignIn, EmptyStoredPasswordMatchesOnlyAnEmptyBoxAndNullMatchesNothing)
{
    db.run("insert into _sysuser (usercode, psword, username) values ('clerk', '', '收费员')");
    db.run("insert into _sysuser (usercode, psword, username) values ('ghost', null, '无密码')");

    form.ED_usercode->setText("clerk");
    EXPECT_FALSE(zx::runSignIn(form, typing({"x"})));
    EXPECT_TRUE(zx::runSignIn(form, typing({""})));
    EXPECT_EQ(form.UserName, "收费员");

    TloginForm other;
    other.DatabasePath = db.path();
    other.ED_usercode->setText("ghost");
    EXPECT_FALSE(zx::runSignIn(other, typing({"", "null"})));
    EXPECT_EQ(messages.texts().size(), 3);
}

TEST_F(SignIn, TheBuiltInUserComesFromTheSettingOnly)
{
    {
        BuiltinUser set("korval");
        EXPECT_EQ(zx::builtinUserCode(), "korval");
        form.ED_usercode->setText("korval");
        // A password given to the built-in user: refused without a message.
        EXPECT_FALSE(zx::runSignIn(form, typing({"x"})));
        EXPECT_TRUE(messages.shown().isEmpty());
        EXPECT_EQ(form.FullRights, 0);
        EXPECT_TRUE(zx::runSignIn(form, typing({""})));
        EXPECT_EQ(form.UserName, "超级用户");
        EXPECT_EQ(form.FullRights, 1);
        // Case matters.
        TloginForm upper;
        upper.DatabasePath = db.path();
        upper.ED_usercode->setText("KORVAL");
        EXPECT_FALSE(zx::runSignIn(upper, typing({""})));
        EXPECT_EQ(messages.texts(), QStringList{"用户名或密码错误"});
    }
    // With the setting empty there is no built-in user: the code is an ordinary one.
    TloginForm plain;
    plain.DatabasePath = db.path();
    plain.ED_usercode->setText("korval");
    EXPECT_FALSE(zx::runSignIn(plain, typing({""})));
    EXPECT_EQ(messages.texts().size(), 2);
}

// The settings file shipped beside the program turns the built-in user off: a code
// that signs in without a password is something an administrator turns on by hand.
TEST(ShippedSettings, HaveNoBuiltInUser)
{
    const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/zorix.ini");
    ASSERT_TRUE(QFile::exists(ini)) << ini.toStdString();
    const QSettings shipped(ini, QSettings::IniFormat);
    ASSERT_TRUE(shipped.contains(QStringLiteral("signin/builtin_user")));
    EXPECT_EQ(shipped.value(QStringLiteral("signin/builtin_user")).toString(), QString());

    const bool had = qEnvironmentVariableIsSet("ZORIX_BUILTIN_USER");
    const QByteArray old = qgetenv("ZORIX_BUILTIN_USER");
    qunsetenv("ZORIX_BUILTIN_USER");
    EXPECT_EQ(zx::builtinUserCode(), QString());
    if (had)
        qputenv("ZORIX_BUILTIN_USER", old);
}

TEST_F(SignIn, AMissingDatabaseFileIsShownWithItsPathAndTheWindowComesBack)
{
    form.DatabasePath = db.path() + ".gone";
    int shown = 0;
    EXPECT_FALSE(zx::runSignIn(form, typing({"secret"}, &shown)));
    EXPECT_EQ(shown, 2);
    const QStringList errors = messages.texts(zx::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(form.DatabasePath)) << errors.first().toStdString();
    EXPECT_EQ(form.LoggedIn, 0);
}

// A damaged database file: the message says which file it is.
TEST_F(SignIn, ADamagedDatabaseFileIsShownWithItsPath)
{
    db.run(QStringLiteral("pragma wal_checkpoint(truncate)"));
    const QString damaged = db.path() + QStringLiteral(".damaged");
    ASSERT_TRUE(QFile::copy(db.path(), damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(100); // past the header: the table of tables is garbage
        f.write(QByteArray(3000, '\x5a'));
    }
    form.DatabasePath = damaged;
    EXPECT_FALSE(zx::runSignIn(form, typing({"secret"})));
    const QStringList errors = messages.texts(zx::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("无法登录：数据库文件 ") + damaged + QStringLiteral(" 已损坏")))
        << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("备份"))) << "says what helps";
}

// Damage in a table the windows are built from (the forms' table): found at the sign-in, as
// damage elsewhere is, not by every window later; damage met after the sign-in is told in
// the same words, the file named and what helps.
TEST_F(SignIn, DamageInTheFormsTableIsFoundAtSignInAndNamedWhenMetLater)
{
    db.run(QStringLiteral("pragma wal_checkpoint(truncate)"));
    const QStringList page = db.stored(QStringLiteral("select rootpage, (select page_size from pragma_page_size) "
                                                      "from sqlite_master where name = 'gform'"));
    ASSERT_EQ(page.size(), 1);
    const qint64 root = page.first().section(u'|', 0, 0).toLongLong();
    const qint64 size = page.first().section(u'|', 1, 1).toLongLong();
    const QString damaged = db.path() + QStringLiteral(".damaged");
    ASSERT_TRUE(QFile::copy(db.path(), damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((root - 1) * size);
        f.write(QByteArray(int(size), '\x5a'));
    }
    form.DatabasePath = damaged;
    EXPECT_FALSE(zx::runSignIn(form, typing({"secret"})));
    EXPECT_EQ(form.LoggedIn, 0);
    const QStringList errors = messages.texts(zx::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("无法登录：数据库文件 ") + damaged + QStringLiteral(" 已损坏")))
        << errors.first().toStdString();

    zx::Connection* later = zx::Connection::open(QStringLiteral("later"), damaged);
    const auto close = qScopeGuard([] { zx::Connection::close(QStringLiteral("later")); });
    try {
        later->query(QStringLiteral("select * from gform where formid = 1"));
        ADD_FAILURE() << "read a damaged table";
    } catch (const zx::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("数据库文件 ") + damaged + QStringLiteral(" 已损坏")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("备份"))) << "says what helps";
    }
}

// The boxes of the sign-in carry the system's name as the main window's do: the name the
// database gives, and before a database was read (a missing file) the name in the window's
// caption, without its version.
TEST_F(SignIn, TheBoxesCarryTheSystemsName)
{
    const QString caption = form.windowTitle();
    form.DatabasePath = db.path() + ".gone";
    EXPECT_FALSE(zx::runSignIn(form, typing({"secret"})));
    db.run(QStringLiteral("insert into _sysinfo (sysname) values ('东湖物业收费')"));
    form.DatabasePath = db.path();
    EXPECT_FALSE(zx::runSignIn(form, typing({"wrong"})));
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown()[0].kind, zx::MessageKind::Error);
    EXPECT_EQ(messages.shown()[0].caption.toStdString() + " 1.0A", caption.toStdString());
    EXPECT_EQ(messages.shown()[1].text, QStringLiteral("用户名或密码错误"));
    EXPECT_EQ(messages.shown()[1].caption, QStringLiteral("东湖物业收费"));
}

} // namespace
