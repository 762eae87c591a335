/*
 * Keeps the process-wide table of report functions, keyed by trimmed upper-case name so that every
 * lookup ignores case and surrounding spaces. Plain callables are wrapped in CallableFunction so
 * that both add() overloads store the same ReportFunction interface.
 */
#include "platform/report/FunctionRegistry.h"

namespace zx::report {

namespace {

class CallableFunction : public ReportFunction {
public:
    CallableFunction(QString declaration, FunctionRegistry::Callable callable)
        : m_declaration(std::move(declaration)), m_callable(std::move(callable)) {}
    QString declaration() const override { return m_declaration; }
    QVariant evaluate(const QVariantList& args) const override { return m_callable(args); }

private:
    QString m_declaration;
    FunctionRegistry::Callable m_callable;
};

} // namespace

FunctionRegistry& FunctionRegistry::instance()
{
    // A function-local static, created on first use and shared by every caller.
    static FunctionRegistry registry;
    return registry;
}

void FunctionRegistry::add(const QString& name, std::shared_ptr<ReportFunction> function)
{
    const QString key = name.trimmed().toUpper();
    // A blank name or a null function is ignored silently; a name already present has its entry
    // replaced.
    if (key.isEmpty() || !function)
        return;
    // The trimmed name keeps its original case for names(), while the key is upper-case.
    m_functions[key] = Entry{name.trimmed(), std::move(function)};
}

void FunctionRegistry::add(const QString& name, const QString& declaration, Callable callable)
{
    add(name, std::make_shared<CallableFunction>(declaration, std::move(callable)));
}

void FunctionRegistry::remove(const QString& name)
{
    // Removing a name that is not registered does nothing.
    m_functions.erase(name.trimmed().toUpper());
}

const ReportFunction* FunctionRegistry::find(const QString& name) const
{
    const auto it = m_functions.find(name.trimmed().toUpper());
    return it == m_functions.end() ? nullptr : it->second.function.get();
}

QStringList FunctionRegistry::names() const
{
    QStringList out;
    // std::map iterates in key order, so names come out sorted by their upper-case form, each in
    // its registered case.
    for (const auto& [key, entry] : m_functions)
        out << entry.name;
    return out;
}

} // namespace zx::report
