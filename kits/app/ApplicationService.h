// A service of a kit above the application kit that lives as long as the application
// does: the interface kit's display and fonts, the storage kit's database updates. The
// kit registers one while the program starts (a static object in a unit any user of the
// service links), so that the application kit never names the kits above it.
#pragma once

#include <chrono>
#include <functional>

class ApplicationService
{
public:
    // Posts B_QUIT_REQUESTED to the application and waits up to the given time for its
    // loop to end; true when it did.
    using QuitAndWait = std::function<bool(std::chrono::milliseconds)>;

    virtual ~ApplicationService() = default;

    // The application object has been made: start now, in the background, what the
    // first window will need.
    virtual void ApplicationCreated() {}
    // The application's loop is about to run.
    virtual void RunStarting(QuitAndWait /*quitAndWait*/) {}
    // The loop has ended, before the application object is deleted.
    virtual void RunEnded() {}
    // The application object is being deleted, its windows gone: finish what was started
    // for it.
    virtual void ApplicationDeleted() {}
};

// Adds a service, called in the order of registration. Meant for static initialisation;
// the service must outlive every application object.
void register_application_service(ApplicationService* service);
