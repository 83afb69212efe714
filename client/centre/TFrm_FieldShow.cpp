/*
 * A dialog chooses which fields of the table named by the key are shown: unselected fields in the
 * left list, selected ones in the right. Each item carries its field's id in kIdRole. The
 * constructor leaves both lists empty, so load must be called to fill them from readFieldShow.
 * Arrow buttons and double clicks move items through move, which ends with updateButtons, and
 * confirm saves both lists' ids.
 */
#include "client/centre/TFrm_FieldShow.h"

#include "client/centre/FieldShowStore.h"
#include "client/core/Helpers.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace crm::client {

namespace {

constexpr int kIdRole = Qt::UserRole;

QListWidget* fieldList(const char* name, QWidget* parent)
{
    auto* list = ui::named(new QListWidget(parent), QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(160, 260);
    return list;
}

QPushButton* arrowButton(const char* name, const char* caption, QWidget* parent)
{
    auto* b =
        ui::named(new QPushButton(QString::fromLatin1(caption), parent), QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFixedWidth(40);
    return b;
}

// Any items already in the list are cleared first, and captions are trimmed before display.
void fill(QListWidget* list, const std::vector<centre::FieldShowEntry>& rows)
{
    list->clear();
    for (const centre::FieldShowEntry& r : rows) {
        auto* item = new QListWidgetItem(r.caption.trimmed(), list);
        item->setData(kIdRole, r.id);
    }
}

// Ids are returned in list order, from top to bottom.
QList<qint64> ids(const QListWidget* list)
{
    QList<qint64> out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(kIdRole).toLongLong();
    return out;
}

} // namespace

// The key is trimmed once here and is then used both for reading and for saving.
TFrm_FieldShow::TFrm_FieldShow(db::Connection& conn, const QString& tableKey, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_tableKey(tableKey.trimmed()),
      m_src(fieldList("SrcList", this)), m_dst(fieldList("DstList", this)),
      m_right(arrowButton("SP_right", ">", this)),
      m_allRight(arrowButton("SP_allright", ">>", this)), m_left(arrowButton("SP_left", "<", this)),
      m_allLeft(arrowButton("SP_allleft", "<<", this))
{
    setObjectName(QStringLiteral("Frm_FieldShow"));
    setWindowTitle(QStringLiteral("选择显示的字段"));

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    for (QPushButton* b : {m_right, m_allRight, m_left, m_allLeft})
        arrows->addWidget(b);
    arrows->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("未选择的字段"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("已选择的字段"), this), 0, 2);
    grid->addWidget(m_src, 1, 0);
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(m_dst, 1, 2);

    ui::ButtonRow buttons;
    QPushButton* ok = buttons.add(QStringLiteral("Btn_OK"), QStringLiteral("确定(&Y)"),
                                  ui::ButtonRole::Default, this);
    QPushButton* cancel = buttons.add(QStringLiteral("Btn_Cancel"), QStringLiteral("取消(&C)"),
                                      ui::ButtonRole::Normal, this);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons.layout());

    connect(m_right, &QPushButton::clicked, this, &TFrm_FieldShow::moveRight);
    connect(m_allRight, &QPushButton::clicked, this, &TFrm_FieldShow::moveAllRight);
    connect(m_left, &QPushButton::clicked, this, &TFrm_FieldShow::moveLeft);
    connect(m_allLeft, &QPushButton::clicked, this, &TFrm_FieldShow::moveAllLeft);
    connect(m_src, &QListWidget::itemDoubleClicked, this, &TFrm_FieldShow::moveRight);
    connect(m_dst, &QListWidget::itemDoubleClicked, this, &TFrm_FieldShow::moveLeft);
    connect(ok, &QPushButton::clicked, this, &TFrm_FieldShow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both lists are still empty at this point, so every arrow button starts disabled.
    updateButtons();
}

TFrm_FieldShow::~TFrm_FieldShow() = default;

void TFrm_FieldShow::load()
{
    fill(m_src, centre::readFieldShow(m_conn, m_tableKey, false));
    fill(m_dst, centre::readFieldShow(m_conn, m_tableKey, true));
    updateButtons();
}

void TFrm_FieldShow::move(QListWidget* from, QListWidget* to, bool all)
{
    if (all) {
        // Taking item 0 each time keeps the moved items in their original order.
        while (from->count() > 0)
            to->addItem(from->takeItem(0));
    } else {
        // From the last selected entry backwards, each to the end of the other list.
        for (int i = from->count() - 1; i >= 0; --i) {
            // Walking backwards keeps the indexes of unvisited items valid after takeItem. Moved
            // items therefore arrive reversed: with B and D selected in A B C D, the other list
            // gains D and then B.
            if (from->item(i)->isSelected()) {
                QListWidgetItem* item = from->takeItem(i);
                item->setSelected(false);
                to->addItem(item);
            }
        }
    }
    to->clearSelection();
    from->clearSelection();
    // After a partial move, the first remaining row is selected, so pressing the button again
    // keeps moving entries.
    if (!all && from->count() > 0) {
        from->setCurrentRow(0);
        from->item(0)->setSelected(true);
    }
    updateButtons();
}

void TFrm_FieldShow::moveRight()
{
    move(m_src, m_dst, false);
}

void TFrm_FieldShow::moveAllRight()
{
    move(m_src, m_dst, true);
}

void TFrm_FieldShow::moveLeft()
{
    move(m_dst, m_src, false);
}

void TFrm_FieldShow::moveAllLeft()
{
    move(m_dst, m_src, true);
}

void TFrm_FieldShow::updateButtons()
{
    // Each pair of arrows is enabled only while its source list has items.
    m_right->setEnabled(m_src->count() > 0);
    m_allRight->setEnabled(m_src->count() > 0);
    m_left->setEnabled(m_dst->count() > 0);
    m_allLeft->setEnabled(m_dst->count() > 0);
}

void TFrm_FieldShow::confirm()
{
    // At least one field must stay visible, so the save is refused while the right list is empty.
    if (m_dst->count() == 0) {
        ui::ShowMsg(QStringLiteral("至少要选择一个显示的字段！"), ui::MsgWarning, this);
        return;
    }
    try {
        // The right list's ids are passed first and the left list's second. The dialog stays open
        // after saving.
        centre::saveFieldVisibility(m_conn, m_tableKey, ids(m_dst), ids(m_src));
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    ui::ShowMsg(QStringLiteral("修改完成！"), ui::MsgInfo, this);
}

} // namespace crm::client
