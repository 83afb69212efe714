#pragma once

class QApplication;

namespace crm::client {

struct StartOptions
{
    // Runs the start-up without waiting for anybody: every message is printed to standard
    // error and answered No (or Cancel), no program is started, and reaching the login window
    // ends the run with exit code 0 (1 when the start-up ended before it). For checking an
    // installation from a shell, where no one sits at the screen.
    bool checkStart = false;
};

// The program entry after the application object exists: splash, main window (not shown),
// data module and connection, login, then the message loop. Returns the exit code.
int runClient(QApplication& app, const StartOptions& options = {});

} // namespace crm::client
