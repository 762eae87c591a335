#include "shell/Formula.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FilterExpr.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqlText.h"
#include "shell/TextTokens.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <utility>
#include <sqlite3.h>

namespace zx::svc {

namespace {

class CallScope {
public:
    CallScope(FormulaChain& chain, const zx::DataSet* ds, const QString& name) : m_chain(chain)
    {
        ++m_chain.depth;
        m_chain.fields.append({ds, name});
    }
    ~CallScope()
    {
        m_chain.fields.removeLast();
        if (--m_chain.depth == 0)
            m_chain.stopped = false;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    FormulaChain& m_chain;
};

class Assigning {
public:
    Assigning(FormulaChain& chain, const zx::DataSet* ds, const QString& name) : m_chain(chain)
    {
        m_chain.fields.append({ds, name});
    }
    ~Assigning() { m_chain.fields.removeLast(); }
    Assigning(const Assigning&) = delete;
    Assigning& operator=(const Assigning&) = delete;

private:
    FormulaChain& m_chain;
};

// The fields of the chain from the first change of `name` on, when it is being changed.
QStringList cycleTo(const FormulaChain& chain, const zx::DataSet* ds, const QString& name)
{
    const QList<FormulaChain::Changing>& all = chain.fields;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].ds != ds || all[i].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QStringList path;
        for (int k = i; k < all.size(); ++k)
            if (path.isEmpty() || path.last().compare(all[k].name, Qt::CaseInsensitive) != 0)
                path << all[k].name;
        path << name;
        return path;
    }
    return {};
}

// False when writing the field would close a cycle; the message is shown once.
bool mayAssign(FormulaChain& chain, const zx::DataSet* ds, const QString& name, const ShowMessage& showMessage)
{
    const QStringList path = cycleTo(chain, ds, name);
    if (path.isEmpty())
        return true;
    chain.stopped = true;
    if (showMessage)
        showMessage(QStringLiteral("公式循环引用：%1").arg(path.join(QStringLiteral(" → "))));
    return false;
}

double numberOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        // A number written with an exponent ("1E-6") is a number too.
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw zx::FieldError(QStringLiteral("公式的结果不是数值: %1").arg(s));
        return d;
    }
    case QMetaType::QByteArray:
        throw zx::FieldError(QStringLiteral("公式的结果不是数值"));
    default:
        return v.toDouble();
    }
}

// The record's field is empty (a field it lacks counts as not empty: writing it fails).
bool isEmptyField(const zx::DataSet& ds, const QString& name)
{
    const zx::Field* f = ds.findField(name);
    return f && (f->isNull() || f->asString().isEmpty());
}

zx::DataSet& requireTarget(zx::DataSet* target)
{
    if (!target)
        throw zx::FieldError(QStringLiteral("公式的目标记录不存在"));
    return *target;
}

// ---- division of real numbers ----

// Set by the divisor function when it refuses a zero, so that the query's failure can be
// told apart from others; read and cleared around each formula's query.
thread_local bool t_divisionByZero = false;
// With it: the divisor was a text that is no number at all (a text field), not a zero.
thread_local std::optional<QString> t_divisorNotANumber;

// zx_divisor(x): x as a real number; null stays null; zero (or a text that reads as zero,
// as SQLite's '/' reads it) is an error.
void divisorFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double d = sqlite3_value_double(v);
    if (d == 0) {
        t_divisionByZero = true;
        if (type == SQLITE_TEXT || type == SQLITE_BLOB)
            t_divisorNotANumber = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)));
        sqlite3_result_error(ctx, "division by zero", -1);
        return;
    }
    sqlite3_result_double(ctx, d);
}

void installDivisor(zx::Connection&, sqlite3* h)
{
    if (sqlite3_create_function_v2(h, "zx_divisor", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, divisorFunction,
                                   nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw zx::DbError(QStringLiteral("无法注册函数 zx_divisor: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

const bool s_divisorHooked = (zx::addConnectionHook(&installDivisor), true);

bool isBlankChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

bool isWordStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

bool isWordChar(QChar c)
{
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$');
}

// Reads the operands of the divisions in an SQL text: the stretches of plain code between
// its literals, quoted names and comments (read by the dialect adapter's scanner).
class DivisionRewriter {
public:
    explicit DivisionRewriter(const QString& text) : m_s(text), m_n(text.size()), m_regions(zx::sql::textRegions(text)) {}

    // The text from `from` to `to` with the divisions' right operands wrapped.
    QString rewrite(qsizetype from, qsizetype to) const
    {
        QString out;
        qsizetype p = from;
        qsizetype copied = from;
        while (p < to) {
            if (const zx::sql::TextRegion* r = regionAt(p)) {
                p = r->pos + r->len;
                continue;
            }
            if (const qsizetype d = dateEnd(p); d > 0) {
                p = d;
                continue;
            }
            if (m_s.at(p) != QLatin1Char('/')) {
                ++p;
                continue;
            }
            const qsizetype end = operandEnd(p + 1);
            if (end < 0 || end > to) {
                ++p;
                continue;
            }
            out += QStringView(m_s).mid(copied, p + 1 - copied);
            out += QStringLiteral("zx_divisor(") + rewrite(p + 1, end) + QLatin1Char(')');
            p = copied = end;
        }
        out += QStringView(m_s).mid(copied, to - copied);
        return out;
    }

private:
    const QString& m_s;
    const qsizetype m_n;
    const std::vector<zx::sql::TextRegion> m_regions;

    // The literal, quoted name or comment that begins at p.
    const zx::sql::TextRegion* regionAt(qsizetype p) const
    {
        const auto it = std::lower_bound(m_regions.begin(), m_regions.end(), p,
                                         [](const zx::sql::TextRegion& r, qsizetype pos) { return r.pos < pos; });
        return it != m_regions.end() && it->pos == p ? &*it : nullptr;
    }

    // The end of a #date# literal that begins at p, or 0.
    qsizetype dateEnd(qsizetype p) const
    {
        if (m_s.at(p) != QLatin1Char('#'))
            return 0;
        for (qsizetype e = p + 1; e < m_n && e - p <= 40; ++e) {
            const QChar c = m_s.at(e);
            if (c == QLatin1Char('#'))
                return e + 1;
            if (!c.isDigit() && !QStringLiteral("-/:. \t").contains(c))
                return 0;
        }
        return 0;
    }

    qsizetype skipBlanks(qsizetype p) const
    {
        while (p < m_n) {
            if (isBlankChar(m_s.at(p))) {
                ++p;
            } else if (const zx::sql::TextRegion* r = regionAt(p); r && r->region == zx::sql::Region::Comment) {
                p = r->pos + r->len;
            } else {
                break;
            }
        }
        return p;
    }

    qsizetype wordEnd(qsizetype p) const
    {
        while (p < m_n && isWordChar(m_s.at(p)))
            ++p;
        return p;
    }

    bool isWord(qsizetype from, qsizetype to, const char* lower) const
    {
        return QStringView(m_s).mid(from, to - from).compare(QLatin1String(lower), Qt::CaseInsensitive) == 0;
    }

    // After the '(' at p, the end of its matching ')', or -1.
    qsizetype bracketEnd(qsizetype p) const
    {
        int depth = 0;
        while (p < m_n) {
            if (const zx::sql::TextRegion* r = regionAt(p)) {
                p = r->pos + r->len;
                continue;
            }
            const QChar c = m_s.at(p++);
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                return p;
        }
        return -1;
    }

    // After the word "case" ending at p, the end of its "end", or -1.
    qsizetype caseEnd(qsizetype p) const
    {
        int depth = 1;
        while (p < m_n) {
            if (const zx::sql::TextRegion* r = regionAt(p)) {
                p = r->pos + r->len;
            } else if (isWordStart(m_s.at(p))) {
                const qsizetype e = wordEnd(p);
                if (isWord(p, e, "case"))
                    ++depth;
                else if (isWord(p, e, "end") && --depth == 0)
                    return e;
                p = e;
            } else if (m_s.at(p).isDigit()) {
                p = wordEnd(p); // a number's letters ("1e5") are no word
            } else {
                ++p;
            }
        }
        return -1;
    }

    // The end of a primary expression beginning at p (a literal, name, number, call,
    // bracket, case or parameter), or -1.
    qsizetype primaryEnd(qsizetype p) const
    {
        if (p >= m_n)
            return -1;
        qsizetype end = -1;
        const QChar c = m_s.at(p);
        if (const zx::sql::TextRegion* r = regionAt(p)) {
            if (r->region == zx::sql::Region::Comment)
                return -1;
            end = r->pos + r->len;
            if (r->region == zx::sql::Region::Literal)
                return end;
        } else if (const qsizetype d = dateEnd(p); d > 0) {
            return d;
        } else if (c == QLatin1Char('(')) {
            return bracketEnd(p);
        } else if (c.isDigit() || (c == QLatin1Char('.') && p + 1 < m_n && m_s.at(p + 1).isDigit())) {
            end = p + 1;
            while (end < m_n) {
                const QChar d = m_s.at(end);
                if (isWordChar(d) || d == QLatin1Char('.'))
                    ++end;
                else if ((d == QLatin1Char('+') || d == QLatin1Char('-')) && end + 1 < m_n && m_s.at(end + 1).isDigit()
                         && (m_s.at(end - 1) == QLatin1Char('e') || m_s.at(end - 1) == QLatin1Char('E')))
                    end += 2;
                else
                    break;
            }
            return end;
        } else if (c == QLatin1Char('?') || c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) {
            return wordEnd(p + 1);
        } else if (isWordStart(c)) {
            end = wordEnd(p);
            if (isWord(p, end, "case"))
                return caseEnd(end);
        } else {
            return -1;
        }
        // A name: a call when a bracket follows, a qualified name when a point does.
        const qsizetype q = skipBlanks(end);
        if (q < m_n && m_s.at(q) == QLatin1Char('('))
            return bracketEnd(q);
        if (q < m_n && m_s.at(q) == QLatin1Char('.'))
            return primaryEnd(skipBlanks(q + 1));
        return end;
    }

    // The end of the operand that a '/' just before p divides by: signs, a primary, and
    // what binds tighter than '/' after it ("||", "->", "collate name"); -1 when unread.
    qsizetype operandEnd(qsizetype p) const
    {
        p = skipBlanks(p);
        while (p < m_n && (m_s.at(p) == QLatin1Char('-') || m_s.at(p) == QLatin1Char('+') || m_s.at(p) == QLatin1Char('~')))
            p = skipBlanks(p + 1);
        qsizetype end = primaryEnd(p);
        while (end >= 0) {
            const qsizetype q = skipBlanks(end);
            const QStringView next = QStringView(m_s).mid(q, 3);
            if (next.startsWith(u"||")) {
                end = operandEnd(q + 2);
            } else if (next.startsWith(u"->")) {
                end = operandEnd(q + (next.startsWith(u"->>") ? 3 : 2));
            } else if (q < m_n && isWordStart(m_s.at(q)) && isWord(q, wordEnd(q), "collate")) {
                const qsizetype name = skipBlanks(wordEnd(q));
                const zx::sql::TextRegion* r = regionAt(name);
                end = r ? r->pos + r->len : (name < m_n && isWordStart(m_s.at(name)) ? wordEnd(name) : -1);
            } else {
                break;
            }
        }
        return end;
    }
};

// A divisor of zero in a formula: the change that led to it is refused.
class DivisionByZero : public zx::FieldError {
public:
    using zx::FieldError::FieldError;
};

// Runs a formula's query; a division by zero in it refuses the change, naming the formula.
template <typename Query>
void dividing(const QString& formula, Query query)
{
    t_divisionByZero = false;
    t_divisorNotANumber.reset();
    try {
        query();
    } catch (const zx::DbError& e) {
        if (!std::exchange(t_divisionByZero, false))
            throw;
        // A text field as the divisor is a formula set up wrong, not a zero typed.
        if (const std::optional<QString> text = std::exchange(t_divisorNotANumber, std::nullopt))
            throw DivisionByZero(QStringLiteral("%1：公式 %2 的除数“%3”不是数值").arg(formulaErrorMessage(), formula, *text));
        throw DivisionByZero(QStringLiteral("公式 %1 的除数为零").arg(formula));
    }
}

// How a formula's text was computed.
enum class Computed {
    Plain,        // an empty operand as 0
    BlankOperand, // a division with an empty operand: empty operands as null
};

// Runs `query` on the formula's text with the record's values (an empty one as 0). In a
// formula that divides, an emptied operand empties the result instead, whichever
// operand it is (as 0 the divisor would be refused, or the stale result kept): the
// text runs with empty operands as null. A result never computed so stays empty, so the
// formula waits for an operand not typed yet; a zero that was typed is refused as before.
template <typename Query>
Computed computing(const QString& formula, const QString& tokens, const RecordSources& sources, Query query)
{
    const QString text = SubstituteFieldTokensSql(tokens, sources);
    const QString blanksNull = SubstituteFieldTokensSql(tokens, sources, {.blankAsNull = true});
    if (blanksNull != text && realDivision(text) != text) {
        dividing(formula, [&] { query(blanksNull); });
        return Computed::BlankOperand;
    }
    dividing(formula, [&] { query(text); });
    return Computed::Plain;
}

// A failure of the database itself (busy, full, unreadable), which says so in its own
// words; any other failure of a formula's query is a formula set up wrong.
bool isDatabaseTrouble(const zx::DbError& e)
{
    switch (e.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_READONLY:
        return true;
    default:
        return false;
    }
}

// Runs a formula's query. A formula naming no field, or whose query fails, says
// "公式设置错误" and is false: this change computes nothing more and the cell stays as
// typed, not refused. A failure of the database itself goes on up in its own words.
template <class Run>
bool formulaRan(Run&& run, const ShowMessage& showMessage)
{
    try {
        run();
        return true;
    } catch (const FieldTokenError&) {
    } catch (const zx::DbError& e) {
        if (isDatabaseTrouble(e))
            throw;
    }
    if (showMessage)
        showMessage(formulaErrorMessage());
    return false;
}

} // namespace

QString realDivision(const QString& sql)
{
    return DivisionRewriter(sql).rewrite(0, sql.size());
}

QString formulaFilter(const QString& fieldName)
{
    return QStringLiteral(" (calcuField=1) and (formula like %1) and (fieldid<>%2) ")
        .arg(zx::sql::quoted(QStringLiteral("%&") + fieldName + QStringLiteral("&%")), zx::sql::quoted(fieldName));
}

namespace {

// The formulas that name the field, computed into `target`.
void recompute(zx::Connection& conn, FormulaChain& chain, const QString& FieldName, const Caller& caller,
               zx::DataSet* target, zx::DataSet& fieldDefs, const ShowMessage& showMessage)
{
    // Read before anything is computed: nested calls filter the definitions again.
    const QList<QStringList> formulas =
        definitionRows(fieldDefs, {QStringLiteral("fieldid"), QStringLiteral("formula")}, formulaFilter(FieldName));
    const RecordSources sources{caller.head, caller.detail, caller.third};

    for (const QStringList& row : formulas) {
        if (chain.stopped)
            return;
        const QString& fieldid = row.at(0);
        const QString& formula = row.at(1);
        const qsizetype bar = formula.indexOf(QLatin1Char('|'));

        if (bar >= 0) {
            const QString fieldList = formula.mid(bar + 1);
            // The changed field's name anywhere in the list's text passes the source over:
            // fieldList.contains(FieldName) searches the text (case counting), it matches no
            // names, so a change of "unit" passes over a list "x;unit2" too. Meant as it
            // stands: a source is never run by the change of a field it may fill.
            if (fieldList.contains(FieldName))
                continue;
            const QStringList names = StrSplit(fieldList, QStringLiteral(";"));
            // Every value is read before the first is written: writing runs nested
            // formulas, each with a query of its own.
            QStringList texts;
            {
                zx::DataSet result;
                result.setConnection(&conn);
                Computed computed = Computed::Plain;
                const bool ran = formulaRan(
                    [&] {
                        computed = computing(formula, formula.left(bar), sources, [&](const QString& source) {
                            result.close();
                            result.setCommandText(QStringLiteral("select * from ") + realDivision(source));
                            result.open();
                        });
                    },
                    showMessage);
                if (!ran)
                    return;
                const bool emptied = computed == Computed::BlankOperand;
                for (int j = 0; j < names.size(); ++j) {
                    if (j >= result.fieldCount())
                        throw zx::DbError(QStringLiteral("公式 %1 的字段列表比查询结果的列多").arg(formula));
                    const zx::Field* f = result.field(j);
                    const bool isDouble = f->dataType() == zx::FieldType::Double;
                    texts << (isDouble && f->isNull() && !emptied ? QStringLiteral("0") : f->asString());
                }
            }
            zx::DataSet& into = requireTarget(target);
            for (int j = 0; j < names.size(); ++j) {
                if (chain.stopped)
                    return;
                if (texts.at(j).isEmpty() && isEmptyField(into, names.at(j)))
                    continue; // nothing to empty: still waiting for its operands
                if (!mayAssign(chain, &into, names.at(j), showMessage))
                    return;
                Assigning a(chain, &into, names.at(j));
                into.edit();
                into.fieldByName(names.at(j))->setAsString(texts.at(j));
            }
            continue;
        }

        double value = 0;
        bool isNull = true;
        Computed computed = Computed::Plain;
        const bool ran = formulaRan(
            [&] {
                computed = computing(formula, formula, sources, [&](const QString& expr) {
                    QSqlQuery q =
                        conn.query(QStringLiteral("select ") + realDivision(expr) + QStringLiteral(" as myvalue "));
                    isNull = !q.next() || q.value(0).isNull();
                    if (!isNull)
                        value = numberOf(q.value(0));
                    q.finish();
                });
            },
            showMessage);
        if (!ran)
            return;
        const bool emptied = isNull && computed == Computed::BlankOperand;
        zx::DataSet& into = requireTarget(target);
        if (emptied && isEmptyField(into, fieldid))
            continue; // nothing to empty: still waiting for its operands
        if (!mayAssign(chain, &into, fieldid, showMessage))
            return;
        Assigning a(chain, &into, fieldid);
        into.edit();
        if (emptied)
            into.fieldByName(fieldid)->clear();
        else
            into.fieldByName(fieldid)->setAsFloat(value);
    }
}

// A refused change is undone as a whole: the field takes back the value it held before
// it, and the formulas that follow it are computed from that value again.
void putBack(zx::DataSet* target, const QString& fieldName)
{
    zx::Field* f = target ? target->findField(fieldName) : nullptr;
    if (!f)
        return;
    const QVariant before = f->priorValue();
    if (before == f->value())
        return;
    target->edit();
    f->setValue(before);
}

} // namespace

void calctotal(zx::Connection& conn, const Caller& caller, const QString& FieldName, Side side,
               const ShowMessage& showMessage)
{
    zx::DataSet* fieldDefs = caller.fieldDefsOf(side);
    if (!fieldDefs)
        return;
    zx::DataSet* target = side == Side::Head ? caller.head : side == Side::Detail ? caller.detail : caller.third;
    FormulaChain ownChain;
    FormulaChain& chain = caller.formulas ? *caller.formulas : ownChain;
    if (chain.stopped)
        return;
    CallScope scope(chain, target, FieldName);
    try {
        recompute(conn, chain, FieldName, caller, target, *fieldDefs, showMessage);
    } catch (const DivisionByZero&) {
        // The change the user made, not one a formula made on the way.
        if (chain.depth == 1)
            putBack(target, FieldName);
        throw;
    }
}

} // namespace zx::svc
