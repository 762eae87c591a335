// The program's table of form types: which template class serves which `formtype`.
// A type whose template is not in the program yet opens a window that says so.
#include "app/FormTypes.h"

#include "platform/db/Connection.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/MyType08.h"
#include "templates/documents/MyType16.h"
#include "templates/documents/mytype09.h"
#include "templates/lists/mytype1.h"
#include "templates/lists/MyType10.h"
#include "templates/lists/MyType20.h"
#include "templates/lists/MyType30.h"
#include "templates/lists/mytype02.h"
#include "templates/lists/mytype03.h"
#include "templates/queries/MyType18.h"
#include "templates/queries/MyType22.h"
#include "templates/queries/mytype06.h"
#include "templates/queries/mytype24.h"
#include "templates/queries/mytype38.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zx {

namespace {

// Stands in for a template that the program does not have yet.
class PendingTemplate : public FormTemplate {
public:
    PendingTemplate(const QString& title, int formType) : m_title(title), m_formType(formType) {}

    void Init() override
    {
        // Named after the form the user asked for, where the metadata knows it.
        const QString known = formName();
        const QString name = known.isEmpty() ? m_title : known;
        setWindowTitle(QStringLiteral("%1_%2").arg(FormId).arg(name));
        auto* layout = new QVBoxLayout(this);
        const QString text = QStringLiteral("%1(类型%2)尚未提供").arg(m_title).arg(m_formType);
        auto* label = new QLabel(known.isEmpty() ? text : known + QStringLiteral("：") + text, this);
        label->setObjectName(QStringLiteral("LB_pending"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        resize(420, 160);
        addTaskButton(name);
        show();
    }

private:
    QString m_title;
    int m_formType;

    QString formName() const
    {
        Connection* conn = mainform ? mainform->CN_main : nullptr;
        if (!conn)
            return QString();
        return conn->scalar(QStringLiteral("select formname from gform where formid=?"), {FormId}).toString();
    }
};

// Every form type has its template now; kept for a type that is added before its template.
[[maybe_unused]] FormCreator pending(const char* title, int formType)
{
    const QString t = QString::fromUtf8(title);
    return [t, formType]() -> FormTemplate* { return new PendingTemplate(t, formType); };
}

} // namespace

void registerProgramForms()
{
    // A lookup whose field names form type 0 opens the single-table list too.
    registerForm(0, []() -> FormTemplate* { return new Ttype01; });
    registerForm(1, []() -> FormTemplate* { return new Ttype01; });
    registerForm(2, [] { return new Ttype02; });
    registerForm(3, [] { return new Ttype03; });
    registerForm(5, [] { return new Ttype05; });
    registerForm(6, [] { return new Ttype06; });
    registerForm(8, [] { return new Ttype08; });
    // The document list serves three list types; ListType says which documents it opens.
    registerForm(9, [] { return new Ttype09; });
    registerForm(15, [] { return new Ttype09; });
    registerForm(17, [] { return new Ttype09; });
    registerForm(10, [] { return new Ttype10; });
    registerForm(16, [] { return new Ttype16; });
    registerForm(18, [] { return new Ttype18; });
    registerForm(20, [] { return new Ttype20; });
    registerForm(22, [] { return new Ttype22; });
    registerForm(24, [] { return new Ttype24; });
    registerForm(30, [] { return new Ttype30; });
    registerForm(38, [] { return new Ttype38; });
}

} // namespace zx
