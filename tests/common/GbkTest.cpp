#include "common/Gbk.h"

#include <gtest/gtest.h>

using namespace crm;

namespace {

// What GBK cannot hold is found as the whole character, also a pair outside the basic plane,
// and the first one is the one a refusal names.
TEST(Gbk, FindsTheFirstCharacterItCannotHold)
{
    struct Case
    {
        QString text;
        QString firstUnfit;
    };
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
    const QString lone(QChar(0xD800));
    const Case cases[] = {
        {"", ""},           {"展会 'A' %_\\", ""},
        {grin, grin},       {"甲" + grin + "乙" + rocket, grin},
        {"x" + lone, lone}, {lone + "x", lone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gbk::firstUnfit(c.text), c.firstUnfit) << c.text.toStdString();
        EXPECT_EQ(gbk::fits(c.text), c.firstUnfit.isEmpty()) << c.text.toStdString();
    }
}

} // namespace
