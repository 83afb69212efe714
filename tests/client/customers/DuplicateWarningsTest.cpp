/*
 * Tests the duplicate-customer warnings attached to a customer editor, and the substring search
 * beneath them, on both database engines. Each DuplicateWarningsTest builds a main window over a
 * connected database and seeds eight customers across two project groups, the recycle bin and
 * several owners. It then drives a bare EditorForm with focus-out, mouse-release and label
 * double-click events. Scripted ports answer the message boxes and the duplicate list dialog, and
 * every jumpRequested code is collected in jumps. SubstringSearchTest compares substringCondition
 * with a plain escaped like, before and after inserts, updates and deletes, and checks that the
 * query plans use the index tables.
 */
#include "client/customers/DuplicateWarnings.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/DuplicateChecks.h"
#include "client/customers/TFrm_SelectCust.h"
#include "client/main/TFrm_Main.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/ClientTest.h"
#include "tests/support/HostileInputs.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

using namespace crm;
using namespace crm::client;
using namespace crm::client::customers;

namespace {

// The default project group. Seeded rows and the editor's project combo both use it, so lookups
// share one group unless a test moves the form or a customer elsewhere.
const QString kP = QStringLiteral("默认项目组");

// One seeded row. The defaults put it in group kP, outside the recycle bin, owned by Admin, with
// repeat 0. Customer 8 has repeat 0 and is kept out of the duplicate group despite a shared
// telephone.
struct Customer
{
    qint64 code;
    QString company;
    QString project = kP;
    int trash = 0;
    QString user = QStringLiteral("Admin");
    int repeat = 0;
    QString tel = {};
    QString address = {};
};

void addCustomer(db::Connection& c, const Customer& x)
{
    // F_Keyname is computed by RemoveKeyWords in SQL from the same quoted company, so stored key
    // names come from the database function the checks compare against. QString::arg replaces both
    // %2 markers with the one quoted value.
    c.exec(QStringLiteral("insert into Custom (CustCode, Company, F_Keyname, F_Project, Trash, "
                          "F_User, F_Repeat, Tel, Address) values (%1, %2, RemoveKeyWords(%2), "
                          "%3, %4, %5, %6, %7, %8)")
               .arg(sql::num(x.code), sql::q(x.company), sql::q(x.project),
                    sql::num(qint64(x.trash)), sql::q(x.user), sql::num(qint64(x.repeat)),
                    sql::q(x.tel), sql::q(x.address)));
}

// A form holding just the controls the warnings use, named as in the customer editor.
struct EditorForm : QWidget
{
    // Adds the code field and an editable project combo, then one grid row per label and field
    // pair. Memo1 and E_Mem become QPlainTextEdit, every other field a QLineEdit. colourOf and
    // doubleClick find the labels by these object names, so a renamed entry here breaks those
    // lookups.
    EditorForm()
    {
        auto* grid = new QGridLayout(this);
        int row = 0;
        grid->addWidget(code = named<QLineEdit>("Edit_Code"), row++, 1);
        project = named<QComboBox>("C_Project");
        project->setEditable(true);
        grid->addWidget(project, row++, 1);
        const std::pair<const char*, const char*> fields[] = {
            {"lbl_Com", "Edit_Com"},         {"lbl_Name1", "E_Name1"},
            {"lbl_Address", "Edit_Address"}, {"lbl_EngAddress", "EDit_EngAddress"},
            {"lbl_Tel", "Edit_tel"},         {"lbl_Fax", "Edit_Fax"},
            {"lbl_Introduce", "Memo1"},      {"lbl_Email", "Edit_Email"},
            {"lbl_Url", "Edit_Url"},         {"lbl_Mem", "E_Mem"}};
        for (const auto& [label, field] : fields) {
            grid->addWidget(named<QLabel>(label), row, 0);
            const bool memo = QLatin1String(field) == QLatin1String("Memo1") ||
                              QLatin1String(field) == QLatin1String("E_Mem");
            QWidget* w = memo ? static_cast<QWidget*>(new QPlainTextEdit) : new QLineEdit;
            w->setObjectName(QLatin1String(field));
            grid->addWidget(w, row++, 1);
        }
        // The loop keeps no pointers, so the name field is found again by its object name once it
        // exists.
        name = findChild<QLineEdit*>("Edit_Com");
        project->setCurrentText(kP);
    }
    // Parenting to the form makes the form delete the widget and lets findChild reach it.
    template <class W> W* named(const char* n)
    {
        auto* w = new W(this);
        w->setObjectName(QLatin1String(n));
        return w;
    }
    QLabel* label(const char* n) { return findChild<QLabel*>(QLatin1String(n)); }
    // Returns the label's WindowText colour as a hex name, for example "#ff0000" for Qt::red, so
    // tests compare it with QColor(...).name().
    QString colourOf(const char* n)
    {
        return label(n)->palette().color(QPalette::WindowText).name();
    }

    QLineEdit* code = nullptr;
    QComboBox* project = nullptr;
    QLineEdit* name = nullptr;
};

class DuplicateWarningsTest : public test::ClientTest
{
protected:
    // Right 8 is granted to the super administrator here; one test withdraws it to check that the
    // list then opens only the user's own customers. Customers 1 and 6 share a key name and have
    // repeat set, 2 sits in another group, and 3 is in the bin. 4's name leaves an empty key name,
    // and 5 is owned by bob.
    void SetUp() override
    {
        ClientTest::SetUp();
        data = connectedData();
        main = std::make_unique<TFrm_Main>(*data);
        registerCustomersWindows(main->windows());
        SessionContext& s = main->session();
        s.userName = "Admin";
        s.roleName = "超级管理员";
        s.rights[8] = true;
        for (const Customer& c : std::initializer_list<Customer>{
                 {1, "华东机械有限公司", kP, 0, "alice", 1, "021-1", "上海路1号"},
                 {2, "华东机械", "其他项目组"},
                 {3, "华东机械集团", kP, 1},
                 {4, "公司"},
                 {5, "Acme Trading", kP, 0, "bob"},
                 {6, "华东机械集团公司", kP, 0, "Admin", 1, "021-1", "南京路2号"},
                 {7, "西部贸易", kP, 0, "Admin", 1, "021-9", "成都路3号"},
                 {8, "东方电气", kP, 0, "Admin", 0, "021-1"},
             })
            addCustomer(conn(), c);
        form = std::make_unique<EditorForm>();
        // Created after seeding. A zero selection delay makes the selection check run on the next
        // event loop turn, so selectInName only has to wait briefly.
        warnings = new DuplicateWarnings(*form, *main);
        warnings->setSelectionDelay(0);
        QObject::connect(warnings, &DuplicateWarnings::jumpRequested,
                         [this](qint64 code) { jumps << code; });
    }
    // Releases in reverse order of construction: the form first, then the main window it was built
    // against, then the data the main window uses.
    void TearDown() override
    {
        form.reset();
        main.reset();
        data.reset();
        ClientTest::TearDown();
    }

    // Leaves the name field as the user does, with the given name typed in.
    void leaveName(const QString& name, qint64 ownCode = 100)
    {
        // The own code is set first because the check leaves that customer out of its results;
        // case 2 of the first test depends on this.
        form->code->setText(QString::number(ownCode));
        form->name->setText(name);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // The focus-out is sent straight to the field, so no window has to be shown or really lose
        // focus; processEvents then lets queued work run before the assertions.
        QCoreApplication::sendEvent(form->name, &out);
        QCoreApplication::processEvents();
    }
    // Selects part of the name and releases the mouse button.
    void selectInName(const QString& name, int start, int length)
    {
        form->code->setText("100");
        form->name->setText(name);
        form->name->setSelection(start, length);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->name, &release);
        // ASSERT_TRUE fails out of this helper only, so callers go on to their own checks even
        // after a timeout.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !warnings->selectionCheckPending(); }));
    }
    void doubleClick(const char* label)
    {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->label(label), &dbl);
    }
    // Scripts the duplicate list: records the listed codes and double-clicks a row (or not).
    void onDuplicateList(QStringList* listed, int chooseRow)
    {
        // Replaces the next modal dialog run. It records column 0 of every result row, the
        // customer codes, and double-clicks chooseRow unless that is negative. It then returns
        // whatever result the dialog now holds, so -1 acts as closing the list.
        ports.onNextDialog([listed, chooseRow](QDialog& d) {
            auto& s = static_cast<TFrm_SelectCust&>(d);
            EXPECT_EQ(s.windowTitle(), "重复客户列表");
            for (int r = 0; r < s.results().recordCount(); ++r)
                *listed << s.results().textAt(r, 0);
            if (chooseRow >= 0)
                emit s.grid()->rowDoubleClicked(chooseRow);
            return s.result();
        });
    }

    std::unique_ptr<TFrm_Data> data;
    std::unique_ptr<TFrm_Main> main;
    std::unique_ptr<EditorForm> form;
    DuplicateWarnings* warnings = nullptr;
    QList<qint64> jumps;
};

// The exact question texts. A case passes only if the shown texts equal these, with nothing extra.
const QString kNameQuestion = QStringLiteral("公司名称重复,不能保存！你要查看原有客户信息吗！");
const QString kSelectionQuestion =
    QStringLiteral("已存在当前选中关键词的客户,可能重复客户！你要查看相关客户信息吗！");

TEST_P(DuplicateWarningsTest, LeavingTheNameWarnsOfTheSameNameOrKeyNameInTheProjectGroupOnly)
{
    struct Case
    {
        const char* name;
        qint64 ownCode;
        bool warns;
    };
    const Case cases[] = {
        {"华东机械股份有限公司", 100, true}, // key name 华东机械 of 1 and 6
        {"华东机械有限公司", 1, true},       // itself excluded; 6 shares the key name
        {"东方电气", 8, false},              // only itself
        {"东方电气", 100, true},             // exact name
        {"华东机械集团", 100, true},         // 3 is in the recycle bin, 1 and 6 are not
        {"集团", 100, false},                // empty key name matches nothing (4 has one too)
        {"acme trading", 100, true},         // without regard to case
        {"Acme", 100, false},
    };
    for (const Case& c : cases) {
        // The shown messages and the scripted No are reset for each case. Clearing answers
        // afterwards drops a No that a non-warning case never used, so it cannot answer the next
        // case.
        ports.shown.clear();
        ports.answerNext(QMessageBox::No);
        leaveName(QString::fromUtf8(c.name), c.ownCode);
        EXPECT_EQ(ports.texts(), c.warns ? QStringList{kNameQuestion} : QStringList())
            << c.name << " as " << c.ownCode;
        if (c.warns) {
            EXPECT_EQ(ports.shown.back().caption, "警告");
        }
        ports.answers.clear();
    }
    // Edit mode: the edited customer renamed to a name whose key name another one has.
    EXPECT_EQ(nameDuplicates(conn(), "华东机械股份有限公司", {kP, 6}), (QList<qint64>{1}));
    EXPECT_EQ(nameDuplicates(conn(), "华东机械集团公司", {kP, 1}), (QList<qint64>{6}));
    // The key name of this name is empty, yet the exact-name match still finds customer 4.
    EXPECT_EQ(nameDuplicates(conn(), "公司", {kP, 100}), (QList<qint64>{4}));

    // Each time an empty name is left.
    ports.shown.clear();
    // A name of blanks counts as empty, and leaving it twice shows the message twice.
    leaveName("  ");
    leaveName("");
    EXPECT_EQ(ports.texts(), (QStringList{"客户名称不能为空!", "客户名称不能为空!"}));

    // A read-only name (edit mode without the right to rename) is not checked.
    ports.shown.clear();
    form->name->setReadOnly(true);
    leaveName("华东机械");
    EXPECT_TRUE(ports.texts().isEmpty());
    form->name->setReadOnly(false);

    // Hostile names run as values, never as broken statements.
    for (const QString& hostile :
         QStringList{QStringLiteral("O'Brien"), QStringLiteral("100%"), QStringLiteral("a--b"),
                     QStringLiteral("笑😀"), QString(300, QLatin1Char('x')),
                     QStringLiteral("a\\b")} +
             test::substitutionTexts()) {
        ports.shown.clear();
        leaveName(hostile);
        EXPECT_TRUE(ports.texts().isEmpty()) << hostile.toStdString();
    }
}

TEST_P(DuplicateWarningsTest, TheNameACustomerWasLoadedWithIsNoNewDuplicate)
{
    // 1 and 6 share their key name: leaving 1's own name unchanged warns of nothing.
    GroupKey key{true, keyNameOf(conn(), "华东机械有限公司"), "华东机械有限公司", "021-1", {}, {},
                 kP};
    // Records the name and key name customer 1 was loaded with. Without it, leaving the unchanged
    // name would warn because 6 shares the key name.
    warnings->customerLoaded(key);
    leaveName("华东机械有限公司", 1);
    EXPECT_TRUE(ports.texts().isEmpty()) << ports.lastText().toStdString();
    // Changed, or moved to another project group where the name is taken: warned.
    ports.answerNext(QMessageBox::No);
    leaveName("华东机械股份有限公司", 1);
    EXPECT_EQ(ports.texts(), QStringList{kNameQuestion});
    ports.shown.clear();
    // Customer 20 takes the same name in another group. Moving the form there makes the unchanged
    // name a real clash, because the loaded exemption covers only the group it was loaded in.
    addCustomer(conn(), {20, "华东机械有限公司", "其他项目组"});
    form->project->setCurrentText("其他项目组");
    ports.answerNext(QMessageBox::No);
    leaveName("华东机械有限公司", 1);
    EXPECT_EQ(ports.texts(), QStringList{kNameQuestion});
    form->project->setCurrentText(kP);

    // Names users type: two customers of one name, the loaded one left as it was.
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(data->connection());
    qint64 code = 100;
    for (const QString& t : test::hostileTexts()) {
        SCOPED_TRACE(t.toStdString());
        // Two customers per text, code and code + 1; the step of two keeps codes apart. Leaving
        // the loaded customer's own name must not warn even though code + 1 has the same name.
        addCustomer(data->connection(), {code, t});
        addCustomer(data->connection(), {code + 1, t});
        warnings->customerLoaded({false, keyNameOf(data->connection(), t), t, {}, {}, {}, kP});
        ports.shown.clear();
        leaveName(t, code);
        EXPECT_TRUE(ports.texts().isEmpty()) << ports.lastText().toStdString();
        code += 2;
    }
}

TEST_P(DuplicateWarningsTest, YesListsTheDuplicatesAndOpensTheChosenOneWhereTheUserMaySeeIt)
{
    QStringList listed;
    ports.answerNext(QMessageBox::Yes);
    // The list is ordered by code, so row 1 is customer 6 and the jump goes to 6.
    onDuplicateList(&listed, 1);
    leaveName("华东机械股份有限公司");
    EXPECT_EQ(listed, (QStringList{"1", "6"}));
    EXPECT_EQ(jumps, (QList<qint64>{6}));

    // Closing the list opens nothing.
    listed.clear();
    ports.answerNext(QMessageBox::Yes);
    onDuplicateList(&listed, -1);
    leaveName("华东机械股份有限公司");
    EXPECT_EQ(jumps.size(), 1);

    // Without right 8 only the user's own customers open.
    SessionContext& s = main->session();
    s.userName = "bob";
    s.roleName = "普通用户";
    // bob loses right 8. Row 0 is customer 1, owned by alice, so the list shows but opening it is
    // refused and jumps stays at one entry.
    s.rights[8] = false;
    ports.shown.clear();
    listed.clear();
    ports.answerNext(QMessageBox::Yes);
    onDuplicateList(&listed, 0);
    leaveName("华东机械股份有限公司");
    EXPECT_EQ(listed, (QStringList{"1", "6"}));
    EXPECT_EQ(ports.lastText(), "您没有查看编辑该客户详细资料的权限!");
    EXPECT_EQ(jumps.size(), 1);

    ports.answerNext(QMessageBox::Yes);
    onDuplicateList(&listed, 0);
    // Customer 5 is bob's own, so choosing it still opens it without right 8.
    leaveName("acme trading");
    EXPECT_EQ(jumps, (QList<qint64>{6, 5}));
}

TEST_P(DuplicateWarningsTest, ASelectionOfFourBytesOrMoreWarnsOfNamesContainingIt)
{
    // Three single-byte letters fall below the minimum, so nothing is looked up and no question is
    // asked.
    selectInName("Acme Corp", 0, 3); // three letters: no lookup
    EXPECT_TRUE(ports.texts().isEmpty());

    QStringList listed;
    ports.answerNext(QMessageBox::Yes);
    onDuplicateList(&listed, 0);
    selectInName("Acme Corp", 0, 4);
    EXPECT_EQ(ports.texts(), QStringList{kSelectionQuestion});
    EXPECT_EQ(listed, QStringList{"5"});
    EXPECT_EQ(jumps, QList<qint64>{5}); // the chosen one opens, as from the name check's list

    // Two Chinese characters are four bytes; other project groups and the bin stay out.
    ports.shown.clear();
    listed.clear();
    ports.answerNext(QMessageBox::Yes);
    onDuplicateList(&listed, -1);
    // Selecting positions 1 and 2 of the name picks the two characters that 1, 2, 3 and 6 all
    // contain. Customer 2 is in another group and 3 is in the bin, so only 1 and 6 are listed.
    selectInName("新华东机械", 1, 2);
    EXPECT_EQ(ports.texts(), QStringList{kSelectionQuestion});
    EXPECT_EQ(listed, (QStringList{"1", "6"}));

    ports.shown.clear();
    selectInName("Zebra", 0, 5);
    EXPECT_TRUE(ports.texts().isEmpty());

    // More than the list shows: the question says it is cut.
    db::Transaction t(conn());
    // Exactly kDuplicateLimit rows contain the selection, and that is already enough to add the
    // cut note. The note hardcodes 500, so the two values must stay in step.
    for (int code = 1000; code < 1000 + kDuplicateLimit; ++code)
        addCustomer(conn(), {code, QStringLiteral("连锁店%1号").arg(code)});
    t.commit();
    ports.shown.clear();
    // Answering No opens no list, so no dialog script is needed.
    ports.answerNext(QMessageBox::No);
    selectInName("连锁店", 0, 3);
    EXPECT_EQ(ports.texts(),
              QStringList{kSelectionQuestion + "\n（相关客户较多，列表只显示前 500 个。）"});
}

TEST_P(DuplicateWarningsTest, LabelsOfADuplicateGroupAreRedAndCycleThroughItsValues)
{
    GroupKey key{true, keyNameOf(conn(), "华东机械有限公司"), "华东机械有限公司", "021-1", {}, {},
                 kP};
    warnings->customerLoaded(key);
    // 1 and 6 share the key name, 8 has the telephone but is not in the pool.
    ASSERT_EQ(warnings->group().size(), 2);
    EXPECT_EQ(form->colourOf("lbl_Com"), QColor(Qt::red).name());
    EXPECT_EQ(form->colourOf("lbl_Mem"), QColor(Qt::red).name());

    auto* address = form->findChild<QLineEdit*>("Edit_Address");
    address->setText("上海路1号");
    QStringList seen;
    // The address starts as customer 1's value. The first click shows 6's, the second finds no
    // further value, the third returns to 1's, and the fourth shows 6's again.
    for (int i = 0; i < 4; ++i) {
        doubleClick("lbl_Address");
        seen << address->text();
    }
    // After the last row one click finds no other value, the next starts at the first row.
    EXPECT_EQ(seen, (QStringList{"南京路2号", "南京路2号", "上海路1号", "南京路2号"}));

    // A group of the customer alone, or a customer outside the pool: black, clicks do nothing.
    key.keyName = keyNameOf(conn(), "西部贸易");
    key.company = "西部贸易";
    key.tel = "021-9";
    // Customer 7 has repeat set, but no other row shares its key name or telephone here, so its
    // group is itself alone.
    warnings->customerLoaded(key);
    EXPECT_EQ(warnings->group().size(), 1);
    EXPECT_EQ(form->colourOf("lbl_Com"), QColor(Qt::black).name());
    address->setText("x");
    doubleClick("lbl_Address");
    EXPECT_EQ(address->text(), "x");
    // An empty key clears the group and turns every label black.
    warnings->customerLoaded({});
    EXPECT_EQ(form->colourOf("lbl_Tel"), QColor(Qt::black).name());
}

TEST_P(DuplicateWarningsTest, HostileNamesFindTheirCustomersAndNeverBreakTheStatement)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(data->connection());
    // The inputs carry quotes, like wildcards, comment markers, a backslash, an emoji, a
    // 300-character run and an arg placeholder. Each must be found literally and never match
    // another row.
    QStringList inputs = {"O'Brien 展",
                          "100%_厂",
                          "a -- b",
                          "x'); delete from Custom; --",
                          "back\\slash_",
                          "笑😀工厂",
                          QString(300, QLatin1Char('y')),
                          "折扣%2专卖店"};
    // "%1" is part of other names here, so it would find them too.
    for (const QString& t : test::substitutionTexts())
        if (t != "%1")
            inputs << t;
    // Each input gets its own code from 100 upward, and the second loop walks the same codes in
    // the same order.
    qint64 code = 100;
    for (const QString& input : inputs)
        addCustomer(data->connection(), {code++, input});
    code = 100;
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.left(20).toStdString());
        // Scope code 999 belongs to no row, so each lookup must return exactly the one row stored
        // with that input.
        const DuplicateScope other{kP, 999};
        EXPECT_EQ(nameDuplicates(data->connection(), input, other), QList<qint64>{code});
        EXPECT_EQ(containingDuplicates(data->connection(), input, other), QList<qint64>{code});
        ports.shown.clear();
        ports.answerNext(QMessageBox::No);
        // As its own customer the input finds nothing else, so only leaving it as 999 asks the
        // question, and exactly once.
        leaveName(input, code); // itself only: no warning
        leaveName(input, 999);
        EXPECT_EQ(ports.texts(), QStringList{kNameQuestion});
        ports.answers.clear();
        ++code;
    }
}

CRM_ON_BOTH_ENGINES(DuplicateWarningsTest);

// The substring search against the like it replaces, on both engines and after every kind of
// write.
class SubstringSearchTest : public test::DbTest
{
protected:
    // byIndex chooses substringCondition; otherwise an escaped like serves as the reference. Rows
    // are ordered by key, so the two lists compare position by position.
    QStringList found(const SubstringColumn& column, const QString& text, bool byIndex)
    {
        const QString condition =
            byIndex
                ? substringCondition(conn(), column, text)
                : QStringLiteral("%1 like %2").arg(column.column, sql::likeContainsEscaped(text));
        QSqlQuery q = conn().query(QStringLiteral("select %1 from %2 where %3 order by %1")
                                       .arg(column.key, column.table, condition));
        QStringList keys;
        while (q.next())
            keys << q.value(0).toString();
        return keys;
    }
    void expectSameAsLike(const SubstringColumn& column, const char* when)
    {
        // The texts cover one, two and three or more characters, case variants, like wildcards,
        // quotes, a backslash, an emoji stored as a surrogate pair, leading and trailing blanks,
        // and texts found nowhere.
        const char* texts[] = {"机械", "华东机", "机械厂", "ACME", "acme t", "O'B", "o'brien",
                               "100%", "0%纯", "%", "_", "a_b", "a%b", "\"q\"", "a", "ab", "abc",
                               "笑😀", "😀", "x\\y", "不存在的", " 公司", "司 ",
                               // two characters: the run table
                               "Ac", "aC", "东机", "%_", "'-", "--", "_'", "\\y", "不在"};
        for (const char* t : texts) {
            const QString text = QString::fromUtf8(t);
            EXPECT_EQ(found(column, text, true), found(column, text, false)) << when << ": " << t;
        }
    }
};

TEST_P(SubstringSearchTest, FindsExactlyWhatLikeFindsAndStaysCurrent)
{
    // Codes 1 to 15 follow the list order, so 华东机械厂 is code 1 and the empty company is code 14;
    // code 99 has no company at all.
    int code = 1;
    for (const char* company : {"华东机械厂", "华东机械有限公司", "Acme Trading", "ACME TRADING",
                                "O'Brien 贸易", "100%纯净水厂", "a_b 公司", "axb 公司", "a%b",
                                "\"quoted\" 公司", "笑😀工厂", "x\\y 公司", "ab", "", "x%_'--y"})
        conn().exec(QStringLiteral("insert into Custom (CustCode, Company) values (%1, %2)")
                        .arg(QString::number(code++), sql::q(QString::fromUtf8(company))));
    conn().exec("insert into Custom (CustCode) values (99)"); // no name at all
    conn().exec("insert into Contact (CustCode, Name) values (1, '王机械厂'), (2, 'Acme Li')");
    expectSameAsLike(companyNames(), "inserted");
    expectSameAsLike(contactNames(), "contacts");
    // Only customer 1 holds the three characters together; 华东机械有限公司 contains 机械 but not 机械厂.
    EXPECT_EQ(found(companyNames(), "机械厂", true), QStringList{"1"});

    // After these writes 3 holds the only name containing 机械厂, 1 no longer does, and 2 and 6 are
    // gone, so the index must follow updates and deletes.
    conn().exec("update Custom set Company='西部机械厂' where CustCode=3");
    conn().exec("update Custom set Company='renamed' where CustCode=1");
    conn().exec("delete from Custom where CustCode in (2, 6)");
    conn().exec("update Contact set Name='李四' where CustCode=1");
    // Three characters and more are looked up in the trigram index.
    if (engine() == db::Engine::PostgreSQL)
        conn().exec("set enable_seqscan = off"); // a table this small is read whole otherwise
    for (const SubstringColumn* column : {&companyNames(), &contactNames()}) {
        // SQLite's explain query plan puts its detail text in column 3 and PostgreSQL's explain in
        // column 0, which is why the column index depends on the engine.
        QSqlQuery plan = conn().query(
            (conn().isSqlite() ? QStringLiteral("explain query plan ")
                               : QStringLiteral("explain ")) +
            QStringLiteral("select %1 from %2 where %3")
                .arg(column->key, column->table, substringCondition(conn(), *column, "机械厂")));
        QString text;
        while (plan.next())
            text += plan.value(conn().isSqlite() ? 3 : 0).toString() + QLatin1Char('\n');
        EXPECT_TRUE(text.contains(conn().isSqlite() ? column->ftsTable : QStringLiteral("trgm")))
            << text.toStdString();
        // Two characters are looked up in the run table by its key, never read whole.
        plan = conn().query(
            (conn().isSqlite() ? QStringLiteral("explain query plan ")
                               : QStringLiteral("explain ")) +
            QStringLiteral("select %1 from %2 where %3")
                .arg(column->key, column->table, substringCondition(conn(), *column, "机械")));
        text.clear();
        while (plan.next())
            text += plan.value(conn().isSqlite() ? 3 : 0).toString() + QLatin1Char('\n');
        // PostgreSQL folds unquoted identifiers to lower case, so its primary key index is named
        // after the lower-cased table.
        const QString table = column->bigramTable.toLower();
        EXPECT_TRUE(conn().isSqlite()
                        ? text.contains(QStringLiteral("SEARCH ") + column->bigramTable +
                                        QStringLiteral(" USING PRIMARY KEY (F_Token=?)"))
                        : text.contains(QStringLiteral("Index Only Scan using ") + table +
                                        QStringLiteral("_pkey on ") + table) &&
                              text.contains(QStringLiteral("Index Cond: (f_token =")))
            << text.toStdString();
    }

    expectSameAsLike(companyNames(), "written");
    expectSameAsLike(contactNames(), "contacts written");
    // Only customer 3 now holds 机械厂, matching the writes above.
    EXPECT_EQ(found(companyNames(), "机械厂", true), QStringList{"3"});
}

CRM_ON_BOTH_ENGINES(SubstringSearchTest);

} // namespace
