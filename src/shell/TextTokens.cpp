/*
 * Splits texts into pieces. splitAt cuts at every occurrence of a separator string; StrSplit drops
 * an empty last piece, while StrSplit3 keeps it. StrSplit2 cuts at blanks, commas and semicolons
 * and drops every empty piece.
 */
#include "shell/TextTokens.h"

namespace zx::svc {

namespace {

QStringList splitAt(const QString& S, const QString& Sep, bool keepEmptyRest)
{
    QStringList parts;
    // An empty separator would match everywhere without consuming anything.
    if (!Sep.isEmpty()) {
        qsizetype from = 0;
        // Example: "a;b;" split at ";" gives a, b, plus an empty last piece only for StrSplit3;
        // ";a" gives an empty piece and a for both.
        for (qsizetype p = S.indexOf(Sep, from); p >= 0; p = S.indexOf(Sep, from)) {
            parts << S.mid(from, p - from);
            from = p + Sep.size();
        }
        const QString rest = S.mid(from);
        if (keepEmptyRest || !rest.isEmpty())
            parts << rest;
        return parts;
    }
    // With no separator the whole text is one piece, except an empty text under StrSplit, which
    // gives none.
    if (keepEmptyRest || !S.isEmpty())
        parts << S;
    return parts;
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
    QStringList parts;
    QString part;
    for (QChar c : S) {
        // Runs of separators produce no empty pieces: "a, b;;c" gives a, b and c.
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            if (!part.isEmpty())
                parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.isEmpty())
        parts << part;
    return parts;
}

} // namespace zx::svc
