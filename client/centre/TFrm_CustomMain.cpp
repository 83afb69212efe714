/*
 * A fixed-size dialog runs linkMainContacts over the connection in one go and shows its progress.
 * The constructor lays out one tab with a label and a progress bar, plus the start and exit
 * buttons. start disables its own button while the run lasts, feeds the bar from the run's
 * progress callback and enables the button again, whether the run succeeds or throws.
 */
#include "client/centre/TFrm_CustomMain.h"

#include "client/centre/MainContactLinking.h"
#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace crm::client {

TFrm_CustomMain::TFrm_CustomMain(db::Connection& conn, QWidget* parent)
    : QDialog(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("TFrm_CustomMain"));
    setWindowTitle(QStringLiteral("关联客户联系人"));
    auto* pages = ui::named(new QTabWidget, QStringLiteral("PageControl1"));
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    m_label =
        ui::named(new QLabel(QStringLiteral("请点击开始按钮进行处理")), QStringLiteral("Label1"));
    m_progress = ui::named(new QProgressBar, QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    pageLayout->addWidget(m_label);
    pageLayout->addWidget(m_progress);
    pageLayout->addStretch(1);
    pages->addTab(page, QStringLiteral("关联客户主联系人"));

    ui::ButtonRow buttons;
    m_start = buttons.add(QStringLiteral("Btn_Start"), QStringLiteral("开始(&B)"),
                          ui::ButtonRole::Default, this);
    QPushButton* quit = buttons.add(QStringLiteral("Btn_Exit"), QStringLiteral("退出(&Q)"),
                                    ui::ButtonRole::Normal, this);
    connect(m_start, &QPushButton::clicked, this, &TFrm_CustomMain::start);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages);
    outer->addLayout(buttons.layout());
    resize(420, 180);
    // The size is fixed at the one just set.
    setFixedSize(size());
}

void TFrm_CustomMain::start()
{
    m_start->setEnabled(false);
    m_progress->setValue(0);
    QElapsedTimer clock;
    clock.start();
    try {
        linkMainContacts(m_conn, [this, &clock](qint64 done, qint64 total) {
            // The bar moves only once the run takes long enough to be watched.
            if (clock.elapsed() < 1000 || total <= 0)
                return;
            // The share is worked out in qint64 before the cast to int, so 250 of 1000 gives 25
            // with no overflow on large counts.
            m_progress->setValue(int(done * 100 / total));
            // User input is excluded, so the bar repaints but no clicks are handled while the run
            // is still inside this call.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception& e) {
        // The button is enabled again before the error is shown, so the run can be started again.
        m_start->setEnabled(true);
        showError(e, this);
        return;
    }
    m_progress->setValue(100);
    m_start->setEnabled(true);
    ui::messageBox(this, appTitle(), QStringLiteral("任务完成!"), QMessageBox::Information);
}

} // namespace crm::client
