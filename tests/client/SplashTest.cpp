/*
 * Checks that the splash window is exactly the size of its picture, shows the product and progress
 * lines, changes the progress line through ShowProgress, and hides when its picture is clicked.
 */
#include "client/core/TFrm_Splash.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace crm::client;

TEST(Splash, ShowsProductLineAndProgressAndClosesOnClick)
{
    TFrm_Splash splash;
    // The window is its picture, whole.
    const auto* picture = splash.findChild<QLabel*>("Image1");
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(splash.size(), picture->pixmap().size());
    EXPECT_EQ(picture->geometry(), splash.rect());
    EXPECT_EQ(splash.productText(), "通用v3.73.001"); // the delivered line is BASEKIT
    EXPECT_EQ(splash.progressText(), "正在读取参数...");
    splash.show();
    splash.ShowProgress("正在连接数据库,请等待...");
    EXPECT_EQ(splash.progressText(), "正在连接数据库,请等待...");
    // The click goes to the picture label, which covers the whole window, so it is the label that
    // must close the splash.
    QTest::mouseClick(splash.findChild<QWidget*>("Image1"), Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
}
