/*
 * Parses a filter text once into a tree of Node objects, then evaluates that tree for each record
 * through a caller-supplied lookup of field values by name. Parser first cuts the whole text into
 * tokens, then descends by precedence: or, then and, then not and parentheses, then one predicate.
 * It builds the Values of literal operands at parse time, so evaluation only has to read fields.
 * Evaluation turns each field's QVariant into a Value and chooses how to compare from the kinds of
 * both sides: as numbers first, then as date-times, then as case-insensitive text. While parsing,
 * Parser also records each distinct field name it meets into the list that FilterExpr::parse
 * keeps.
 */
#include "platform/data/FilterExpr.h"

#include "platform/data/Format.h"
#include "platform/db/Errors.h"

#include <QDateTime>
#include <vector>

namespace zx {

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// A value as the comparisons see it.
struct Value {
    // Kind says which of number, text and dateTime holds the value; a Null value leaves all three
    // unset.
    enum Kind { Null, Number, Text, DateTime } kind = Null;
    double number = 0;
    QString text;
    QDateTime dateTime;
    // Set for a QDate value, so its text form is "yyyy-mm-dd" with no time part.
    bool dateOnly = false;
    bool literal = false; // a quoted text of the filter, not a field's value
};

struct Operand {
    enum Kind { Field, Text, Number } kind = Text;
    QString name;        // Field: as written
    QString text;        // Text: the literal
    bool partial = false; // Text: ends in "*", a prefix for = and <>
    QString prefix;      // Text: the literal without its "*"
    Value literal;       // Text, Number: the value, built once
};

} // namespace

// Which members a node uses depends on kind. And and Or hold two or more children and Not exactly
// one. Compare uses op, lhs and rhs, and Like uses lhs and rhs, plus pattern when rhs is quoted.
// IsNull uses only lhs, and In uses lhs and list.
struct FilterExpr::Node {
    enum Kind { And, Or, Not, Compare, Like, IsNull, In } kind = And;
    std::vector<std::unique_ptr<Node>> children; // And, Or, Not
    Op op = Op::Eq;
    bool negate = false; // not like, is not null, not in
    Operand lhs, rhs;
    std::vector<Operand> list; // In
    QString pattern;           // Like with a literal pattern: case-folded
};

namespace {

using Node = FilterExpr::Node;
using ValueOf = std::function<QVariant(const QString&)>;

// ---- evaluation ----

Value fromVariant(const QVariant& v)
{
    // Invalid and null variants give Null, and any integer or float type (bool included, per
    // fmt::isIntegerValue) gives a Number. QDate and QDateTime give a DateTime, bytes give their
    // text read as UTF-8, and anything else gives its toString() text.
    Value out;
    if (!v.isValid() || v.isNull())
        return out;
    if (fmt::isIntegerValue(v) || fmt::isFloatValue(v)) {
        out.kind = Value::Number;
        out.number = v.toDouble();
        return out;
    }
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        out.kind = Value::DateTime;
        out.dateTime = v.toDateTime();
        break;
    case QMetaType::QDate:
        out.kind = Value::DateTime;
        // A date becomes midnight of that day, so it compares equal to a date-time of 00:00:00 on
        // the same day.
        out.dateTime = QDateTime(v.toDate(), QTime(0, 0));
        out.dateOnly = true;
        break;
    case QMetaType::QByteArray:
        out.kind = Value::Text;
        out.text = QString::fromUtf8(v.toByteArray());
        break;
    default:
        out.kind = Value::Text;
        out.text = v.toString();
        break;
    }
    return out;
}

// A literal's value as built by the parser; a field's value read into scratch.
const Value& valueOfOperand(const Operand& o, const ValueOf& valueOf, Value& scratch)
{
    // A literal returns the Value built by the parser. Only a field operand calls valueOf, and its
    // result lives in the caller's scratch, so the returned reference is valid only while that
    // scratch is.
    if (o.kind != Operand::Field)
        return o.literal;
    scratch = fromVariant(valueOf(o.name));
    return scratch;
}

// Text form used for the text fallback of comparisons and for like and prefix tests. Numbers go
// through fmt::floatToStr, so 2.5 reads "2.5" and 3.0 reads "3"; date-time values always show the
// seconds, even at midnight.
QString textOf(const Value& v)
{
    switch (v.kind) {
    case Value::Null: return QString();
    case Value::Number: return fmt::floatToStr(v.number);
    case Value::Text: return v.text;
    case Value::DateTime:
        return v.dateOnly ? fmt::dateText(v.dateTime.date())
                          : fmt::formatDateTime(v.dateTime, QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    }
    return QString();
}

// Reports whether a value reads as a number, writing it to out. Null reads 0 and a date-time never
// converts. A text converts only when its trimmed form parses as a double, so " 12 " gives 12 and
// "12a" fails.
bool numberOf(const Value& v, double& out)
{
    switch (v.kind) {
    case Value::Null: out = 0; return true;
    case Value::Number: out = v.number; return true;
    case Value::DateTime: return false;
    case Value::Text: break;
    }
    const QString t = v.text.trimmed();
    if (t.isEmpty()) {
        // A blank field reads 0 like a null one; a quoted '' stays a text.
        out = 0;
        return !v.literal;
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

// -1, 0 or 1 using only <, so two values where neither is below the other give 0.
template <typename T>
int order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Case-insensitive order clamped to -1, 0 or 1, so holds() can test it like the other results.
int compareText(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Takes the first comparison that applies. If either side is a Number and both convert through
// numberOf, they compare numerically; else if either is a DateTime and both read as valid
// date-times, they compare by milliseconds; otherwise they compare as text. For example, field
// text '10' against literal 9 compares 10 > 9 numerically, but '10' against quoted '9' compares as
// text and sorts below it.
int compareValues(const Value& a, const Value& b)
{
    // A null against anything else falls through: it reads 0 against a number and '' as text.
    if (a.kind == Value::Null && b.kind == Value::Null)
        return 0;
    if (a.kind == Value::Number || b.kind == Value::Number) {
        double x = 0, y = 0;
        if (numberOf(a, x) && numberOf(b, y))
            return order(x, y);
    }
    if (a.kind == Value::DateTime || b.kind == Value::DateTime) {
        // A text side uses the date-time the parser stored for a literal, or parses a field's text
        // on each call; a text that is no date leaves this branch for the text comparison.
        auto asDateTime = [](const Value& v) {
            if (v.kind == Value::DateTime)
                return v.dateTime;
            if (v.kind == Value::Text)
                return v.dateTime.isValid() ? v.dateTime : fmt::parseDateTime(v.text);
            return QDateTime();
        };
        const QDateTime x = asDateTime(a), y = asDateTime(b);
        if (x.isValid() && y.isValid())
            return order(x.toMSecsSinceEpoch(), y.toMSecsSinceEpoch());
    }
    if (a.kind == Value::Text && b.kind == Value::Text)
        return compareText(a.text, b.text);
    return compareText(textOf(a), textOf(b));
}

// Turns the three-way result into the truth of op.
bool holds(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

bool startsWithText(const Value& v, const QString& prefix)
{
    return v.kind == Value::Text ? v.text.startsWith(prefix, Qt::CaseInsensitive)
                                 : textOf(v).startsWith(prefix, Qt::CaseInsensitive);
}

// = and <> against a quoted text ending in "*" test a prefix.
bool compareOperands(Op op, const Operand& l, const Operand& r, const ValueOf& valueOf)
{
    // Only = and <> read a quoted text ending in "*" as a prefix; the other operators compare the
    // text with its star. The right side is checked first. For example, treecontrol = '01*' holds
    // for '0102', and a number 12 against '1*' tests its text "12" and holds.
    if (op == Op::Eq || op == Op::Ne) {
        const Operand* partial = (r.kind == Operand::Text && r.partial) ? &r
                               : (l.kind == Operand::Text && l.partial) ? &l : nullptr;
        if (partial) {
            const Operand& other = partial == &r ? l : r;
            Value scratch;
            const bool prefixed = startsWithText(valueOfOperand(other, valueOf, scratch), partial->prefix);
            return op == Op::Eq ? prefixed : !prefixed;
        }
    }
    Value a, b;
    return holds(op, compareValues(valueOfOperand(l, valueOf, a), valueOfOperand(r, valueOf, b)));
}

// ASCII letters are lowered directly and other characters go through Unicode case folding.
// likeMatch folds each text character this way, so it agrees with a pattern folded by foldCase.
inline QChar fold(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
    return c.toCaseFolded();
}

QString foldCase(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        c = fold(c);
    return out;
}

// % is any run of characters, _ any one character; the pattern is already case-folded.
bool likeMatch(QStringView s, QStringView p)
{
    // Greedy matching that backtracks to the last %: on a mismatch, the % takes one more character
    // and matching resumes just after it. Tracing 'abc' against 'a%c': the % first takes nothing,
    // 'b' fails against 'c', then the % takes 'b' and 'c' matches.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == u'%') {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == u'_' || fold(s[si]) == p[pi])) {
            ++si;
            ++pi;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Any % left at the end of the pattern matches the empty rest of the text.
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

// And and Or stop at the first child that decides the result, so the fields of later children are
// never looked up. Like, IsNull and In flip their result when negate is set.
bool evaluate(const Node& n, const ValueOf& valueOf)
{
    switch (n.kind) {
    case Node::And:
        for (const auto& c : n.children)
            if (!evaluate(*c, valueOf))
                return false;
        return true;
    case Node::Or:
        for (const auto& c : n.children)
            if (evaluate(*c, valueOf))
                return true;
        return false;
    case Node::Not:
        return !evaluate(*n.children.front(), valueOf);
    case Node::Compare:
        return compareOperands(n.op, n.lhs, n.rhs, valueOf);
    case Node::Like: {
        Value a, b;
        const Value& v = valueOfOperand(n.lhs, valueOf, a);
        // A value that is not text is matched through its text form, so the number 12.5 matches
        // '12%' and a null matches only a pattern made of % signs.
        const QString text = v.kind == Value::Text ? v.text : textOf(v);
        // A quoted pattern was folded once at parse time; a field or number pattern is turned to
        // text and folded for each record.
        const bool m = n.rhs.kind == Operand::Text
                           ? likeMatch(text, n.pattern)
                           : likeMatch(text, foldCase(textOf(valueOfOperand(n.rhs, valueOf, b))));
        return m != n.negate;
    }
    case Node::IsNull: {
        Value scratch;
        // Only a Null value counts here: an empty text is a Text value, so '' is not null.
        return (valueOfOperand(n.lhs, valueOf, scratch).kind == Value::Null) != n.negate;
    }
    // Each item is tested with = through compareOperands, so a starred text in the list is a
    // prefix, and the first match ends the search.
    case Node::In: {
        bool found = false;
        for (const Operand& o : n.list) {
            if (compareOperands(Op::Eq, n.lhs, o, valueOf)) {
                found = true;
                break;
            }
        }
        return found != n.negate;
    }
    }
    return false;
}

// ---- parsing ----

struct Token {
    // pos is where the token starts in the filter text; error messages show it counted from 1.
    enum Kind { End, Word, Text, Number, Oper, LParen, RParen, Comma, Sign } kind = End;
    QString text; // Word: the name; Text: the literal; Oper/Sign: the symbol
    double number = 0;
    int pos = 0;
};

class Parser {
public:
    // The constructor tokenizes the whole text, so a bad character anywhere throws before any
    // parsing starts.
    Parser(const QString& text, QStringList& fields) : m_text(text), m_fields(fields) { tokenize(); }

    // Anything left after one complete expression, such as an extra ")", is an error.
    std::unique_ptr<Node> parseAll()
    {
        auto node = parseOr();
        if (peek().kind != Token::End)
            fail(peek().pos, QStringLiteral("多余的内容"));
        return node;
    }

private:
    [[noreturn]] void fail(int pos, const QString& what) const
    {
        // The message gives the character position counted from 1 and quotes the whole filter text
        // on the next line.
        throw Error(QStringLiteral("过滤条件有误(第%1个字符): %2\n%3").arg(pos + 1).arg(what, m_text));
    }

    static bool isWordStart(QChar c) { return c == u'_' || c.isLetter(); }
    static bool isWordChar(QChar c) { return c == u'_' || c.isLetterOrNumber(); }

    // The list always ends with an End token at the text's length; peek and take rely on it so
    // they never read past the list.
    void tokenize()
    {
        const QString& s = m_text;
        int i = 0;
        while (true) {
            while (i < s.size() && s[i].isSpace())
                ++i;
            Token t;
            t.pos = i;
            if (i >= s.size()) {
                m_tokens.push_back(t);
                return;
            }
            const QChar c = s[i];
            if (c == u'\'') {
                t.kind = Token::Text;
                ++i;
                while (true) {
                    if (i >= s.size())
                        fail(t.pos, QStringLiteral("引号没有结束"));
                    if (s[i] == u'\'') {
                        // Two quotes inside a quoted text stand for one, so 'it''s' gives it's.
                        if (i + 1 < s.size() && s[i + 1] == u'\'') {
                            t.text += u'\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    t.text += s[i++];
                }
            } else if (c.isDigit() || (c == u'.' && i + 1 < s.size() && s[i + 1].isDigit())) {
                const int start = i;
                while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
                    ++i;
                if (i < s.size() && s[i] == u'.') {
                    ++i;
                    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
                        ++i;
                }
                // A number that runs into letters or an underscore, as in 12ab, is rejected rather
                // than split into a number and a name.
                if (i < s.size() && isWordChar(s[i]))
                    fail(start, QStringLiteral("无效的数值"));
                bool ok = false;
                t.kind = Token::Number;
                t.number = s.mid(start, i - start).toDouble(&ok);
                if (!ok)
                    fail(start, QStringLiteral("无效的数值"));
            } else if (isWordStart(c)) {
                t.kind = Token::Word;
                const int start = i;
                while (i < s.size() && isWordChar(s[i]))
                    ++i;
                t.text = s.mid(start, i - start);
            } else if (c == u'(') {
                t.kind = Token::LParen;
                ++i;
            } else if (c == u')') {
                t.kind = Token::RParen;
                ++i;
            } else if (c == u',') {
                t.kind = Token::Comma;
                ++i;
            } else if (c == u'-' || c == u'+') {
                t.kind = Token::Sign;
                t.text = c;
                ++i;
            } else if (c == u'=' || c == u'<' || c == u'>') {
                t.kind = Token::Oper;
                t.text = c;
                ++i;
                // The only two-character operators are <>, <= and >=; any other pair, such as =>,
                // becomes two tokens.
                if (i < s.size() && ((c == u'<' && (s[i] == u'>' || s[i] == u'=')) || (c == u'>' && s[i] == u'=')))
                    t.text += s[i++];
            } else {
                fail(i, QStringLiteral("无法识别的字符 '%1'").arg(c));
            }
            m_tokens.push_back(t);
        }
    }

    // Reads past the end give the final End token.
    const Token& peek(int ahead = 0) const
    {
        const size_t i = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    // Advances even past the end but keeps returning the End token there.
    const Token& take() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }

    bool isKeyword(const Token& t, const char* word) const
    {
        return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    // Reserved words can never be field names; parseOperand rejects them where an operand is
    // expected.
    bool isReserved(const Token& t) const
    {
        for (const char* w : {"and", "or", "not", "like", "is", "null", "in"})
            if (isKeyword(t, w))
                return true;
        return false;
    }

    // or binds loosest, so "a or b and c" groups as "a or (b and c)". A run of ors becomes one Or
    // node with every operand as a child, not a nested chain.
    std::unique_ptr<Node> parseOr()
    {
        auto first = parseAnd();
        if (!isKeyword(peek(), "or"))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::Or;
        node->children.push_back(std::move(first));
        while (isKeyword(peek(), "or")) {
            take();
            node->children.push_back(parseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto first = parseNot();
        if (!isKeyword(peek(), "and"))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::And;
        node->children.push_back(std::move(first));
        while (isKeyword(peek(), "and")) {
            take();
            node->children.push_back(parseNot());
        }
        return node;
    }

    // Each not and each parenthesis recurses through here, so m_level counts the nesting depth.
    // Once it reaches MaxNesting, this throws the error built by nestingMessage.
    std::unique_ptr<Node> parseNot()
    {
        if (m_level >= MaxNesting)
            throw Error(nestingMessage(QStringLiteral("过滤条件"), m_text));
        ++m_level;
        auto node = parseNotAt();
        --m_level;
        return node;
    }

    std::unique_ptr<Node> parseNotAt()
    {
        // not here negates the whole predicate or group after it; "a not like b" and "a not in
        // (...)" are handled in parsePredicate, which sees the field first.
        if (isKeyword(peek(), "not")) {
            take();
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->children.push_back(parseNot());
            return node;
        }
        if (peek().kind == Token::LParen) {
            // open refers into m_tokens, which does not change after tokenizing, so it stays valid
            // after the parsing below.
            const Token& open = take();
            auto inner = parseOr();
            if (peek().kind != Token::RParen)
                fail(peek().pos, QStringLiteral("缺少与第%1个字符的 ( 对应的 )").arg(open.pos + 1));
            take();
            return inner;
        }
        return parsePredicate();
    }

    std::unique_ptr<Node> parsePredicate()
    {
        auto node = std::make_unique<Node>();
        node->lhs = parseOperand();
        // t stays valid after take() because the token list is never changed after tokenizing.
        const Token& t = peek();
        if (t.kind == Token::Oper) {
            take();
            node->kind = Node::Compare;
            node->op = t.text == u"=" ? Op::Eq : t.text == u"<>" ? Op::Ne : t.text == u"<" ? Op::Lt
                     : t.text == u">" ? Op::Gt : t.text == u"<=" ? Op::Le : Op::Ge;
            node->rhs = parseOperand();
            return node;
        }
        if (isKeyword(t, "is")) {
            take();
            node->kind = Node::IsNull;
            if (isKeyword(peek(), "not")) {
                take();
                node->negate = true;
            }
            if (!isKeyword(peek(), "null"))
                fail(peek().pos, QStringLiteral("is 后面应是 null 或 not null"));
            take();
            return node;
        }
        // not belongs to the predicate only when like or in follows; any other not here ends in
        // the missing-operator error.
        if (isKeyword(t, "not") && (isKeyword(peek(1), "like") || isKeyword(peek(1), "in"))) {
            take();
            node->negate = true;
        }
        if (isKeyword(peek(), "like")) {
            take();
            node->kind = Node::Like;
            node->rhs = parseOperand();
            // Only a quoted pattern is folded now; a field or number pattern is read and folded
            // when evaluated.
            if (node->rhs.kind == Operand::Text)
                node->pattern = foldCase(node->rhs.text);
            return node;
        }
        if (isKeyword(peek(), "in")) {
            take();
            node->kind = Node::In;
            if (peek().kind != Token::LParen)
                fail(peek().pos, QStringLiteral("in 后面应是 ( 值列表 )"));
            take();
            // The list needs at least one item: "in ()" fails, because parseOperand throws on ")".
            node->list.push_back(parseOperand());
            while (peek().kind == Token::Comma) {
                take();
                node->list.push_back(parseOperand());
            }
            if (peek().kind != Token::RParen)
                fail(peek().pos, QStringLiteral("值列表缺少 )"));
            take();
            return node;
        }
        fail(peek().pos, QStringLiteral("缺少比较运算符"));
    }

    Operand parseOperand()
    {
        Operand o;
        const Token& t = take();
        switch (t.kind) {
        case Token::Word:
            // A reserved word where an operand is expected falls through to the error below.
            if (isReserved(t))
                break;
            o.kind = Operand::Field;
            o.name = t.text;
            noteField(t.text);
            return o;
        case Token::Text:
            o.kind = Operand::Text;
            o.text = t.text;
            // The star stays in text and in the literal value, so only = and <> read it as a
            // prefix; other operators and like treat it as a plain star.
            o.partial = t.text.endsWith(u'*');
            o.prefix = o.partial ? t.text.chopped(1) : t.text;
            o.literal.kind = Value::Text;
            o.literal.text = t.text;
            // Parsed once here. It is invalid when the text is no date, in which case
            // compareValues tries the text again and falls back to comparing text.
            o.literal.dateTime = fmt::parseDateTime(t.text);
            o.literal.literal = true;
            return o;
        case Token::Number:
            o.kind = Operand::Number;
            o.literal.kind = Value::Number;
            o.literal.number = t.number;
            return o;
        case Token::Sign:
            if (peek().kind == Token::Number) {
                o.kind = Operand::Number;
                o.literal.kind = Value::Number;
                // A sign applies only to a number literal; a sign before a field or a quoted text
                // is an error.
                o.literal.number = t.text == u"-" ? -take().number : take().number;
                return o;
            }
            break;
        default:
            break;
        }
        fail(t.pos, t.kind == Token::End ? QStringLiteral("条件不完整") : QStringLiteral("此处应是字段名、数值或带引号的文字"));
    }

    // Keeps the first spelling of each name, compared without case, so Price followed by PRICE
    // records only Price.
    void noteField(const QString& name)
    {
        for (const QString& f : std::as_const(m_fields))
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return;
        m_fields.append(name);
    }

    const QString& m_text;
    QStringList& m_fields;
    int m_level = 0; // brackets and "not"s open around the current position
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

} // namespace

FilterExpr::FilterExpr() = default;

// Blank or whitespace-only text gives a filter with no root, which matches every record and uses
// no field names.
FilterExpr FilterExpr::parse(const QString& text)
{
    FilterExpr expr;
    if (text.trimmed().isEmpty())
        return expr;
    QStringList fields;
    Parser parser(text, fields);
    // A syntax error throws out of here, so parse never returns a partly built filter.
    expr.m_root = parser.parseAll();
    expr.m_fields = fields;
    return expr;
}

bool FilterExpr::matches(const std::function<QVariant(const QString& name)>& valueOf) const
{
    // Without a root, every record matches.
    return !m_root || evaluate(*m_root, valueOf);
}

bool FilterExpr::isEmpty() const
{
    return !m_root;
}

QStringList FilterExpr::fieldNames() const
{
    return m_fields;
}

} // namespace zx
