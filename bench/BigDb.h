#pragma once
// The ten-year database the big-data benchmarks read (db/data2000_big.db beside the
// benchmark), built as bench/make_bigdb.sh builds it.
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace zx::bench {

inline QString bigDbPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/db/data2000_big.db");
}

// Builds it when it is missing or older than one of its scripts; one built before the
// index script gets the indexes it lacks.
inline void ensureBigDb()
{
    const QString path = bigDbPath();
    const QStringList scripts = test::buildScripts(test::demoScripts() << QStringLiteral("bench/bigdb.sql"));
    const QFileInfo db(path);
    bool stale = !db.exists();
    for (const QString& s : scripts)
        stale = stale || QFileInfo(s).lastModified() > db.lastModified();
    if (!stale) {
        addMissingIndexes(path);
        return;
    }
    std::printf("building %s (about half a minute) ...\n", qPrintable(path));
    std::fflush(stdout);
    rebuildDatabase(path, scripts);
}

// The ten-year database, built when it must be, opened as the program's main connection;
// null, with the reason printed, when it cannot be.
inline Connection* openBigDb()
{
    try {
        ensureBigDb();
        return Connection::open(QStringLiteral("CN_main"), bigDbPath());
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return nullptr;
    }
}

} // namespace zx::bench
