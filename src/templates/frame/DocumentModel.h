#pragma once
// What the three document templates share about a document: its status number read
// against the form's entered and confirmed numbers, which buttons a locked document
// loses, the creator line under the grid and the row every creation, change and
// confirmation leaves in the document's log table.
#include <QString>
#include <QStringList>
#include <QVariant>

#include "templates/frame/TemplateKind.h"

#include <optional>

namespace zx {
class Connection;
}

namespace doc {

// The placeholder code of a document that was never saved.
inline const QString NewDocCode = QStringLiteral("新单");

// A status number as the templates read it: an empty or null value reads 0.
int statusNumber(const QVariant& value);

// The outcome of the four status tests: the text and whether the document may be edited.
struct DocStatus {
    QString text;
    bool editable = false;
};

// "未确认" (= P), "已确认" (= Q), "已处理" (> Q), "未送达" (< P): the four tests run one
// after the other and the last that holds wins, so with P = Q a document of that status
// is "已确认". A status strictly between P and Q satisfies none: no value.
std::optional<DocStatus> DocStatusText(int P, int Q, int docstatus);

// The command buttons an unconfirmed document gets back from the rights and a locked one
// loses, by their names: type 5 leaves "取消" alone, type 16 has no row buttons.
const QStringList& statusButtons(TemplateKind kind);

// The creator and confirmer line: "制单: name yyyy-mm-dd", then "  单据确认: name
// yyyy-mm-dd" when the document is confirmed. A document without a creator (a new one)
// shows no line.
QString creatorLine(const QString& entername, const QVariant& enterdate, const QString& postname,
                    const QVariant& postdate);

// The events of a document's log.
enum class LogEvent { Created, Modified, Confirmed };
QString logEventText(LogEvent event); // "创建", "修改", "确认"

// One row of log_<hdtable>: the values as the document holds them when it is logged.
struct LogRow {
    int formid = 0;
    QString formname;
    QString hdtable;
    QString doccode;
    QString docdate;
    int docstatus = 0; // before the logged operation changes it
    QString usercode;
    QString username;
    LogEvent event = LogEvent::Created;
};

// The insert statement of the row. The table name must be a plain identifier and every
// text goes in quoted, so a name with a quote is logged as it is. Type 5's creation row
// leaves out eventtime, which the log table fills with the local date and time; the
// other rows take the database's current time.
QString logStatement(TemplateKind kind, const LogRow& row);
// Runs it on the connection; a database error reaches the caller.
void writeLog(zx::Connection& conn, TemplateKind kind, const LogRow& row);

} // namespace doc
