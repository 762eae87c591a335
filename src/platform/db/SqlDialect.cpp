#include "platform/db/SqlDialect.h"

#include "platform/db/Errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zx::sql {

namespace {

// The local date-time as "yyyy-mm-dd hh:mm:ss", what now and getdate() stand for.
const QString kNow = QStringLiteral("datetime('now','localtime')");

enum class Kind : unsigned char {
    Space,    // blanks and line ends
    Comment,  // -- … and /* … */
    Word,     // keyword or plain identifier
    Number,   // starts with a digit; may run on into letters (a digit-only table name)
    Param,    // ?, ?1, :name, @name, $name
    String,   // '…'
    NString,  // N'…'
    QuotedId, // "…", […], `…`
    Date,     // #…# holding only digits, separators, blanks and letters
    Punct,    // any other single character
};

struct Token {
    Kind kind;
    qsizetype pos;
    qsizetype len;
};

using Range = std::pair<qsizetype, qsizetype>; // tokens [first, second)

inline bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

inline bool isWordStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

inline bool isWordChar(QChar c)
{
    return isWordStart(c) || isDigit(c) || c.unicode() == '$';
}

inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

// What a Jet date literal may hold: digits, separators, blanks, and the letters of month
// names and of AM/PM.
inline bool isDateChar(QChar c)
{
    const char16_t u = c.unicode();
    return isDigit(c) || u == '-' || u == '/' || u == ':' || u == '.' || u == ',' || u == ' ' || u == '\t'
           || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Case-insensitive compare with an all-lower-case ASCII keyword.
bool sameWord(QStringView w, const char* lower)
{
    qsizetype i = 0;
    for (; lower[i]; ++i) {
        if (i >= w.size())
            return false;
        char16_t u = w[i].unicode();
        if (u >= 'A' && u <= 'Z')
            u += 'a' - 'A';
        if (u != char16_t(lower[i]))
            return false;
    }
    return i == w.size();
}

// End of a quoted run that starts at `i` (the opening quote) and closes with `close`;
// a doubled closing quote stays inside. An unclosed run ends with the text.
qsizetype quotedEnd(QStringView s, qsizetype i, QChar close, bool doubling)
{
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    while (j < n) {
        if (s[j] == close) {
            if (doubling && j + 1 < n && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

std::vector<Token> tokenize(QStringView s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 3 + 4);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        qsizetype j = i + 1;
        Kind k = Kind::Punct;
        if (isBlank(c)) {
            while (j < n && isBlank(s[j]))
                ++j;
            k = Kind::Space;
        } else if (u == '-' && j < n && s[j] == QLatin1Char('-')) {
            while (j < n && s[j] != QLatin1Char('\n'))
                ++j;
            k = Kind::Comment;
        } else if (u == '/' && j < n && s[j] == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(u"*/", j + 1);
            j = e < 0 ? n : e + 2;
            k = Kind::Comment;
        } else if (u == '\'') {
            j = quotedEnd(s, i, QLatin1Char('\''), true);
            k = Kind::String;
        } else if ((u == 'N' || u == 'n') && j < n && s[j] == QLatin1Char('\'')) {
            j = quotedEnd(s, j, QLatin1Char('\''), true);
            k = Kind::NString;
        } else if (u == '"') {
            j = quotedEnd(s, i, QLatin1Char('"'), true);
            k = Kind::QuotedId;
        } else if (u == '[') {
            j = quotedEnd(s, i, QLatin1Char(']'), false);
            k = Kind::QuotedId;
        } else if (u == '`') {
            j = quotedEnd(s, i, QLatin1Char('`'), true);
            k = Kind::QuotedId;
        } else if (isWordStart(c)) {
            while (j < n && isWordChar(s[j]))
                ++j;
            k = Kind::Word;
        } else if (isDigit(c) || (u == '.' && j < n && isDigit(s[j]))) {
            while (j < n) {
                const QChar d = s[j];
                if (isWordChar(d) || d == QLatin1Char('.')) {
                    ++j;
                } else if ((d == QLatin1Char('+') || d == QLatin1Char('-')) && j + 1 < n && isDigit(s[j + 1])
                           && (s[j - 1] == QLatin1Char('e') || s[j - 1] == QLatin1Char('E'))) {
                    j += 2; // exponent sign: 1e+5
                } else {
                    break;
                }
            }
            k = Kind::Number;
        } else if (u == '?') {
            while (j < n && isDigit(s[j]))
                ++j;
            k = Kind::Param;
        } else if ((u == ':' || u == '@' || u == '$') && j < n && isWordChar(s[j])) {
            while (j < n && isWordChar(s[j]))
                ++j;
            k = Kind::Param;
        } else if (u == '#') {
            // A date literal holds only digits, separators, blanks and letters (a month's
            // name, AM/PM); anything else is a plain '#'.
            qsizetype e = j;
            while (e < n && e - i <= 40 && isDateChar(s[e]))
                ++e;
            if (e < n && s[e] == QLatin1Char('#')) {
                j = e + 1;
                k = Kind::Date;
            }
        }
        out.push_back({k, i, j - i});
        i = j;
    }
    return out;
}

bool allDigits(QStringView v)
{
    if (v.isEmpty())
        return false;
    for (QChar c : v)
        if (!isDigit(c))
            return false;
    return true;
}

// The month of an English month name or its first three letters ("Jan", "january", "Sept").
int monthOfName(QStringView w)
{
    static const char* const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    if (w.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QLatin1StringView name(names[m]);
        if (w.size() <= name.size() && name.startsWith(w, Qt::CaseInsensitive))
            return m + 1;
    }
    return 0;
}

// A year as Jet reads it: four digits as written; one or two digits 00-29 in 2000-2029,
// 30-99 in 1930-1999. 0 when it is no year.
int jetYear(QStringView digits)
{
    if (digits.size() == 4)
        return digits.toInt();
    if (digits.size() > 2)
        return 0;
    const int y = digits.toInt();
    return y < 30 ? 2000 + y : 1900 + y;
}

// The time of a literal: h:m[:s] with an optional AM/PM, or h AM/PM. Invalid when it is none.
QTime jetTime(QStringView t)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})(?::(\\d{1,2}))?(?::(\\d{1,2}))?\\s*([AaPp][Mm])?$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch() || (!m.hasCaptured(2) && !m.hasCaptured(4)))
        return {};
    int h = m.capturedView(1).toInt();
    if (m.hasCaptured(4)) {
        if (h < 1 || h > 12)
            return {};
        const bool pm = m.capturedView(4).front().toLower() == QLatin1Char('p');
        h = h % 12 + (pm ? 12 : 0);
    }
    return QTime(h, m.hasCaptured(2) ? m.capturedView(2).toInt() : 0,
                 m.hasCaptured(3) ? m.capturedView(3).toInt() : 0);
}

// The date of a literal's date part: yyyy-m-d (with '-', '/' or '.'), Jet's month first
// m/d/y with a year of four, two or one digits, or a month's name with a day and a year in
// Jet's orders ("5 Jan 2024", "Jan 5, 2024", "5-Jan-24", "2024-Jan-05"). Invalid when it is
// none of these, and for a day out of its month: no second guess at the order.
QDate jetDate(QStringView d)
{
    static const QRegularExpression piece(QStringLiteral("\\d+|[A-Za-z]+"));
    static const QRegularExpression separators(QStringLiteral("^[-/., \\t]*$"));
    QList<QStringView> parts;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = piece.globalMatch(d); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!separators.match(d.mid(at, m.capturedStart() - at)).hasMatch())
            return {};
        parts << m.capturedView();
        at = m.capturedEnd();
    }
    if (parts.size() != 3 || !separators.match(d.mid(at)).hasMatch())
        return {};
    int named = -1;
    for (int i = 0; i < 3; ++i)
        if (!allDigits(parts[i])) {
            if (named >= 0 || monthOfName(parts[i]) == 0)
                return {};
            named = i;
        }
    const auto day = [](QStringView p) { return p.size() <= 2 ? p.toInt() : 0; };
    if (named < 0) {
        if (parts[0].size() == 4)
            return parts[1].size() <= 2 && parts[2].size() <= 2 ? QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt())
                                                                : QDate();
        const int year = jetYear(parts[2]);
        return year && parts[0].size() <= 2 ? QDate(year, parts[0].toInt(), day(parts[1])) : QDate();
    }
    const int month = monthOfName(parts[named]);
    QList<QStringView> numbers = parts;
    numbers.removeAt(named);
    // The year is the part of four digits, else the last one.
    if (numbers[0].size() == 4)
        return QDate(numbers[0].toInt(), month, day(numbers[1]));
    const int year = jetYear(numbers[1]);
    return year ? QDate(year, month, day(numbers[0])) : QDate();
}

// A Jet date literal #…# as SQLite compares it: 'yyyy-mm-dd[ hh:mm:ss]', the form dates
// are stored in; a time of midnight is dropped so that the literal equals a stored plain
// date, as in Jet, and a time alone is on Jet's day zero, 1899-12-30. Empty when the
// literal is no date: a text compared with dates would match the wrong rows without a word.
std::optional<QString> dateLiteral(QStringView tok)
{
    const QStringView in = tok.mid(1, tok.size() - 2).trimmed();
    if (in.isEmpty())
        return QStringLiteral("NULL");
    // The time is the last blank-separated stretch holding ':' or AM/PM.
    static const QRegularExpression timeAtEnd(QStringLiteral(
        "(?:^|\\s)(\\d{1,2}(?::\\d{1,2}){1,2}(?:\\s*[AaPp][Mm])?|\\d{1,2}\\s*[AaPp][Mm])$"));
    const QRegularExpressionMatch tm = timeAtEnd.match(in);
    const QStringView datePart = tm.hasMatch() ? in.left(tm.capturedStart(1)).trimmed() : in;
    QTime time(0, 0);
    if (tm.hasMatch()) {
        time = jetTime(tm.capturedView(1));
        if (!time.isValid())
            return std::nullopt;
    }
    const QDate date = datePart.isEmpty() && tm.hasMatch() ? QDate(1899, 12, 30) : jetDate(datePart);
    if (!date.isValid())
        return std::nullopt;
    QString out = QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd"));
    if (time != QTime(0, 0))
        out += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
    out += QLatin1Char('\'');
    return out;
}

bool isTableKeyword(QStringView w)
{
    return sameWord(w, "from") || sameWord(w, "join") || sameWord(w, "into") || sameWord(w, "update")
           || sameWord(w, "table");
}

class Rewriter {
public:
    Rewriter(QStringView s, const std::vector<Token>& t) : m_s(s), m_t(t) {}

    // Appends the SQLite form of the tokens [from, to) to `out`.
    void rewrite(qsizetype from, qsizetype to, QString& out, bool statementStart) const;

private:
    struct Limit {
        int depth;
        QString count;
    };
    struct SelectInto {
        qsizetype skipFrom = -1; // the "into T" tokens, dropped where they stand
        qsizetype skipTo = -1;
        QString table;
    };

    QStringView text(qsizetype i) const { return m_s.mid(m_t[i].pos, m_t[i].len); }
    Kind kind(qsizetype i) const { return m_t[i].kind; }
    bool isSig(qsizetype i) const { return kind(i) != Kind::Space && kind(i) != Kind::Comment; }
    qsizetype nextSig(qsizetype i, qsizetype to) const
    {
        while (i < to && !isSig(i))
            ++i;
        return i;
    }
    bool word(qsizetype i, qsizetype to, const char* lower) const
    {
        return i >= 0 && i < to && kind(i) == Kind::Word && sameWord(text(i), lower);
    }
    bool punct(qsizetype i, qsizetype to, char c) const
    {
        return i >= 0 && i < to && kind(i) == Kind::Punct && m_s[m_t[i].pos] == QLatin1Char(c);
    }
    qsizetype matchParen(qsizetype open, qsizetype to) const;
    std::vector<Range> splitArgs(qsizetype from, qsizetype to) const;
    QString tableName(qsizetype i) const;
    SelectInto findSelectInto(qsizetype select, qsizetype to) const;
    QString arg(const Range& r) const
    {
        if (m_level >= MaxNesting)
            throw DbError(nestingMessage(QStringLiteral("SQL 语句"), m_s.toString()));
        ++m_level;
        QString a;
        rewrite(r.first, r.second, a, false);
        --m_level;
        return a.trimmed();
    }

    QStringView m_s;
    const std::vector<Token>& m_t;
    mutable int m_level = 0; // calls rewritten inside calls
};

qsizetype Rewriter::matchParen(qsizetype open, qsizetype to) const
{
    int depth = 0;
    for (qsizetype i = open; i < to; ++i) {
        if (punct(i, to, '('))
            ++depth;
        else if (punct(i, to, ')') && --depth == 0)
            return i;
    }
    return -1;
}

// The comma-separated arguments between a call's parentheses, as token ranges.
std::vector<Range> Rewriter::splitArgs(qsizetype from, qsizetype to) const
{
    std::vector<Range> out;
    int depth = 0;
    qsizetype start = from;
    for (qsizetype i = from; i < to; ++i) {
        if (punct(i, to, '('))
            ++depth;
        else if (punct(i, to, ')'))
            --depth;
        else if (depth == 0 && punct(i, to, ',')) {
            out.push_back({start, i});
            start = i + 1;
        }
    }
    out.push_back({start, to});
    if (out.size() == 1 && nextSig(from, to) == to)
        out.clear(); // "()": no argument at all
    return out;
}

// A table name as SQLite takes it: a name that starts with a digit between double quotes.
QString Rewriter::tableName(qsizetype i) const
{
    const QStringView t = text(i);
    if (kind(i) == Kind::Number && !t.contains(QLatin1Char('.')))
        return QLatin1Char('"') + t.toString() + QLatin1Char('"');
    return t.toString();
}

// "select … into T from …" at the start of a statement: where the "into T" stands.
Rewriter::SelectInto Rewriter::findSelectInto(qsizetype select, qsizetype to) const
{
    SelectInto r;
    int depth = 0;
    for (qsizetype i = select + 1; i < to; ++i) {
        if (!isSig(i))
            continue;
        if (punct(i, to, '(')) {
            ++depth;
        } else if (punct(i, to, ')')) {
            if (--depth < 0)
                return r;
        } else if (depth == 0 && punct(i, to, ';')) {
            return r;
        } else if (depth == 0 && word(i, to, "from")) {
            return r;
        } else if (depth == 0 && word(i, to, "into")) {
            qsizetype a = nextSig(i + 1, to);
            if (a >= to || !(kind(a) == Kind::Word || kind(a) == Kind::Number || kind(a) == Kind::QuotedId))
                return r;
            QString name = tableName(a);
            qsizetype last = a;
            const qsizetype dot = nextSig(a + 1, to);
            if (punct(dot, to, '.')) {
                const qsizetype b = nextSig(dot + 1, to);
                if (b >= to || !(kind(b) == Kind::Word || kind(b) == Kind::Number || kind(b) == Kind::QuotedId))
                    return r;
                name += QLatin1Char('.') + tableName(b);
                last = b;
            }
            const qsizetype after = nextSig(last + 1, to);
            if (!(after >= to || word(after, to, "from") || punct(after, to, ';')))
                return r;
            r.skipFrom = i;
            r.skipTo = last + 1;
            if (r.skipTo < to && kind(r.skipTo) == Kind::Space)
                ++r.skipTo;
            r.table = name;
            return r;
        }
    }
    return r;
}

void Rewriter::rewrite(qsizetype from, qsizetype to, QString& out, bool statementStart) const
{
    int depth = 0;
    std::vector<Limit> limits;      // pending "limit N" of selects that had "top N"
    qsizetype lastSigOut = out.size(); // where a limit goes: after the last real token
    qsizetype prevSig = -1;
    bool expectTable = false;
    SelectInto into;

    auto flushLimits = [&](int level) {
        while (!limits.empty() && limits.back().depth >= level) {
            const QString l = QStringLiteral(" limit ") + limits.back().count;
            out.insert(lastSigOut, l);
            lastSigOut += l.size();
            limits.pop_back();
        }
    };
    auto prevIsDot = [&] { return prevSig >= 0 && punct(prevSig, to, '.'); };

    for (qsizetype i = from; i < to; ++i) {
        if (i >= into.skipFrom && i < into.skipTo)
            continue;
        const Kind k = kind(i);
        const QStringView t = text(i);
        switch (k) {
        case Kind::Space:
        case Kind::Comment:
            out += t;
            continue;
        case Kind::NString:
            out += t.mid(1);
            break;
        case Kind::Date:
            if (const std::optional<QString> date = dateLiteral(t))
                out += *date;
            else
                throw DbError(QStringLiteral("%1 不是日期: %2").arg(t.toString(), m_s.toString()), m_s.toString());
            break;
        case Kind::Number:
            out += expectTable ? tableName(i) : t.toString();
            break;
        case Kind::Punct:
            if (t == QLatin1String("(")) {
                ++depth;
            } else if (t == QLatin1String(")")) {
                flushLimits(depth);
                --depth;
            } else if (t == QLatin1String(";")) {
                flushLimits(depth);
                out += t;
                prevSig = i;
                lastSigOut = out.size();
                statementStart = true;
                expectTable = false;
                continue;
            }
            out += t;
            break;
        case Kind::Word: {
            if (sameWord(t, "select")) {
                if (statementStart && depth == 0) {
                    into = findSelectInto(i, to);
                    if (into.skipFrom >= 0)
                        out += QStringLiteral("create table ") + into.table + QStringLiteral(" as ");
                }
                out += t;
                // select [distinct|all] top N / top (N)
                qsizetype q = nextSig(i + 1, to);
                if (word(q, to, "distinct") || word(q, to, "all"))
                    q = nextSig(q + 1, to);
                if (word(q, to, "top")) {
                    qsizetype c = nextSig(q + 1, to);
                    qsizetype end = -1;
                    if (c < to && kind(c) == Kind::Number && allDigits(text(c))) {
                        end = c;
                    } else if (punct(c, to, '(')) {
                        const qsizetype v = nextSig(c + 1, to);
                        const qsizetype e = nextSig(v + 1, to);
                        if (v < to && kind(v) == Kind::Number && allDigits(text(v)) && punct(e, to, ')')) {
                            end = e;
                            c = v;
                        }
                    }
                    if (end >= 0) {
                        for (qsizetype j = i + 1; j < q; ++j) // the blanks and distinct before top
                            out += text(j);
                        limits.push_back({depth, text(c).toString()});
                        i = end;
                        if (i + 1 < to && kind(i + 1) == Kind::Space)
                            ++i;
                        prevSig = end;
                        lastSigOut = out.size();
                        statementStart = false;
                        expectTable = false;
                        continue;
                    }
                }
                break;
            }
            if (sameWord(t, "with")) {
                const qsizetype a = nextSig(i + 1, to);
                const qsizetype b = nextSig(a + 1, to);
                const qsizetype c = nextSig(b + 1, to);
                if (punct(a, to, '(') && word(b, to, "nolock") && punct(c, to, ')')) {
                    i = c; // a table hint SQLite has no use for
                    if (i + 1 < to && kind(i + 1) == Kind::Space && !out.isEmpty() && isBlank(out.back()))
                        ++i;
                    continue;
                }
                out += t;
                break;
            }
            if (prevIsDot() || punct(nextSig(i + 1, to), to, '.')) {
                out += t; // a column or table qualified by a name: never a function
                break;
            }
            const qsizetype open = nextSig(i + 1, to);
            const bool call = punct(open, to, '(');
            if (sameWord(t, "now") || sameWord(t, "getdate")) {
                const qsizetype close = call ? nextSig(open + 1, to) : -1;
                const bool emptyCall = call && punct(close, to, ')');
                const bool bareNow = !call && sameWord(t, "now") && !(prevSig >= 0 && word(prevSig, to, "as"));
                if (emptyCall || bareNow) {
                    out += kNow;
                    if (emptyCall)
                        i = close;
                    break;
                }
                out += t;
                break;
            }
            if (call && sameWord(t, "len")) {
                out += QStringLiteral("length");
                break;
            }
            if (call && (sameWord(t, "isnull") || sameWord(t, "left") || sameWord(t, "right"))) {
                const qsizetype close = matchParen(open, to);
                const std::vector<Range> args = close < 0 ? std::vector<Range>{} : splitArgs(open + 1, close);
                if (sameWord(t, "isnull") && args.size() == 2) {
                    out += QStringLiteral("ifnull(") + arg(args[0]) + QLatin1Char(',') + arg(args[1])
                           + QLatin1Char(')');
                } else if (sameWord(t, "isnull") && args.size() == 1) {
                    out += QLatin1Char('(') + arg(args[0]) + QStringLiteral(" is null)");
                } else if (sameWord(t, "left") && args.size() == 2) {
                    out += QStringLiteral("substr(") + arg(args[0]) + QStringLiteral(",1,") + arg(args[1])
                           + QLatin1Char(')');
                } else if (sameWord(t, "right") && args.size() == 2) {
                    // A negative start counts from the end; the length keeps right(x,0) empty.
                    const QString n = arg(args[1]);
                    out += QStringLiteral("substr(") + arg(args[0]) + QStringLiteral(",-(") + n
                           + QStringLiteral("),") + n + QLatin1Char(')');
                } else {
                    out += t;
                    break;
                }
                i = close;
                break;
            }
            out += t;
            break;
        }
        default: // String, QuotedId, Param
            out += t;
            break;
        }
        // A table name follows from, join, into, update and table ("table if not exists" too).
        expectTable = k == Kind::Word
                      && (isTableKeyword(t)
                          || (expectTable && (sameWord(t, "if") || sameWord(t, "not") || sameWord(t, "exists"))));
        prevSig = i;
        lastSigOut = out.size();
        statementStart = false;
    }
    flushLimits(std::numeric_limits<int>::min());
}

// Reads a procedure name at `p`: [dbo].[name;1], dbo.name;1, "name", name. The
// schema prefix and a ";N" group number are dropped.
bool readProcName(QStringView s, qsizetype& p, QString& name, bool& hadGroup)
{
    const qsizetype n = s.size();
    while (p < n && isBlank(s[p]))
        ++p;
    hadGroup = false;
    for (;;) {
        QString seg;
        if (p < n && (s[p] == QLatin1Char('[') || s[p] == QLatin1Char('"'))) {
            const QChar close = s[p] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype e = s.indexOf(close, p + 1);
            if (e < 0)
                return false;
            seg = s.mid(p + 1, e - p - 1).toString();
            p = e + 1;
        } else {
            const qsizetype b = p;
            while (p < n && !isBlank(s[p]) && s[p] != QLatin1Char(',') && s[p] != QLatin1Char(';')
                   && s[p] != QLatin1Char('.') && s[p] != QLatin1Char('\'') && s[p] != QLatin1Char('('))
                ++p;
            seg = s.mid(b, p - b).toString();
        }
        if (seg.isEmpty())
            return false;
        const qsizetype semi = seg.lastIndexOf(QLatin1Char(';'));
        if (semi >= 0 && allDigits(QStringView(seg).mid(semi + 1))) {
            seg.truncate(semi);
            hadGroup = true;
        }
        name = seg;
        if (p < n && s[p] == QLatin1Char('.')) {
            ++p; // a schema prefix: the name follows
            continue;
        }
        break;
    }
    if (p < n && s[p] == QLatin1Char(';')) {
        qsizetype e = p + 1;
        while (e < n && isDigit(s[e]))
            ++e;
        if (e > p + 1 && (e == n || isBlank(s[e]) || s[e] == QLatin1Char(',') || s[e] == QLatin1Char(';'))) {
            p = e;
            hadGroup = true;
        }
    }
    return !name.isEmpty();
}

// The arguments of a call, separated by commas (or blanks and semicolons, as older
// texts write them): a quoted text is one argument whatever it holds; "@name=value"
// passes by name; a bare "@name" is the caller's parameter, not its text; a trailing
// OUTPUT keyword is dropped.
QVector<CallArg> readArgs(QStringView s, qsizetype p)
{
    QVector<CallArg> args;
    const qsizetype n = s.size();
    const auto skipSeparators = [&] {
        while (p < n && (isBlank(s[p]) || s[p] == QLatin1Char(',') || s[p] == QLatin1Char(';')))
            ++p;
    };
    const auto bareEnd = [&](qsizetype b) {
        while (b < n && !isBlank(s[b]) && s[b] != QLatin1Char(',') && s[b] != QLatin1Char(';'))
            ++b;
        return b;
    };
    for (;;) {
        skipSeparators();
        if (p >= n)
            break;
        CallArg a;
        // "@name =" before the value names the parameter it goes to.
        if (s[p] == QLatin1Char('@')) {
            qsizetype e = p + 1;
            while (e < n && isWordChar(s[e]))
                ++e;
            qsizetype q = e;
            while (q < n && isBlank(s[q]))
                ++q;
            if (e > p + 1 && q < n && s[q] == QLatin1Char('=')) {
                a.name = s.mid(p, e - p).toString();
                p = q + 1;
                while (p < n && isBlank(s[p]))
                    ++p;
            }
        }
        if (p < n && (s[p] == QLatin1Char('N') || s[p] == QLatin1Char('n')) && p + 1 < n && s[p + 1] == QLatin1Char('\''))
            ++p;
        if (p < n && s[p] == QLatin1Char('\'')) {
            a.quoted = true;
            ++p;
            while (p < n) {
                if (s[p] == QLatin1Char('\'')) {
                    if (p + 1 < n && s[p + 1] == QLatin1Char('\'')) {
                        a.value += QLatin1Char('\'');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                a.value += s[p++];
            }
        } else {
            const qsizetype b = p;
            p = bareEnd(p);
            a.value = s.mid(b, p - b).toString();
        }
        // "@x output": the keyword marks an output, it is no argument of its own.
        qsizetype q = p;
        while (q < n && isBlank(s[q]))
            ++q;
        const qsizetype e = bareEnd(q);
        if (q > p && (sameWord(s.mid(q, e - q), "output") || sameWord(s.mid(q, e - q), "out")))
            p = e;
        args.append(a);
    }
    return args;
}

} // namespace

Translated translate(const QString& text)
{
    Translated r;
    const QStringView s(text);
    const std::vector<Token> tokens = tokenize(s);

    qsizetype first = 0;
    while (first < qsizetype(tokens.size())
           && (tokens[first].kind == Kind::Space || tokens[first].kind == Kind::Comment))
        ++first;
    if (first < qsizetype(tokens.size()) && tokens[first].kind == Kind::Word) {
        const QStringView w = s.mid(tokens[first].pos, tokens[first].len);
        if (sameWord(w, "exec") || sameWord(w, "execute")) {
            qsizetype p = tokens[first].pos + tokens[first].len;
            QString name;
            bool group = false;
            if (readProcName(s, p, name, group)) {
                r.isExec = true;
                r.procName = name;
                r.callArgs = readArgs(s, p);
                for (const CallArg& a : r.callArgs)
                    r.args << a.value;
                return r;
            }
        }
    }
    // A stored-procedure object passes its name alone, with the group number: "GetXXXX;1".
    {
        qsizetype p = 0;
        QString name;
        bool group = false;
        if (s.contains(QLatin1Char(';')) && readProcName(s, p, name, group) && group) {
            while (p < s.size() && isBlank(s[p]))
                ++p;
            if (p == s.size()) {
                r.isExec = true;
                r.procName = name;
                return r;
            }
        }
    }

    r.sql.reserve(text.size() + 16);
    Rewriter(s, tokens).rewrite(0, qsizetype(tokens.size()), r.sql, true);
    return r;
}

std::vector<TextRegion> textRegions(QStringView text)
{
    std::vector<TextRegion> out;
    for (const Token& t : tokenize(text)) {
        Region r;
        switch (t.kind) {
        case Kind::String:
        case Kind::NString: r = Region::Literal; break;
        case Kind::Comment: r = Region::Comment; break;
        case Kind::QuotedId:
            r = text[t.pos] == QLatin1Char('[')   ? Region::BracketName
                : text[t.pos] == QLatin1Char('`') ? Region::BacktickName
                                                  : Region::QuotedName;
            break;
        default: continue;
        }
        out.push_back({r, t.pos, t.len});
    }
    return out;
}

QString dialect(const QString& text)
{
    const Translated t = translate(text);
    return t.isExec ? text : t.sql;
}

} // namespace zx::sql
