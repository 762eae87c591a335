/*
 * Turns a document's stored values into what the templates show and log. statusNumber reads the
 * raw status into an int, and DocStatusText sets that int against the form's P and Q numbers.
 * creatorLine formats creator and confirmer through dateOf. logStatement builds the insert for
 * log_<hdtable> from a LogRow, with modelRow deciding per kind how eventtime is filled, and
 * writeLog runs it. The per-kind rows sit in one static table, so the references statusButtons
 * returns stay valid.
 */
#include "templates/frame/DocumentModel.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

#include <QDate>
#include <QDateTime>

namespace doc {

int statusNumber(const QVariant& value)
{
    if (value.isNull())
        return 0;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n;
    return int(text.toDouble());
}

std::optional<DocStatus> DocStatusText(int P, int Q, int docstatus)
{
    // Each test overwrites out. With P = 1 and Q = 3, a status of 5 ends as "已处理", while 2 keeps
    // the empty optional.
    std::optional<DocStatus> out;
    if (docstatus == P)
        out = DocStatus{QStringLiteral("未确认"), true};
    if (docstatus == Q)
        out = DocStatus{QStringLiteral("已确认"), false};
    if (docstatus > Q)
        out = DocStatus{QStringLiteral("已处理"), false};
    if (docstatus < P)
        out = DocStatus{QStringLiteral("未送达"), false};
    return out;
}

namespace {

// What differs between the documents here.
struct ModelRow {
    TemplateKind kind;
    QStringList buttons;      // statusButtons
    bool localLogTime = false; // the log's creation row leaves eventtime to the table, the others take now
                               // (else every row takes getdate())
};

const ModelRow& modelRow(TemplateKind kind)
{
    const auto names = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* n : list)
            out << QString::fromLatin1(n);
        return out;
    };
    // One row per document kind; only Type05 sets localLogTime.
    static const ModelRow rows[] = {
        {.kind = TemplateKind::Type05, .buttons = names({"BT_postdata", "BT_add", "BT_DEL", "BT_save", "BT_deldoc"}),
         .localLogTime = true},
        {.kind = TemplateKind::Type08,
         .buttons = names({"BT_postdata", "BT_add", "BT_DEL", "BT_save", "BT_deldoc", "BT_cancel"})},
        {.kind = TemplateKind::Type16, .buttons = names({"BT_postdata", "BT_save", "BT_deldoc", "BT_cancel"})},
    };
    // The build fails when the table's row count differs from DocumentKinds.
    static_assert(std::extent_v<decltype(rows)> == DocumentKinds);
    return rowOf(rows, kind);
}

} // namespace

const QStringList& statusButtons(TemplateKind kind)
{
    return modelRow(kind).buttons;
}

namespace {

// The date part of a stamp, "yyyy-mm-dd"; a text that is no date stays as it is.
QString dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    // Date and date-time values format directly; any other value goes through its text.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString text = v.toString().trimmed();
    // Only the first ten characters are parsed, so a stamp text with a time after its date keeps
    // just the date. A text that is no date returns trimmed and whole.
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : text;
}

} // namespace

QString creatorLine(const QString& entername, const QVariant& enterdate, const QString& postname,
                    const QVariant& postdate)
{
    // Without a creator name, no line shows, even for a confirmed document.
    if (entername.isEmpty())
        return {};
    QString line = QStringLiteral("制单: ") + entername + QLatin1Char(' ') + dateOf(enterdate);
    if (!postname.isEmpty())
        line += QStringLiteral("  单据确认: ") + postname + QLatin1Char(' ') + dateOf(postdate);
    return line;
}

QString logEventText(LogEvent event)
{
    switch (event) {
    case LogEvent::Created:
        return QStringLiteral("创建");
    case LogEvent::Modified:
        return QStringLiteral("修改");
    case LogEvent::Confirmed:
        // Confirmed leaves the switch to the return after it, which also covers a value outside
        // the enum.
        break;
    }
    return QStringLiteral("确认");
}

QString logStatement(TemplateKind kind, const LogRow& row)
{
    using zx::sql::quoted;
    const bool local = modelRow(kind).localLogTime;
    // Only Type05's creation row leaves out eventtime: its column list has eight names and its
    // values close with a bare parenthesis.
    const bool stampless = local && row.event == LogEvent::Created;
    QString sql = QStringLiteral(" insert into ") + zx::sql::identifier(QStringLiteral("log_") + row.hdtable);
    sql += stampless ? QStringLiteral(" (formid,formname,doccode,docdate,docstatus,usercode,username,event ) values(")
                     : QStringLiteral(" (formid,formname,doccode,docdate,docstatus,usercode,username,event,eventtime ) values(");
    sql += QString::number(row.formid) + QLatin1Char(',') + quoted(row.formname) + QLatin1Char(',') + quoted(row.doccode)
        + QLatin1Char(',') + quoted(row.docdate) + QLatin1Char(',') + QString::number(row.docstatus) + QLatin1Char(',')
        + quoted(row.usercode) + QLatin1Char(',') + quoted(row.username) + QLatin1Char(',')
        + quoted(logEventText(row.event));
    if (stampless)
        return sql + QLatin1Char(')');
    // For eventtime, Type05's other events take now and every other kind takes getdate().
    return sql + (local ? QStringLiteral(",now )") : QStringLiteral(",getdate() )"));
}

void writeLog(zx::Connection& conn, TemplateKind kind, const LogRow& row)
{
    conn.exec(logStatement(kind, row));
}

} // namespace doc
