/*
 * Hashes passwords into libsodium's Argon2id string format and checks typed passwords against
 * either such a hash or a plain-text legacy value; libsodium is initialised once, before its first
 * use.
 */
#include "common/Passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace crm::passwords {

namespace {

const QLatin1String kPrefix("$argon2id$");

void ensureSodium()
{
    // A function-local static: sodium_init runs only once, and a failed start is remembered, so
    // every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hash(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login waits a fraction of a second, an offline guesser pays 64 MiB
    // per try.
    if (crypto_pwhash_str_alg(
            out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

bool verify(const QString& typed, const QString& stored)
{
    if (!isHash(stored))
        return typed == stored;
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    // Any nonzero result, a wrong password or a malformed hash string alike, counts as a failed
    // check.
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

} // namespace crm::passwords
