/*
 * Gives each client test its own temporary program folder on DbTest's database, with a Config.ini
 * there that points at that database and a termination handler that does nothing. TearDown undoes
 * SetUp in reverse order. A test may call writeConfig again to rewrite the whole file with other
 * settings.
 */
#include "tests/client/support/ClientTest.h"

#include "client/core/Termination.h"
#include "common/DbConfig.h"
#include "common/IniFile.h"
#include "common/SqlText.h"

#include <QFile>

namespace crm::test {

void ClientTest::SetUp()
{
    DbTest::SetUp();
    // QTemporaryDir replaces XXXXXX so each test gets a fresh folder, and removes the folder when
    // m_folder is reset.
    m_folder = std::make_unique<QTemporaryDir>(scratchDir() + QStringLiteral("/prog-XXXXXX"));
    ASSERT_TRUE(m_folder->isValid());
    client::clearTermination();
    // Any termination request from here on reaches this empty handler instead of ending the test
    // process.
    client::setTerminationHandler([] {});
    writeConfig(settings());
}

void ClientTest::TearDown()
{
    client::setTerminationHandler(nullptr);
    client::clearTermination();
    m_folder.reset();
    DbTest::TearDown();
}

void ClientTest::writeConfig(const db::ConnectionSettings& s, int isInternet, const QString& ipUrl)
{
    // The old file is deleted first, so the ini starts empty and keeps no keys from an earlier
    // write.
    QFile::remove(configPath());
    IniFile ini(configPath());
    writeSettingsToConfig(ini, s, folder());
    ini.writeInteger(QStringLiteral("config"), QStringLiteral("IsInternet"), isInternet);
    ini.writeString(QStringLiteral("config"), QStringLiteral("IpUrl"), ipUrl);
    ASSERT_TRUE(ini.save());
}

db::ConnectionSettings ClientTest::unreachable() const
{
    db::ConnectionSettings s = settings();
    // SQLite is pointed at a file in the test folder that is never created; the other engine is
    // pointed at port 1 on loopback.
    if (s.engine == db::Engine::SQLite)
        s.database = folder() + QStringLiteral("/missing.sqlite");
    else
        s.server = QStringLiteral("127.0.0.1:1");
    return s;
}

std::unique_ptr<client::TFrm_Data> ClientTest::connectedData()
{
    auto data = std::make_unique<client::TFrm_Data>(folder());
    // EXPECT rather than ASSERT, so the data module is returned even on failure, and the scripted
    // ports' texts show why it failed.
    EXPECT_TRUE(data->connectDatabase()) << ports.texts().join('\n').toStdString();
    return data;
}

void ClientTest::addUser(const QString& name, const QString& password, int isUser)
{
    conn().exec(QStringLiteral("insert into admin (UserName, Password, PartName, F_Project, "
                               "F_ProjectFlag, F_OnlyManaExhibit, Permit, IsUser) values "
                               "(%1, %2, '普通用户', '默认项目组', 0, 0, 1, %3)")
                    .arg(sql::q(name), sql::q(password), sql::num(qint64(isUser))));
}

} // namespace crm::test
