#pragma once

#include <QString>

// Account passwords are kept as salted Argon2id hashes (libsodium's "$argon2id$..." strings).
// A stored value without that prefix is a password from before hashing, kept in plain text;
// it still verifies by exact comparison so that its owner can log in and have it replaced.
namespace crm::passwords {

QString hash(const QString& password); // a fresh salt every call; throws std::runtime_error
bool isHash(const QString& stored);
// Exact, case-sensitive comparison for plain-text values; hash verification otherwise.
bool verify(const QString& typed, const QString& stored);
// True when verify() succeeded on a plain-text value that should now be stored hashed.
inline bool needsRehash(const QString& stored)
{
    return !isHash(stored);
}

} // namespace crm::passwords
