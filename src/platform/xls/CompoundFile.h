#pragma once
// Writes a compound document (the OLE2 container that .xls files are) holding
// one stream below the root storage. 512-byte sectors, no mini stream: streams
// shorter than the mini-stream cutoff are padded with zero bytes up to it.
#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace zx::xls {

// The stream's content is the concatenation of `chunks`, so that large parts
// built apart need not be copied into one buffer. Returns false when the
// device refused a write.
bool writeCompoundFile(QIODevice& out, const QString& streamName, const QList<QByteArray>& chunks);

} // namespace zx::xls
