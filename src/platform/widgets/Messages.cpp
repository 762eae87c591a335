#include "platform/widgets/Messages.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace zx {

namespace {

QString& captionSlot()
{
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
    return captionSlot().isEmpty() ? QCoreApplication::applicationName() : captionSlot();
}

namespace {

class BoxMessages : public MessageService {
public:
    void plain(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, messageCaption(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    bool question(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }
    void warning(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("注意"), text, QMessageBox::Ok, parent);
        box.exec();
    }
    void error(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, messageCaption(), text, QMessageBox::Ok, parent);
        box.exec();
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
    m_previous = setMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    setMessageService(m_previous);
}

void ScriptedMessages::plain(QWidget*, const QString& text)
{
    m_shown.append({MessageKind::Plain, text, messageCaption()});
}

bool ScriptedMessages::question(QWidget*, const QString& text, const QString& caption)
{
    m_shown.append({MessageKind::Question, text, caption});
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return false;
    }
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

QStringList ScriptedMessages::texts(MessageKind kind) const
{
    QStringList r;
    for (const Shown& s : m_shown)
        if (s.kind == kind)
            r << s.text;
    return r;
}

} // namespace zx
