#include "shell/debug.h"

#include "platform/db/Errors.h"
#include "ui_debug.h"

#include <QDateTime>

QPointer<Tdebugform> debugform;

Tdebugform::Tdebugform(QWidget* parent) : QWidget(parent), ui(new Ui::Tdebugform)
{
    ui->setupUi(this);
    ListBox1 = ui->ListBox1;
    setWindowFlags(Qt::Window);
    move(279, 220);
    // The statements behind failed commands with SQLite's own reasons: the user's box says
    // what failed and why in the user's words.
    zx::setDiagnosticsSink([this](const QString& statement) {
        ListBox1->addItem(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + statement);
    });
}

Tdebugform::~Tdebugform()
{
    zx::setDiagnosticsSink({});
    delete ui;
}

void Tdebugform::showInFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}
