/*
 * Provides the program's message boxes behind a replaceable MessageService. messages() gives the
 * service put in force by setMessageService, else a static BoxMessages whose real QMessageBoxes
 * run through execFitted, which widens the label to fit the text and hands the keyboard back
 * afterwards. ScriptedMessages puts itself in force on construction and restores the previous
 * service on destruction, recording each box and answering questions from a queue. showWaitBox
 * builds an application-modal box that shows without blocking and that the caller owns.
 */
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace zx {

namespace {

QString& captionSlot()
{
    // A function-local static, made on first use, so a caption set during start-up is not lost to
    // initialisation order.
    static QString caption;
    return caption;
}

} // namespace

void setMessageCaption(const QString& caption)
{
    captionSlot() = caption;
}

QString messageCaption()
{
    // An empty caption falls back to the application name, so setMessageCaption with an empty
    // string goes back to it.
    return captionSlot().isEmpty() ? QCoreApplication::applicationName() : captionSlot();
}

QDialog* showWaitBox(const QString& objectName, const QString& text, const std::function<void()>& onCancel)
{
    // No parent: the box is top-level and no window's deletion takes it along.
    auto* box = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box->setObjectName(objectName);
    box->setWindowTitle(messageCaption());
    // While the work waits, no other window takes a click or a key; only the box's button.
    box->setWindowModality(Qt::ApplicationModal);
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("text"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), box);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(label);
    layout->addLayout(buttons);
    // The box is the context, so the connection goes when the box is deleted.
    QObject::connect(cancel, &QPushButton::clicked, box, onCancel);
    // Closing the box is giving up too.
    QObject::connect(box, &QDialog::rejected, box, onCancel);
    // show(), not exec(): the call returns at once and the caller runs its own loop while the box
    // shows.
    box->show();
    return box;
}

namespace {

// Shows the box with its text whole. Qt gives the text the width of its whole pixels,
// while the text is drawn at fractions of a pixel and may need one more: the last
// character was cut. A text too wide for one line is left to Qt's wrapping.
int execFitted(QMessageBox& box)
{
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetricsF fm(label->font());
        qreal widest = 0;
        for (const QString& line : box.text().split(QLatin1Char('\n')))
            widest = std::max({widest, fm.horizontalAdvance(line), fm.boundingRect(line).right()});
        const QScreen* screen = box.screen();
        // The cap is 500 or half the available screen width, whichever is smaller: an 800-pixel
        // screen gives 400.
        const int oneLine = std::min(500, screen ? screen->availableGeometry().width() / 2 : 500);
        // A widest line of 312.4 gives ceil 313 plus 2, so 315.
        const int needed = int(std::ceil(widest)) + 2;
        // A text wider than the cap gets no minimum width and wraps.
        if (needed <= oneLine)
            label->setMinimumWidth(needed);
    }
    // The keyboard goes back to the window that had it when the box goes, also where no
    // window manager hands it back.
    const QPointer<QWidget> before = QApplication::activeWindow();
    const int answer = box.exec();
    QWidget* owner = before ? before.data() : box.parentWidget() ? box.parentWidget()->window() : nullptr;
    // A hidden window is not activated.
    if (owner && owner->isVisible())
        owner->activateWindow();
    return answer;
}

class BoxMessages : public MessageService {
public:
    void plain(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, messageCaption(), text, QMessageBox::Ok, parent);
        execFitted(box);
    }
    bool question(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
        // Yes as default, so Enter answers Yes.
        box.setDefaultButton(QMessageBox::Yes);
        return execFitted(box) == QMessageBox::Yes;
    }
    void warning(QWidget* parent, const QString& text) override
    {
        // Warnings always carry their own caption rather than messageCaption().
        QMessageBox box(QMessageBox::Warning, QStringLiteral("注意"), text, QMessageBox::Ok, parent);
        execFitted(box);
    }
    void error(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, messageCaption(), text, QMessageBox::Ok, parent);
        execFitted(box);
    }
};

BoxMessages& boxes()
{
    static BoxMessages b;
    return b;
}

MessageService* g_service = nullptr;

} // namespace

MessageService& messages()
{
    return g_service ? *g_service : boxes();
}

// Returns the replaced service so the caller can put it back; ScriptedMessages relies on this.
MessageService* setMessageService(MessageService* service)
{
    MessageService* old = g_service;
    g_service = service;
    return old;
}

void showMessage(const QString& text, QWidget* parent)
{
    messages().plain(parent, text);
}

bool askYesNo(const QString& text, const QString& caption, QWidget* parent)
{
    return messages().question(parent, text, caption);
}

void showWarning(const QString& text, QWidget* parent)
{
    messages().warning(parent, text);
}

void showError(const QString& text, QWidget* parent)
{
    messages().error(parent, text);
}

ScriptedMessages::ScriptedMessages()
{
    // Nested ScriptedMessages restore correctly only when destroyed in reverse order of creation.
    m_previous = setMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    setMessageService(m_previous);
}

void ScriptedMessages::plain(QWidget*, const QString& text)
{
    // The caption is taken at the time of the call, so a later setMessageCaption does not change
    // what was recorded.
    m_shown.append({MessageKind::Plain, text, messageCaption()});
}

bool ScriptedMessages::question(QWidget*, const QString& text, const QString& caption)
{
    m_shown.append({MessageKind::Question, text, caption});
    // With the queue empty, the question answers No and counts in m_unanswered.
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    // Answers are used first in, first out.
    return m_answers.takeFirst();
}

void ScriptedMessages::warning(QWidget*, const QString& text)
{
    m_shown.append({MessageKind::Warning, text, QStringLiteral("注意")});
}

void ScriptedMessages::error(QWidget*, const QString& text)
{
    m_shown.append({MessageKind::Error, text, messageCaption()});
}

QStringList ScriptedMessages::texts() const
{
    QStringList r;
    for (const Shown& s : m_shown)
        r << s.text;
    return r;
}

// Keeps the order in which the boxes were shown, filtered to one kind.
QStringList ScriptedMessages::texts(MessageKind kind) const
{
    QStringList r;
    for (const Shown& s : m_shown)
        if (s.kind == kind)
            r << s.text;
    return r;
}

} // namespace zx
