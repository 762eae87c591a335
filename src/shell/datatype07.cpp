#include "shell/datatype07.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/CommandGuard.h"
#include "shell/main_util.h"
#include "ui_datatype07.h"

#include <QKeyEvent>
#include <QShowEvent>

Tdata07::Tdata07(QWidget* parent) : QDialog(parent), ui(new Ui::Tdata07)
{
    ui->setupUi(this);
    DBEditEh1 = ui->DBEditEh1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    setAttribute(Qt::WA_DeleteOnClose);
    // Its own place rather than centred over the caller.
    move(372, 351);
    connect(Button1, &QPushButton::clicked, this, [this] { zx::guard(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &Tdata07::Button2Click);
    // As in every other window, Tab moves on (the box is set so in its layout) and
    // ctrl+Enter confirms; Enter alone starts a new line of the text.
    DBEditEh1->installEventFilter(this);
}

namespace {

bool isCtrlEnter(const QKeyEvent* key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    return enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

bool Tdata07::eventFilter(QObject* watched, QEvent* event)
{
    // The box takes Enter for a new line: ctrl+Enter is taken from it first.
    if (watched == DBEditEh1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isCtrlEnter(key)) {
            key->accept();
            if (event->type() == QEvent::KeyPress)
                Button1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tdata07::keyPressEvent(QKeyEvent* event)
{
    // From the buttons, or wherever else Tab has put the focus: the buttons pass the key on.
    if (isCtrlEnter(event)) {
        event->accept();
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

Tdata07::~Tdata07()
{
    delete ui;
}

void Tdata07::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tdata07::FormShow()
{
    DBEditEh1->setPlainText(FieldText);
    // A caller that may not change the field gets the text to read, not to type into.
    DBEditEh1->setReadOnly(CanEdit != 1);
}

void Tdata07::Button1Click()
{
    // The record stays in edit: the caller's own save posts it. A caller without a record
    // gets a new one, as a return does. A caller that has closed meanwhile receives nothing.
    if (CanEdit == 1 && TargetData) {
        zx::mainsvc::editOrAppend(*TargetData);
        TargetData->fieldByName(FieldId)->setAsString(DBEditEh1->toPlainText());
    }
    close();
}

void Tdata07::Button2Click()
{
    close();
}
