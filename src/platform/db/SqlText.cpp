#include "platform/db/SqlText.h"

#include "platform/db/Errors.h"

#include <QRegularExpression>

namespace zx::sql {

QString quoted(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : value) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

bool isNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
    return re.match(text).hasMatch();
}

QString number(const QString& text)
{
    if (!isNumber(text))
        throw DbError(QStringLiteral("不是数值: %1").arg(text));
    return text.trimmed();
}

QString identifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!re.match(name).hasMatch())
        throw DbError(QStringLiteral("无效的名称: %1").arg(name));
    return name;
}

} // namespace zx::sql
