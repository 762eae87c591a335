#include "shell/debug.h"

#include "ui_debug.h"

QPointer<Tdebugform> debugform;

Tdebugform::Tdebugform(QWidget* parent) : QWidget(parent), ui(new Ui::Tdebugform)
{
    ui->setupUi(this);
    ListBox1 = ui->ListBox1;
    setWindowFlags(Qt::Window);
    move(279, 220);
}

Tdebugform::~Tdebugform()
{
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
