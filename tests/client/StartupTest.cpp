/*
 * Tests two parts of start-up. First, a failed database connection asks a single question that
 * carries the engine's reason, requests termination, and lets the login window that follows open
 * without a further box. Second, Qt's own message-box and file-dialog texts come out in Chinese
 * once Qt's translations are installed. The ClientTest fixture's ports record every box shown and
 * give scripted answers, so the tests check what was shown and never wait on a real dialog.
 */
#include "client/core/SessionContext.h"
#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Login.h"
#include "client/core/Termination.h"
#include "common/ui/Ports.h"
#include "common/ui/Translations.h"
#include "tests/client/support/ClientTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

using namespace crm;
using namespace crm::client;

namespace {

class ConnectionFailure : public test::ClientTest
{
};

TEST_P(ConnectionFailure, TheQuestionCarriesTheEnginesReasonAndNothingFollowsIt)
{
    const db::ConnectionSettings bad = unreachable();
    writeConfig(bad, 0);
    // The scripted No turns down reconfiguration, and the test then expects connectDatabase to
    // fail and termination to be requested.
    ports.answerNext(QMessageBox::No);
    TFrm_Data data(folder());
    EXPECT_FALSE(data.connectDatabase());
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "连接数据库失败,是否要重新配置数据库?");
    // Which file or server, as the engine reported it.
    const QString named = bad.engine == db::Engine::SQLite ? bad.database : bad.server;
    EXPECT_TRUE(ports.shown[0].detail.contains(named)) << ports.shown[0].detail.toStdString();
    EXPECT_TRUE(terminationRequested());

    // The start-up goes on to its end without another box.
    SessionContext session;
    // The login window is built on the failed connection just as start-up would build it, and the
    // box count must stay at one.
    TFrm_Login login(data.connection(), data.config(), session);
    EXPECT_EQ(ports.shown.size(), 1u) << ports.lastText().toStdString();
}

// Instantiates the parameterized suite; TEST_P cases only run through this instantiation.
CRM_ON_BOTH_ENGINES(ConnectionFailure);

// Removes Qt's mnemonic markers so that texts compare by wording alone: a "(&x)" suffix is removed
// first, so "确定(&O)" becomes "确定", and then any remaining '&' is removed.
QString withoutMnemonic(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
}

// Qt's own texts in Chinese, for every program that loads them.
class QtTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator = ui::installQtTranslations();
        ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    }
    void TearDown() override
    {
        // The translator is removed from the application before it is deleted, so the application
        // never holds a deleted translator between tests.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QTranslator* translator = nullptr;
};

TEST_F(QtTexts, MessageBoxButtonsReadChinese)
{
    QMessageBox box(QMessageBox::Question, "提示", "text",
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::Ok)->text()), "确定");
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::Cancel)->text()), "取消");
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::Yes)->text()), "是");
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::No)->text()), "否");
}

TEST_F(QtTexts, FileDialogIsChineseAndShowsEveryColumn)
{
    QStringList headers;
    bool allColumnsVisible = false;
    // The file dialog runs its own modal loop, so the inspection is queued on a zero timer and
    // runs once the dialog is the active modal widget; it then rejects the dialog to end that
    // loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QHeaderView* header = view->header();
        int right = 0;
        for (int c = 0; c < header->count(); ++c) {
            headers << view->model()->headerData(c, Qt::Horizontal).toString();
            right = qMax(right, header->sectionViewportPosition(c) + header->sectionSize(c));
        }
        // Passes only with at least four columns whose furthest right edge fits in the viewport;
        // for example, sections ending at 120, 220, 300 and 380 in a viewport 400 wide pass.
        allColumnsVisible = header->count() >= 4 && right <= view->viewport()->width();
        dialog->reject();
    });
    ui::installFilePort(nullptr); // Qt's own dialog
    EXPECT_TRUE(
        ui::files().openFileName(nullptr, "打开", QDir::tempPath(), "备份文件 (*.bak)").isEmpty());
    EXPECT_TRUE(allColumnsVisible) << headers.join(", ").toStdString();
    EXPECT_TRUE(headers.contains("名称")) << headers.join(", ").toStdString();
}

} // namespace
