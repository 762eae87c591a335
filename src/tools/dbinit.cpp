// Writes the demo database: zorix_dbinit <out.db> <schema.sql> [<demo.sql> ...]
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: zorix_dbinit <out.db> <schema.sql> [scripts...]\n");
        return 2;
    }
    try {
        zx::buildDatabase(args.at(1), args.mid(2));
    } catch (const zx::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
