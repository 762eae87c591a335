#pragma once
// Stand-in templates for the shell's tests: they record what their opener wrote by the
// time Init() ran, and whether they were shown.
#include "platform/widgets/FormTemplate.h"
#include "shell/FormFactory.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>

namespace zx::test {

struct Opened {
    int formType = 0; // the type the factory was asked for
    int FormId = 0;
    int FormType = 0;
    int ListType = 0;
    int LinkMode = 0;
    bool returnVisible = true;
    QPointer<FormTemplate> window;
};

class FakeTemplate : public FormTemplate {
public:
    FakeTemplate(int type, QList<Opened>* log, bool showItself, bool closeInInit)
        : m_type(type), m_log(log), m_showItself(showItself), m_closeInInit(closeInInit)
    {
    }
    void Init() override
    {
        m_log->append({m_type, FormId, FormType, ListType, LinkMode, returnVisible(), this});
        if (m_closeInInit) {
            close();
            return;
        }
        addTaskButton(QStringLiteral("窗体%1").arg(FormId));
        if (m_showItself)
            show();
    }

private:
    int m_type;
    QList<Opened>* m_log;
    bool m_showItself;
    bool m_closeInInit;
};

// Puts fake templates in place of every form type for the life of the object.
// By default they do not show themselves, so that a test sees what the opener shows.
class FakeTemplates {
public:
    static QList<int> allTypes() { return {1, 2, 3, 5, 6, 8, 9, 10, 15, 16, 17, 18, 20, 22, 24, 30, 38}; }

    explicit FakeTemplates(bool showItself = false)
    {
        for (int t : allTypes())
            m_saved.insert(t, registerForm(t, [this, t, showItself]() -> FormTemplate* {
                               return new FakeTemplate(t, &opened, showItself, closeInInit);
                           }));
    }
    ~FakeTemplates()
    {
        for (const Opened& o : opened)
            delete o.window.data();
        for (auto it = m_saved.begin(); it != m_saved.end(); ++it)
            registerForm(it.key(), it.value());
    }
    FakeTemplates(const FakeTemplates&) = delete;
    FakeTemplates& operator=(const FakeTemplates&) = delete;

    QList<Opened> opened;
    bool closeInInit = false;

private:
    QHash<int, FormCreator> m_saved;
};

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace zx::test
