/*
 * Tests favourite folders. Folders live in T_Stow, keyed in practice by name and owning user, and
 * T_CltStow memberships point at a folder by that name and user, not by its id. The Favourites
 * fixture seeds two users with a same-named folder and calls the favourites functions directly;
 * these return an empty string on success or the message to show. It also drives TFrm_Stow through
 * its buttons under chosen rights. FolderWindow reaches the same window through the main command
 * and the folder picker.
 */
#include "client/core/Names.h"
#include "client/core/SessionContext.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/FolderStore.h"
#include "client/customers/TFrm_Stow.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <future>

using namespace crm;
using namespace crm::client;
namespace fav = crm::client::favourites;

namespace {

// Folders of two salesmen with the same name, each with its own members.
class Favourites : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* user : {"张三", "李四"})
            conn().exec(QStringLiteral("insert into admin (UserName, Password, PartName, "
                                       "F_Project, Permit, IsUser) values (%1, '', '普通用户', "
                                       "'默认项目组', 1, 1)")
                            .arg(sql::q(QString::fromUtf8(user))));
        // 张三 and 李四 each own a folder named 重点, and 张三 also owns 展会. Members 1 and 2 belong to
        // 张三's 重点, 3 to 李四's, and 4 to 展会.
        zhangId = folder("重点", "张三");
        liId = folder("重点", "李四");
        otherId = folder("展会", "张三");
        member(1, "重点", "张三");
        member(2, "重点", "张三");
        member(3, "重点", "李四");
        member(4, "展会", "张三");
        session.userName = "Admin";
        session.roleName = "超级管理员";
        session.rights.fill(true);
    }
    qint64 folder(const QString& name, const QString& user)
    {
        // Returns the generated F_ID of the new folder.
        return conn().insert(QStringLiteral("insert into T_Stow (F_Name, F_User, F_Mem) values "
                                            "(%1, %2, '')")
                                 .arg(sql::q(name), sql::q(user)),
                             "F_ID");
    }
    void member(int code, const QString& folderName, const QString& user)
    {
        conn().exec(QStringLiteral("insert into T_CltStow (F_CltCode, F_Stow, F_User) values "
                                   "(%1, %2, %3)")
                        .arg(QString::number(code), sql::q(folderName), sql::q(user)));
    }
    int count(const QString& sqlText) { return conn().scalar(sqlText).toInt(); }
    // Memberships of no folder.
    int orphans()
    {
        // Memberships are joined to folders by name and user, so a zero count after a rename, move
        // or delete means every membership followed its folder.
        return count("select count(*) from T_CltStow c where not exists (select 1 from T_Stow s "
                     "where s.F_Name=c.F_Stow and s.F_User=c.F_User)");
    }
    QStringList members(const QString& folderName, const QString& user)
    {
        QStringList codes;
        auto q = conn().query(QStringLiteral("select F_CltCode from T_CltStow where F_Stow=%1 and "
                                             "F_User=%2 order by F_CltCode")
                                  .arg(sql::q(folderName), sql::q(user)));
        while (q.next())
            codes << q.value(0).toString();
        return codes;
    }

    std::unique_ptr<TFrm_Stow> open(bool picking = false)
    {
        // Picking must be set before prepare. Without picking, Btn_Select stays hidden, as the
        // window test checks.
        auto w = std::make_unique<TFrm_Stow>(conn(), session);
        w->setPicking(picking);
        w->prepare();
        return w;
    }
    template <class T> static T* child(const QWidget& w, const char* name)
    {
        // EXPECT_NE reports the missing widget by name, but the null pointer is still returned to
        // the caller.
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(const QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }
    static bool enabled(const QWidget& w, const char* name)
    {
        return child<QPushButton>(w, name)->isEnabled();
    }
    static void selectFolder(TFrm_Stow& w, qint64 id)
    {
        // Locating the row makes it current, which fills E_Name and Combo_User from that folder.
        ASSERT_TRUE(w.grid()->dataset()->locate("F_ID", id));
    }

    test::ScriptedPorts ports;
    SessionContext session;
    qint64 zhangId = 0, liId = 0, otherId = 0;
};

TEST_P(Favourites, RenameAndMoveCarryTheMembersAndTouchNoOtherUser)
{
    // The name is stored trimmed, and 张三's memberships are renamed with it while 李四's same-named
    // folder stays as it was.
    EXPECT_EQ(fav::updateFolder(conn(), zhangId, {"  客户A  ", "张三", "备注"}), "");
    EXPECT_EQ(members("客户A", "张三"), (QStringList{"1", "2"}));
    EXPECT_EQ(members("重点", "李四"), (QStringList{"3"})); // the other user's twin untouched
    EXPECT_EQ(conn()
                  .scalar("select F_Name from T_Stow where F_ID=" + QString::number(zhangId))
                  .toString(),
              "客户A");

    // Moved to another user: the members go along.
    EXPECT_EQ(fav::updateFolder(conn(), zhangId, {"客户A", "李四", ""}), "");
    EXPECT_EQ(members("客户A", "李四"), (QStringList{"1", "2"}));
    EXPECT_TRUE(members("客户A", "张三").isEmpty());
    EXPECT_EQ(members("展会", "张三"), (QStringList{"4"}));
    EXPECT_EQ(orphans(), 0);
}

TEST_P(Favourites, NamesAreUniquePerUserAndTrimmed)
{
    const QString taken = "业务员张三已经有名为“展会”的收藏夹！";
    // The name check trims both the name and the user, so padded values still clash with 展会.
    EXPECT_EQ(fav::addFolder(conn(), {" 展会 ", "张三", ""}), taken);
    EXPECT_EQ(fav::addFolder(conn(), {"展会", "  张三", ""}), taken);
    EXPECT_EQ(fav::updateFolder(conn(), zhangId, {"展会 ", "张三", ""}), taken);
    EXPECT_EQ(members("重点", "张三"), (QStringList{"1", "2"})); // nothing moved
    qint64 id = 0;
    // The same name under another user is allowed; the id is written through the pointer, and the
    // stored name is trimmed.
    EXPECT_EQ(fav::addFolder(conn(), {" 展会 ", "李四", " 备注 "}, &id), ""); // another user
    EXPECT_EQ(
        conn().scalar("select F_Name from T_Stow where F_ID=" + QString::number(id)).toString(),
        "展会");
    EXPECT_EQ(fav::addFolder(conn(), {"   ", "张三", ""}), "收藏夹名称不能为空");
    EXPECT_EQ(fav::addFolder(conn(), {"新的", "", ""}), "业务员不能为空");
    EXPECT_EQ(fav::userFolders(conn(), "张三"), (QStringList{"重点", "展会"}));
}

TEST_P(Favourites, TwoClientsAddingTheSameNameMakeOneFolder)
{
    // The first client's write is still open when the second one checks the name.
    db::Transaction first(conn());
    // The first insert stays uncommitted while the second thread checks the name.
    ASSERT_EQ(fav::addFolder(conn(), {"同时", "张三", ""}), "");
    std::promise<void> started;
    auto second = std::async(std::launch::async, [&] {
        db::Connection other; // a connection belongs to the thread that opened it
        if (!other.open(settings()))
            return QStringLiteral("no connection");
        // Signalled only after the connection opens, so the 500 ms wait below measures addFolder
        // alone. A timeout shows the second client blocks until the first commits, then sees the
        // name and refuses it.
        started.set_value();
        return fav::addFolder(other, {"同时 ", "张三", ""});
    });
    started.get_future().wait();
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    first.commit();
    EXPECT_EQ(second.get(), "业务员张三已经有名为“同时”的收藏夹！");
    EXPECT_EQ(count("select count(*) from T_Stow where F_Name='同时'"), 1);
}

TEST_P(Favourites, DeleteRemovesItsMembersOnly)
{
    // A membership written with blanks around the name still belongs to the folder.
    member(5, " 重点 ", "张三");
    EXPECT_EQ(fav::deleteFolder(conn(), zhangId), "");
    EXPECT_EQ(count("select count(*) from T_CltStow where F_User='张三'"), 1); // 展会's
    EXPECT_EQ(members("重点", "李四"), (QStringList{"3"}));
    EXPECT_EQ(count("select count(*) from T_Stow"), 2);
    EXPECT_EQ(orphans(), 0);
    // Deleted by someone else meanwhile.
    EXPECT_EQ(fav::deleteFolder(conn(), zhangId), "该收藏夹已被删除，请刷新后再试！");
    EXPECT_EQ(fav::updateFolder(conn(), zhangId, {"x", "张三", ""}),
              "该收藏夹已被删除，请刷新后再试！");
}

TEST_P(Favourites, TheWindowRenamesAndDeletes)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "收藏夹管理");
    // The footer shows the row count in column 1 and its label in column 0.
    EXPECT_EQ(w->grid()->dataset()->recordCount(), 3); // every user's, for a super administrator
    EXPECT_EQ(w->grid()->footerText(1), "3");
    EXPECT_EQ(w->grid()->footerText(0), "合计");
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_Select")->isVisibleTo(w.get()));
    EXPECT_FALSE(enabled(*w, "Btn_Save"));

    selectFolder(*w, zhangId);
    EXPECT_EQ(child<QLineEdit>(*w, "E_Name")->text(), "重点");
    EXPECT_EQ(child<QComboBox>(*w, "Combo_User")->currentText(), "张三");
    // While editing, Btn_Add and the grid are disabled until Save or Cancel.
    click(*w, "Btn_Edit");
    EXPECT_FALSE(enabled(*w, "Btn_Add"));
    EXPECT_FALSE(w->grid()->isEnabled());
    child<QLineEdit>(*w, "E_Name")->setText("重要客户");
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(members("重要客户", "张三"), (QStringList{"1", "2"}));
    EXPECT_EQ(w->grid()->dataset()->fieldText("F_Name"), "重要客户");

    // No keeps all three folders; only Yes deletes the folder and its members.
    ports.answerNext(QMessageBox::No);
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.shown.back().caption, "删除记录");
    EXPECT_EQ(ports.lastText(), "您确定要删除这条记录吗？");
    EXPECT_EQ(count("select count(*) from T_Stow"), 3);
    ports.answerNext(QMessageBox::Yes);
    click(*w, "Btn_Delete");
    EXPECT_EQ(count("select count(*) from T_Stow"), 2);
    EXPECT_TRUE(members("重要客户", "张三").isEmpty());
    EXPECT_EQ(w->grid()->dataset()->recordCount(), 2);
    EXPECT_EQ(orphans(), 0);
}

TEST_P(Favourites, RightsAndOwnFoldersForAnOrdinaryUser)
{
    session.userName = "张三";
    session.roleName = "普通用户";
    session.permit = 1;
    session.rights.fill(false);
    // Right 3 allows editing and right 2 adding. Btn_Add must stay disabled after cancelling or
    // saving, so those paths restore the buttons from the rights.
    session.rights[3] = true; // may edit, may not add
    auto w = open();
    // An ordinary user sees only their own two folders, and the user combo is locked to their
    // name.
    EXPECT_EQ(w->grid()->dataset()->recordCount(), 2);
    auto* user = child<QComboBox>(*w, "Combo_User");
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(user->currentText(), "张三");
    EXPECT_FALSE(enabled(*w, "Btn_Add"));
    EXPECT_TRUE(enabled(*w, "Btn_Edit"));
    click(*w, "Btn_Edit");
    click(*w, "Btn_Cancel");
    EXPECT_FALSE(enabled(*w, "Btn_Add")); // not after cancelling
    click(*w, "Btn_Edit");
    click(*w, "Btn_Save");
    EXPECT_FALSE(enabled(*w, "Btn_Add")); // nor after saving
    EXPECT_TRUE(enabled(*w, "Btn_Edit"));

    session.rights[2] = true;
    session.rights[3] = false;
    auto adding = open();
    EXPECT_FALSE(enabled(*adding, "Btn_Edit"));
    click(*adding, "Btn_Add");
    child<QLineEdit>(*adding, "E_Name")->setText("新客户");
    click(*adding, "Btn_Save");
    EXPECT_EQ(count("select count(*) from T_Stow where F_Name='新客户' and F_User='张三'"), 1);
    EXPECT_FALSE(enabled(*adding, "Btn_Edit"));
}

TEST_P(Favourites, HostileTextsAreStoredVerbatimOrRefused)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    const struct
    {
        QString text;
        bool stored;
    } cases[] = {
        {"O'Brien's \"夹\"", true}, {"100% 折扣_夹", true}, {"a -- b; drop table T_Stow", true},
        {"反斜杠\\夹", true},       {"表情😀夹", false},     {QString(300, QChar(u'夹')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        // Each text is tried as the name and as the memo. In the memo case the name is made unique
        // from the row count, so only the memo can be refused.
        for (const char* field : {"E_Name", "E_Mem"}) {
            ports.shown.clear();
            const int before = count("select count(*) from T_Stow");
            auto w = open();
            click(*w, "Btn_Add");
            child<QLineEdit>(*w, "E_Name")->setText(c.text);
            if (QByteArray(field) == "E_Mem") {
                child<QLineEdit>(*w, "E_Name")->setText("备注用 " + QString::number(before));
                child<QLineEdit>(*w, "E_Mem")->setText(c.text);
            }
            click(*w, "Btn_Save");
            const QString column = QByteArray(field) == "E_Name" ? "F_Name" : "F_Mem";
            // Accepted texts are shown and stored unchanged; refused ones raise exactly one
            // message and add no row.
            if (c.stored) {
                EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
                EXPECT_EQ(w->grid()->dataset()->fieldText(column), c.text);
                EXPECT_EQ(
                    count("select count(*) from T_Stow where " + column + "=" + sql::q(c.text)), 1);
            } else {
                EXPECT_EQ(ports.shown.size(), 1u);
                EXPECT_EQ(count("select count(*) from T_Stow"), before);
            }
        }
    }
}

CRM_ON_BOTH_ENGINES(Favourites);

class FolderWindow : public test::FrameTest
{
protected:
    void openFrame()
    {
        open();
        registerCustomersWindows(main->windows());
        main->session().roleName = "超级管理员";
        main->session().rights.fill(true);
        // One folder belongs to another user and one to Admin, so a picker limited to the user's
        // own folders lists exactly one.
        conn().exec("insert into T_Stow (F_Name, F_User) values ('别人的', '张三')");
        conn().exec("insert into T_Stow (F_Name, F_User) values ('我的', 'Admin')");
    }
};

TEST_P(FolderWindow, TheMainWindowsCommandKeepsFolders)
{
    openFrame();
    QAction* command = action(names::A_Stow);
    ASSERT_TRUE(command->isEnabled());
    // The script adds and saves a folder inside the dialog, then rejects it; the saved row must
    // remain under Admin.
    ports.onNextDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "收藏夹管理");
        d.findChild<QPushButton*>("Btn_Add")->click();
        d.findChild<QLineEdit*>("E_Name")->setText("新展会客户");
        d.findChild<QPushButton*>("Btn_Save")->click();
        return int(QDialog::Rejected);
    });
    command->trigger();
    EXPECT_EQ(conn()
                  .scalar("select count(*) from T_Stow where F_Name='新展会客户' and "
                          "F_User='Admin'")
                  .toInt(),
              1);
}

TEST_P(FolderWindow, ThePickerOffersTheOwnFoldersAndReturnsTheChosenOne)
{
    openFrame();
    int listed = -1;
    ports.onNextDialog([&](QDialog& d) {
        EXPECT_TRUE(d.findChild<QPushButton*>("Btn_Select")->isVisibleTo(&d));
        auto* grid = d.findChild<ui::DataGrid*>("Grid_Stow");
        listed = grid->dataset()->recordCount();
        // Double-clicking row 0 picks the only listed folder, Admin's 我的.
        emit grid->rowDoubleClicked(0);
        return d.result();
    });
    const auto picked = main->windows().pickers().favouriteFolder(*main);
    EXPECT_EQ(listed, 1); // a super administrator too picks only from the own folders
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, "我的");
    EXPECT_GT(picked->id, 0);

    // Rejecting the picker yields no folder.
    ports.onNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(main->windows().pickers().favouriteFolder(*main).has_value());
}

CRM_ON_BOTH_ENGINES(FolderWindow);

} // namespace
