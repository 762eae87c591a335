#pragma once
// Reads an .xls file back with xlrd (python3-xlrd), a reader independent of ours:
// the sheets as JSON, and xlrd's warnings about the file. A missing xlrd or an
// unreadable file is a test failure, never a silent pass.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace zx::test {

struct XlsReadBack {
    QString log;        // xlrd's warnings about the file
    QJsonArray sheets;  // per sheet: {"name", "rows": [[cell...]...], "widths", ...}
    QJsonObject sheet(int i) const { return sheets.at(i).toObject(); }
};

XlsReadBack readXls(const QString& path);

} // namespace zx::test
