/*
 * Parses an expression's text into an immutable tree of shared nodes and evaluates that tree
 * against an EvalContext. Parser reads one token ahead: each parse method looks at m_tok, consumes
 * it with advance() and throws ReportError at the first fault. It also counts nesting depth so
 * that evaluation, which recurses once per node, stays bounded. Evaluation applies the blank and
 * text rules of numberOf() and arithmetic(). checkCalls() and checkNames() walk the same tree so
 * that unknown functions, pipelines and fields are refused before anything runs.
 */
#include "platform/report/Expression.h"

#include "platform/data/Format.h"
#include "platform/report/FunctionRegistry.h"
#include "platform/report/Pipeline.h"
#include "platform/report/ReportError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

namespace zx::report {

// One tree node. Only the members its kind uses are filled; args holds the operand of Negate, the
// left and right operands of Binary, or the arguments of Call in written order.
struct Expression::Node {
    enum Kind { Literal, Field, Variable, Call, Negate, Binary } kind;
    QVariant value;             // Literal
    QString a, b;               // Field: pipeline, field; Variable/Call: name
    QChar op;                   // Binary
    std::vector<std::shared_ptr<const Node>> args;
};

using NodePtr = std::shared_ptr<const Expression::Node>;

namespace {

struct Token {
    enum Kind { End, Number, String, Name, Op } kind = End;
    QString text;
    int pos = 0;
};

bool isNameStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() > 127; }
bool isNameChar(QChar c) { return isNameStart(c) || c.isDigit(); }

class Parser {
public:
    // Reads the first token at once, so m_tok always holds the token about to be consumed.
    explicit Parser(const QString& text) : m_text(text) { advance(); }

    NodePtr parseAll()
    {
        if (m_tok.kind == Token::End)
            fail(QStringLiteral("表达式为空"));
        NodePtr n = parseSum();
        if (m_tok.kind != Token::End)
            fail(QStringLiteral("多余的内容 \"%1\"").arg(m_tok.text));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        // The position is m_tok.pos + 1, counting characters from 1, and the message ends with the
        // whole expression text.
        throw ReportError(QStringLiteral("表达式错误 (位置 %1): %2: %3").arg(m_tok.pos + 1).arg(what, m_text));
    }

    void advance()
    {
        // Skips whitespace from m_pos, then scans one token starting at i; m_pos ends just past
        // it.
        int i = m_pos;
        while (i < m_text.size() && m_text[i].isSpace())
            ++i;
        m_tok = Token{};
        m_tok.pos = i;
        if (i >= m_text.size()) {
            m_pos = i;
            return;
        }
        const QChar c = m_text[i];
        // A number may start with a dot only when a digit follows (".5"); a lone '.' falls through
        // and becomes the field operator.
        if (c.isDigit() || (c == u'.' && i + 1 < m_text.size() && m_text[i + 1].isDigit())) {
            int j = i;
            while (j < m_text.size() && (m_text[j].isDigit() || m_text[j] == u'.'))
                ++j;
            m_tok.kind = Token::Number;
            m_tok.text = m_text.mid(i, j - i);
            m_pos = j;
        } else if (c == u'\'' || c == u'"') {
            QString s;
            int j = i + 1;
            for (;;) {
                if (j >= m_text.size()) {
                    m_tok.pos = i;
                    fail(QStringLiteral("字符串没有结束"));
                }
                if (m_text[j] == c) {
                    // Inside a string, a doubled quote of the opening kind stands for one quote
                    // character: 'it''s' reads as it's.
                    if (j + 1 < m_text.size() && m_text[j + 1] == c) { // doubled quote
                        s += c;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                s += m_text[j++];
            }
            m_tok.kind = Token::String;
            m_tok.text = s;
            m_pos = j;
        } else if (isNameStart(c)) {
            int j = i;
            while (j < m_text.size() && isNameChar(m_text[j]))
                ++j;
            m_tok.kind = Token::Name;
            m_tok.text = m_text.mid(i, j - i);
            m_pos = j;
        } else if (QStringLiteral("+-*/(),.").contains(c)) {
            m_tok.kind = Token::Op;
            m_tok.text = c;
            m_pos = i + 1;
        } else {
            // Any other character fails at once, with the token position at that character.
            fail(QStringLiteral("不认识的字符 \"%1\"").arg(c));
        }
    }

    bool isOp(QChar c) const { return m_tok.kind == Token::Op && m_tok.text == c; }

    void expect(QChar c)
    {
        if (!isOp(c))
            fail(QStringLiteral("缺少 \"%1\"").arg(c));
        advance();
    }

    NodePtr binary(QChar op, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<Expression::Node>();
        n->kind = Expression::Node::Binary;
        n->op = op;
        n->args = {std::move(l), std::move(r)};
        return n;
    }

    // One level deeper: brackets, calls and signs nest, and so does each operator of a
    // chain (a+b+c is (a+b)+c), as evaluation will recurse through them.
    void enter()
    {
        // MaxNesting bounds m_level; past it parsing stops with the nesting message instead of
        // building a tree deep enough to exhaust the stack during eval.
        if (m_level >= MaxNesting)
            throw ReportError(nestingMessage(QStringLiteral("表达式"), m_text));
        ++m_level;
    }

    NodePtr parseSum()
    {
        NodePtr left = parseProduct();
        // Each further '+' or '-' adds a level while its right operand is parsed, because the
        // resulting left-deep tree is one level deeper per operator. The saved level is restored
        // once the chain ends.
        const int level = m_level;
        while (isOp(u'+') || isOp(u'-')) {
            const QChar op = m_tok.text[0];
            advance();
            enter();
            left = binary(op, left, parseProduct());
        }
        m_level = level;
        return left;
    }

    NodePtr parseProduct()
    {
        NodePtr left = parseUnary();
        const int level = m_level;
        while (isOp(u'*') || isOp(u'/')) {
            const QChar op = m_tok.text[0];
            advance();
            enter();
            left = binary(op, left, parseUnary());
        }
        m_level = level;
        return left;
    }

    NodePtr parseUnary()
    {
        // Counts a level for every sign and every primary, so "--x" and nested brackets both
        // deepen m_level.
        enter();
        NodePtr n = parseUnaryAt();
        --m_level;
        return n;
    }

    NodePtr parseUnaryAt()
    {
        if (isOp(u'-')) {
            advance();
            auto n = std::make_shared<Expression::Node>();
            n->kind = Expression::Node::Negate;
            n->args = {parseUnary()};
            return n;
        }
        if (isOp(u'+')) {
            advance();
            // A leading '+' builds no node: "+x" parses the same as x.
            return parseUnary();
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        auto n = std::make_shared<Expression::Node>();
        switch (m_tok.kind) {
        case Token::Number: {
            bool ok = false;
            const double d = m_tok.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字不对 \"%1\"").arg(m_tok.text));
            n->kind = Expression::Node::Literal;
            // Whole-number text below 9e15 in magnitude becomes a qlonglong, so "12" stays
            // integral for arithmetic(); text with a dot, or a larger number, stays a double.
            if (!m_tok.text.contains(u'.') && std::fabs(d) < 9e15)
                n->value = QVariant(qlonglong(d));
            else
                n->value = d;
            advance();
            return n;
        }
        case Token::String:
            n->kind = Expression::Node::Literal;
            n->value = m_tok.text;
            advance();
            return n;
        case Token::Name: {
            const QString name = m_tok.text;
            advance();
            // A name followed by '.' is a field (pipeline.field), by '(' a call, and otherwise a
            // bare variable; spaces around the '.' are allowed because advance() skips them.
            if (isOp(u'.')) {
                advance();
                if (m_tok.kind != Token::Name)
                    fail(QStringLiteral("缺少字段名"));
                n->kind = Expression::Node::Field;
                n->a = name;
                n->b = m_tok.text;
                advance();
                return n;
            }
            if (isOp(u'(')) {
                advance();
                n->kind = Expression::Node::Call;
                n->a = name;
                // "F()" gives a call with no arguments; otherwise arguments are full sums
                // separated by commas.
                if (!isOp(u')')) {
                    n->args.push_back(parseSum());
                    while (isOp(u',')) {
                        advance();
                        n->args.push_back(parseSum());
                    }
                }
                expect(u')');
                return n;
            }
            n->kind = Expression::Node::Variable;
            n->a = name;
            return n;
        }
        case Token::Op:
            if (isOp(u'(')) {
                advance();
                // Brackets leave no node of their own; the inner tree is returned directly.
                NodePtr inner = parseSum();
                expect(u')');
                return inner;
            }
            fail(QStringLiteral("这里不能是 \"%1\"").arg(m_tok.text));
        case Token::End:
            fail(QStringLiteral("表达式不完整"));
        }
        // Reached only if the token kind is none of those handled; each case above already ends by
        // returning or throwing.
        fail(QStringLiteral("表达式不完整"));
    }

    QString m_text;
    int m_pos = 0;
    // Restored by parseSum, parseProduct and parseUnary as they return, so the count reflects only
    // the enclosing nesting.
    int m_level = 0; // how deep the current position nests
    Token m_tok;
};

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    // Bool counts as whole-number, so true + 1 gives 2 through the integer path.
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Bool: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A blank operand: no value, or a text with nothing in it (an empty text column).
bool isBlank(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// A value that joins as text under '+': anything but a number or a blank.
bool isText(const QVariant& v)
{
    return !isBlank(v) && !isNumeric(v);
}

// The number an operand of a calculation stands for: a number, or a text that reads as
// one ("12", " 2.5 "); invalid for a blank and for any other text, which is no number
// and never counts as 0.
QVariant numberOf(const QVariant& v)
{
    if (isNumeric(v))
        return v;
    if (v.typeId() != QMetaType::QString)
        return {};
    const QString t = v.toString().trimmed();
    bool ok = false;
    // Integer reading is tried first so that "12" stays a qlonglong; "2.5" falls through to
    // double. A non-finite double is refused, so text that reads as infinity or NaN is no number.
    if (const qlonglong n = t.toLongLong(&ok); ok)
        return n;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? QVariant(d) : QVariant();
}

QVariant arithmetic(QChar op, const QVariant& left, const QVariant& right)
{
    // Joining applies when either side is text, and a blank side then joins as plainText's empty
    // form: '' + 'x' gives "x", 'a' + 1 gives "a1", but blank + 1 is blank.
    if (op == u'+' && (isText(left) || isText(right)))
        return plainText(left) + plainText(right);
    // A blank or a text that is no number makes the result blank, whatever the operator.
    const QVariant l = numberOf(left), r = numberOf(right);
    if (!l.isValid() || !r.isValid())
        return {};
    // Division never uses the integer path, so 7 / 2 gives 3.5.
    if (isIntegral(l) && isIntegral(r) && op != u'/') {
        const qlonglong a = l.toLongLong(), b = r.toLongLong();
        qlonglong n = 0;
        // On overflow, for example 9223372036854775807 + 1, the integer result is dropped and the
        // sum is computed as a double below.
        const bool overflow = op == u'+'   ? __builtin_add_overflow(a, b, &n)
                              : op == u'-' ? __builtin_sub_overflow(a, b, &n)
                                           : __builtin_mul_overflow(a, b, &n);
        if (!overflow)
            return n;
        // Past the whole numbers' range: computed as a real number instead.
    }
    const double a = l.toDouble(), b = r.toDouble();
    if (op == u'+') return a + b;
    if (op == u'-') return a - b;
    if (op == u'*') return a * b;
    // Division by zero, including 0 / 0, gives a blank result and raises no error.
    if (b == 0)
        return {};
    return a / b;
}

ReportError unknownFunction(const QString& name)
{
    return ReportError(QStringLiteral("未知的函数: %1").arg(name));
}

void checkCalls(const Expression::Node& n)
{
    // Recurses through every argument and operand, so an unknown call nested inside another call
    // or operand is still found.
    if (n.kind == Expression::Node::Call && !FunctionRegistry::instance().find(n.a))
        throw unknownFunction(n.a);
    for (const auto& a : n.args)
        checkCalls(*a);
}

void checkNames(const Expression::Node& n, const PipelineSet& pipelines)
{
    // Only Field nodes are checked here; variables are left for EvalContext::variable to judge
    // during evaluation.
    if (n.kind == Expression::Node::Field) {
        const Pipeline* p = pipelines.find(n.a);
        if (!p)
            throw ReportError(QStringLiteral("未知的数据管道: %1").arg(n.a));
        if (!p->hasField(n.b))
            throw ReportError(QStringLiteral("未知的字段: %1.%2").arg(n.a, n.b));
    }
    for (const auto& a : n.args)
        checkNames(*a, pipelines);
}

QVariant eval(const Expression::Node& n, const EvalContext& ctx)
{
    switch (n.kind) {
    case Expression::Node::Literal:
        return n.value;
    case Expression::Node::Field:
        return ctx.fieldValue(n.a, n.b);
    case Expression::Node::Variable:
        return ctx.variable(n.a);
    case Expression::Node::Negate: {
        // The operand goes through numberOf, so -'3' gives -3, while a blank or non-numeric text
        // gives blank.
        const QVariant v = numberOf(eval(*n.args[0], ctx));
        if (!v.isValid())
            return {};
        // Negating the smallest qlonglong would overflow, so that one value is negated as a
        // double.
        if (isIntegral(v) && v.toLongLong() != std::numeric_limits<qlonglong>::min())
            return -v.toLongLong();
        return -v.toDouble();
    }
    case Expression::Node::Binary:
        return arithmetic(n.op, eval(*n.args[0], ctx), eval(*n.args[1], ctx));
    case Expression::Node::Call: {
        // The function is looked up again at evaluation time, so a function removed from the
        // registry after parsing throws here.
        const ReportFunction* f = FunctionRegistry::instance().find(n.a);
        if (!f)
            throw unknownFunction(n.a);
        QVariantList args;
        // Arguments are evaluated left to right before the call, and blanks are passed through as
        // invalid QVariants.
        for (const auto& a : n.args)
            args << eval(*a, ctx);
        return f->evaluate(args);
    }
    }
    return {};
}

bool uses(const Expression::Node& n, const QString& name)
{
    // Matches bare variable names only: a field or function spelt the same way does not count.
    if (n.kind == Expression::Node::Variable && n.a.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    for (const auto& a : n.args)
        if (uses(*a, name))
            return true;
    return false;
}

} // namespace

Expression Expression::parse(const QString& text)
{
    Expression e;
    e.m_text = text;
    // Parsing happens before the Expression is returned, so a fault throws and no half-built
    // expression escapes.
    e.m_root = Parser(text).parseAll();
    return e;
}

QVariant Expression::evaluate(const EvalContext& context) const
{
    // A default-constructed Expression has no root; it evaluates to an invalid QVariant, and both
    // checks do nothing.
    return m_root ? eval(*m_root, context) : QVariant();
}

void Expression::checkFunctions() const
{
    if (m_root)
        checkCalls(*m_root);
}

void Expression::checkFields(const PipelineSet& pipelines) const
{
    if (m_root)
        checkNames(*m_root, pipelines);
}

bool Expression::usesVariable(const QString& name) const
{
    return m_root && uses(*m_root, name);
}

bool isNumeric(const QVariant& v)
{
    // Float counts alongside Double, so any floating value takes part in arithmetic.
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString plainText(const QVariant& v)
{
    // Calls formatValue with an empty format, which gives the platform's plain form of the value.
    return zx::fmt::formatValue(v, QString());
}

} // namespace zx::report
