/*
 * Runs a stored procedure through a named parameter list. Parameters come either from the
 * procedure's definition through refreshParameters or from addParameter. execProc sends Input and
 * InputOutput values to proc::call and copies the returned values back into every non-Input
 * parameter by name. Names are compared case-insensitively and normalised to begin with '@'.
 * Switching to a different procedure name drops the list, and execProc loads it from the
 * definition whenever it is empty.
 */
#include "platform/db/StoredProc.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"

namespace zx {

namespace {

StoredProc::Direction directionOf(proc::Mode m)
{
    switch (m) {
    case proc::Mode::In: return StoredProc::Input;
    case proc::Mode::Out: return StoredProc::Output;
    case proc::Mode::InOut: return StoredProc::InputOutput;
    case proc::Mode::Return: return StoredProc::ReturnValue;
    }
    // Reached only for a mode value outside the four cases, which then falls back to Input.
    return StoredProc::Input;
}

QString withAt(const QString& name)
{
    const QString n = name.trimmed();
    // "a" and " @a " both become "@a", so either spelling finds the same parameter.
    return n.startsWith(QLatin1Char('@')) ? n : QLatin1Char('@') + n;
}

} // namespace

QString StoredProc::Parameter::toString() const
{
    // A null parameter reads as empty text or as 0.
    return isNull() ? QString() : value.toString();
}

qlonglong StoredProc::Parameter::toInt() const
{
    return isNull() ? 0 : value.toLongLong();
}

StoredProc::StoredProc(Connection& conn, const QString& procedureName) : m_conn(conn)
{
    setProcedureName(procedureName);
}

void StoredProc::setProcedureName(const QString& name)
{
    const QString n = proc::canonicalName(name);
    // A name differing only in case keeps the parameters the caller has already set.
    if (n.compare(m_name, Qt::CaseInsensitive) != 0)
        m_params.clear();
    m_name = n;
}

void StoredProc::refreshParameters()
{
    const std::optional<proc::Definition> def = proc::find(m_conn, m_name);
    // A function definition is rejected the same way as a missing procedure.
    if (!def || def->isFunction)
        throw DbError(QStringLiteral("未知的过程: %1").arg(m_name));
    m_params.clear();
    for (const proc::Param& p : def->params)
        m_params.append(Parameter{p.name, directionOf(p.mode), p.dataType, p.maxLength, p.precision, p.scale, {}});
}

StoredProc::Parameter& StoredProc::addParameter(const QString& name, Direction direction, const QString& dataType,
                                                int size, const QVariant& value)
{
    // indexOf normalises the name, so adding "a" after "@a" counts as a duplicate.
    const int i = indexOf(name);
    if (i >= 0)
        throw DbError(QStringLiteral("参数重复: %1").arg(name));
    m_params.append(Parameter{withAt(name), direction, dataType, size, 0, 0, value});
    // The reference points into m_params and stays valid only until the list grows or is cleared.
    return m_params.last();
}

int StoredProc::indexOf(const QString& name) const
{
    const QString n = withAt(name);
    for (int i = 0; i < m_params.size(); ++i)
        if (m_params.at(i).name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

StoredProc::Parameter& StoredProc::param(const QString& name)
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("过程 %1 没有参数 %2").arg(m_name, name));
    return m_params[i];
}

StoredProc::Parameter& StoredProc::param(int index)
{
    if (index < 0 || index >= m_params.size())
        throw DbError(QStringLiteral("过程 %1 没有第 %2 个参数").arg(m_name).arg(index));
    return m_params[index];
}

void StoredProc::execProc()
{
    // A procedure with no parameters finds the list empty and reloads its definition on every
    // call.
    if (m_params.isEmpty())
        refreshParameters();
    QList<std::pair<QString, QVariant>> inputs;
    for (const Parameter& p : m_params)
        if (p.direction == Input || p.direction == InputOutput)
            inputs.append({p.name, p.value});
    const proc::Result r = proc::call(m_conn, m_name, inputs);
    for (Parameter& p : m_params) {
        if (p.direction == Input)
            continue;
        // Output values are matched by name, and a parameter absent from the result keeps its
        // previous value.
        const int i = r.args.indexOf(p.name);
        if (i >= 0)
            p.value = r.args.value(i);
    }
}

QVariant StoredProc::returnValue() const
{
    // The first ReturnValue parameter wins. With none, an invalid QVariant is returned.
    for (const Parameter& p : m_params)
        if (p.direction == ReturnValue)
            return p.value;
    return {};
}

} // namespace zx
