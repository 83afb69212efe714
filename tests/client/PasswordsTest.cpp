/*
 * Checks the password helpers on two kinds of stored value: a hash verifies only the exact
 * password it was made from, while a stored plain-text value is compared exactly and always
 * reported as needing a rehash.
 */
#include "common/Passwords.h"

#include <gtest/gtest.h>

using namespace crm;

TEST(Passwords, HashIsSaltedArgon2idThatVerifiesOnlyTheSamePassword)
{
    const QString h1 = passwords::hash("秘密 Pass'1");
    const QString h2 = passwords::hash("秘密 Pass'1");
    EXPECT_TRUE(h1.startsWith("$argon2id$")) << h1.toStdString();
    // Both hashes still verify the same password below, so the salt must travel inside the hash
    // string itself.
    EXPECT_NE(h1, h2); // a fresh salt each time
    EXPECT_TRUE(passwords::isHash(h1));
    EXPECT_TRUE(passwords::verify("秘密 Pass'1", h1));
    EXPECT_TRUE(passwords::verify("秘密 Pass'1", h2));
    // A case change, a trailing space, an empty string and a prefix must each fail.
    for (const char* wrong : {"秘密 pass'1", "秘密 Pass'1 ", "", "秘密"})
        EXPECT_FALSE(passwords::verify(QString::fromUtf8(wrong), h1)) << wrong;
    EXPECT_TRUE(passwords::verify("", passwords::hash("")));
}

TEST(Passwords, PlainTextValueComparesExactlyAndAsksForRehash)
{
    struct Case
    {
        const char* typed;
        const char* stored;
        bool ok;
    } cases[] = {
        {"Secret", "Secret", true},
        {"secret", "Secret", false},
        {"Secret ", "Secret", false},
        {"", "", true},
        {"", "x", false},
        {"$argon2", "$argon2", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(passwords::verify(c.typed, c.stored), c.ok) << c.typed << " vs " << c.stored;
        EXPECT_TRUE(passwords::needsRehash(c.stored));
    }
}
