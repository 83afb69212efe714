/*
 * A fixed-size dialog with three radio buttons in one button group, ids 0 to 2, the first checked
 * at the start. OK accepts and Cancel rejects. A caller may reword the buttons with setItems
 * before showing the dialog. It then reads choice(), which maps the checked id to 1–3 after
 * acceptance and gives 3 after any other close.
 */
#include "client/customers/TfrmSelectLinkMan.h"

#include "common/ui/FormKit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace crm::client {

TfrmSelectLinkMan::TfrmSelectLinkMan(QWidget* parent)
    : QDialog(parent), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("TfrmSelectLinkMan"));
    setWindowTitle(QStringLiteral("选择联系人导出"));
    auto* box = ui::named(new QGroupBox(QStringLiteral("选择")), QStringLiteral("RadioGroup1"));
    auto* row = new QHBoxLayout(box);
    const QStringList texts{QStringLiteral("导出全部联系人"), QStringLiteral("只导出主联系人"),
                            QStringLiteral("不导出联系人")};
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = ui::named(new QRadioButton(texts[i]), QStringLiteral("Radio_%1").arg(i));
        // The id given here is what checkedId() returns later, so choice() turns the button's
        // index into index + 1: the second button gives 2.
        m_group->addButton(radio, i);
        row->addWidget(radio);
    }
    // A button is checked from the start, so checkedId() does not return -1 after OK and choice()
    // stays within 1 to 3.
    m_group->button(0)->setChecked(true);

    ui::ButtonRow buttons;
    QPushButton* ok = buttons.add(QStringLiteral("Btn_OK"), QStringLiteral("确定"),
                                  ui::ButtonRole::Default, this);
    QPushButton* cancel = buttons.add(QStringLiteral("Btn_Cancel"), QStringLiteral("取消"),
                                      ui::ButtonRole::Normal, this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(box);
    outer->addLayout(buttons.layout());
    setFixedSize(sizeHint());
}

void TfrmSelectLinkMan::setItems(const QStringList& three)
{
    // Strings beyond the third are ignored, and a shorter list leaves the remaining buttons with
    // their current texts.
    for (int i = 0; i < three.size() && i < 3; ++i)
        m_group->button(i)->setText(three[i]);
}

int TfrmSelectLinkMan::choice() const
{
    // Cancel, rejecting or closing the window all give 3, the same value as choosing to export no
    // contacts.
    return result() == QDialog::Accepted ? m_group->checkedId() + 1 : 3;
}

} // namespace crm::client
