#include "tests/client/support/FrameTest.h"

#include "client/app/Registration.h"
#include "client/core/RecordKinds.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace crm::test {

namespace {

// Every modal window a command of the frame opens, by class.
const char* const kModalWindows[] = {
    "TFrm_UserList",   "TFrm_ChangePass", "TFrm_Tree",      "TFrm_Other",  "TFrm_Softinfo",
    "TFrm_PickCode",   "TFrm_Awoke",      "TFrm_Repeat",    "TFrm_Trash",  "TFrm_Stow",
    "TFrm_Exhibition", "TFrm_Image",      "TFrm_FieldShow", "TFrm_Remove", "TFrm_Fax",
    "TFrm_Del",        "TFrm_S_Cust",
};

// Registered with child(), so they are recorded without an argument.
const char* const kChildWindows[] = {"TFrm_Schedule", "TFrm_Daily", "Tfrm_AwokeDtl"};

// Commands that open no window; each run is only recorded under its name.
const char* const kRoutines[] = {
    "M_Backup",         "M_Restore",        "A_Import",          "ExportEmail",
    "ExportCustCSV",    "ExportContactCSV", "ExportCSVSchedule", "PreviewCust",
    "PreviewCustBasic", "PreviewCustBar",   "PreviewCustEnv",    "A_HuiKan",
    "N_DesignEnvelope", "N_DesignLabel",    "N_DesignCustBasic",
};

} // namespace

void FrameTest::SetUp()
{
    ClientTest::SetUp();
    Clock::setInstance(&clock);
    data = connectedData();
}

void FrameTest::TearDown()
{
    // The session is ended while the window still exists, before anything it uses goes away.
    if (main)
        main->endSession();
    // The recorder holds a reference to the frame, so it must go before the frame does.
    windows.reset();
    main.reset();
    // Objects queued with deleteLater are deleted now, while the data module and console they may
    // use are still alive.
    processDeletes();
    console.reset();
    data.reset();
    // The clock is a fixture member, so the global instance is cleared before the fixture dies.
    Clock::setInstance(nullptr);
    ClientTest::TearDown();
}

client::TFrm_Main& FrameTest::open(const QString& industry, const QString& user)
{
    if (main)
        main->endSession();
    windows.reset();
    main.reset();
    processDeletes();
    // The console session starts on the test connection before the frame exists.
    console = std::make_unique<sessions::ConsoleSession>(conn(), "TServer_" + industry + "_A_V3");
    console->start();

    main = std::make_unique<client::TFrm_Main>(*data, industry);
    windows = std::make_unique<WindowRecorder>(*main);
    registerStandIns();
    // These session fields are filled in before show(), because showing the frame runs its
    // opening.
    client::SessionContext& s = main->session();
    s.userName = user;
    s.project = "默认项目组";
    s.mayCrossProjects = true;
    main->show();
    return *main;
}

void FrameTest::registerStandIns()
{
    // The windows built so far, then a stand-in for every window a command opens.
    client::registerClientWindows(main->windows());
    for (const char* c : kModalWindows)
        windows->modal(c);
    for (const char* c : kChildWindows)
        windows->child(c);
    for (const client::SummaryInfo& s : client::summaries())
        windows->child(s.window);
    for (const char* r : kRoutines)
        windows->routine(r);
    for (const client::RecordKindInfo& k : client::recordKinds())
        if (k.editor)
            windows->modal(k.editor);
    // The centre is recorded like the other child windows, but it is built as a StandInCentre so
    // that it registers itself with the data module.
    main->windows().setChild("TFrm_Custom", [this](client::WindowHost&) {
        windows->opened.push_back({"TFrm_Custom", {}});
        return new StandInCentre(*data);
    });
}

StandInCentre* FrameTest::centre() const
{
    // Returns the first MDI subwindow whose widget is a StandInCentre, or null if there is none.
    for (QMdiSubWindow* sub : main->mdiArea().subWindowList())
        if (auto* c = dynamic_cast<StandInCentre*>(sub->widget()))
            return c;
    return nullptr;
}

void FrameTest::processDeletes()
{
    // This runs pending deleteLater deletions without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace crm::test
