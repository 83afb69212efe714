/*
 * Tests IniFile's text handling: names match regardless of case, and writes keep comments,
 * spacing, order and unknown keys. Line breaks inside a written value are flattened, and files in
 * GBK can be read. Two IniFile objects on one path, even in two threads, merge each save with what
 * is on disk, and a save blocked at the lock path fails without touching the file. The scramble
 * helpers and gbk byte counting are checked at the end.
 */
#include "common/IniFile.h"
#include "common/Gbk.h"
#include "common/Scramble.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>

#include <thread>

#include <gtest/gtest.h>

using namespace crm;

TEST(IniFile, NamesIgnoreCaseAndWritesKeepEverythingElse)
{
    IniFile ini;
    // The input uses CRLF line ends; the text written back in the expected result uses LF only.
    ini.setText(QStringLiteral("; connection\r\n[DBConn]\r\nServer = abc\r\n\r\n[login]\r\n"
                               "UserName=张三\r\nunknown=1\r\n"));
    EXPECT_EQ(ini.readString("dbconn", "SERVER"), "abc");
    EXPECT_EQ(ini.readString("LOGIN", "username"), "张三");
    // A missing section falls back to the default just as a missing key does.
    EXPECT_EQ(ini.readInteger("config", "IsInternet", -1), -1);
    EXPECT_EQ(ini.readString("login", "missing", "dflt"), "dflt");

    // The stored key takes the spelling used in the write, as the expected text shows USERNAME in
    // place of UserName.
    ini.writeString("LOGIN", "USERNAME", "李四");
    // A new key is placed after the last key of its section, before the blank line that separates
    // sections.
    ini.writeString("dbconn", "Provider", "SQLite");
    ini.writeInteger("Other", "awoke", 1);
    EXPECT_EQ(ini.text(),
              QStringLiteral("; connection\n[DBConn]\nServer = abc\nProvider=SQLite\n\n"
                             "[login]\nUSERNAME=李四\nunknown=1\n\n[Other]\nawoke=1\n"));
}

TEST(IniFile, AWrittenValueStaysOnItsOwnLine)
{
    IniFile ini;
    ini.setText(QStringLiteral("[login]\nusername=x\n[DBConn]\nServer=abc\n"));
    // Each line break, whether CRLF, LF or CR alone, becomes one space, so the value cannot add a
    // key or open a section.
    ini.writeString("login", "username", "王五\r\nFax=1\n[config]\rIsInternet=1");
    IniFile saved; // as the file reads back
    saved.setText(ini.text());
    EXPECT_EQ(saved.readString("login", "username"), "王五 Fax=1 [config] IsInternet=1");
    EXPECT_FALSE(saved.hasKey("login", "Fax"));
    EXPECT_EQ(saved.sections(), QStringList({"login", "DBConn"}));
}

TEST(IniFile, ReadsGbkFilesAndSavesUtf8)
{
    const QString path = test::scratchDir() + "/gbk.ini";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is written as GBK bytes; IniFile must decode them to read the Chinese name.
        f.write(gbk::encode(QStringLiteral("[login]\nusername=管理员\n")));
    }
    IniFile ini(path);
    EXPECT_EQ(ini.readString("login", "username"), "管理员");
    ASSERT_TRUE(ini.writeString("login", "username", "王五"));
    IniFile again(path);
    EXPECT_EQ(again.readString("login", "username"), "王五");
    // A file that does not exist reads as empty rather than failing.
    EXPECT_FALSE(IniFile(test::scratchDir() + "/absent.ini").hasKey("login", "username"));
}

namespace {

// Returns an empty string when the file cannot be opened.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Overwrites any earlier run's file with the given text as UTF-8 and returns its path; the open
// result is not checked.
QString freshFile(const char* name, const QString& text)
{
    const QString path = test::scratchDir() + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
    return path;
}

} // namespace

// The console and the client hold Config.ini open for their whole run; each save must keep
// what the other wrote meanwhile.
TEST(IniFile, TwoWritersOfOneFileKeepEachOthersKeys)
{
    const QString path = freshFile("shared.ini", "; 连接\n[DBConn]\nServer=abc\n\n[login]\n"
                                                 "username=张三\nstale=1\n\n[other]\nAutoBak=0\n");
    IniFile console(path);
    IniFile client(path);

    // Both objects loaded the same text; the console's save comes first.
    ASSERT_TRUE(console.writeString("other", "BakTime", "2024-06-17 06:45:00"));
    ASSERT_TRUE(client.writeString("login", "username", "李四"));
    client.removeKey("login", "stale");
    // The console never read the client's changes, so this save must merge them from the file,
    // including the removed stale key.
    ASSERT_TRUE(console.writeInteger("other", "AutoBak", 1));

    // BakTime follows AutoBak because it was appended to the section on the first save, and
    // AutoBak was then changed in place.
    EXPECT_EQ(readAll(path), QStringLiteral("; 连接\n[DBConn]\nServer=abc\n\n[login]\n"
                                            "username=李四\n\n[other]\nAutoBak=1\n"
                                            "BakTime=2024-06-17 06:45:00\n"));
    // Each writer sees the other's keys after its own save.
    EXPECT_EQ(console.readString("login", "username"), "李四");
    EXPECT_EQ(client.readString("other", "BakTime"), "2024-06-17 06:45:00");
}

TEST(IniFile, WritersInTwoThreadsLoseNothing)
{
    const QString path = freshFile("threads.ini", "[DBConn]\nServer=abc\n");
    // Each thread has its own IniFile and writes 100 keys into its own section, one save per
    // write.
    auto writer = [&path](const QString& section) {
        IniFile ini(path);
        for (int i = 0; i < 100; ++i)
            ini.writeInteger(section, QStringLiteral("k%1").arg(i), i);
    };
    std::thread a(writer, QStringLiteral("console"));
    std::thread b(writer, QStringLiteral("client"));
    a.join();
    b.join();

    IniFile result(path);
    EXPECT_EQ(result.readString("DBConn", "Server"), "abc");
    for (const char* section : {"console", "client"})
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(result.readInteger(section, QStringLiteral("k%1").arg(i), -1), i)
                << section << i;
    // No helper file named after threads.ini is left in the folder once both writers finish.
    EXPECT_TRUE(QDir(test::scratchDir()).entryList({"threads.ini.*"}, QDir::Files).isEmpty());
}

TEST(IniFile, AFileThatCannotBeWrittenReportsFailureAndStaysIntact)
{
    const QString original = "[login]\nusername=张三\n";
    const QString path = freshFile("blocked.ini", original);
    IniFile ini(path);
    // A folder at the lock path stops the lock file from being created.
    ASSERT_TRUE(QDir().mkpath(path + ".lock")); // a folder where the lock file belongs

    EXPECT_FALSE(ini.writeString("other", "BakTime", "06:45"));
    EXPECT_EQ(readAll(path), original);

    // The change is kept and written by the next save that can.
    ASSERT_TRUE(QDir(path + ".lock").removeRecursively());
    // The value refused earlier is still held in memory, and this save writes it next to the key
    // already on disk.
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(IniFile(path).readString("other", "BakTime"), "06:45");
    EXPECT_EQ(IniFile(path).readString("login", "username"), "张三");
}

TEST(Scramble, UnscrambleFollowsTheStoredForm)
{
    EXPECT_EQ(UnscrambleConfigValue(""), "");
    // "sa" is 73 61: digits "7361" reversed "1637", a filler before each.
    EXPECT_EQ(UnscrambleConfigValue("x1x6x3x7"), "sa");
    EXPECT_EQ(UnscrambleConfigValue("x1x6x3x7z"), "sa"); // odd length: last one ignored
    // Kept "163" reversed "361": one pair 0x36 = '6', the lone '1' is ignored.
    EXPECT_EQ(UnscrambleConfigValue("x1x6x3"), "6");
    // Lower-case 'a' counts as 0: kept "1a37" reversed "73a1" -> 0x73 's', 0x01.
    EXPECT_EQ(UnscrambleConfigValue("x1xax3x7"), QString("s") + QChar(1));
}

TEST(Scramble, RoundTripsAnyValue)
{
    for (const QString& v : {QString(), QStringLiteral("127.0.0.1"), QStringLiteral("p@ss'w\"d;--"),
                             QStringLiteral("数据库服务器"),
                             // GBK bytes that also read as UTF-8: C8 AB, C2 84
                             QStringLiteral("全"), QStringLiteral("聞")}) {
        const QString stored = ScrambleConfigValue(v);
        // Each GBK byte becomes two hex digits, each with a filler before it, so four characters
        // per byte: "sa" is 2 bytes and 8 characters.
        EXPECT_EQ(stored.size(), gbk::byteLength(v) * 4);
        EXPECT_EQ(UnscrambleConfigValue(stored), v);
    }
}

TEST(Gbk, LengthsAndCutsCountBytes)
{
    EXPECT_EQ(gbk::byteLength("abc"), 3);
    // Each Chinese character counts as 2 bytes in GBK: 2 + 2 + 3 = 7.
    EXPECT_EQ(gbk::byteLength("北京abc"), 7);
    EXPECT_EQ(gbk::leftBytes("北京abc", 3), "北"); // never half a character
    EXPECT_EQ(gbk::leftBytes("北京abc", 4), "北京");
    // Taking 北 would make 4 bytes, over the limit of 3, so the cut stops after "ab".
    EXPECT_EQ(gbk::leftBytes("ab北京", 3), "ab");
    EXPECT_EQ(gbk::leftBytes("ab", 10), "ab");
    EXPECT_EQ(gbk::decode(gbk::encode("有限公司")), "有限公司");
    EXPECT_EQ(gbk::byteLength(QString::fromUtf8("😀")), 1); // not in GBK: stored as '?'
}
