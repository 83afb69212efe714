/*
 * Tests TFrm_Softinfo, the dialog that edits the single Info record, its module switches and the
 * must-fill and show flags of T_MustField. The fixture opens a Dataset on Info and hands it to the
 * dialog, which must leave that shared record matching the database after saves and failed saves
 * alike. The modulesChanged callback counts how often the dialog reports changed switches. Each
 * test sets widgets found by object name, clicks Btn_OK, and then reads the messages from the
 * scripted ports and the values straight from the database.
 */
#include "client/core/TFrm_Softinfo.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "tests/client/rights/RightsFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>

#include <memory>

using namespace crm;
using namespace crm::client;

namespace {

class Softinfo : public test::RightsTest
{
protected:
    // The dataset is opened once per test, before any dialog exists, so tests can requery it after
    // changing Info directly.
    void SetUp() override
    {
        RightsTest::SetUp();
        company = std::make_unique<db::Dataset>(&conn());
        company->setSql("select * from Info");
        company->open();
    }
    // The callback is installed before prepare; tests that need a different one replace it on the
    // returned dialog.
    std::unique_ptr<TFrm_Softinfo> open()
    {
        auto w = std::make_unique<TFrm_Softinfo>(conn(), session, nullptr, company.get());
        w->setModulesChanged([this] { ++applied; });
        w->prepare();
        return w;
    }
    // Dereferences the lookup, so the named list must exist on the dialog.
    static QListWidget& list(const QWidget& w, const char* name)
    {
        return *w.findChild<QListWidget*>(QString::fromLatin1(name));
    }
    static QStringList entries(const QListWidget& l)
    {
        QStringList out;
        for (int i = 0; i < l.count(); ++i)
            out << l.item(i)->text();
        return out;
    }
    // Fails the test unless exactly one entry has the text; on failure the ASSERT returns early
    // and leaves every check state unchanged.
    static void setEntry(QListWidget& l, const QString& text, bool on)
    {
        const auto found = l.findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The column name goes into the statement unquoted, while form and meaning are quoted values;
    // the result is read as an integer flag.
    int flag(const char* column, const char* form, const char* meaning)
    {
        return count(QStringLiteral("select %1 from T_MustField where F_FormName=%2 and "
                                    "F_FieldMean=%3")
                         .arg(QString::fromLatin1(column), sql::q(QString::fromUtf8(form)),
                              sql::q(QString::fromUtf8(meaning))));
    }

    std::unique_ptr<db::Dataset> company;
    int applied = 0;
};

TEST_P(Softinfo, OffersOnlyTheControllableFields)
{
    conn().exec("update Info set company='本单位', F_Day=7, F_UseHuikan=0");
    company->requery();
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "用户信息设置");
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit_Company")->text(), "本单位");
    EXPECT_EQ(w->findChild<QSpinBox*>("Edit_Day")->value(), 7);
    EXPECT_FALSE(w->findChild<QCheckBox*>("chk_UseHuikan")->isChecked());
    EXPECT_TRUE(w->findChild<QCheckBox*>("chk_UseFinance")->isChecked());

    // The two lists offer different fields: 输入时间 can only be shown or hidden, 备注 and 联系人信息--姓名 can
    // only be made must-fill, and 邮编 and 母公司号 are offered in neither.
    const QStringList must = entries(list(*w, "CheckList_MustField"));
    const QStringList shown = entries(list(*w, "CheckList_ShowField"));
    for (const char* never : {"客户信息--邮编", "客户信息--母公司号"}) {
        EXPECT_FALSE(must.contains(QString::fromUtf8(never))) << never;
        EXPECT_FALSE(shown.contains(QString::fromUtf8(never))) << never;
    }
    EXPECT_FALSE(must.contains("客户信息--输入时间"));
    EXPECT_TRUE(shown.contains("客户信息--输入时间"));
    EXPECT_TRUE(must.contains("客户信息--备注"));
    EXPECT_FALSE(shown.contains("客户信息--备注"));
    EXPECT_TRUE(must.contains("联系人信息--姓名"));
    EXPECT_FALSE(shown.contains("联系人信息--姓名"));
    // 公司名称 starts ticked as must-fill.
    EXPECT_EQ(
        list(*w, "CheckList_MustField").item(must.indexOf("客户信息--公司名称"))->checkState(),
        Qt::Checked);
}

TEST_P(Softinfo, SavingStoresTheRecordAndSwitchesTheModulesAtOnce)
{
    // All modules start on, so the one switch turned off below is the only change the callback can
    // report.
    session.modules.fill(true);
    auto w = open();
    // Leading and trailing spaces are expected to be trimmed, while the inner quotes and spaces
    // are kept.
    w->findChild<QLineEdit*>("Edit_Company")->setText("  展览 'O' 公司  ");
    w->findChild<QLineEdit*>("Edit_Tel")->setText("010-1234");
    w->findChild<QSpinBox*>("Edit_Day")->setValue(0);
    w->findChild<QSpinBox*>("Edit_ReleaseWarnDays")->setValue(3);
    w->findChild<QCheckBox*>("chk_UseHuikan")->setChecked(false);
    setEntry(list(*w, "CheckList_MustField"), "联系人信息--职务", true);
    setEntry(list(*w, "CheckList_ShowField"), "客户信息--传真", false);
    w->findChild<QPushButton*>("Btn_OK")->click();

    EXPECT_EQ(ports.texts(), QStringList{"修改成功!"});
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(text("select company from Info"), "展览 'O' 公司");
    // The shared dataset shows the new value without a requery.
    EXPECT_EQ(company->fieldText("company"), "展览 'O' 公司");
    EXPECT_EQ(text("select tel from Info"), "010-1234");
    EXPECT_EQ(count("select F_Day from Info"), 0);
    EXPECT_EQ(count("select F_ReleaseWarnDays from Info"), 3);
    EXPECT_EQ(count("select F_UseHuikan from Info"), 0);
    EXPECT_EQ(applied, 1);
    // Unticking chk_UseHuikan is the only switch change, and modules[1] is the one expected off.
    EXPECT_FALSE(session.modules[1]);
    EXPECT_TRUE(session.modules[0]);
    EXPECT_EQ(flag("F_IFMustWrite", "联系人信息", "职务"), 1);
    EXPECT_EQ(flag("F_IFMustWrite", "联系人信息", "姓名"), 1); // other forms keep their state
    EXPECT_EQ(flag("F_IsShow", "客户信息", "传真"), 0);
}

TEST_P(Softinfo, HidingAMustFillFieldIsRefusedWithItsName)
{
    auto w = open();
    QListWidget& shown = list(*w, "CheckList_ShowField");
    // 客户编号 comes before 公司名称 and 电话 after it: the expectations show the flags written in list
    // order up to the conflict, so 客户编号 ends up hidden and 电话 stays shown.
    setEntry(shown, "客户信息--客户编号", false); // before 公司名称 in the list
    setEntry(shown, "客户信息--公司名称", false);
    setEntry(shown, "客户信息--电话", false); // after it
    w->findChild<QCheckBox*>("chk_UseHotel")->setChecked(false);
    w->findChild<QPushButton*>("Btn_OK")->click();

    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "公司名称已经被设置为必输字段，不能被隐藏！");
    EXPECT_EQ(ports.shown[0].caption, "提示信息");
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(flag("F_IsShow", "客户信息", "客户编号"), 0);
    EXPECT_EQ(flag("F_IsShow", "客户信息", "公司名称"), 1);
    EXPECT_EQ(flag("F_IsShow", "客户信息", "电话"), 1);
    // The company record and the switches were stored before the refusal.
    EXPECT_EQ(count("select F_UseHotel from Info"), 0);
    EXPECT_EQ(applied, 1);

    // Unticking the must-fill entry as well lets the same save through.
    ports.shown.clear();
    // Clearing the must-fill tick removes the conflict, and the same save then hides both 公司名称 and
    // 电话.
    setEntry(list(*w, "CheckList_MustField"), "客户信息--公司名称", false);
    w->findChild<QPushButton*>("Btn_OK")->click();
    EXPECT_EQ(ports.texts(), QStringList{"修改成功!"});
    EXPECT_EQ(flag("F_IsShow", "客户信息", "公司名称"), 0);
    EXPECT_EQ(flag("F_IFMustWrite", "客户信息", "公司名称"), 0);
    EXPECT_EQ(flag("F_IsShow", "客户信息", "电话"), 0);
}

TEST_P(Softinfo, AFailedSaveLeavesTheSharedRecordAsStored)
{
    auto w = open();
    w->findChild<QLineEdit*>("Edit_Company")->setText("新名称");
    // Info can still be written but the flag writes fail, so the save must roll back the company
    // name as well.
    conn().exec("drop table T_MustField"); // the field flags cannot be written
    w->findChild<QPushButton*>("Btn_OK")->click();

    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
    EXPECT_NE(w->result(), QDialog::Accepted);
    const QString stored = text("select company from Info");
    EXPECT_NE(stored, "新名称");
    // The main window reads the company from this record: it must not show the rolled-back name.
    EXPECT_EQ(company->fieldText("company"), stored);
    // A failed save reports no module change.
    EXPECT_EQ(applied, 0);
}

TEST_P(Softinfo, AFailureOfTheMainWindowAfterSavingIsShown)
{
    auto w = open();
    // An exception from the callback, thrown after the data is stored, is caught and shown as a
    // critical message carrying its text.
    w->setModulesChanged([] { throw db::DbError(QStringLiteral("主窗口出错")); });
    w->findChild<QPushButton*>("Btn_OK")->click();

    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_TRUE(ports.shown[0].text.contains("主窗口出错"));
    EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
}

TEST_P(Softinfo, CheckListsShowWholeEntries)
{
    // Long entries such as 客户信息--公司/产品简介 were cut at a third of the list's width.
    conn().exec("update T_MustField set F_FieldMean='公司/产品简介及主要经营范围说明' where "
                "F_FormName='联系人信息' and F_FieldControl='Memo1'");
    auto w = open();
    // A fixed size and a shown window give the lists a real layout to measure.
    w->resize(660, 440);
    w->show();
    for (const char* name : {"CheckList_MustField", "CheckList_ShowField"}) {
        SCOPED_TRACE(name);
        QListWidget& l = list(*w, name);
        // Each list's page is brought to the front and events are processed, so its item
        // rectangles are laid out.
        w->findChild<QTabWidget*>("PageControl1")->setCurrentWidget(l.parentWidget());
        QCoreApplication::processEvents();
        ASSERT_GT(l.count(), 0);
        const int indicator = l.style()->pixelMetric(QStyle::PM_IndicatorWidth);
        for (int i = 0; i < l.count(); ++i) {
            const QListWidgetItem* item = l.item(i);
            // Every row must be at least as wide as its text plus the check indicator.
            EXPECT_GE(l.visualItemRect(item).width(),
                      l.fontMetrics().horizontalAdvance(item->text()) + indicator)
                << item->text().toStdString();
        }
    }
}

TEST_P(Softinfo, HostileTextsAreStoredVerbatimOrRefused)
{
    // 300 characters exceed the limits of both columns.
    const QString longText(300, QLatin1Char('x'));
    const QString inputs[] = {"O'Brien",
                              "100%",
                              "a -- b",
                              "%1",
                              "x'); delete from Info; --",
                              QString::fromUtf8("\xE2\x82\xAC"),
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              longText};
    for (const QString& input : inputs) {
        for (const char* field : {"Edit_Company", "Edit_PostCode"}) {
            SCOPED_TRACE(std::string(field) + ": " + input.left(20).toStdString());
            const QString column = field == std::string("Edit_Company") ? "company" : "postcode";
            // Limits are counted in GBK bytes: 200 for company and 10 for postcode.
            const int limit = column == "company" ? 200 : 10;
            const QString before = text("select " + column + " from Info");
            ports.shown.clear();
            auto w = open();
            w->findChild<QLineEdit*>(field)->setText(input);
            w->findChild<QPushButton*>("Btn_OK")->click();
            ASSERT_EQ(ports.shown.size(), 1u);
            // An input fits when GBK round-trips it and its GBK length is within the limit. For
            // example, "x'); delete from Info; --" is 25 bytes, so it can be stored as company but
            // is refused as postcode.
            const bool fits =
                gbk::decode(gbk::encode(input)) == input && gbk::byteLength(input) <= limit;
            if (fits) {
                EXPECT_EQ(ports.lastText(), "修改成功!");
                EXPECT_EQ(text("select " + column + " from Info"), input);
            } else {
                // A refusal is a non-critical message, and the stored value stays as it was
                // before.
                EXPECT_NE(ports.shown[0].icon, QMessageBox::Critical);
                EXPECT_EQ(w->result(), QDialog::Rejected);
                EXPECT_EQ(text("select " + column + " from Info"), before);
            }
        }
    }
    // No input, including the one that looks like an injected statement, removed or added Info
    // rows.
    EXPECT_EQ(count("select count(*) from Info"), 1);
}

CRM_ON_BOTH_ENGINES(Softinfo);

} // namespace
