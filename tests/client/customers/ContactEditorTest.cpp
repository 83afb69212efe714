/*
 * Tests contacts at two levels. ContactStore calls saveContact and deleteContact directly: one
 * main contact per customer, the customer's Primary_Contact following it cut to
 * kPrimaryContactBytes GBK bytes, a birthday that can be cleared, text kept verbatim, and a failed
 * statement undoing the whole save. ContactEditor drives the TFrm_AddContact dialog through the
 * main window's AddContact, EditContact and DelContact actions, scripting each dialog with
 * ports.onNextDialog and reading the messages shown through ports. The last test covers the
 * contactChoice picker.
 */
#include "client/core/Pickers.h"
#include "client/customers/ContactStore.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/TFrm_AddContact.h"
#include "client/main/TFrm_Main.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "tests/client/support/FrameTest.h"
#include "tests/support/HostileInputs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace crm;
using namespace crm::client;

namespace {

// The store alone: customers 1 and 2 without contacts.
class ContactStore : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().exec("insert into Custom (CustCode, Company, Primary_Contact) values "
                    "(1, '甲公司', '旧'), (2, '乙公司', '乙')");
    }
    // saveContact with id 0 inserts and returns the new ContactId; Main is passed as 1 or 0 and
    // the owner is Admin.
    qint64 add(const QString& name, bool main, qint64 cust = 1)
    {
        return saveContact(conn(), cust, 0, {{"Name", name}, {"Main", main ? 1 : 0}}, "Admin");
    }
    // Returns the raw Main value, so a NULL stays visible.
    QVariant mainOf(qint64 id)
    {
        return conn().scalar(QString("select Main from Contact where ContactId=%1").arg(id));
    }
    QString primary(int cust = 1)
    {
        return conn()
            .scalar(QString("select Primary_Contact from Custom where CustCode=%1").arg(cust))
            .toString();
    }
};

TEST_P(ContactStore, OneMainContactAtATimeAndTheCustomerNamesIt)
{
    // Saving li as main unmarks wang, which was main a moment before, and Primary_Contact follows
    // the latest main.
    const qint64 wang = add("王", true);
    const qint64 li = add("李", true);
    const qint64 other = add("赵", true, 2); // another customer's main contact stays
    EXPECT_EQ(mainOf(wang).toInt(), 0);
    EXPECT_EQ(mainOf(li).toInt(), 1);
    EXPECT_EQ(primary(), "李");
    EXPECT_EQ(mainOf(other).toInt(), 1);
    EXPECT_EQ(primary(2), "赵");

    // A new contact not marked main stores NULL and leaves the main one alone.
    const qint64 zhang = add("张", false);
    EXPECT_TRUE(mainOf(zhang).isNull());
    EXPECT_EQ(primary(), "李");

    // Ticking an older one moves the mark; unticking the main one leaves no name behind.
    QVariantMap v{{"Name", "王"}, {"Main", 1}};
    // Saving an existing id updates it; the user passed here does not replace the F_User stored
    // when the contact was added, as the last check shows.
    saveContact(conn(), 1, wang, v, "someone else");
    EXPECT_EQ(mainOf(li).toInt(), 0);
    EXPECT_EQ(primary(), "王");
    v["Main"] = 0;
    saveContact(conn(), 1, wang, v, "someone else");
    EXPECT_EQ(mainOf(wang).toInt(), 0);
    // With no contact marked main, Primary_Contact is emptied rather than left on the old name.
    EXPECT_EQ(primary(), "");
    EXPECT_EQ(conn().scalar(QString("select F_User from Contact where ContactId=%1").arg(wang)),
              "Admin");
}

TEST_P(ContactStore, DeletingTheMainContactClearsTheName)
{
    const qint64 wang = add("王", true);
    const qint64 li = add("李", false);
    // Deleting a contact that is not main leaves the name; deleting the main one clears it, and
    // customer 2 is untouched.
    deleteContact(conn(), li);
    EXPECT_EQ(primary(), "王");
    deleteContact(conn(), wang);
    EXPECT_EQ(primary(), "");
    EXPECT_EQ(primary(2), "乙");
}

TEST_P(ContactStore, ALongNameIsCutByGbkBytesInTheCustomerRow)
{
    // Worked case: 20 characters of 2 bytes plus 2 single bytes make 42, and the customer row
    // keeps 15 characters, 30 bytes.
    const QString name = QString(20, QChar(0x738B)) + "ab"; // 42 GBK bytes
    add(name, true);
    EXPECT_EQ(primary(), QString(15, QChar(0x738B)));
    EXPECT_EQ(conn().scalar("select Name from Contact").toString(), name);
    // 14 × 2 + 3 = 31 bytes, one over the 30 kept in the first case, so only c is dropped.
    add(QString(14, QChar(0x738B)) + "abc", true); // 31 bytes: the character that would split
    EXPECT_EQ(primary(), QString(14, QChar(0x738B)) + "ab");
}

TEST_P(ContactStore, ABirthdayCanBeSetAndCleared)
{
    QVariantMap v{{"Name", "王"}, {"Main", 1}, {"Birthday", QDate(1980, 5, 6)}};
    const qint64 id = saveContact(conn(), 1, 0, v, "Admin");
    const QString birthday = QString("select Birthday from Contact where ContactId=%1").arg(id);
    EXPECT_EQ(conn().scalar(birthday).toDate(), QDate(1980, 5, 6));
    // An empty QVariant stores NULL rather than an empty or zero date.
    v["Birthday"] = QVariant();
    saveContact(conn(), 1, id, v, "Admin");
    EXPECT_TRUE(conn().scalar(birthday).isNull());
}

TEST_P(ContactStore, HostileTextsAreStoredVerbatim)
{
    // PostgreSQL is put in the string mode the helper sets, so quotes and backslashes are tried
    // under it as well.
    if (!conn().isSqlite())
        test::makeStringsNonStandard(conn());
    const QStringList hostile =
        QStringList{"O'Brien",      "100%", "a -- b",          "%1 %2",
                    "x\\y'",        "😀",    QString(300, 'x'), "'; drop table Contact; --",
                    "名' or '1'='1"} +
        test::substitutionTexts();
    for (const QString& text : hostile) {
        const QVariantMap v{
            {"Name", text}, {"Email", text}, {"Introduce", text}, {"Company", text}, {"Main", 1}};
        // The same text goes into every field and in as the user, so each column, F_User included,
        // must read back unchanged.
        const qint64 id = saveContact(conn(), 1, 0, v, text);
        const QString row = QString(" from Contact where ContactId=%1").arg(id);
        for (const char* column : {"Name", "Email", "Introduce", "Company", "F_User"})
            EXPECT_EQ(conn().scalar(QString("select %1").arg(column) + row).toString(), text)
                << column << " " << text.toStdString();
        // Primary_Contact must equal the text cut by gbk::leftBytes to kPrimaryContactBytes.
        EXPECT_EQ(primary(), crm::gbk::leftBytes(text, kPrimaryContactBytes));
    }
}

TEST_P(ContactStore, AFailedStatementLeavesNothingWritten)
{
    const qint64 wang = add("王", true);
    // The customer row cannot take the name any more: the contact must not stay either.
    conn().exec("alter table Custom rename column Primary_Contact to Primary_Gone");
    conn().forgetCatalogue();
    // The save fails on the renamed customer column; the count and wang's mark show nothing of it
    // stays, and the failed delete keeps the row.
    EXPECT_THROW(add("李", true), std::exception);
    EXPECT_EQ(conn().scalar("select count(*) from Contact").toInt(), 1);
    EXPECT_EQ(mainOf(wang).toInt(), 1);
    EXPECT_THROW(deleteContact(conn(), wang), std::exception);
    EXPECT_EQ(conn().scalar("select count(*) from Contact").toInt(), 1);
}

CRM_ON_BOTH_ENGINES(ContactStore);

// The editor as the main window opens it, with customer 1 current.
class ContactEditor : public test::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        conn().exec("insert into Custom (CustCode, Company, Address, PostCode, F_Flag) values "
                    "(1, '甲公司', '上海路1号', '200001', 2), (2, '乙公司', '', '', 2)");
        open();
        registerCustomersWindows(main->windows()); // the real editor over the stand-in
        // Ordering Qry_Cust by CustCode makes customer 1 the current customer the editor starts
        // from; ports.shown is emptied so each test reads only its own messages.
        data->dataset("Qry_Contact").open();
        data->dataset("Qry_Cust").setSql("select * from Custom order by CustCode");
        data->dataset("Qry_Cust").open();
        ports.shown.clear();
    }
    // Finds a named child of the dialog and reports the name when it is missing.
    template <class W> static W* child(QDialog& d, const char* name)
    {
        auto* w = d.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void type(QDialog& d, const char* name, const QString& text)
    {
        child<QLineEdit>(d, name)->setText(text);
    }
    static void ok(QDialog& d) { child<QPushButton>(d, "Btn_OK")->click(); }
    QString primary(int cust = 1)
    {
        return conn()
            .scalar(QString("select Primary_Contact from Custom where CustCode=%1").arg(cust))
            .toString();
    }
    int contacts() { return conn().scalar("select count(*) from Contact").toInt(); }
};

TEST_P(ContactEditor, AddsSeveralContactsInARowThroughTheMainWindow)
{
    // The dialog stays open after each save, so one scripted run adds two contacts and then closes
    // it with Rejected.
    ports.onNextDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "添加联系人");
        EXPECT_EQ(child<QPushButton>(d, "Btn_OK")->text(), "新增(&A)");
        EXPECT_EQ(child<QComboBox>(d, "Combo_Cust")->currentText(), "甲公司");
        EXPECT_FALSE(child<QComboBox>(d, "Combo_Cust")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(d, "CB_Main")->isChecked());
        // The spaces are kept: the stored name and Primary_Contact read back as ' 王 ' unchanged.
        type(d, "Edit_Name", " 王 ");
        // The default-address button copies customer 1's address, and its postcode also reaches
        // the contact, as checked after the dialog.
        child<QPushButton>(d, "Btn_DefaultAddress")->click();
        EXPECT_EQ(child<QLineEdit>(d, "Edit_Address")->text(), "上海路1号");
        child<QCheckBox>(d, "CB_Birthday")->setChecked(true);
        child<QDateEdit>(d, "DateTimePicker1")->setDate(QDate(1980, 5, 6));
        d.grab().save(test::scratchDir() + "/contact-editor.png");
        ok(d);
        EXPECT_EQ(ports.lastText(), "添加联系人成功！");
        // The name written before the message, the fields cleared for the next one.
        EXPECT_EQ(primary(), " 王 ");
        EXPECT_EQ(child<QLineEdit>(d, "Edit_Name")->text(), "");
        EXPECT_FALSE(child<QCheckBox>(d, "CB_Birthday")->isChecked());
        type(d, "Edit_Name", "李");
        ok(d);
        return int(QDialog::Rejected);
    });
    action("AddContact")->trigger();
    EXPECT_EQ(contacts(), 2);
    EXPECT_EQ(primary(), "李");
    // The second contact, also ticked main, took the mark from the first.
    EXPECT_EQ(conn().scalar("select count(*) from Contact where Main=1").toInt(), 1);
    EXPECT_EQ(conn().scalar("select Birthday from Contact where Name=' 王 '").toDate(),
              QDate(1980, 5, 6));
    EXPECT_EQ(conn().scalar("select F_User from Contact where Name='李'").toString(), "Admin");
    EXPECT_EQ(conn().scalar("select PostCode from Contact where Name=' 王 '").toString(), "200001");
    EXPECT_EQ(data->dataset("Qry_Contact").recordCount(), 2); // the grids show them at once
}

TEST_P(ContactEditor, EditingUntickedClearsTheMainNameAndTheBirthday)
{
    // A main contact with a birthday, already named by the customer; the requery lets the editor
    // load it.
    conn().exec("insert into Contact (CustCode, Name, Main, Birthday) values "
                "(1, '王', 1, '1980-05-06')");
    conn().exec("update Custom set Primary_Contact='王' where CustCode=1");
    data->dataset("Qry_Contact").requery();
    ports.onNextDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "编辑联系人");
        EXPECT_EQ(child<QLineEdit>(d, "Edit_Name")->text(), "王");
        EXPECT_TRUE(child<QCheckBox>(d, "CB_Main")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "CB_Birthday")->isChecked());
        child<QCheckBox>(d, "CB_Main")->setChecked(false);
        child<QCheckBox>(d, "CB_Birthday")->setChecked(false);
        ok(d);
        EXPECT_EQ(ports.lastText(), "编辑联系人成功！");
        // The edit saves over the same row: Main becomes 0, Birthday NULL and Primary_Contact
        // empty.
        return d.result();
    });
    action("EditContact")->trigger();
    EXPECT_EQ(conn().scalar("select Main from Contact").toInt(), 0);
    EXPECT_TRUE(conn().scalar("select Birthday from Contact").isNull());
    EXPECT_EQ(primary(), "");
}

TEST_P(ContactEditor, TheNavigatorPicksTheContactThatIsSaved)
{
    // 赵 belongs to customer 2, so it must keep its mark while customer 1's moves.
    conn().exec("insert into Contact (CustCode, Name, Main) values (1, '王', 1), (1, '李', 0), "
                "(2, '赵', 1)");
    data->dataset("Qry_Contact").requery();
    ports.onNextDialog([&](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, "Edit_Name")->text(), "王");
        // The navigator steps to the last of customer 1's contacts, and the save must go to the
        // row shown, not to the one the dialog opened on.
        child<QPushButton>(d, "Nav_Last")->click();
        EXPECT_EQ(child<QLineEdit>(d, "Edit_Name")->text(), "李");
        EXPECT_FALSE(child<QCheckBox>(d, "CB_Main")->isChecked());
        child<QCheckBox>(d, "CB_Main")->setChecked(true);
        type(d, "Edit_Tel", "021-1");
        ok(d);
        return d.result();
    });
    action("EditContact")->trigger();
    EXPECT_EQ(conn().scalar("select Name from Contact where Tel='021-1'").toString(), "李");
    EXPECT_EQ(conn().scalar("select Name from Contact where CustCode=1 and Main=1").toString(),
              "李");
    EXPECT_EQ(primary(), "李");
    EXPECT_EQ(conn().scalar("select Main from Contact where Name='赵'").toInt(), 1);
    // Saving moved the telephone and the mark only; no row was added.
    EXPECT_EQ(contacts(), 3);
}

TEST_P(ContactEditor, DeletingTheMainContactThroughTheCommandClearsTheName)
{
    conn().exec("insert into Contact (CustCode, Name, Main) values (1, '王', 1)");
    conn().exec("update Custom set Primary_Contact='王' where CustCode=1");
    data->dataset("Qry_Contact").requery();
    // The delete command asks for confirmation, and the scripted Ok answers it.
    ports.answerNext(QMessageBox::Ok);
    action("DelContact")->trigger();
    EXPECT_EQ(contacts(), 0);
    EXPECT_EQ(primary(), "");
}

TEST_P(ContactEditor, ANewContactStartsEmptyAndEnterMovesOnInsteadOfSaving)
{
    // The position list is filled from zw, so an empty current text below shows the choice was
    // cleared, not that the list is empty.
    ASSERT_GT(conn().scalar("select count(*) from zw").toInt(), 0);
    ports.onNextDialog([&](QDialog& d) {
        // The lists are filled, yet nothing is chosen for the new contact.
        EXPECT_GT(child<QComboBox>(d, "Combo_Zw")->count(), 0);
        EXPECT_EQ(child<QComboBox>(d, "Combo_Zw")->currentText(), "");
        EXPECT_EQ(child<QComboBox>(d, "Combo_Depart")->currentText(), "");
        d.show();
        auto* name = child<QLineEdit>(d, "Edit_Name");
        name->setFocus();
        type(d, "Edit_Name", "王");
        // Return in the name field moves the focus on without saving, so the count stays 0.
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_NE(d.focusWidget(), name);
        EXPECT_EQ(contacts(), 0);
        // On the button Enter presses it.
        child<QPushButton>(d, "Btn_OK")->setFocus();
        QTest::keyClick(child<QPushButton>(d, "Btn_OK"), Qt::Key_Return);
        EXPECT_EQ(ports.lastText(), "添加联系人成功！");
        return int(QDialog::Rejected);
    });
    action("AddContact")->trigger();
    // Position and Department are stored empty or NULL, as nothing was chosen.
    EXPECT_EQ(conn()
                  .scalar("select coalesce(Position,'') || coalesce(Department,'') from "
                          "Contact where Name='王'")
                  .toString(),
              "");
}

TEST_P(ContactEditor, HostileInputsAreStoredVerbatimOrRefused)
{
    if (!conn().isSqlite())
        test::makeStringsNonStandard(conn());
    struct Case
    {
        QString text;
        bool stored;
    };
    // The store keeps 😀 and 300 characters, as its own test shows, but the dialog refuses them
    // with a message; 25 characters still pass.
    const Case cases[] = {{"O'Brien", true},       {"100%", true}, {"a -- b", true},
                          {"%1 x\\y", true},       {"😀", false},   {QString(300, 'x'), false},
                          {QString(25, 'y'), true}};
    for (const Case& c : cases) {
        // Each case starts with no contacts and no messages.
        conn().exec("delete from Contact");
        ports.shown.clear();
        ports.onNextDialog([&](QDialog& d) {
            for (const char* field : {"Edit_Name", "Edit_Tel", "Edit_Email", "Edit_Address"})
                type(d, field, c.text);
            child<QComboBox>(d, "Combo_Zw")->setEditText(c.text);
            child<QPlainTextEdit>(d, "Memo1")->setPlainText(c.text);
            ok(d);
            return int(QDialog::Rejected);
        });
        action("AddContact")->trigger();
        ASSERT_FALSE(ports.shown.empty());
        // Stored texts must read back in every column the dialog filled; refused ones show a
        // message other than success and write nothing.
        if (c.stored) {
            EXPECT_EQ(ports.lastText(), "添加联系人成功！") << c.text.toStdString();
            for (const char* column : {"Name", "Tel", "Email", "Address", "Position", "Introduce"})
                EXPECT_EQ(conn().scalar(QString("select %1 from Contact").arg(column)), c.text)
                    << column;
            EXPECT_EQ(primary(), crm::gbk::leftBytes(c.text, kPrimaryContactBytes));
        } else {
            EXPECT_NE(ports.lastText(), "添加联系人成功！") << c.text.toStdString();
            EXPECT_EQ(contacts(), 0) << c.text.toStdString();
        }
    }
}

TEST_P(ContactEditor, RefusesWithoutACustomerOrAConfiguredField)
{
    // The T_MustField row makes Edit_Email required on the form named 联系人信息, and the message is
    // built from its F_FieldMean.
    conn().exec("insert into T_MustField (F_FormName, F_FieldControl, F_FieldMean, "
                "F_IFMustWrite) values ('联系人信息', 'Edit_Email', '电子信箱', 1)");
    ports.onNextDialog([&](QDialog& d) {
        type(d, "Edit_Name", "王");
        ok(d);
        EXPECT_EQ(ports.lastText(), "电子信箱不能为空");
        type(d, "Edit_Email", "wang@example.com");
        // Emptying Qry_Cust leaves the editor with no current customer, so the next save is
        // refused even with the email filled.
        data->dataset("Qry_Cust").setSql("select * from Custom where 1=0");
        data->dataset("Qry_Cust").open();
        ok(d);
        EXPECT_EQ(ports.lastText(), "该客户不存在，请先添加该客户！");
        return int(QDialog::Rejected);
    });
    action("AddContact")->trigger();
    EXPECT_EQ(contacts(), 0);
}

TEST_P(ContactEditor, AFailedSaveIsShownAndLeavesNothing)
{
    // With Primary_Contact renamed the save fails: exactly one message is shown, not a success,
    // and no contact stays.
    conn().exec("alter table Custom rename column Primary_Contact to Primary_Gone");
    conn().forgetCatalogue();
    ports.onNextDialog([&](QDialog& d) {
        type(d, "Edit_Name", "王");
        ok(d);
        EXPECT_EQ(ports.shown.size(), 1u);
        EXPECT_FALSE(ports.lastText().contains("成功")) << ports.lastText().toStdString();
        EXPECT_EQ(child<QLineEdit>(d, "Edit_Name")->text(), "王"); // kept for another try
        return int(QDialog::Rejected);
    });
    action("AddContact")->trigger();
    EXPECT_EQ(contacts(), 0);
}

TEST_P(ContactEditor, TheContactChoiceAnswersOneTwoOrNothing)
{
    ports.onNextDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "导出联系人邮箱");
        EXPECT_EQ(d.findChild<QRadioButton*>("Radio_1")->text(), "只导主联系人邮箱");
        d.findChild<QRadioButton*>("Radio_1")->setChecked(true);
        d.findChild<QPushButton*>("Btn_OK")->click();
        return d.result();
    });
    // Radio_1 is the second item and the answer is choice 2, so choices count from one; a rejected
    // dialog gives no value.
    const auto picked = main->windows().pickers().contactChoice(
        *main, {.caption = "导出联系人邮箱",
                .items = {"全部联系人邮箱", "只导主联系人邮箱", "不导出联系人邮箱"}});
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->choice, 2);
    ports.onNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(main->windows().pickers().contactChoice(*main).has_value());
}

CRM_ON_BOTH_ENGINES(ContactEditor);

} // namespace
