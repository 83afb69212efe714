#include "client/core/Termination.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace crm::client {

namespace {

bool g_requested = false;

void quitLoop()
{
    // Queued: a request made inside a message box or a timer handler ends the loop afterwards.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

std::function<void()>& handler()
{
    static std::function<void()> h = quitLoop;
    return h;
}

} // namespace

void requestTermination()
{
    g_requested = true;
    handler()();
}

bool terminationRequested()
{
    return g_requested;
}

void clearTermination()
{
    g_requested = false;
}

void setTerminationHandler(std::function<void()> h)
{
    handler() = h ? std::move(h) : std::function<void()>(quitLoop);
}

} // namespace crm::client
