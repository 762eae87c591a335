// The stored-file window: importing, saving and reopening a form's file, writing it into
// the folder beside the program only under its last name part, and the link that opens
// the file without a window. The file chooser and the desktop's open verb are scripted.
#include "templates/queries/mytype24.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "templates/queries/SignedInFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace zx;

namespace {

class Type24 : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        ASSERT_TRUE(QDir(tmp.path()).mkpath("file"));
        Ttype24::setFileFolder(folder());
        previousDialog = Ttype24::setOpenFileDialog([this](QWidget*) { return chosen.isEmpty() ? QString() : chosen.takeFirst(); });
        previousHook = Ttype24::setOpenHook([this](const QString& path) {
            opened << path;
            return openResult;
        });
    }

    void TearDown() override
    {
        Ttype24::setOpenFileDialog(previousDialog);
        Ttype24::setOpenHook(previousHook);
        Ttype24::setFileFolder({});
        SignedInFixture::TearDown();
    }

    QString folder() const { return QDir(tmp.path()).filePath("file"); }

    QString localFile(const QString& name, const QByteArray& contents)
    {
        const QString path = QDir(tmp.path()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(contents);
        return path;
    }

    // As the menu opens it: Init, then shown.
    Ttype24* open(int formId, int linkMode = 0)
    {
        QPointer<FormTemplate> w = openForm(
            24, [=](FormTemplate& f) {
                f.FormId = formId;
                f.LinkMode = linkMode;
            },
            true);
        return qobject_cast<Ttype24*>(w.data());
    }

    static void typeRemark(Ttype24& w, const QString& text)
    {
        w.DBEdit1->setFocus();
        w.DBEdit1->selectAll();
        w.DBEdit1->insert(text);
        w.DBEdit1->commit();
    }

    // The stored rows of a form: "filename|memo|size".
    QStringList stored(int formId)
    {
        QStringList out;
        QSqlQuery q = db.conn().rawQuery(
            "select ifnull(filename,''), ifnull(memo,''), length(filevalue), filevalue from sysfile where formid=? "
            "order by autoid",
            {formId});
        while (q.next())
            out << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
        return out;
    }

    QByteArray storedValue(int formId)
    {
        QSqlQuery q = db.conn().rawQuery("select filevalue from sysfile where formid=?", {formId});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }

    QTemporaryDir tmp;
    QStringList chosen;   // answers of the file chooser, in order
    QStringList opened;   // paths given to the open verb
    bool openResult = true;
    Ttype24::OpenFileDialog previousDialog;
    Ttype24::OpenHook previousHook;
};

} // namespace

TEST_F(Type24, ImportSaveReopenAndASecondSaveUpdatesTheSameRow)
{
    const QString pdf = localFile("说明.pdf", "%PDF-1.4 first");
    QPointer<Ttype24> w = open(3006);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), "文件查询");
    ASSERT_TRUE(w->taskButton());
    EXPECT_EQ(w->taskButton()->text(), "文件查询");
    EXPECT_EQ(w->client_hdtable->state(), DataSetState::Insert);

    chosen << pdf;
    w->Button1->click();
    EXPECT_EQ(w->Label2->text(), pdf);
    EXPECT_TRUE(w->client_hdtable->fieldByName("filename")->isNull()) << "the name waits for the save";
    EXPECT_EQ(w->client_hdtable->fieldByName("filevalue")->value().toByteArray(), QByteArray("%PDF-1.4 first"));
    typeRemark(*w, "第一版");
    w->BT_save->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(3006), QStringList{"说明.pdf|第一版|14"});
    EXPECT_EQ(w->DBText1->text(), "说明.pdf");
    EXPECT_TRUE(w->Label1->isHidden()) << "one record, no row counter";

    // The record holds the issued key: a second save updates that row.
    EXPECT_FALSE(w->client_hdtable->fieldByName("autoid")->isNull());
    typeRemark(*w, "第二版");
    w->BT_save->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(3006), QStringList{"说明.pdf|第二版|14"});
    w->close();

    // Reopened: the one row, name and remark.
    QPointer<Ttype24> again = open(3006);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->client_hdtable->state(), DataSetState::Browse);
    EXPECT_EQ(again->DBText1->text(), "说明.pdf");
    EXPECT_EQ(again->DBEdit1->text(), "第二版");

    // A remark alone keeps name and contents.
    typeRemark(*again, "只改备注");
    again->BT_save->click();
    EXPECT_EQ(stored(3006), QStringList{"说明.pdf|只改备注|14"});
    EXPECT_EQ(storedValue(3006), QByteArray("%PDF-1.4 first"));

    // Two imports before a save: the second file under the second name.
    chosen << localFile("a.txt", "aaa") << localFile("b.txt", "bbbbb");
    again->Button1->click();
    again->Button1->click();
    again->BT_save->click();
    EXPECT_EQ(stored(3006), QStringList{"b.txt|只改备注|5"});
    EXPECT_EQ(storedValue(3006), QByteArray("bbbbb"));

    // A chooser closed without a file changes nothing.
    again->Button1->click();
    EXPECT_EQ(again->Label2->text(), QDir(tmp.path()).filePath("b.txt"));
}

TEST_F(Type24, OpenWritesOnlyTheLastNamePartIntoTheFolderWithoutExecute)
{
    struct Case {
        const char* name;
        const char* stored;
        const char* written; // empty: refused with a plain message
    } cases[] = {
        {"plain", "说明.pdf", "说明.pdf"},
        {"parent folder", "../../x.pdf", "x.pdf"},
        {"absolute", "/tmp/evil.sh", "evil.sh"},
        {"backslashes", "C:\\docs\\手册.pdf", "手册.pdf"},
        {"folder only", "docs/", ""},
        {"dots", "..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.run("delete from sysfile");
        QSqlQuery q = db.conn().rawQuery("insert into sysfile (formid, filename, filevalue) values (3006, ?, ?)",
                                         {QString::fromUtf8(c.stored), QByteArray("#!/bin/sh\necho hi\n")});
        q.finish();
        messages.clear();
        opened.clear();
        QPointer<Ttype24> w = open(3006);
        ASSERT_TRUE(w);
        const bool ok = w->BT_openClick();
        const QString written = QString::fromUtf8(c.written);
        if (written.isEmpty()) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.shown().first().kind, MessageKind::Plain);
            EXPECT_TRUE(opened.isEmpty());
        } else {
            EXPECT_TRUE(ok) << messages.texts().join('\n').toStdString();
            const QString path = QDir(folder()).filePath(written);
            EXPECT_EQ(opened, QStringList{path});
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("#!/bin/sh\necho hi\n"));
            EXPECT_FALSE(QFileInfo(path).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        }
        w->close();
    }
    // Nothing landed outside the folder.
    EXPECT_FALSE(QFile::exists(QDir(tmp.path()).filePath("x.pdf")));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{});
}

TEST_F(Type24, AWriteOrOpenThatFailsSaysSoAndOpensNothing)
{
    db.run("insert into sysfile (formid, filename, filevalue) values (3006, 'a.pdf', x'2550')");
    // Missing folder.
    Ttype24::setFileFolder(QDir(tmp.path()).filePath("nosuch"));
    QPointer<Ttype24> w = open(3006);
    EXPECT_FALSE(w->BT_openClick());
    EXPECT_EQ(messages.texts(), QStringList{"请关闭已经打开的文件以获得新的版本"});
    EXPECT_TRUE(opened.isEmpty());

    // A read-only folder (unless the tests run with rights that ignore it).
    Ttype24::setFileFolder(folder());
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
    if (!QFileInfo(folder()).isWritable()) {
        messages.clear();
        EXPECT_FALSE(w->BT_openClick());
        EXPECT_EQ(messages.texts(), QStringList{"请关闭已经打开的文件以获得新的版本"});
        EXPECT_TRUE(opened.isEmpty());
    }
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The viewer refuses: a plain message instead of silence, saying why and where the
    // file is, to be opened by hand.
    messages.clear();
    openResult = false;
    EXPECT_FALSE(w->BT_openClick());
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().kind, MessageKind::Plain);
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("没有设置打开 .pdf 文件的程序。文件已保存在 %1，请手动打开")
                  .arg(QDir::toNativeSeparators(QDir(folder()).filePath("a.pdf"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath("a.pdf")));

    // An empty name opens nothing and says nothing.
    db.run("update sysfile set filename=''");
    QPointer<Ttype24> empty = open(3006);
    messages.clear();
    opened.clear();
    EXPECT_FALSE(empty->BT_openClick());
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// Written onto a full disk, the file would be left empty and then opened: the failure is
// said, no file (nor part of one) is left, and nothing is opened. Run apart, as a program
// whose files may not grow.
TEST_F(Type24, AFileWrittenOntoAFullDiskIsRefusedLeavesNothingAndOpensNothing)
{
    if (qEnvironmentVariableIsSet("ZX_STORED_FILE_FULL_DISK")) {
        db.run("insert into sysfile (formid, filename, filevalue) values (3006, '使用说明.html', "
               "cast('<html><body>使用说明</body></html>' as blob))");
        QPointer<Ttype24> w = open(3006);
        ASSERT_TRUE(w);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        EXPECT_FALSE(w->BT_openClick());
        EXPECT_EQ(messages.texts(), QStringList{"请关闭已经打开的文件以获得新的版本"});
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        w->close();
        return;
    }
    QByteArray output;
    EXPECT_TRUE(test::runTestApart("ZX_STORED_FILE_FULL_DISK", QStringLiteral("1"), &output)) << output.toStdString();
}

TEST_F(Type24, LinkModeOneOpensTheFileWithoutAWindow)
{
    db.run("insert into sysfile (formid, filename, filevalue) values (3006, 'a.pdf', x'2550'),"
           " (3007, '', x'00')");
    QPointer<Ttype24> w = open(3006, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QDir(folder()).filePath("a.pdf")});
    EXPECT_TRUE(!w || (w->isClosed() && !w->isVisible() && !w->taskButton()));

    opened.clear();
    QPointer<Ttype24> none = open(3007, 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(!none || (none->isClosed() && !none->isVisible()));
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(Type24, AFailedSaveSaysSoAndKeepsTheEdits)
{
    db.run("create trigger nosave before insert on sysfile begin select raise(abort, '磁盘已满'); end;");
    chosen << localFile("a.txt", "aaa");
    QPointer<Ttype24> w = open(3006);
    w->Button1->click();
    typeRemark(*w, "备注");
    w->BT_save->click();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown().first().text.startsWith("更新失败")) << messages.shown().first().text.toStdString();
    EXPECT_TRUE(stored(3006).isEmpty());
    EXPECT_EQ(w->client_hdtable->fieldByName("memo")->asString(), "备注");
    EXPECT_EQ(w->client_hdtable->fieldByName("filename")->asString(), "a.txt");
    // Once the cause is gone, the same edits save.
    db.run("drop trigger nosave");
    messages.clear();
    w->BT_save->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(3006), QStringList{"a.txt|备注|3"});
}
