#pragma once
// The message boxes of the program, behind one interface so that tests can read what
// was shown and choose the answers: no test ever waits on a modal box.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

class QWidget;

namespace zx {

enum class MessageKind {
    Plain,    // OK button, no icon: a failed check ("用户名或密码错误")
    Question, // Yes/No, no icon, with a caption ("是否确认单据" / "确认提示")
    Warning,  // exclamation icon, caption "注意"
    Error     // the error box of a command that failed (database or field error)
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual void plain(QWidget* parent, const QString& text) = 0;
    // True for Yes.
    virtual bool question(QWidget* parent, const QString& text, const QString& caption) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
};

// The service in force: the real boxes unless a test has put its own in place.
MessageService& messages();
// Puts `service` in force (nullptr restores the real boxes); returns the one it replaces.
MessageService* setMessageService(MessageService* service);

// Shorthands on the service in force.
// The caption of the program's plain and error boxes: the system name the main window
// shows once signed in; the application's name before that.
void setMessageCaption(const QString& caption);
QString messageCaption();
// The box of a wait the program cannot end by itself, shown at once and modal for the whole
// program: a line of text and 取消 (object name "cancel"); 取消, or closing the box, calls
// `onCancel`. The caller deletes it.
QDialog* showWaitBox(const QString& objectName, const QString& text, const std::function<void()>& onCancel);

void showMessage(const QString& text, QWidget* parent = nullptr);
bool askYesNo(const QString& text, const QString& caption, QWidget* parent = nullptr);
void showWarning(const QString& text, QWidget* parent = nullptr);
void showError(const QString& text, QWidget* parent = nullptr);

// A service for tests: records every box and answers questions from a queue.
// It puts itself in force while it lives.
class ScriptedMessages : public MessageService {
public:
    struct Shown {
        MessageKind kind;
        QString text;
        QString caption;
    };

    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void plain(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text, const QString& caption) override;
    void warning(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;

    // Answers for the next questions, in order; a question with none left answers No
    // and counts in unanswered.
    void answer(bool yes) { m_answers.append(yes); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    QStringList texts(MessageKind kind) const;
    int unanswered() const { return m_unanswered; }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QList<bool> m_answers;
    int m_unanswered = 0;
    MessageService* m_previous = nullptr;
};

} // namespace zx
