/*
 * Turns an operation's result text into a document to open, and decides which tables of the window
 * that opened the operation get refreshed.
 */
#include "templates/queries/OperationRun.h"

#include "shell/TextTokens.h"

namespace zx::query {

std::optional<OpenDocumentRequest> parseOpenDocumentRequest(const QString& text)
{
    const QStringList pieces = zx::svc::StrSplit(text, QStringLiteral(";"));
    if (pieces.size() < 3)
        return std::nullopt;
    bool ok = false;
    const int formId = pieces[0].trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    // The type is compared without trimming, so " 8" is refused while the form id may carry
    // spaces; for example "12;8;D001" gives form 12, type 8 and doc code D001.
    const QString type = pieces[1];
    if (type != QLatin1String("5") && type != QLatin1String("8") && type != QLatin1String("16"))
        return std::nullopt;
    return OpenDocumentRequest{formId, type.toInt(), pieces[2]};
}

bool refreshesOriginTable(OriginTable table, int originFormType)
{
    switch (table) {
    case OriginTable::Head:
        return originFormType != 10 && originFormType != 20 && originFormType != 30 && originFormType != 18 &&
               originFormType != 38;
    case OriginTable::Detail:
        // Type 18 is the only origin whose detail table is not refreshed.
        return originFormType != 18;
    case OriginTable::Third:
        return true;
    }
    return false;
}

} // namespace zx::query
