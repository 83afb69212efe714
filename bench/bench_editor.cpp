// The customer editor's checks as a user meets them, on a large database, each against a
// baseline measured in the same run:
//   exit   the check when the focus leaves the company name (DuplicateWarnings::checkName in a
//          real TFrm_AddCust, adding, for a name nobody has) vs the same key-name and exact-name
//          lookups written so that no index serves them
//   save   the save's uniqueness check of a customer saved unchanged (checkUnique with its
//          loaded values: nothing it already had is looked up) vs the same check of every value
// The exit check must also stay within 100 ms whatever the baseline.
// Usage: bench_editor --sqlite FILE | --pg-database NAME [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--runs N]
#include "bench/BenchSupport.h"
#include "client/core/SessionContext.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/CustomerBindings.h"
#include "client/customers/CustomerStore.h"
#include "client/customers/DuplicateWarnings.h"
#include "client/customers/TFrm_AddCust.h"
#include "common/DbConfig.h"
#include "common/IniFile.h"
#include "common/SqlText.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace crm;
using namespace crm::client;

namespace {

// What the editor needs of the main window, and nothing else.
class BenchHost : public WindowHost
{
public:
    explicit BenchHost(TFrm_Data& data) : m_data(data)
    {
        m_session.userName = QStringLiteral("Admin");
        m_session.roleName = QStringLiteral("超级管理员");
        m_session.rights.fill(true);
        m_session.modules.fill(true);
    }
    TFrm_Data& data() override { return m_data; }
    SessionContext& session() override { return m_session; }
    QString industry() const override { return QStringLiteral("EXPOKIT"); }
    QWidget* hostWidget() override { return nullptr; }
    QMdiArea& mdiArea() override { return m_area; }
    QString projectGroup() const override { return {}; }
    // The related tabs put the frame's commands into their menus: stand-ins that do nothing.
    QAction* action(const QString& name) const override
    {
        QAction*& a = m_actions[name];
        if (!a)
            a = new QAction(name, const_cast<QMdiArea*>(&m_area));
        return a;
    }
    ClientWindows& windows() override { return m_windows; }
    int showModal(const QString&, const QVariant&, const std::function<void(QDialog&)>&) override
    {
        return -1;
    }
    QWidget* showChild(const QString&) override { return nullptr; }
    void runRoutine(const QString&) override {}
    void applyModuleSwitches() override {}
    void retargetToolBar(RecordKind) override {}

private:
    TFrm_Data& m_data;
    SessionContext m_session;
    QMdiArea m_area;
    ClientWindows m_windows;
    mutable QHash<QString, QAction*> m_actions;
};

// Questions are answered No, so that a found duplicate costs its lookup and nothing more.
class NoPort : public ui::MessagePort
{
public:
    QMessageBox::StandardButton show(const ui::MessageRequest&) override { return QMessageBox::No; }
};

double bestMs(int runs, const std::function<int()>& run, int* result)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *result = run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

int rows(db::Connection& conn, const QString& statement)
{
    QSqlQuery q = conn.query(statement);
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(cli, app, {bench::runsOption(5)});
    const int runs = bench::count(cli, "runs");
    db::ConnectionSettings settings;
    if (!bench::connectionFromOptions(cli, settings)) {
        cli.showHelp(2);
    }
    // The editor reaches the database as the program does: through Config.ini and the data
    // module.
    QTemporaryDir folder;
    {
        IniFile ini(folder.path() + QStringLiteral("/Config.ini"));
        writeSettingsToConfig(ini, settings, folder.path());
        if (!ini.save()) {
            fprintf(stderr, "cannot write Config.ini\n");
            return 1;
        }
    }
    NoPort answers;
    ui::installMessagePort(&answers);
    TFrm_Data data(folder.path());
    if (!data.connectDatabase()) {
        fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    db::Connection& conn = data.connection();
    BenchHost host(data);

    // A customer from the middle of the table gives the project group and a name like the
    // ones users type.
    QSqlQuery sample = conn.query(QStringLiteral(
        "select CustCode, Company, F_Project from Custom where Trash=0 and CustCode >= "
        "(select (min(CustCode) + max(CustCode)) / 2 from Custom) order by CustCode limit 1"));
    if (!sample.next()) {
        fprintf(stderr, "no customers\n");
        return 1;
    }
    const qint64 code = sample.value(0).toLongLong();
    const QString company = sample.value(1).toString();
    const QString project = sample.value(2).toString();
    sample = QSqlQuery();
    const QString typed = company + QStringLiteral("新厂"); // nobody has it yet
    printf("customers %lld, typed \"%s\" in project group \"%s\"\n",
           conn.scalar(QStringLiteral("select count(*) from Custom")).toLongLong(),
           qPrintable(typed), qPrintable(project));

    TFrm_AddCust editor(host, EditorMode::Add);
    editor.prepare();
    editor.findChild<QLineEdit*>(QStringLiteral("Edit_Com"))->setText(typed);
    editor.findChild<QComboBox*>(QStringLiteral("C_Project"))->setCurrentText(project);
    auto* warnings = editor.findChild<customers::DuplicateWarnings*>();
    int ours = 0;
    int base = 0;
    const double exitOurs = bestMs(
        runs, [&] { return int(!warnings->checkName()); }, &ours);
    const double exitBase = bestMs(
        runs,
        [&] {
            const QString key =
                conn.scalar(QStringLiteral("select RemoveKeyWords(%1)").arg(sql::q(typed)))
                    .toString();
            const QString scope =
                QStringLiteral(" and Trash=0 and coalesce(F_Project,'')=%1 and CustCode<>%2")
                    .arg(sql::q(project), sql::num(code));
            return rows(conn, QStringLiteral("select CustCode from Custom where "
                                             "coalesce(F_Keyname,'')=%1%2")
                                  .arg(sql::q(key), scope)) +
                   rows(conn, QStringLiteral("select CustCode from Custom where "
                                             "coalesce(Company,'')=%1%2")
                                  .arg(sql::q(typed), scope));
        },
        &base);
    printf("exit: ours warned %d times, the scan found %d\n", ours, base);
    bench::report("exit", exitOurs, exitBase, 0.1, "ms", 2);
    printf("exit    ours %10.2f ms  goal <= 100 ms  %s\n", exitOurs,
           exitOurs <= 100 ? "ok" : "MISSED");

    // A customer saved unchanged: the values it has are not looked up again.
    QVariantMap loaded;
    {
        QSqlQuery q = conn.query(
            QStringLiteral("select * from Custom where CustCode=%1").arg(sql::num(code)));
        q.next();
        for (const QString& c : customers::editorColumns())
            loaded[c] = q.value(c);
    }
    const double saveOurs = bestMs(
        runs, [&] { return int(bool(customers::checkUnique(conn, loaded, code, false, loaded))); },
        &ours);
    const double saveBase = bestMs(
        runs, [&] { return int(bool(customers::checkUnique(conn, loaded, code, false))); }, &base);
    printf("save: unchanged refused %d, every value checked refused %d\n", ours, base);
    bench::report("save", saveOurs, saveBase, 1.0, "ms", 2);
    ui::installMessagePort(nullptr);
    return 0;
}
