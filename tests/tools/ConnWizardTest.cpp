/*
 * Tests of the connection wizard dialog. The SQLite and PostgreSQL cases type settings into the
 * dialog's named widgets and press its buttons, then read the messages recorded by ScriptedPorts.
 * They also check the database that was created and the Config.ini that was written, read back the
 * way the client reads it. A separate test shows both provider pages and checks that no label,
 * placeholder or provider entry has less room than its text.
 */
#include "common/DbConfig.h"
#include "common/IniFile.h"
#include "database/Schema.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"
#include "tools/ConnWizard/ConnWizardDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace crm;
using namespace crm::tools;

namespace {

// Each case gets a program folder and the name of a database that does not exist yet.
class ConnWizard : public ::testing::TestWithParam<db::Engine>
{
protected:
    void SetUp() override
    {
        // The counter together with the pid keeps names unique within the run, and the crmw_
        // prefix keeps them apart from the crmt_ scratch databases.
        static int counter = 0;
        m_folder = std::make_unique<QTemporaryDir>(test::scratchDir() + "/wizard-XXXXXX");
        const QString name = QString("crmw_%1_%2")
                                 .arg(QString::number(QCoreApplication::applicationPid()),
                                      QString::number(++counter));
        if (GetParam() == db::Engine::SQLite) {
            target.engine = db::Engine::SQLite;
            // The SQLite file sits in the data folder under the program folder, which the test
            // creates before the wizard runs.
            target.database = folder() + "/data/" + name + ".sqlite";
        } else {
            target = test::postgresSettings(name);
        }
    }
    void TearDown() override
    {
        // The drop is attempted whatever the outcome, and its failure is ignored, because a case
        // that failed early may never have created the database.
        try {
            database::dropDatabase(target);
        } catch (const db::DbError&) {
        }
    }

    QString folder() const { return m_folder->path(); }
    QString configPath() const { return folder() + "/Config.ini"; }

    // Types the settings into the dialog's fields as a user would.
    static void fill(ConnWizardDialog& d, const db::ConnectionSettings& s)
    {
        const bool sqlite = s.engine == db::Engine::SQLite;
        // Index 0 selects SQLite and index 1 PostgreSQL; the layout test uses the same indices as
        // its two pages.
        d.findChild<QComboBox*>("C_Provider")->setCurrentIndex(sqlite ? 0 : 1);
        if (sqlite) {
            // Only the file name is typed, relative to the program folder as data/<name>; reading
            // the config back with folder() as the base must give target.database again.
            d.findChild<QLineEdit*>("Edit_File")->setText("data/" + s.database.section('/', -1));
            return;
        }
        d.findChild<QLineEdit*>("Edit_Server")->setText(s.server);
        d.findChild<QLineEdit*>("Edit_Database")->setText(s.database);
        d.findChild<QLineEdit*>("Edit_User")->setText(s.user);
        d.findChild<QLineEdit*>("Edit_Password")->setText(s.password);
    }
    static void press(ConnWizardDialog& d, const char* button)
    {
        d.findChild<QPushButton*>(button)->click();
    }

    // Every message the dialog shows during a case is recorded in ports.shown.
    test::ScriptedPorts ports;
    db::ConnectionSettings target;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

TEST_P(ConnWizard, CreatesSeedsTestsAndSavesWhatTheClientReads)
{
    QDir(folder()).mkpath("data");
    ConnWizardDialog d(configPath());
    fill(d, target);

    // The database does not exist yet, so testing must produce exactly one message, a failure.
    press(d, "Btn_Test");
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_TRUE(ports.shown[0].text.startsWith("连接失败：")) << ports.lastText().toStdString();

    // Creating the database must also leave the Admin user in it, which the count below checks.
    press(d, "Btn_Create");
    EXPECT_TRUE(ports.lastText().startsWith("数据库已创建")) << ports.lastText().toStdString();
    db::Connection conn;
    ASSERT_TRUE(conn.open(target));
    EXPECT_EQ(conn.scalar("select count(*) from admin where UserName='Admin'").toInt(), 1);

    press(d, "Btn_Create"); // it exists now: refused, nothing overwritten
    EXPECT_TRUE(ports.lastText().startsWith("创建数据库失败：")) << ports.lastText().toStdString();

    // The same settings now connect.
    press(d, "Btn_Test");
    EXPECT_EQ(ports.lastText(), "连接成功！");

    press(d, "Btn_Save");
    // Saving accepts the dialog.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    IniFile ini(configPath());
    ASSERT_TRUE(ini.load());
    // The file is read through settingsFromConfig, the way the client reads it, so each field must
    // come back equal to what was typed.
    const db::ConnectionSettings read = settingsFromConfig(ini, folder());
    EXPECT_EQ(read.engine, target.engine);
    EXPECT_EQ(read.server, target.server);
    EXPECT_EQ(read.database, target.database);
    EXPECT_EQ(read.user, target.user);
    EXPECT_EQ(read.password, target.password);
    EXPECT_NE(ini.readString("DBConn", "Database"), target.database); // stored scrambled

    // Opening the wizard again shows what was saved.
    ConnWizardDialog again(configPath());
    EXPECT_EQ(again.settings().database, target.database);
    EXPECT_EQ(again.settings().engine, target.engine);
}

// The test names end in Sqlite and Postgres.
INSTANTIATE_TEST_SUITE_P(, ConnWizard,
                         ::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                         test::engineTestName);

// Every text of both pages is whole: the labels wrap or are as wide as their words, the lists
// as wide as their longest entry. The pages are saved as pictures for a look by eye.
TEST(ConnWizardLayout, NoTextIsCutOff)
{
    test::ScriptedPorts ports;
    // A short folder: the folder's name no longer widens the dialog.
    QTemporaryDir dir(QDir::tempPath() + "/w-XXXXXX");
    ConnWizardDialog d(dir.path() + "/Config.ini");
    // Each page is the provider index it selects, so both sets of fields are checked.
    for (const int page : {0, 1}) {
        d.findChild<QComboBox*>("C_Provider")->setCurrentIndex(page);
        d.show();
        // Events are processed so the layout is applied before any sizes are read.
        QCoreApplication::processEvents();
        d.grab().save(dir.filePath(QString("connwizard-page%1.png").arg(page)));
        for (QLabel* label : d.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QFontMetrics fm(label->font());
            // A wrapping label must be tall enough for its text at its current width; any other
            // label must be as wide as its text.
            const int needed = label->wordWrap()
                                   ? label->heightForWidth(label->contentsRect().width())
                                   : fm.horizontalAdvance(label->text());
            const int has =
                label->wordWrap() ? label->contentsRect().height() : label->contentsRect().width();
            EXPECT_GE(has, needed) << label->text().toStdString();
        }
        for (QLineEdit* edit : d.findChildren<QLineEdit*>()) {
            if (!edit->isVisible() || edit->placeholderText().isEmpty())
                continue;
            const QFontMetrics fm(edit->font());
            // A placeholder needs its text width plus 8 pixels; a provider entry, below, needs its
            // text width plus 24.
            EXPECT_GE(edit->width(), fm.horizontalAdvance(edit->placeholderText()) + 8)
                << edit->placeholderText().toStdString();
        }
        auto* provider = d.findChild<QComboBox*>("C_Provider");
        for (int i = 0; i < provider->count(); ++i)
            EXPECT_GE(provider->width(),
                      QFontMetrics(provider->font()).horizontalAdvance(provider->itemText(i)) + 24)
                << provider->itemText(i).toStdString();
    }
}

} // namespace
