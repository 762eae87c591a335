#pragma once
// The report language's functions: a case-insensitive registry of named
// functions that expression items may call, each with the declaration text
// the designer shows.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>

namespace zx::report {

// One function of the report language.
class ReportFunction {
public:
    virtual ~ReportFunction() = default;
    // The signature shown in the designer, e.g. "function Twice(X: double): double;".
    virtual QString declaration() const = 0;
    // Evaluates the call; throws zx::Error for arguments it cannot take.
    virtual QVariant evaluate(const QVariantList& args) const = 0;
};

// Base for functions whose result is text.
class StringFunction : public ReportFunction {
};

class FunctionRegistry {
public:
    using Callable = std::function<QVariant(const QVariantList&)>;

    static FunctionRegistry& instance();

    // Registers `name` (any case); a later registration of the same name replaces it.
    void add(const QString& name, std::shared_ptr<ReportFunction> function);
    void add(const QString& name, const QString& declaration, Callable callable);
    void remove(const QString& name);

    // The function of that name in any case, or nullptr.
    const ReportFunction* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    // Names as registered, sorted, for the designer's list.
    QStringList names() const;

private:
    struct Entry {
        QString name;
        std::shared_ptr<ReportFunction> function;
    };
    std::map<QString, Entry> m_functions; // keyed by the upper-case name
};

} // namespace zx::report
