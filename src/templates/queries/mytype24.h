#pragma once
// The stored-file window (form type 24): one file per form id kept in sysfile. The user
// imports a local file, adds a remark and saves; "打开文件" writes the stored file into
// the folder "file" beside the program and opens it with the desktop's viewer. A link
// with link mode 1 opens the file at once, without a window.
#include "templates/frame/TemplateFrame.h"

#include <functional>

class QLabel;
class QPushButton;

namespace zx {
class DbEdit;
}

class Ttype24 : public TemplateFrame {
    Q_OBJECT
public:
    // The file chooser of "导入文件" (empty: nothing chosen) and the desktop's open verb
    // (false: it could not open the file); tests put their own in place. Each returns the
    // one it replaces.
    using OpenFileDialog = std::function<QString(QWidget* parent)>;
    using OpenHook = std::function<bool(const QString& path)>;
    static OpenFileDialog setOpenFileDialog(OpenFileDialog dialog);
    static OpenHook setOpenHook(OpenHook hook);

    // Where "打开文件" writes: the folder "file" beside the program, unless a test says
    // otherwise (empty: beside the program again).
    static void setFileFolder(const QString& folder);
    static QString fileFolder();

    Ttype24();

    QToolButton* BT_open = nullptr;   // "打开文件"
    QPushButton* Button1 = nullptr;   // "导入文件"
    QLabel* Label2 = nullptr;         // the path of the file just imported
    zx::DbEdit* DBText1 = nullptr;    // the stored file's name, read only
    zx::DbEdit* DBEdit1 = nullptr;    // the remark

    // The path chosen by the last import of this window, empty before one.
    QString ChosenFile;

    void Init() override;

    void Button1Click();
    void BT_saveClick() override;
    // Writes the stored file beside the program and opens it; true when it was opened.
    bool BT_openClick();

protected:
    void client_hdtableAfterInsert() override;

private:
    void steps();
};

// The name under which a stored file is written: the last part of `stored` after either
// slash; empty when that part is no usable name ("", ".", "..").
QString storedFileName(const QString& stored);
