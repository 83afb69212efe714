#pragma once

#include "common/db/Connection.h"

#include <gtest/gtest.h>

#include <memory>

namespace crm::test {

// The test PostgreSQL server: CRM_TEST_PGHOST (127.0.0.1), CRM_TEST_PGPORT (5432),
// CRM_TEST_PGUSER (crmtest), CRM_TEST_PGPASSWORD (crmtest). scripts/test starts it.
db::ConnectionSettings postgresSettings(const QString& database);
// A folder for this test run's files, removed when the process ends.
QString scratchDir();

// A fresh, seeded database of one engine, copied from a template made once per test binary.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(db::Engine engine);
    ~ScratchDatabase();
    const db::ConnectionSettings& settings() const { return m_settings; }

private:
    db::ConnectionSettings m_settings;
};

// Base of every test that touches a database; instantiate with CRM_ON_BOTH_ENGINES so that
// each test runs on SQLite and on PostgreSQL (names end in Sqlite and Postgres).
class DbTest : public ::testing::TestWithParam<db::Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;
    db::Connection& conn() { return *m_conn; }
    db::Engine engine() const { return GetParam(); }
    const db::ConnectionSettings& settings() const { return m_db->settings(); }

private:
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
};

// PostgreSQL only: alters the connection's database to standard_conforming_strings=off, as some
// servers are configured, and switches this session off too: a Connection turns it on, a
// client that is not this system would not. Hostile-input tests call it to show that quoting
// is safe there as well.
void makeStringsNonStandard(db::Connection& conn);

std::string engineTestName(const ::testing::TestParamInfo<db::Engine>& info);

} // namespace crm::test

#define CRM_ON_BOTH_ENGINES(Suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        , Suite, ::testing::Values(crm::db::Engine::SQLite, crm::db::Engine::PostgreSQL),          \
        crm::test::engineTestName)
