/*
 * Keeps one file per form in sysfile and shows it as a single record. Importing reads a chosen
 * local file into the filevalue blob and posts it at once. Saving copies the imported file's bare
 * name into filename and applies the row in a transaction. Opening writes the blob into a folder
 * and hands the path to the desktop. The file chooser, the open action and the folder live in
 * function-local statics behind static setters, so they are shared by every window. steps must run
 * before any button is used, since it opens client_hdtable.
 */
#include "templates/queries/mytype24.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QUrl>

namespace {

Ttype24::OpenFileDialog& openFileDialog()
{
    // A function-local static is built on first use, and a replacement put in by the setter
    // outlives every window.
    static Ttype24::OpenFileDialog dialog = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("导入文件"));
    };
    return dialog;
}

Ttype24::OpenHook& openHook()
{
    static Ttype24::OpenHook hook = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return hook;
}

QString& folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString storedFileName(const QString& stored)
{
    // Either separator counts, and a missing one gives -1, so cut+1 is 0 and the whole string is
    // kept. For example, "a\b/c.pdf" cuts at 3 and gives "c.pdf", while "dir/" gives an empty
    // name.
    const qsizetype cut = std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')));
    const QString name = stored.mid(cut + 1);
    // Joined to the folder, "." and ".." would name the folder itself or its parent, so they count
    // as no name.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

Ttype24::OpenFileDialog Ttype24::setOpenFileDialog(OpenFileDialog dialog)
{
    // The current function is moved out before the new one goes in, so the caller gets the old one
    // back to restore later.
    OpenFileDialog previous = std::move(openFileDialog());
    openFileDialog() = std::move(dialog);
    return previous;
}

Ttype24::OpenHook Ttype24::setOpenHook(OpenHook hook)
{
    OpenHook previous = std::move(openHook());
    openHook() = std::move(hook);
    return previous;
}

void Ttype24::setFileFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString Ttype24::fileFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // Resolved on each call from the program's directory; nothing here creates the folder.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("file"));
}

Ttype24::Ttype24() : TemplateFrame(TemplateKind::Type24)
{
    setObjectName(QStringLiteral("Ttype24"));
    BT_find->hide();
    BT_cancel->hide();
    BT_print->hide();
    BT_link->hide();
    BT_save->show();
    // One record: no row counter.
    Label1->hide();
    BT_save->setToolTip(BT_save->text());
    BT_open = addToolButton("BT_open", QStringLiteral("打开文件"), 15);
    connect(BT_open, &QToolButton::clicked, this, [this] { run([this] { BT_openClick(); }); });

    // The record's fields in place of the grid.
    dbg1->parentWidget()->hide();
    auto* content = new QFrame(this);
    content->setObjectName(QStringLiteral("Panel3"));
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    grid->addWidget(new QLabel(QStringLiteral("本地文件："), content), 0, 0);
    Label2 = new QLabel(content);
    Label2->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(Label2, 0, 1);
    Button1 = new QPushButton(QStringLiteral("导入文件"), content);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    grid->addWidget(Button1, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("当前文件："), content), 1, 0);
    DBText1 = new zx::DbEdit(content);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    // Read only: filename is written only by BT_saveClick, from the last imported path.
    DBText1->setReadOnly(true);
    DBText1->setFrame(false);
    DBText1->setDataSource(client_hdtable, QStringLiteral("filename"));
    grid->addWidget(DBText1, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("备注："), content), 2, 0);
    DBEdit1 = new zx::DbEdit(content);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setDataSource(client_hdtable, QStringLiteral("memo"));
    grid->addWidget(DBEdit1, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    // Stretch 1 lets the field panel take the space the hidden grid leaves.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, content, 1);
    connect(Button1, &QPushButton::clicked, this, [this] { run([this] { Button1Click(); }); });
}

void Ttype24::Init()
{
    runInit([this] { steps(); });
}

void Ttype24::steps()
{
    initWindow();
    setWindowTitle(QStringLiteral("文件查询"));
    zx::tpl::openWith(*client_hdtable, conn(),
                      QStringLiteral("select formid,filename,filevalue,autoid,memo from sysfile where formid=%1").arg(FormId));
    // autoid is the key that identifies the row when it is saved.
    client_hdtable->setKeyFields({QStringLiteral("autoid")});
    client_hdtable->first();
    // One row is the form's file; none (or several, which no save makes) start a new one.
    if (client_hdtable->recordCount() != 1)
        client_hdtable->append();
    Ready = true;
    // In link mode 1 the window only writes and opens the file, then closes before any task button
    // is added. A failed open still closes it, after its message, and a record with no name closes
    // without one.
    if (LinkMode == 1) {
        BT_openClick();
        close();
        return;
    }
    addTaskButton(taskCaption());
}

void Ttype24::client_hdtableAfterInsert()
{
    // Every new row, including the one steps appends, carries this form's id, so the save lands
    // under it.
    client_hdtable->fieldByName(QStringLiteral("formid"))->setAsInteger(FormId);
}

void Ttype24::Button1Click()
{
    // An unset dialog counts as a cancelled choice.
    const QString path = openFileDialog() ? openFileDialog()(this) : QString();
    if (path.isEmpty())
        return;
    Label2->setText(path);
    // Only Browse is switched to edit; an appended row already in insert state stays in it.
    if (client_hdtable->state() == zx::DataSetState::Browse)
        client_hdtable->edit();
    client_hdtable->fieldByName(QStringLiteral("filevalue"))->loadFromFile(path);
    client_hdtable->post();
    // The blob is posted here, but filename changes only on save, so DBText1 shows the previous
    // name until then; ChosenFile keeps the path for that step.
    ChosenFile = path;
}

void Ttype24::BT_saveClick()
{
    // Without an import in this window the name stays as it is, so saving only a remark keeps the
    // stored name.
    if (!ChosenFile.isEmpty()) {
        if (client_hdtable->state() == zx::DataSetState::Browse)
            client_hdtable->edit();
        client_hdtable->fieldByName(QStringLiteral("filename"))->setAsString(QFileInfo(ChosenFile).fileName());
    }
    // Any pending edit, such as a typed remark, is ended before applyInTransaction sends the row.
    client_hdtable->checkBrowseMode();
    applyInTransaction(*client_hdtable);
}

bool Ttype24::BT_openClick()
{
    // No current row means there is nothing to write.
    if (!client_hdtable || client_hdtable->currentRow() < 0)
        return false;
    // Ending an edit first makes the reads below see the values just imported or typed.
    client_hdtable->checkBrowseMode();
    const QString stored = client_hdtable->fieldByName(QStringLiteral("filename"))->asString();
    // A new record with no saved name returns false without a message.
    if (stored.isEmpty())
        return false;
    // The name comes from the database, perhaps from another user: only its last part,
    // and only inside the folder.
    const QString name = storedFileName(stored);
    if (name.isEmpty()) {
        zx::showMessage(QStringLiteral("文件名“%1”无效，无法打开").arg(stored), this);
        return false;
    }
    // For example, a stored "docs/a.xls" becomes a.xls inside fileFolder().
    const QString path = QDir(fileFolder()).filePath(name);
    // A link planted under that name would send the contents elsewhere.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile out(path);
    // When no temporary file can be made beside the target, the target is written directly.
    out.setDirectWriteFallback(true);
    const QByteArray contents = client_hdtable->fieldByName(QStringLiteral("filevalue"))->value().toByteArray();
    // The flush is checked here: the last buffered bytes failing to go (a full disk) is not
    // a failure commit() would see, and an empty file would take the file's place.
    const bool written = out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size() && out.flush()
                         && out.commit();
    if (!written) {
        // Written in place (a folder where no file may be made beside it): what the
        // failed write left is no version of the file.
        if (QFileInfo(path).size() != contents.size() || QFileInfo(path).isSymLink())
            QFile::remove(path);
        zx::showMessage(QStringLiteral("请关闭已经打开的文件以获得新的版本"), this);
        return false;
    }
    // The owner may read and write; group and others may only read. The result of this call is not
    // checked.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // An unset hook counts as a failed open, so the message with the saved path is shown.
    if (!openHook() || !openHook()(path)) {
        // The usual cause on a desktop without a browser or a program for the kind of file.
        const QString suffix = QFileInfo(name).suffix();
        // For example, "report.pdf" gives " .pdf 文件", while a name without a suffix gets the
        // generic wording.
        const QString kind = suffix.isEmpty() ? QStringLiteral("这种文件") : QStringLiteral(" .%1 文件").arg(suffix);
        zx::showMessage(QStringLiteral("没有设置打开%1的程序。文件已保存在 %2，请手动打开")
                            .arg(kind, QDir::toNativeSeparators(path)),
                        this);
        return false;
    }
    return true;
}
