/*
 * Registers len, now and getdate as SQLite scalar functions: registerFunctions adds install as a
 * connection hook, and install registers the three from a static table on the handle it is given,
 * throwing DbError if SQLite refuses any. len counts UTF-8 characters, while now and getdate share
 * one function that returns the local time as text.
 */
#include "platform/db/SqlFunctions.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <QDateTime>
#include <sqlite3.h>

namespace zx::sql {

namespace {

// len(x): the number of characters, as length(x); null stays null.
void lenFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_BLOB:
        // A blob is measured in bytes, not characters.
        sqlite3_result_int(ctx, sqlite3_value_bytes(v));
        return;
    default: {
        const unsigned char* p = sqlite3_value_text(v);
        const int bytes = sqlite3_value_bytes(v);
        sqlite3_int64 chars = 0;
        // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted: "é" is C3 A9,
        // so C3 counts and A9 is skipped, giving 1.
        for (int i = 0; i < bytes; ++i)
            if ((p[i] & 0xC0) != 0x80)
                ++chars;
        sqlite3_result_int64(ctx, chars);
    }
    }
}

// now() and getdate(): the local date and time, "yyyy-mm-dd hh:mm:ss".
void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray s = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because s is destroyed when
    // this function returns.
    sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

void install(Connection& c, sqlite3* h)
{
    struct Fn {
        const char* name;
        int args;
        int flags;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // now and getdate lack SQLITE_DETERMINISTIC because their result changes from call to call.
    static const Fn fns[] = {
        {"len", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, lenFunction},
        {"now", 0, SQLITE_UTF8, nowFunction},
        {"getdate", 0, SQLITE_UTF8, nowFunction},
    };
    for (const Fn& f : fns) {
        if (sqlite3_create_function_v2(h, f.name, f.args, f.flags, nullptr, f.fn, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw DbError(QStringLiteral("无法注册函数 %1: %2")
                              .arg(QString::fromLatin1(f.name), QString::fromUtf8(sqlite3_errmsg(h))));
    }
}

} // namespace

void registerFunctions()
{
    addConnectionHook(&install);
}

} // namespace zx::sql
