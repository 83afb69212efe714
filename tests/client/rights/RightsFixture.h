#pragma once

#include "client/core/SessionContext.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"

#include <QTreeWidget>

namespace crm::test {

// A seeded database with scripted ports and a session whose user, role and rights come from
// the database, as a login would leave them.
class RightsTest : public DbTest
{
protected:
    // An account of the role with the role's rights copied in order; returns its UserID.
    qint64 addAccount(const QString& name, const QString& role,
                      const QString& project = QStringLiteral("默认项目组"),
                      bool onlyExhibit = false);
    void loginAs(const QString& name);
    int count(const QString& sql);
    QString text(const QString& sql);

    ScriptedPorts ports;
    client::SessionContext session;
};

QTreeWidgetItem* findNode(const QTreeWidget& tree, const QString& text);

} // namespace crm::test
