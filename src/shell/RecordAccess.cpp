/*
 * Builds the record-access filter for a form. One query joins the form's controlled fields with
 * the user's access rows, and each returned row adds like-prefix terms, or a never-true term, to
 * the text.
 */
#include "shell/RecordAccess.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "shell/TextTokens.h"

#include <QSqlQuery>

namespace zx::svc {

QString accessConditions(zx::Connection& conn, int formId, const QString& userCode, bool fullRights, AccessRule rule)
{
    // Full rights skip the filter only under ExceptFullRights.
    if (fullRights && rule == AccessRule::ExceptFullRights)
        return {};
    QString text;
    // The b.usercode=? test drops the left join's unmatched rows, so a controlled field without a
    // row for this user adds nothing.
    QSqlQuery q = conn.rawQuery(QStringLiteral("select a.formid,a.fieldid,b.modfvalues from gfield a left join "
                                               "vsysuseraccessdetail b on a.fieldid=b.fieldid and a.formid=b.formid "
                                               "where a.blcheckauth=1 and b.usercode=? and a.formid=?"),
                                {userCode, formId});
    while (q.next()) {
        const QString values = q.value(2).toString();
        // An empty value list blocks every record through 1=2.
        if (values.isEmpty()) {
            text += QStringLiteral(" and 1=2 ");
            continue;
        }
        const QString field = zx::sql::identifier(q.value(1).toString());
        QStringList pieces = StrSplit(values, QStringLiteral(";"));
        // Example: "A;;B" gives like 'A%', like '%' and like 'B%' under ExceptFullRights; under
        // EveryUser the empty piece and its like '%' term are dropped.
        if (rule == AccessRule::EveryUser)
            pieces.removeAll(QString());
        for (const QString& v : pieces)
            text += QStringLiteral(" and ") + field + QStringLiteral(" like ") + zx::sql::quoted(v + QLatin1Char('%'));
    }
    q.finish();
    return text;
}

} // namespace zx::svc
