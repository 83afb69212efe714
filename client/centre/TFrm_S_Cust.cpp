/*
 * Non-modal customer search form. A grid of criteria fields, three date-and-time ranges, a review
 * radio group and two share ticks are gathered by criteria() into a centre::CombinedSearch.
 * search() turns that into a main-list and a project-list SQL statement through
 * CustomerListComposer. It hands both to the CustomerListTarget that m_target returns, and hides
 * the dialog when that succeeds. On every show, showEvent refills the salesman combos and switches
 * the exhibition panel, using the session's rights and the host's industry. Double-clicks on three
 * edits, caught by eventFilter, open pickers that write into those edits.
 */
#include "client/centre/TFrm_S_Cust.h"

#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/core/Pickers.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "common/Clock.h"
#include "common/db/Connection.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// Creates a line edit named after the given object name.
QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox* combo(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // Editable, so a criterion can be typed as well as chosen; comboText reads that typed text.
    c->setEditable(true);
    return c;
}

QString comboText(const QComboBox* c)
{
    return c->currentText();
}

} // namespace

TFrm_S_Cust::TFrm_S_Cust(WindowHost& host, TargetFn target, QWidget* parent)
    : QDialog(parent), m_host(host), m_target(std::move(target))
{
    setObjectName(QStringLiteral("TFrm_S_Cust"));
    setWindowTitle(QStringLiteral("客户信息查询"));
    // Non-modal, and 退出 only hides it, so the criteria stay as entered until the next show.
    setModal(false);

    m_cate = edit("Edit_cate", this);
    m_project = combo("C_Project", this);
    m_custCode = edit("E_CustCode", this);
    m_custName = edit("Edit_custname", this);
    m_name1 = edit("E_Name1", this);
    m_exhibitName = edit("E_ExhibitName", this);
    m_communion = edit("E_Communion", this);
    m_huiKan = edit("E_HuiKan", this);
    m_showCode = edit("E_ShowCode", this);
    m_good = edit("E_Good", this);
    m_address = edit("Edit_address", this);
    m_postCode = edit("Edit_postcode", this);
    // Postal codes are limited to six characters.
    m_postCode->setMaxLength(6);
    m_exhibitNeeded = edit("E_ExhibitNeeded", this);
    m_type = combo("Combo_type", this);
    m_country = combo("Combo_country", this);
    m_province = combo("Combo_province", this);
    m_from = combo("Combo_from", this);
    m_city = edit("Edit_city", this);
    m_intro = edit("Edit_intro", this);
    m_tel = edit("Edit_tel", this);
    m_fax = edit("Edit_fax", this);
    m_url = edit("Edit_url", this);
    m_email = edit("Edit_email", this);
    m_user = combo("Combo_User", this);
    m_user->setEditable(false);
    m_shareUser = combo("Share_User", this);
    m_notShared = ui::checkBox(QStringLiteral("CheckBox1"), QStringLiteral("未共享"));
    m_shared = ui::checkBox(QStringLiteral("CheckBox2"), QStringLiteral("共享给其他业务员"));
    // These three edits are filled by pickers on double-click, so they are the only ones routed
    // through eventFilter.
    for (QLineEdit* e : {m_exhibitName, m_good, m_exhibitNeeded}) {
        e->setToolTip(QStringLiteral("请双击选择"));
        e->installEventFilter(this);
    }
    // Dates and times are numbered from 1, so slot 0 of m_dates, m_dateChecks and m_times is never
    // set here.
    for (int i = 1; i <= 6; ++i) {
        m_dates[i] = new QDateEdit(this);
        m_dates[i]->setObjectName(QStringLiteral("DateTimePicker%1").arg(i));
        m_dates[i]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_dates[i]->setCalendarPopup(true);
        m_dateChecks[i] = new QCheckBox(this);
        m_dateChecks[i]->setObjectName(QStringLiteral("DateTimePicker%1_Checked").arg(i));
    }
    for (int i = 1; i <= 4; ++i) {
        m_times[i] = new QTimeEdit(this);
        m_times[i]->setObjectName(QStringLiteral("D_Time%1").arg(i));
        m_times[i]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    }
    // The two ticks of a range go together, so a range is always complete.
    for (auto [a, b] : {std::pair{5, 6}, std::pair{1, 3}, std::pair{2, 4}}) {
        // setChecked with an unchanged state emits no toggled, so the two-way link stops after one
        // round.
        connect(m_dateChecks[a], &QCheckBox::toggled, m_dateChecks[b], &QCheckBox::setChecked);
        connect(m_dateChecks[b], &QCheckBox::toggled, m_dateChecks[a], &QCheckBox::setChecked);
    }
    // The two share ticks exclude each other, but both may be off.
    connect(m_notShared, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_shared->setChecked(false);
    });
    connect(m_shared, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_notShared->setChecked(false);
        // The share-user combo is visible only while 共享给其他业务员 is ticked.
        m_shareUser->setVisible(on);
    });
    m_shareUser->setVisible(false);

    auto* lookup = new QPushButton(QStringLiteral("..."), this);
    lookup->setObjectName(QStringLiteral("Btn_Lookup"));
    lookup->setAutoDefault(false);
    lookup->setFixedWidth(28);
    connect(lookup, &QPushButton::clicked, this, &TFrm_S_Cust::pickGroup);

    auto* grid = new QGridLayout;
    int row = 0, col = 0;
    // Each call places a label and field pair and moves across three pairs per row, using grid
    // columns 0–1, 2–3 and 4–5; the fourth call lands on row 1, columns 0 and 1. The label is
    // returned so callers can collect it.
    auto add = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        auto* label = new QLabel(caption, this);
        grid->addWidget(label, row, col * 2, Qt::AlignRight);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(field, 1);
            h->addWidget(extra);
            grid->addLayout(h, row, col * 2 + 1);
        } else {
            grid->addWidget(field, row, col * 2 + 1);
        }
        if (++col == 3) {
            col = 0;
            ++row;
        }
        return label;
    };
    // Lays out tick, date and optional time, then "到", then the second tick, date and optional
    // time, all on one line.
    auto range = [&](int a, int b, QTimeEdit* ta = nullptr, QTimeEdit* tb = nullptr) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(m_dateChecks[a]);
        h->addWidget(m_dates[a]);
        if (ta)
            h->addWidget(ta);
        h->addWidget(new QLabel(QStringLiteral("到"), w));
        h->addWidget(m_dateChecks[b]);
        h->addWidget(m_dates[b]);
        if (tb)
            h->addWidget(tb);
        return w;
    };
    add(QStringLiteral("客户分组"), m_cate, lookup);
    add(QStringLiteral("项目组"), m_project);
    add(QStringLiteral("公司编号"), m_custCode);
    add(QStringLiteral("公司名称"), m_custName);
    add(QStringLiteral("英文名称"), m_name1);
    // Only the labels are collected here; the fields are appended below together with the
    // sign-date row.
    m_exhibitPanel << add(QStringLiteral("已参加展会"), m_exhibitName);
    m_exhibitPanel << add(QStringLiteral("交流会名称"), m_communion);
    m_exhibitPanel << add(QStringLiteral("会刊名称"), m_huiKan);
    m_exhibitPanel << add(QStringLiteral("展位号"), m_showCode);
    add(QStringLiteral("产品类别"), m_good);
    add(QStringLiteral("通讯地址"), m_address);
    add(QStringLiteral("邮政编码"), m_postCode);
    // The label is kept so prepareShow can rename it for the generic industry.
    m_neededLabel = add(QStringLiteral("意向展会"), m_exhibitNeeded);
    add(QStringLiteral("客户等级"), m_type);
    add(QStringLiteral("国家"), m_country);
    add(QStringLiteral("省份"), m_province);
    add(QStringLiteral("客户来源"), m_from);
    add(QStringLiteral("城市"), m_city);
    add(QStringLiteral("公司简介"), m_intro);
    add(QStringLiteral("电话"), m_tel);
    add(QStringLiteral("传真"), m_fax);
    add(QStringLiteral("网址"), m_url);
    add(QStringLiteral("电子信箱"), m_email);
    add(QStringLiteral("业务员"), m_user);
    // With the twenty-four fields above, col is already 0; the check still starts the ranges on a
    // fresh row if the field count changes.
    if (col != 0) {
        col = 0;
        ++row;
    }
    auto* signLabel = new QLabel(QStringLiteral("展位签约日期从"), this);
    grid->addWidget(signLabel, row, 0, Qt::AlignRight);
    QWidget* signRange = range(5, 6);
    // The range spans five grid columns, from column 1 to the right edge.
    grid->addWidget(signRange, row++, 1, 1, 5);
    m_exhibitPanel << m_exhibitName << m_communion << m_huiKan << m_showCode << signLabel
                   << signRange;
    grid->addWidget(new QLabel(QStringLiteral("加入时间从"), this), row, 0, Qt::AlignRight);
    // The added range uses dates 1 and 3 with times 1 and 3; the changed range uses the 2 and 4
    // pairs.
    grid->addWidget(range(1, 3, m_times[1], m_times[3]), row++, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("修改时间从"), this), row, 0, Qt::AlignRight);
    grid->addWidget(range(2, 4, m_times[2], m_times[4]), row++, 1, 1, 5);

    auto* review = new QGroupBox(this);
    review->setObjectName(QStringLiteral("RadioGroup1"));
    auto* rl = new QHBoxLayout(review);
    const QString reviewTexts[] = {QStringLiteral("所有"), QStringLiteral("已审核"),
                                   QStringLiteral("未审核"), QStringLiteral("驳回")};
    for (int i = 0; i < 4; ++i) {
        // The button index becomes CombinedSearch::review, from 0 for 所有 to 3 for 驳回.
        m_review[i] = new QRadioButton(reviewTexts[i], review);
        rl->addWidget(m_review[i]);
    }
    auto* share = new QHBoxLayout;
    share->addWidget(m_notShared);
    share->addWidget(m_shared);
    share->addWidget(m_shareUser, 1);

    ui::ButtonRow buttons;
    QPushButton* ok = buttons.add(QStringLiteral("btn_ok"), QStringLiteral("搜索(&S)"),
                                  ui::ButtonRole::Default, this);
    QPushButton* reset = buttons.add(QStringLiteral("btn_reset"), QStringLiteral("清空(&E)"),
                                     ui::ButtonRole::Normal, this);
    QPushButton* exit = buttons.add(QStringLiteral("btn_exit"), QStringLiteral("退出(&Q)"),
                                    ui::ButtonRole::Normal, this);
    // Wrapped in a lambda because search returns a bool that the button ignores.
    connect(ok, &QPushButton::clicked, this, [this] { search(); });
    connect(reset, &QPushButton::clicked, this, &TFrm_S_Cust::clearCriteria);
    connect(exit, &QPushButton::clicked, this, &QWidget::hide);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(review);
    v->addLayout(share);
    v->addLayout(buttons.layout());

    // Each combo gets a blank first entry and then the names from its table. The province combo
    // also gets 海外 after them.
    fillCombo(m_type, QStringLiteral("type"));
    fillCombo(m_country, QStringLiteral("country"));
    fillCombo(m_province, QStringLiteral("province"));
    m_province->addItem(QStringLiteral("海外"));
    fillCombo(m_from, QStringLiteral("custfrom"));
    m_project->addItem(QString());
    m_project->addItems(lookups::projectGroups(m_host.data().connection()));
    // Sets the default criteria before the first show.
    clearCriteria();
}

void TFrm_S_Cust::fillCombo(QComboBox* c, const QString& table)
{
    c->clear();
    c->addItem(QString());
    // Every column is selected, and the second one is read as the display name.
    QSqlQuery q = m_host.data().connection().query(
        QStringLiteral("select * from %1 order by name").arg(table));
    while (q.next())
        c->addItem(q.value(1).toString().trimmed());
}

void TFrm_S_Cust::prepareShow()
{
    const SessionContext& s = m_host.session();
    // The current choices are remembered so the refill below can restore them.
    const QString chosen = m_user->currentText();
    const QString sharedWith = m_shareUser->currentText();
    m_user->clear();
    m_shareUser->clear();
    m_user->addItem(QString());
    m_shareUser->addItem(QString());
    {
        const QStringList users = lookups::activeUsers(m_host.data().connection());
        m_user->addItems(users);
        m_shareUser->addItems(users);
    }
    // The all-salesmen entry exists only in the share-user list, after the active users.
    m_shareUser->addItem(centre::kAllSalesmen);
    m_shareUser->setCurrentText(sharedWith);
    // A user who may not see every customer searches his own and those shared with him.
    if (!s.right(Right::SeeAllCustomers)) {
        // The user's own name is added if it is not among the active users, so the locked combo
        // can still show it.
        if (m_user->findText(s.userName) < 0)
            m_user->addItem(s.userName);
        m_user->setCurrentText(s.userName);
        m_user->setEnabled(false);
    } else {
        m_user->setEnabled(true);
        // The previous salesman is restored; if he is gone, findText gives -1 and qMax falls back
        // to the blank entry.
        m_user->setCurrentIndex(qMax(0, m_user->findText(chosen)));
    }
    // The generic build has no exhibitions: the panel goes, 意向展会 is a purchase intention.
    const bool generic = m_host.industry() == QStringLiteral("BASEKIT");
    // The panel holds the exhibition labels, their fields and the whole sign-date row.
    for (QWidget* w : m_exhibitPanel)
        w->setVisible(!generic);
    m_neededLabel->setText(generic ? QStringLiteral("购买意向") : QStringLiteral("意向展会"));
}

void TFrm_S_Cust::showEvent(QShowEvent* event)
{
    try {
        // Errors are shown, but the dialog still appears.
        prepareShow();
    } catch (const std::exception& e) {
        showError(e, this);
    }
    QDialog::showEvent(event);
}

void TFrm_S_Cust::clearCriteria()
{
    for (QLineEdit* e : {m_cate, m_custCode, m_custName, m_name1, m_exhibitName, m_communion,
                         m_huiKan, m_showCode, m_good, m_address, m_postCode, m_exhibitNeeded,
                         m_city, m_intro, m_tel, m_fax, m_url, m_email})
        e->clear();
    for (QComboBox* c : {m_project, m_type, m_country, m_province, m_from, m_shareUser})
        c->setCurrentIndex(-1), c->setEditText(QString());
    // A locked salesman combo keeps the session user that prepareShow set.
    if (m_user->isEnabled())
        m_user->setCurrentIndex(0);
    m_review[0]->setChecked(true);
    const QDate today = Clock::instance().today();
    for (int i = 1; i <= 6; ++i) {
        m_dateChecks[i]->setChecked(false);
        // The "from" dates of the added and changed ranges default to January 1 of the current
        // year; every other date defaults to today.
        m_dates[i]->setDate(i == 1 || i == 2 ? QDate(today.year(), 1, 1) : today);
    }
    // The time bounds default to a whole day, 00:00:00 to 23:59:59.
    m_times[1]->setTime(QTime(0, 0));
    m_times[2]->setTime(QTime(0, 0));
    m_times[3]->setTime(QTime(23, 59, 59));
    m_times[4]->setTime(QTime(23, 59, 59));
    m_notShared->setChecked(false);
    m_shared->setChecked(false);
}

centre::CombinedSearch TFrm_S_Cust::criteria() const
{
    centre::CombinedSearch s;
    s.category = m_cate->text();
    s.project = comboText(m_project);
    s.custCode = m_custCode->text();
    s.company = m_custName->text();
    s.englishName = m_name1->text();
    const bool generic = m_host.industry() == QStringLiteral("BASEKIT");
    // The generic industry leaves the exhibition fields and the sign-range flag at their defaults,
    // although the sign dates are still copied.
    if (!generic) {
        s.exhibitName = m_exhibitName->text();
        s.communion = m_communion->text();
        s.huiKan = m_huiKan->text();
        s.showCode = m_showCode->text();
        s.signRange = m_dateChecks[5]->isChecked();
    }
    s.signFrom = m_dates[5]->date();
    s.signTo = m_dates[6]->date();
    s.good = m_good->text();
    s.address = m_address->text();
    s.postCode = m_postCode->text();
    s.exhibitNeeded = m_exhibitNeeded->text();
    s.custType = comboText(m_type);
    s.country = comboText(m_country);
    s.province = comboText(m_province);
    s.from = comboText(m_from);
    s.city = m_city->text();
    s.intro = m_intro->text();
    s.tel = m_tel->text();
    s.fax = m_fax->text();
    s.url = m_url->text();
    s.email = m_email->text();
    s.addedRange = m_dateChecks[1]->isChecked();
    s.addedFrom = m_dates[1]->date();
    s.addedTo = m_dates[3]->date();
    s.addedTimeFrom = m_times[1]->time();
    s.addedTimeTo = m_times[3]->time();
    s.changedRange = m_dateChecks[2]->isChecked();
    s.changedFrom = m_dates[2]->date();
    s.changedTo = m_dates[4]->date();
    s.changedTimeFrom = m_times[2]->time();
    s.changedTimeTo = m_times[4]->time();
    for (int i = 0; i < 4; ++i)
        if (m_review[i]->isChecked())
            s.review = i;
    s.salesman = m_user->currentText();
    s.notShared = m_notShared->isChecked();
    s.shared = m_shared->isChecked();
    s.sharedWith = m_shareUser->currentText();
    return s;
}

std::pair<QString, QString> TFrm_S_Cust::statements() const
{
    centre::CustomerListComposer composer(m_host.session(), Clock::instance().today());
    // The composer is given the connection before composing, and both statements come from it and
    // the same criteria.
    composer.useSubstringIndex(m_host.data().connection());
    const centre::CombinedSearch s = criteria();
    return {centre::combinedSearchSql(composer, s, centre::CustomerList::Main),
            centre::combinedSearchSql(composer, s, centre::CustomerList::Project)};
}

bool TFrm_S_Cust::search()
{
    // The target is fetched again on every search. It is null when there is no function or when
    // the function returns none.
    CustomerListTarget* target = m_target ? m_target() : nullptr;
    if (!target) {
        ui::ShowMsg(QStringLiteral("请先打开客户信息中心！"), ui::MsgInfo, this);
        return false;
    }
    try {
        const auto [mainSql, projectSql] = statements();
        target->showCustomerLists(mainSql, projectSql);
    } catch (const std::exception& e) {
        showError(e, this); // the dialog stays up with its criteria
        return false;
    }
    // The dialog hides only after the target accepted both statements.
    hide();
    return true;
}

bool TFrm_S_Cust::eventFilter(QObject* watched, QEvent* event)
{
    // Only the three edits with this filter installed can reach it. Every double-click is
    // consumed, even when no picker runs.
    if (event->type() == QEvent::MouseButtonDblClick) {
        try {
            if (watched == m_good)
                pickGood();
            else if (watched == m_exhibitName || watched == m_exhibitNeeded)
                pickExhibition(static_cast<QLineEdit*>(watched));
        } catch (const std::exception& e) {
            showError(e, this);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_S_Cust::pickExhibition(QLineEdit* e)
{
    // The generic industry has no exhibitions to pick from.
    if (m_host.industry() == QStringLiteral("BASEKIT"))
        return;
    if (const auto picked = m_host.windows().pickers().exhibition(m_host, {}))
        e->setText(picked->name);
}

void TFrm_S_Cust::pickGood()
{
    // The product-category list is opened for multiple choice, starting at the current text and
    // restricted to the chosen project group.
    CodePickRequest request{.kind = codeItemText(CodeKind::ProductCategory),
                            .multiple = true,
                            .current = m_good->text(),
                            .projectGroup = comboText(m_project)};
    if (const auto picked = m_host.windows().pickers().code(m_host, request))
        m_good->setText(picked->text);
}

void TFrm_S_Cust::pickGroup()
{
    try {
        if (const auto picked = m_host.windows().pickers().group(m_host, {})) {
            // A picked group fills both the category code and the project group.
            m_cate->setText(picked->code);
            m_project->setEditText(picked->project);
        }
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

} // namespace crm::client
