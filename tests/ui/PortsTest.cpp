/*
 * Checks that ui::fitCaption widens a message box whose title is wider than its text until it is
 * at least 100 pixels wider than the title alone. It also checks that a box whose text is already
 * wide keeps its width unchanged.
 */
#include "common/ui/Ports.h"

#include <gtest/gtest.h>

#include <QMessageBox>

using namespace crm;

namespace {

TEST(MessageBoxes, ATitleLongerThanTheTextIsShownWhole)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("删除数据出错!请与软件开发商联系"),
                    QStringLiteral("好"), QMessageBox::Ok);
    const int title = box.fontMetrics().horizontalAdvance(box.windowTitle());
    ASSERT_LT(box.sizeHint().width(), title + 100); // what the window manager would cut
    ui::fitCaption(box);
    EXPECT_GE(box.sizeHint().width(), title + 100);

    // A wide text keeps its width.
    QMessageBox wide(QMessageBox::Information, QStringLiteral("提示"), QString(80, QChar(u'字')),
                     QMessageBox::Ok);
    const int before = wide.sizeHint().width();
    ui::fitCaption(wide);
    EXPECT_EQ(wide.sizeHint().width(), before);
}

} // namespace
