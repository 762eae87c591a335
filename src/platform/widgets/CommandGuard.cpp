#include "platform/widgets/CommandGuard.h"

#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"

#include <QString>

#include <exception>

namespace zx {

void noteStatement(const std::exception& e)
{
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

} // namespace zx
