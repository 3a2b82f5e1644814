/*
 * Hashes passwords through libcrypt and checks a typed one by hashing it again with the stored
 * hash as the setting. The single login keeps its hash in the environment settings and goes
 * through the same two functions. Neither of them normalizes, so callers must pass the same form
 * of a password to both.
 */
#include "password.h"

#include "env.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace zv {

QString normalizePassword(const QString& typed) {
    // Cutting at 15 can leave a blank at the new end, for example after 14 letters, a blank and
    // more text; the loop removes it.
    QString p = typed.trimmed().left(15);
    while (p.endsWith(' ')) p.chop(1);
    return p;
}

QString hashPassword(const QString& password) {
    // yescrypt where libcrypt offers it, else SHA-512; the salt comes from the OS.
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) && !crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt))
        return {};
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const QByteArray pw = password.toUtf8();
    const char* h = crypt_r(pw.constData(), salt, data.get());
    // libcrypt may report failure with a text starting with "*" instead of null; it must not be
    // kept as a hash.
    if (!h || h[0] == '*') return {};
    return QString::fromLatin1(h);
}

bool verifyPassword(const QString& password, const QString& hash) {
    // With no hash stored, no password passes, not even an empty one.
    if (hash.isEmpty()) return false;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const QByteArray pw = password.toUtf8();
    const QByteArray setting = hash.toLatin1();
    // The stored hash carries its own method, cost and salt, so hashes made by either method can
    // be checked here.
    const char* h = crypt_r(pw.constData(), setting.constData(), data.get());
    if (!h || h[0] == '*') return false;
    // Compare in time independent of where the texts differ.
    const size_t n = std::strlen(h);
    // The loop below indexes both texts up to n, so their lengths must agree first.
    if (n != static_cast<size_t>(setting.size())) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(h[i] ^ setting[static_cast<qsizetype>(i)]);
    return diff == 0;
}

void setSinglePassword(const QString& password) { env().set("_xsyspwdhash", hashPassword(password)); }

bool checkSinglePassword(const QString& password) { return verifyPassword(password, env().text("_xsyspwdhash")); }

}  // namespace zv
