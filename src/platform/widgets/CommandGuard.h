#pragma once
// One guard around every command handler: Qt slots must not let exceptions escape,
// so a database or field error is shown in the error box and the command is
// abandoned, leaving things as they stand.
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QWidget;

namespace zx {

class DataSet;

// Runs `command`; a zx::Error or std::exception it throws is shown through
// showError() with `parent`. True when the command ran to its end. The statement of
// a database error is not shown: it goes to the diagnostics sink.
bool guard(QWidget* parent, const std::function<void()>& command);

// Hands the statement of a database error with SQLite's reason to the diagnostics window
// (zx::setDiagnosticsSink); other errors carry none.
void noteStatement(const std::exception& e);

// A save the database refused, with every change still pending: "更新失败" (or what
// the command says failed) and under it the reasons, five at the most, in a plain box.
void showUpdateFailure(const QStringList& reasons, QWidget* parent, const QString& failed = {});

// The distinct messages of the records the dataset's last apply refused, in order.
QStringList rejectedReasons(const DataSet& data);

// A slot body that runs `command` inside guard(), for connect().
inline std::function<void()> guarded(QWidget* parent, std::function<void()> command)
{
    return [parent, command = std::move(command)] { guard(parent, command); };
}

} // namespace zx
