#pragma once
// The ten-year database the big-data benchmarks read (db/data2000_big.db beside the
// benchmark), built as bench/make_bigdb.sh builds it.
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

} // namespace zx::bench
