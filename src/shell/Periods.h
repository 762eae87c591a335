#pragma once
// Accounting periods, named by their month as "yyyy-mm".
#include <QString>

namespace zx {
class Connection;
}

namespace zx::svc {

// True for "yyyy-mm" with a four-digit year from 0001 and a month 01 to 12.
bool isPeriod(const QString& period);

// The month before / after. A text that is not a period throws zx::FieldError.
QString preperiod(const QString& period);
QString nextperiod(const QString& period);

// The open period ("打开") whose begindate..enddate holds the document date (only the
// "yyyy-mm-dd" part of docDate counts); "" when there is none.
QString openPeriodOf(zx::Connection& conn, const QString& docDate);
// The same among the periods of one company.
QString openPeriodOfCompany(zx::Connection& conn, const QString& docDate, const QString& companyId);
// The same among the periods whose periodtype is that of the form's gdoctype row; the
// state may be held as the text "打开" or as the number 1.
QString openPeriodOfForm(zx::Connection& conn, const QString& docDate, int formId);

} // namespace zx::svc
