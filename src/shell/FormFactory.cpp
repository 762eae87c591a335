#include "shell/FormFactory.h"

#include <QHash>

namespace zx {

namespace {

QHash<int, FormCreator>& table()
{
    static QHash<int, FormCreator> t;
    return t;
}

} // namespace

FormCreator registerForm(int formType, FormCreator creator)
{
    QHash<int, FormCreator>& t = table();
    FormCreator old = t.value(formType);
    if (creator)
        t.insert(formType, std::move(creator));
    else
        t.remove(formType);
    return old;
}

FormTemplate* createForm(int formType)
{
    const FormCreator creator = table().value(formType);
    return creator ? creator() : nullptr;
}

FormTemplate* openForm(int formType, const std::function<void(FormTemplate&)>& write, bool showAfterInit)
{
    FormTemplate* w = createForm(formType);
    if (!w)
        return nullptr;
    QPointer<FormTemplate> guard(w);
    try {
        if (write)
            write(*w);
        w->Init();
    } catch (...) {
        // A half-built window that nobody sees would only linger.
        if (guard && !guard->isVisible() && !guard->isClosed())
            guard->deleteLater();
        throw;
    }
    if (!guard)
        return nullptr;
    if (showAfterInit && !guard->isClosed())
        guard->show();
    return guard;
}

} // namespace zx
