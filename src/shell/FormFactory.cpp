/*
 * Maps form types to window creators and menu rules, each kept in a function-local static hash.
 * openForm follows a fixed order: create the window, run the opener's write step, call Init, then
 * show it if asked. openFromMenu checks the type's rule for the opening menu, then calls openForm
 * with a write step and show flag taken from that rule.
 */
#include "shell/FormFactory.h"

#include <QHash>

namespace zx {

namespace {

QHash<int, FormCreator>& table()
{
    static QHash<int, FormCreator> t;
    return t;
}

QHash<int, FormTypeRule>& rules()
{
    static QHash<int, FormTypeRule> t;
    return t;
}

} // namespace

FormCreator registerForm(int formType, FormCreator creator)
{
    QHash<int, FormCreator>& t = table();
    FormCreator old = t.value(formType);
    // An empty creator unregisters the type. The previous creator is returned either way, empty if
    // there was none.
    if (creator)
        t.insert(formType, std::move(creator));
    else
        t.remove(formType);
    return old;
}

void registerForm(int formType, FormCreator creator, const FormTypeRule& rule)
{
    // The rule is stored even when `creator` is empty, so a type can keep a rule while no creator
    // serves it.
    registerForm(formType, std::move(creator));
    rules().insert(formType, rule);
}

const FormTypeRule* formTypeRule(int formType)
{
    const auto it = rules().constFind(formType);
    // The pointer refers into the hash and should not be kept across another rule registration.
    return it == rules().constEnd() ? nullptr : &*it;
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
    // Init may close and delete the window; the QPointer then becomes null instead of dangling.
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

FormTemplate* openFromMenu(MenuOpener opener, int formId, int formType)
{
    const FormTypeRule* rule = formTypeRule(formType);
    if (!rule || !(rule->openedBy & opener))
        return nullptr;
    // The rule is copied so that the write step and the show flag do not depend on a pointer into
    // the rule table.
    const FormTypeRule r = *rule;
    return openForm(
        formType,
        [&](FormTemplate& w) {
            w.FormId = formId;
            // A document list's type always goes to ListType, and FormType is left as the class
            // set it, whatever formTypeBy says.
            if (r.documentList)
                w.ListType = formType;
            else if (r.formTypeBy & opener)
                w.FormType = formType;
            if (opener == MenuIdBox && r.idBoxHidesReturn)
                w.setReturnVisible(false);
        },
        (r.shownBy & opener) != 0);
}

} // namespace zx
