#pragma once
// Passwords are kept only as salted hashes (Argon2id through libsodium), never as text.
#include <QString>
#include <QVariant>

namespace zx {

// A new salted hash of `password` in libsodium's text form ("$argon2id$..."); throws
// zx::Error when the hash cannot be made.
QString hashPassword(const QString& password);

// Whether `password` is the one `stored` was made from. A stored null matches nothing;
// a stored empty text means "no password" and matches only an empty password; anything
// else is verified as a hash (a value that is no hash matches nothing).
bool passwordMatches(const QVariant& stored, const QString& password);

} // namespace zx
