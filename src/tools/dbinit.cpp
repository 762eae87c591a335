// Writes the demo database: zorix_dbinit [--replace] <out.db> <schema.sql> [<demo.sql> ...]
// Without --replace an existing file is left as it is and the call fails: it may hold a
// user's work. With --replace the file is built anew and the files deleted are named.
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool replace = !args.isEmpty() && args.first() == QLatin1String("--replace");
    if (replace)
        args.removeFirst();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zorix_dbinit [--replace] <out.db> <schema.sql> [scripts...]\n");
        return 2;
    }
    try {
        if (replace) {
            for (const QString& f : zx::rebuildDatabase(args.at(0), args.mid(1)))
                std::printf("deleted %s\n", qPrintable(f));
            std::printf("built %s\n", qPrintable(args.at(0)));
        } else {
            zx::buildDatabase(args.at(0), args.mid(1));
        }
    } catch (const zx::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
