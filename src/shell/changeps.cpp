#include "shell/changeps.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"
#include "shell/PasswordHash.h"
#include "shell/main.h"
#include "ui_changeps.h"

QPointer<TchangePass> changePass;

TchangePass::TchangePass(QWidget* parent) : QWidget(parent), ui(new Ui::TchangePass)
{
    ui->setupUi(this);
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    // Top-level positions in a layout file are not applied by uic: place it here.
    move(281, 186);
    connect(Button1, &QPushButton::clicked, this, [this] { zx::guard(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &TchangePass::Button2Click);
}

TchangePass::~TchangePass()
{
    delete ui;
}

void TchangePass::Button1Click()
{
    if (Edit2->text().isEmpty()) {
        zx::showMessage(QStringLiteral("密码不可为空"), this);
        return;
    }
    if (Edit2->text() != Edit3->text()) {
        zx::showMessage(QStringLiteral("两次输入密码不同"), this);
        return;
    }
    zx::Connection* conn = mainform ? mainform->CN_main : nullptr;
    if (!conn)
        throw zx::DbError(QStringLiteral("数据库未连接"));
    const QString userCode = mainform->UserCode;
    const QString hash = zx::hashPassword(Edit2->text());
    // A user without a `_sysuser` row (the built-in user) has no password to change:
    // say so and keep the window open, rather than close as if it had worked.
    const int changed = conn->exec(QStringLiteral("update _sysuser set psword=? where usercode=?"), {hash, userCode});
    if (changed < 1) {
        zx::showMessage(QStringLiteral("修改密码失败：用户 %1 不存在").arg(userCode), this);
        return;
    }
    hide();
}

void TchangePass::Button2Click()
{
    hide();
}
