#include "shell/TextTokens.h"

namespace zx::svc {

namespace {

QStringList splitAt(const QString& S, const QString& Sep, bool keepEmptyRest)
{
    QStringList pieces;
    // An empty separator would match everywhere without consuming anything.
    if (!Sep.isEmpty()) {
        qsizetype from = 0;
        for (qsizetype p = S.indexOf(Sep, from); p >= 0; p = S.indexOf(Sep, from)) {
            pieces << S.mid(from, p - from);
            from = p + Sep.size();
        }
        const QString rest = S.mid(from);
        if (keepEmptyRest || !rest.isEmpty())
            pieces << rest;
        return pieces;
    }
    if (keepEmptyRest || !S.isEmpty())
        pieces << S;
    return pieces;
}

} // namespace

QStringList StrSplit(const QString& S, const QString& Sep)
{
    return splitAt(S, Sep, false);
}

QStringList StrSplit3(const QString& S, const QString& Sep)
{
    return splitAt(S, Sep, true);
}

QStringList StrSplit2(const QString& S)
{
    QStringList pieces;
    QString piece;
    for (QChar c : S) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

} // namespace zx::svc
