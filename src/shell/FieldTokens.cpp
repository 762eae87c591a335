/*
 * Puts record values into metadata text and resolves the "@" value notations. substitute walks
 * each &name& token, resolves it with findSourceField and lets a render callback decide what to
 * insert. SubstituteFieldTokens inserts the value verbatim. SubstituteFieldTokensSql first gets
 * the dialect scanner's regions, then escapes or types the value by where the token stands.
 * definitionRows reads definition rows with the caller's filter switched off, and the text
 * overload keeps its answers in a static hash per dataset. applyInitValues reads all definitions
 * through that cache before it assigns any DefaultValueToken result.
 */
#include "shell/FieldTokens.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FilterExpr.h"
#include "platform/data/Format.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <QRegularExpression>

namespace zx::svc {

FieldTokenError::FieldTokenError(const QString& token)
    : zx::FieldError(QStringLiteral("字段 %1 不存在").arg(token)), m_token(token)
{
}

// Any structure other than Single and HeadDetail gets the three-table message.
QString lookupFilterErrorMessage(Structure structure)
{
    switch (structure) {
    case Structure::Single: return QStringLiteral("单表结构自定义条件设置错误");
    case Structure::HeadDetail: return QStringLiteral("主从结构自定义条件设置错误");
    default: return QStringLiteral("三表结构自定义条件设置错误");
    }
}

QString formulaErrorMessage()
{
    return QStringLiteral("公式设置错误");
}

namespace {

// Scans the fields in order and returns the first whose name equals `name` regardless of case; no
// trimming or partial match.
zx::Field* fieldNamed(const zx::DataSet& ds, const QString& name)
{
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.field(i)->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return ds.field(i);
    return nullptr;
}

} // namespace

zx::Field* findSourceField(const RecordSources& sources, const QString& name)
{
    // Sources are tried in list order, so when head and detail both have a field of that name, the
    // head's field wins.
    for (const zx::DataSet* ds : sources)
        if (ds)
            if (zx::Field* f = fieldNamed(*ds, name))
                return f;
    return nullptr;
}

QString tokenText(const zx::Field& field)
{
    if (field.dataType() == zx::FieldType::Double)
        return zx::fmt::floatToStr(field.asFloat());
    return field.displayText();
}

namespace {

// Walks the text's &name& tokens; `render` gives what replaces each one, told the scanner
// region the token stands in (nullptr: plain code). `regions` are the text's literals,
// quoted names and comments (empty where the text is no SQL). A comment is no SQL: an '&'
// in it opens no token. A token must end in the region it begins in. With
// `emptyIsNothing`, "&&" stands for nothing; otherwise an empty name fails like any other
// name no field has.
struct TokenPlace {
    std::optional<zx::sql::Region> region; // nullopt: plain code
    bool betweenHashes = false;            // #&name&#
};

template <typename Render>
QString substitute(const QString& text, const RecordSources& sources, const std::vector<zx::sql::TextRegion>& regions,
                   Render render, bool emptyIsNothing = false)
{
    const QChar amp(QLatin1Char('&'));
    // `next` only moves forward. This relies on the regions being sorted and on every query
    // position being at or after the previous one. With one region at 5 of length 4, regionAt(3)
    // is null, regionAt(6) gives the region, and regionAt(9) moves past it and gives null.
    std::size_t next = 0; // the first region that may still hold a position at or after `pos`
    const auto regionAt = [&](qsizetype p) -> const zx::sql::TextRegion* {
        while (next < regions.size() && regions[next].pos + regions[next].len <= p)
            ++next;
        return next < regions.size() && regions[next].pos <= p ? &regions[next] : nullptr;
    };
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf(amp, pos);
        result += text.mid(pos, open < 0 ? -1 : open - pos);
        if (open < 0)
            return result;
        const zx::sql::TextRegion* where = regionAt(open);
        // The whole comment is copied unchanged, including any '&' it holds, and the scan resumes
        // after it.
        if (where && where->region == zx::sql::Region::Comment) {
            pos = where->pos + where->len;
            result += text.mid(open, pos - open);
            continue;
        }
        const qsizetype close = text.indexOf(amp, open + 1);
        // Without a closing '&' the name is empty, which no field has.
        const QString name = close < 0 ? QString() : text.mid(open + 1, close - open - 1);
        // A token that opens in one region and closes in another fails with its name. An example
        // is an '&' inside a quoted literal whose partner lies in plain code.
        if (close >= 0 && regionAt(close) != where)
            throw FieldTokenError(name);
        // Only with a closing '&' does "&&" vanish. A lone trailing '&' still reaches the lookup
        // with an empty name.
        if (close >= 0 && name.isEmpty() && emptyIsNothing) {
            pos = close + 1;
            continue;
        }
        const zx::Field* f = findSourceField(sources, name);
        if (!f)
            throw FieldTokenError(name);
        TokenPlace place;
        place.region = where ? std::optional(where->region) : std::nullopt;
        // Both '#' signs must touch the token's '&' signs directly, as in #&docdate&#. A blank
        // between them makes it a plain-code token.
        place.betweenHashes = open > 0 && text.at(open - 1) == QLatin1Char('#') && close + 1 < text.size()
            && text.at(close + 1) == QLatin1Char('#');
        result += render(tokenText(*f), place, name, *f);
        // Resuming after the closing '&' keeps it from opening the next token: "&a&&b&" gives the
        // two tokens a and b.
        pos = close + 1;
    }
}

// Doubling is the SQL escape inside quotes: the value O'Neil inside a literal becomes O''Neil.
QString doubled(QString value, QChar quote)
{
    return value.replace(quote, QString(2, quote));
}

} // namespace

QString SubstituteFieldTokens(const QString& text, const RecordSources& sources)
{
    // No regions are passed, so an '&' inside quotes or comments still opens a token. Also "&&"
    // fails, because emptyIsNothing stays false.
    return substitute(text, sources, {},
                      [](const QString& value, const TokenPlace&, const QString&, const zx::Field&) { return value; });
}

namespace {

// A date, or a date and time, as the '#' signs of a date literal may enclose it.
bool isDateText(const QString& value)
{
    // Accepts a four-digit year, a one- or two-digit month and day, and optionally hours:minutes
    // with optional seconds. The value is trimmed before matching.
    static const QRegularExpression date(
        QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}( \\d{1,2}:\\d{1,2}(:\\d{1,2})?)?$"));
    return date.match(value.trimmed()).hasMatch();
}

// A number as plain code: a signed one in brackets, since after a '-' of the metadata
// "--5" would begin a comment.
QString bareNumber(const QString& value)
{
    const QString n = zx::sql::number(value);
    // For example, "-5" becomes "(-5)", so "x-&n&" reads x-(-5) and not x--5.
    return n.startsWith(QLatin1Char('-')) || n.startsWith(QLatin1Char('+')) ? QLatin1Char('(') + n + QLatin1Char(')') : n;
}

} // namespace

QString SubstituteFieldTokensSql(const QString& text, const RecordSources& sources, const SqlTokenRules& rules)
{
    using zx::sql::Region;
    return substitute(text, sources, zx::sql::textRegions(text),
                      [&rules, &sources](const QString& value, const TokenPlace& place, const QString& name,
                                         const zx::Field& field) {
        // Only in plain code: a null or blank field inside quotes or a #date# stays text.
        if (rules.blankAsNull && !place.region && !place.betweenHashes) {
            const zx::Field* f = findSourceField(sources, name);
            if (f && (f->isNull() || f->asString().trimmed().isEmpty()))
                return QStringLiteral("null");
        }
        // Inside a region the metadata already wrote the enclosing quotes, so only the value's own
        // quote characters are doubled.
        if (const std::optional<Region> region = place.region) {
            switch (*region) {
            case Region::Literal: return doubled(value, QLatin1Char('\''));
            case Region::QuotedName: return doubled(value, QLatin1Char('"'));
            case Region::BacktickName: return doubled(value, QLatin1Char('`'));
            case Region::BracketName:
                // A bracketed name has no escape for its closing bracket.
                if (value.contains(QLatin1Char(']')))
                    throw FieldTokenError(name);
                return value;
            case Region::Comment: break;
            }
        }
        // The trimmed date goes in bare, because the surrounding '#' signs already delimit it.
        if (place.betweenHashes) {
            if (!isDateText(value))
                throw zx::FieldError(QStringLiteral("字段 %1 的值不是日期：%2").arg(name, value));
            return value.trimmed();
        }
        // By the field's type, not by how its value looks: a code "007" kept as text stays
        // the text '007', which a bare 007 (the number 7) would not find.
        if (!rules.numbersOutsideQuotes)
            return zx::isNumericType(field.dataType()) && zx::sql::isNumber(value) ? bareNumber(value)
                                                                                 : zx::sql::quoted(value);
        // Under this rule the field's type is ignored: any value that reads as a number goes in
        // bare. A blank value becomes 0 and any other text is an error.
        if (zx::sql::isNumber(value))
            return bareNumber(value);
        if (value.trimmed().isEmpty())
            return QStringLiteral("0");
        throw zx::FieldError(QStringLiteral("字段 %1 的值不是数字：%2").arg(name, value));
    }, rules.numbersOutsideQuotes);
}

QString dayText(const QDateTime& now)
{
    return zx::fmt::formatDateTime(now, QString());
}

std::optional<QString> DefaultValueToken(const QString& initvalue, const QString& userName, const QDateTime& now,
                                         const DefaultValueOptions& options, const zx::DataSet* target)
{
    // A token is checked only when its bit is set. A disabled "@user" falls through to the field
    // lookup and then to the literal text. "@datetime" yields the same text as "@day".
    if ((options.tokens & TokDay) && initvalue == QLatin1String("@day"))
        return dayText(now);
    if ((options.tokens & TokDateTime) && initvalue == QLatin1String("@datetime"))
        return dayText(now);
    if ((options.tokens & TokDate) && initvalue == QLatin1String("@date"))
        return zx::fmt::dateText(now.date());
    if ((options.tokens & TokUser) && initvalue == QLatin1String("@user"))
        return userName;
    // The head is tried before the detail, so a name both have takes the head's current value.
    for (const zx::DataSet* copies : {options.headForCopies, options.detailForCopies})
        if (copies)
            if (const zx::Field* f = fieldNamed(*copies, initvalue))
                return f->asString();
    // Reached only when no copy source has the name. The definition is then skipped rather than
    // assigned its own field name as text.
    if (options.skipOwnFieldNames && target && fieldNamed(*target, initvalue))
        return std::nullopt;
    return initvalue;
}

QList<QStringList> definitionRows(zx::DataSet& defs, const QStringList& columns, const zx::FilterExpr& where)
{
    // The filter is switched off so that every row is seen. The bookmark lets the caller's current
    // row be restored afterwards.
    const bool wasFiltered = defs.filtered();
    const qint64 mark = defs.bookmark();
    if (wasFiltered)
        defs.setFiltered(false);
    QList<QStringList> rows;
    try {
        QList<int> idx;
        for (const QString& c : columns) {
            // Every column is checked before any row is read, so a missing column fails even on an
            // empty dataset.
            idx << defs.fieldIndex(c);
            if (idx.last() < 0)
                throw zx::FieldError(QStringLiteral("字段 %1 不存在").arg(c));
        }
        for (int r = 0; r < defs.rowCount(); ++r) {
            // The filter expression asks for values by field name. A name the dataset lacks
            // throws, and the filter and bookmark are restored in the catch below.
            const auto valueOf = [&defs, r](const QString& name) -> QVariant {
                const int i = defs.fieldIndex(name);
                if (i < 0)
                    throw zx::FieldError(QStringLiteral("字段 %1 不存在").arg(name));
                return defs.value(r, i);
            };
            if (!where.matches(valueOf))
                continue;
            QStringList texts;
            for (int i : idx)
                texts << defs.text(r, i);
            rows << texts;
        }
    } catch (...) {
        if (wasFiltered) {
            defs.setFiltered(true);
            defs.gotoBookmark(mark);
        }
        throw;
    }
    if (wasFiltered) {
        defs.setFiltered(true);
        defs.gotoBookmark(mark);
    }
    return rows;
}

namespace {

// The answers of definitionRows by dataset, while the dataset's rows and order are those
// they were read from.
struct KeptDefinitions {
    // The dataset's rows stamp and index order at the time the answers were read. A change in
    // either makes all kept answers stale.
    quint64 stamp = 0;
    QString order;
    QHash<QString, QList<QStringList>> byQuery;  // columns and filter text
};

QHash<const zx::DataSet*, KeptDefinitions>& keptDefinitions()
{
    static QHash<const zx::DataSet*, KeptDefinitions> kept;
    return kept;
}

} // namespace

QList<QStringList> definitionRows(zx::DataSet& defs, const QStringList& columns, const QString& where)
{
    auto& kept = keptDefinitions();
    auto it = kept.find(&defs);
    if (it == kept.end()) {
        const zx::DataSet* key = &defs;
        // The entry is dropped when the dataset is destroyed, so a later dataset at the same
        // address never finds its answers.
        QObject::connect(&defs, &QObject::destroyed, [key] { keptDefinitions().remove(key); });
        it = kept.insert(key, KeptDefinitions{});
    } else if (it->stamp != defs.rowsStamp() || it->order != defs.indexFieldNames()) {
        it->byQuery.clear();
    }
    // The key joins the columns with ';' and then the filter text after a newline. For example,
    // {fieldid, initvalue} with initvalue<>'' gives "fieldid;initvalue\ninitvalue<>''".
    const QString query = columns.join(QLatin1Char(';')) + QLatin1Char('\n') + where;
    if (const auto found = it->byQuery.constFind(query); found != it->byQuery.cend())
        return *found;
    const QList<QStringList> rows = definitionRows(defs, columns, zx::FilterExpr::parse(where));
    // The entry is looked up again instead of reusing `it`, because reading may run code that
    // inserts into this hash. A new entry starts with stamp 0, so its first store records the
    // current stamp and order.
    KeptDefinitions& k = kept[&defs];
    if (k.stamp != defs.rowsStamp() || k.order != defs.indexFieldNames()) {
        k.byQuery.clear();
        k.stamp = defs.rowsStamp();
        k.order = defs.indexFieldNames();
    }
    k.byQuery.insert(query, rows);
    return rows;
}

void applyInitValues(zx::DataSet& target, zx::DataSet& fieldDefs, int headflag, const QString& userName,
                     const DefaultValueOptions& options, const QDateTime& now)
{
    // A headflag below zero takes every definition with an initvalue. Headflag 1 gives
    // "(initvalue<>'') and (headflag=1)".
    const QString where = headflag >= 0 ? QStringLiteral("(initvalue<>'') and (headflag=%1)").arg(headflag)
                                        : QStringLiteral("initvalue<>''");
    const QList<QStringList> defs = definitionRows(fieldDefs, {QStringLiteral("fieldid"), QStringLiteral("initvalue")}, where);
    for (const QStringList& d : defs) {
        const std::optional<QString> v = DefaultValueToken(d.at(1), userName, now, options, &target);
        if (!v)
            continue;
        // Without this option, a definition naming a field the target lacks reaches fieldByName.
        if (options.skipMissingFields && !target.findField(d.at(0)))
            continue;
        target.edit();
        target.fieldByName(d.at(0))->setAsString(*v);
    }
}

// Unlike DefaultValueToken, these three tokens are always honoured. A matching field gives its
// display text, not tokenText.
QString LinkValueToken(const QString& element, const RecordSources& sources, int formId, const QString& userName,
                       const QDateTime& now)
{
    if (element == QLatin1String("@day"))
        return dayText(now);
    if (element == QLatin1String("@user"))
        return userName;
    if (element == QLatin1String("@formid"))
        return QString::number(formId);
    if (const zx::Field* f = findSourceField(sources, element))
        return f->displayText();
    return element;
}

} // namespace zx::svc
