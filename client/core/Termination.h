#pragma once

#include <functional>

// "Request the application to terminate": a flag the entry checks before it runs the login and
// the message loop, and a handler that ends a running loop. Tests replace the handler so that
// a request leaves the test process alone.
namespace crm::client {

void requestTermination();
bool terminationRequested();
void clearTermination();
// nullptr restores the default, which quits the application's event loop once it runs.
void setTerminationHandler(std::function<void()> handler);

} // namespace crm::client
