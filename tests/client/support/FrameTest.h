#pragma once

#include "client/main/TFrm_Main.h"
#include "common/Clock.h"
#include "common/OnlineSessions.h"
#include "tests/client/support/ClientTest.h"
#include "tests/client/support/StandIns.h"

#include <memory>

namespace crm::test {

// A logged-in main window of either product line on a fresh database, with the console
// running, the clock pinned, stand-ins registered for the windows its commands open and a
// stand-in customer information centre.
class FrameTest : public ClientTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates (replacing any earlier one) and shows the frame: the opening runs.
    client::TFrm_Main& open(const QString& industry = "EXPOKIT", const QString& user = "Admin");
    // Registers stand-ins for every window the commands open, the centre included.
    void registerStandIns();
    StandInCentre* centre() const; // the open centre, or null
    QAction* action(const QString& name) const { return main->action(name); }
    void processDeletes();

    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    std::unique_ptr<client::TFrm_Data> data;
    std::unique_ptr<client::TFrm_Main> main;
    std::unique_ptr<WindowRecorder> windows;
    std::unique_ptr<sessions::ConsoleSession> console;
};

} // namespace crm::test
