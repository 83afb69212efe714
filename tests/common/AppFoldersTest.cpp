#include "common/AppFolders.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace crm;

namespace {

// A program folder and XDG folders of the test's own; the environment is restored after.
class AppFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = test::scratchDir() + QStringLiteral("/app-folders");
        QDir(m_root).removeRecursively();
        QDir().mkpath(program());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"})
            m_saved.append({var, qgetenv(var)});
        qputenv("XDG_CONFIG_HOME", (m_root + QStringLiteral("/home/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_root + QStringLiteral("/home/data")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (m_root + QStringLiteral("/etc/xdg")).toUtf8());
    }
    void TearDown() override
    {
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const auto& [var, value] : m_saved)
            qputenv(var, value);
    }
    QString program() const { return m_root + QStringLiteral("/usr/lib/veloran-crm"); }
    void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QString m_root;
    QList<QPair<const char*, QByteArray>> m_saved;
};

} // namespace

TEST_F(AppFoldersTest, AProgramFolderOfItsOwnKeepsConfigIniBesideThePrograms)
{
    const AppFolders f = appFoldersFor(program());
    EXPECT_TRUE(f.besideProgram);
    EXPECT_EQ(f.configFile, program() + QStringLiteral("/Config.ini"));
    EXPECT_EQ(f.dataDir, program());
}

// The installed copy: the marker sends Config.ini and the data to the user's XDG folders
// (root may write the program folder, so writability alone cannot tell), and a new user starts
// from the administrator's Config.ini in the system's XDG folder, writable as the user's own.
TEST_F(AppFoldersTest, AnInstalledCopyUsesTheUsersXdgFoldersAndTheSystemConfigOnce)
{
    write(program() + QStringLiteral("/xdg-folders"), "installed\n");
    const QString system = m_root + QStringLiteral("/etc/xdg/veloran-crm/Config.ini");
    write(system, "[DBConn]\nProvider=PostgreSQL\n");
    QFile::setPermissions(system, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    const AppFolders f = appFoldersFor(program());
    EXPECT_FALSE(f.besideProgram);
    EXPECT_EQ(f.configFile, m_root + QStringLiteral("/home/config/veloran-crm/Config.ini"));
    EXPECT_EQ(f.dataDir, m_root + QStringLiteral("/home/data/veloran-crm"));
    EXPECT_EQ(f.systemConfig, system);

    EXPECT_TRUE(prepareAppFolders(f)); // a first start
    EXPECT_TRUE(QFileInfo(f.dataDir).isDir());
    QFile copy(f.configFile);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("[DBConn]\nProvider=PostgreSQL\n"));
    EXPECT_TRUE(QFileInfo(f.configFile).isWritable());
    EXPECT_FALSE(prepareAppFolders(f)); // not the first any more: the user's file is kept
}

TEST_F(AppFoldersTest, AReadOnlyProgramFolderUsesTheUsersFoldersToo)
{
    QFile::setPermissions(program(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(program()).isWritable()) // root writes anywhere
        GTEST_SKIP() << "running as root: a read-only folder is still writable";
    EXPECT_FALSE(appFoldersFor(program()).besideProgram);
}
