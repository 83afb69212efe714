#include "client/core/TFrm_Data.h"
#include "client/core/Termination.h"
#include "client/customers/ContactStore.h"
#include "client/customers/RecordStore.h"
#include "common/IniFile.h"
#include "common/Scramble.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "tests/client/support/ClientTest.h"
#include "tests/client/support/HttpResponder.h"
#include "tests/support/ReadOnlyDatabase.h"

using namespace crm;
using namespace crm::client;

namespace {

class DataModule : public test::ClientTest
{
protected:
    // Every text passed to the progress callback, in order; tests that loop clear it between runs.
    QStringList progress;
    TFrm_Data::Progress recorder()
    {
        // The lambda captures this, so it is valid only while the fixture lives.
        return [this](const QString& t) { progress << t; };
    }
    QString configValue(const char* section, const char* key)
    {
        // Reloads the file on each call, so it sees whatever connectDatabase wrote back.
        IniFile ini(configPath());
        ini.load();
        return ini.readString(section, key);
    }
};

TEST_P(DataModule, ConnectsFromConfigIniAndReadsTheCompanyRecord)
{
    TFrm_Data data(folder());
    EXPECT_TRUE(data.connectDatabase(recorder()));
    EXPECT_TRUE(data.connected());
    // A single progress text: a first-try success posts neither a lookup notice nor a failure
    // text.
    EXPECT_EQ(progress, QStringList{"正在连接数据库,请等待..."});
    EXPECT_EQ(defaultConnection(), &data.connection());
    db::Dataset& info = data.dataset("Qry_Custom");
    ASSERT_TRUE(info.isOpen());
    EXPECT_EQ(info.recordCount(), 1);
    EXPECT_EQ(info.fieldText("company"), "本单位");
    EXPECT_TRUE(ports.shown.empty());
    EXPECT_FALSE(terminationRequested());
    // Only PostgreSQL is asked for its statement timeout; SQLite has no such setting.
    if (engine() == db::Engine::PostgreSQL)
        EXPECT_EQ(data.connection().scalar("show statement_timeout").toString(), "1min");
}

TEST_P(DataModule, FailureQuestionNoStartsNothingYesStartsConnWizard)
{
    // The 0 leaves the address lookup off, as the no-fetch test below shows for the same value.
    writeConfig(unreachable(), 0);
    // Both answers end with termination requested; only Yes starts a program, which is checked
    // after the loop.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        ports.shown.clear();
        progress.clear();
        // Ports and the termination flag outlive each TFrm_Data, so they are reset before every
        // answer.
        clearTermination();
        ports.answerNext(answer);
        TFrm_Data data(folder());
        EXPECT_FALSE(data.connectDatabase(recorder()));
        EXPECT_FALSE(data.connected());
        ASSERT_EQ(ports.shown.size(), 1u);
        EXPECT_EQ(ports.shown[0].caption, "失败");
        EXPECT_EQ(ports.shown[0].text, "连接数据库失败,是否要重新配置数据库?");
        EXPECT_EQ(ports.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(progress, (QStringList{"正在连接数据库,请等待...", "连接数据库失败..."}));
        EXPECT_TRUE(terminationRequested());
    }
    // Two runs leave one started program: No started nothing.
    ASSERT_EQ(ports.startedPrograms.size(), 1u); // only after Yes
    EXPECT_EQ(ports.startedPrograms[0], QStringList{folder() + "/ConnWizard"});
}

TEST_P(DataModule, WithoutIsInternetNoAddressIsFetched)
{
    test::HttpResponder service(200, "127.0.0.1");
    // A service URL is configured, but with the flag at 0 it must never be asked.
    writeConfig(unreachable(), 0, service.baseUrl());
    TFrm_Data data(folder());
    EXPECT_FALSE(data.connectDatabase());
    EXPECT_TRUE(service.requests.isEmpty());
    // Server still holds the scrambled unreachable value: nothing is written back without a
    // lookup.
    EXPECT_EQ(configValue("DBConn", "Server"), ScrambleConfigValue(unreachable().server));
}

TEST_P(DataModule, AddressServiceDownLeadsToTheQuestion)
{
    test::HttpResponder service(500, "oops");
    // With the flag at 1, a failed first try asks the service; its 500 counts as no address.
    writeConfig(unreachable(), 1, service.baseUrl());
    TFrm_Data data(folder());
    EXPECT_FALSE(data.connectDatabase(recorder()));
    EXPECT_EQ(service.requests, QStringList{"/ip.asp"});
    EXPECT_EQ(progress, (QStringList{"正在连接数据库,请等待...",
                                     "连接失败,正在从网络上读取新IP进行连接,请稍候...",
                                     "连接数据库失败..."})); // the default answer is Yes
    EXPECT_EQ(ports.lastText(), "连接数据库失败,是否要重新配置数据库?");
    EXPECT_TRUE(terminationRequested());
}

TEST_P(DataModule, FetchedAddressConnectsAndIsWrittenBackScrambled)
{
    if (engine() == db::Engine::SQLite)
        GTEST_SKIP() << "a SQLite database is a file: there is no server to look up";
    // The service answers with the real server name, so the retry with the fetched address
    // connects.
    test::HttpResponder service(200, settings().server.toUtf8());
    writeConfig(unreachable(), 1, service.baseUrl());
    TFrm_Data data(folder());
    EXPECT_TRUE(data.connectDatabase(recorder()));
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(service.requests, QStringList{"/ip.asp"});
    // Two texts: the first attempt and the lookup notice, with no failure text after them.
    EXPECT_EQ(progress.size(), 2);
    // The next start reads it like every other DBConn value.
    EXPECT_EQ(UnscrambleConfigValue(configValue("DBConn", "Server")), settings().server);
    // A second instance connects from the rewritten Server value alone; the request count stays at
    // one.
    TFrm_Data next(folder());
    EXPECT_TRUE(next.connectDatabase());
    EXPECT_EQ(service.requests.size(), 1);
}

// The client writes to the database it works on: a schema it does not know, newer or older, is
// refused before anything is read or written, and nothing else follows the message.
TEST_P(DataModule, ADatabaseOfAnotherSchemaVersionIsRefusedNamingBothVersions)
{
    // With kSchemaVersion at N, the first case makes the database report N+1, and the message
    // names N+1 and N.
    const QString current = QString::number(db::kSchemaVersion);
    const QString newer = QString::number(db::kSchemaVersion + 1);
    const struct
    {
        QString statement;
        QString message;
    } cases[] = {
        {"insert into T_SchemaVersion (F_Version, F_AppliedAt) values (" + newer + ", " +
             sql::dateTime(QDateTime::currentDateTime()) + ")",
         "数据库结构版本为 " + newer + "，本程序只支持到版本 " + current + "，请升级程序。"},
        {"delete from T_SchemaVersion where F_Version > 3",
         "数据库结构版本为 3，低于本程序的版本 " + current +
             "，请先运行 crmdb migrate 升级数据库。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ports.shown.clear();
        clearTermination();
        // Statements accumulate on one database: the second case's delete also removes the newer
        // row the first inserted, leaving 3 as the highest version.
        conn().exec(c.statement);
        TFrm_Data data(folder());
        EXPECT_FALSE(data.connectDatabase());
        EXPECT_FALSE(data.connected());
        // The refusal leaves the connection closed, not merely unmarked as connected.
        EXPECT_FALSE(data.connection().isOpen());
        ASSERT_EQ(ports.shown.size(), 1u);
        EXPECT_EQ(ports.shown[0].text, c.message);
        EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
        // Unlike a failed connection, no question is asked, so the connection wizard is never
        // started.
        EXPECT_TRUE(ports.startedPrograms.empty());
        EXPECT_TRUE(terminationRequested());
    }
}

// A read-only database is a failed connection: the question's detail says which and why.
TEST_P(DataModule, AReadOnlyDatabaseIsAFailedConnectionNamingIt)
{
    test::ReadOnlyDatabase readOnly(conn());
    // A non-empty skipReason means the database could not be made read-only here, so the case is
    // skipped.
    if (!readOnly.skipReason().isEmpty())
        GTEST_SKIP() << readOnly.skipReason().toStdString();
    // No is answered so the wizard stays unstarted; only the question and its detail are checked.
    ports.answerNext(QMessageBox::No);
    TFrm_Data data(folder());
    EXPECT_FALSE(data.connectDatabase(recorder()));
    EXPECT_FALSE(data.connected());
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "连接数据库失败,是否要重新配置数据库?");
    // The detail is readOnlyMessage for these settings; it must name the database and say it is
    // read-only.
    EXPECT_EQ(ports.shown[0].detail, db::readOnlyMessage(settings()));
    EXPECT_TRUE(ports.shown[0].detail.contains(settings().database));
    EXPECT_TRUE(ports.shown[0].detail.contains("只读"));
    EXPECT_EQ(progress, (QStringList{"正在连接数据库,请等待...", "连接数据库失败..."}));
    EXPECT_TRUE(terminationRequested());
}

CRM_ON_BOTH_ENGINES(DataModule);

// The centre window and the customer editor as the scroll handling sees them.
class StandInCentre : public CustomerCentreView
{
public:
    // Number of selected rows the scroll handling sees; tests set 2 to take the multi-selection
    // path.
    int selected = 1;
    // Last caption set per tab name, so a test can compare the whole map before and after a
    // scroll.
    QMap<QString, QString> captions;
    int selectedCount() const override { return selected; }
    void setTabCaption(const QString& tab, const QString& caption) override
    {
        captions[tab] = caption;
    }
    QString tabCaption(const QString& tab) const override { return captions.value(tab); }
    // Null grids: the scroll handling is exercised here without any grid.
    ui::DataGrid* customerGrid() const override { return nullptr; }
    ui::DataGrid* contactGrid() const override { return nullptr; }
    void clearViewOnOpen() override {}
    bool opensForViewing() const override { return false; }
    void reopenProjectList() override {}
    std::vector<qint64> selectedCodes() const override { return {}; }
};

class StandInEditor : public CustomerEditorView
{
public:
    QMap<QString, QString> captions;
    void setTabCaption(const QString& tab, const QString& caption) override
    {
        captions[tab] = caption;
    }
    bool isAdding() const override { return false; }
    bool saveEnabled() const override { return false; }
    QString companyName() const override { return {}; }
};

class StandInPanels : public StatusPanels
{
public:
    // Keyed by panel number: the tests read panel 1 for the record count and panel 2 for the
    // selection text.
    QMap<int, QString> texts;
    void setPanelText(int panel, const QString& text) override { texts[panel] = text; }
    QString panelText(int panel) const override { return texts.value(panel); }
};

class CustomerScroll : public test::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // Customer 1: three booths, one contact and one branch; customer 2: nothing.
        conn().exec("insert into Custom (CustCode, Company) values (1, '甲公司'), (2, '乙公司'), "
                    "(3, '甲分公司')");
        conn().exec("update Custom set FCustCode=1 where CustCode=3");
        conn().exec("insert into T_Exhibit (F_CustCode) values (1), (1), (1)");
        conn().exec("insert into Contact (CustCode, Name) values (1, '王')");
        data = connectedData();
        data->setStatusPanels(&panels);
        data->setCentre(&centre);
        data->setCustomerEditor(&editor);
        // Qry_Contact is opened before Qry_Cust, so scrolling finds it already open.
        data->dataset("Qry_Contact").open(); // the centre opens it with its own statement
        // CustCode<3 lists customers 1 and 2 only, so the status reads two records.
        cust().setSql("select * from Custom where CustCode<3 order by CustCode");
    }
    db::Dataset& cust() { return data->dataset("Qry_Cust"); }

    std::unique_ptr<TFrm_Data> data;
    StandInCentre centre;
    StandInEditor editor;
    StandInPanels panels;
};

TEST_P(CustomerScroll, TabsShowCountsOfTheCurrentCustomer)
{
    cust().open();
    // Counts appear in brackets only when non-zero: customer 1 shows 3 booths, 1 contact and 1
    // branch, while customer 2 shows bare captions.
    EXPECT_EQ(panels.texts.value(1), "当前共有 2 条客户记录");
    EXPECT_EQ(panels.texts.value(2), "当前选中 1 条记录");
    EXPECT_EQ(centre.captions.size(), 13);
    EXPECT_EQ(centre.captions.value("Tab_Exhibit"), "参 展[3]");
    EXPECT_EQ(centre.captions.value("Tab_Contact"), "联系人[1]");
    EXPECT_EQ(centre.captions.value("Tab_Fcust"), "分公司[1]");
    EXPECT_EQ(centre.captions.value("Tab_HuiKan"), "会 刊");
    EXPECT_EQ(editor.captions.value("Tab_FCust"), "分公司[1]");
    EXPECT_EQ(editor.captions.value("Tab_Exhibit"), "参 展[3]");

    cust().next();
    EXPECT_EQ(centre.captions.value("Tab_Exhibit"), "参 展");
    EXPECT_EQ(centre.captions.value("Tab_Contact"), "联系人");
    EXPECT_EQ(centre.captions.value("Tab_Fcust"), "分公司");
}

TEST_P(CustomerScroll, TwoSelectedCloseTheDetailsAndKeepTheCaptions)
{
    cust().open();
    const auto before = centre.captions;
    // With two rows selected, scrolling closes the exhibit and branch datasets, leaves contacts
    // open and keeps every caption; one selected reopens them.
    centre.selected = 2;
    cust().next();
    EXPECT_EQ(panels.texts.value(2), "当前选中 2 条记录");
    EXPECT_FALSE(data->dataset("Qry_Exhibit").isOpen());
    EXPECT_FALSE(data->dataset("Qry_FCust").isOpen());
    EXPECT_TRUE(data->dataset("Qry_Contact").isOpen());
    EXPECT_EQ(centre.captions, before);

    centre.selected = 1;
    cust().first();
    EXPECT_TRUE(data->dataset("Qry_Exhibit").isOpen());
    EXPECT_EQ(centre.captions.value("Tab_Exhibit"), "参 展[3]");
}

TEST_P(CustomerScroll, NothingHappensWithoutTheCentreAndRefreshResetsTheSelection)
{
    // With no centre set, the detail datasets stay closed and panel 2 shows the zero-selection
    // text.
    data->setCentre(nullptr);
    cust().open();
    EXPECT_FALSE(data->dataset("Qry_Exhibit").isOpen());
    EXPECT_EQ(panels.texts.value(1), "当前共有 2 条客户记录");
    EXPECT_EQ(panels.texts.value(2), "当前共有0条客户被选中");
}

TEST_P(CustomerScroll, ACommittedWriteShowsInTheListedRowAndTheCurrentTabs)
{
    cust().open(); // customer 1 is current
    const auto mainContact = [&](int row) {
        return cust().textAt(row, cust().fieldIndex("Primary_Contact"));
    };
    QVariantMap contact{{"Name", "李"}, {"Main", 1}};
    // Main=1 makes the new contact the primary one, so the listed row's Primary_Contact follows
    // once the save commits.
    saveContact(conn(), 1, 0, contact, "张三");
    EXPECT_EQ(mainContact(0), "李");
    EXPECT_EQ(data->dataset("Qry_Contact").recordCount(), 2);
    EXPECT_EQ(centre.captions.value("Tab_Contact"), "联系人[2]");
    EXPECT_EQ(editor.captions.value("Tab_Contact"), "联系人[2]");

    // Another listed customer: its row follows, the current one and its tabs stay.
    contact["Name"] = "赵";
    saveContact(conn(), 2, 0, contact, "张三");
    EXPECT_EQ(mainContact(1), "赵");
    EXPECT_EQ(cust().field("CustCode").toInt(), 1);
    EXPECT_EQ(centre.captions.value("Tab_Contact"), "联系人[2]");

    // Undone work is never shown.
    {
        // The transaction ends without a commit, so the save is undone and neither the listed row
        // nor the contact count changes.
        db::Transaction t(conn());
        contact["Name"] = "钱";
        saveContact(conn(), 1, 0, contact, "张三");
    }
    EXPECT_EQ(mainContact(0), "李");
    EXPECT_EQ(data->dataset("Qry_Contact").recordCount(), 2);

    // The highest booth key is one of customer 1's three, so deleting it takes the caption from 3
    // to 2.
    const qint64 booth = conn().scalar("select max(F_Id) from T_Exhibit").toLongLong();
    EXPECT_TRUE(deleteRecord(conn(), RecordKind::Exhibit, booth));
    EXPECT_EQ(centre.captions.value("Tab_Exhibit"), "参 展[2]");
}

CRM_ON_BOTH_ENGINES(CustomerScroll);

} // namespace
