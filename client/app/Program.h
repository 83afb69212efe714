#pragma once

class QApplication;

namespace crm::client {

// The program entry after the application object exists: splash, main window (not shown),
// data module and connection, login, then the message loop. Returns the exit code.
int runClient(QApplication& app);

} // namespace crm::client
