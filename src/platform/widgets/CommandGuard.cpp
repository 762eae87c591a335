/*
 * Runs commands under a catch-all that turns any exception into an error box and a false result,
 * passing a database error's statement to the diagnostics sink. It also shows a refused save with
 * at most five reasons, and collects the distinct messages of a dataset's last apply errors.
 */
#include "platform/widgets/CommandGuard.h"

#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"

#include <QString>

#include <exception>

namespace zx {

void noteStatement(const std::exception& e)
{
    // Only a DbError with a non-empty statement is noted; other exceptions pass through with
    // nothing recorded.
    if (const auto* db = dynamic_cast<const DbError*>(&e); db && !db->statement().isEmpty())
        noteDiagnostic(diagnosticText(db->reason(), db->statement()));
}

bool guard(QWidget* parent, const std::function<void()>& command)
{
    QString text;
    try {
        command();
        return true;
    } catch (const Error& e) {
        text = e.message();
        noteStatement(e);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("未知错误");
    }
    // Shown outside the handler, so that a box opened here can throw nothing back in.
    showError(text, parent);
    return false;
}

void showUpdateFailure(const QStringList& reasons, QWidget* parent, const QString& failed)
{
    QString text = failed.isEmpty() ? QStringLiteral("更新失败") : failed;
    if (!reasons.isEmpty())
        text += QLatin1Char('\n') + reasons.mid(0, 5).join(QLatin1Char('\n'));
    showMessage(text, parent);
}

QStringList rejectedReasons(const DataSet& data)
{
    QStringList reasons;
    for (const ApplyError& e : data.lastErrors())
        if (!reasons.contains(e.message))
            reasons << e.message;
    return reasons;
}

} // namespace zx
