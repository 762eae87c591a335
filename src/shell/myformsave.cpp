/*
 * Asks for a name and saves the opener's condition rows under it as one of the user's query sets
 * of a form. Button1Click checks the name, then hands Conditions, SavedQueries, FormId, FormType
 * and UserName to zx::svc::saveQuery on the conditions' own connection. The dialog closes only
 * when zx::guard reports that call as done.
 */
#include "shell/myformsave.h"

#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"
#include "shell/QueryCondition.h"
#include "shell/main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tsavequey::Tsavequey(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tsavequey"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("保存查询格式"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Without a main window UserName stays empty unless the opener writes it.
    if (mainform)
        UserName = mainform->UserName;

    Label1 = new QLabel(QStringLiteral("请输入格式的名称："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setFixedSize(75, 25);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    // A dialog border: the window keeps its size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &Tsavequey::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tsavequey::Button2Click);
}

void Tsavequey::Button1Click()
{
    // A set needs a name to be found again: the dialog stays open until one is typed.
    if (Edit1->text().trimmed().isEmpty()) {
        zx::showMessage(QStringLiteral("请输入格式的名称"), this);
        return;
    }
    // Both datasets and the connection are checked inside the guard, so a missing one is raised
    // there as a DbError.
    const bool saved = zx::guard(this, [this] {
        if (!Conditions || !SavedQueries || !Conditions->connection())
            throw zx::DbError(QStringLiteral("查询条件没有连接到数据库"));
        zx::svc::saveQuery(*Conditions->connection(), *Conditions, *SavedQueries, FormId, FormType, UserName,
                           Edit1->text());
    });
    // A failed save keeps the dialog open with the typed name, so the user can try again.
    if (saved)
        close();
}

void Tsavequey::Button2Click()
{
    close();
}
