/*
 * Makes and checks Argon2id password hashes with libsodium, initialising the library once before
 * either call.
 */
#include "shell/PasswordHash.h"

#include "platform/db/Errors.h"

#include <sodium.h>

namespace zx {

namespace {

void ensureSodium()
{
    // A function-local static, so sodium_init runs only on the first call and its result is kept:
    // a failure then throws on this call and on every later one.
    static const int ready = sodium_init();
    if (ready < 0)
        throw Error(QStringLiteral("无法初始化密码库"));
}

} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(QStringLiteral("无法生成密码摘要"));
    // crypto_pwhash_str writes an ASCII, zero-terminated string, so the Latin-1 conversion reads
    // it up to the terminator.
    return QString::fromLatin1(out);
}

bool passwordMatches(const QVariant& stored, const QString& password)
{
    if (stored.isNull())
        return false;
    const QString s = stored.toString();
    if (s.isEmpty())
        return password.isEmpty();
    ensureSodium();
    const QByteArray hash = s.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace zx
