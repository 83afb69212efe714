#pragma once

#include "client/core/TFrm_Data.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>

#include <memory>

namespace crm::test {

// A client on a fresh seeded database: a program folder of its own with a Config.ini that
// points at the database, scripted UI ports, and termination requests recorded instead of
// ending the test process.
class ClientTest : public DbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString folder() const { return m_folder->path(); }
    QString configPath() const { return folder() + QStringLiteral("/Config.ini"); }
    void writeConfig(const db::ConnectionSettings& s, int isInternet = -1,
                     const QString& ipUrl = {});
    // Settings of this engine that cannot connect: a missing file or a closed port.
    db::ConnectionSettings unreachable() const;
    std::unique_ptr<client::TFrm_Data> connectedData();
    // An account of the role 普通用户 in the default project group.
    void addUser(const QString& name, const QString& password, int isUser = 1);

    ScriptedPorts ports;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace crm::test
