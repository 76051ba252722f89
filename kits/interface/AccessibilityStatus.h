// What the desktop says of accessibility: the session bus's accessibility launcher
// (org.a11y.Bus, object /org/a11y/bus) keeps two properties of org.a11y.Status,
// IsEnabled and ScreenReaderEnabled; accessibility is on when either is true.
//
// Asked on a private connection of its own, which starts nothing: no service is
// activated for the question, and an address that would autolaunch a bus is not used.
// The connection's one user is the thread that asks; Cut may come from any thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "kits/support/SupportDefs.h"

struct DBusConnection;
struct DBusMessage;
struct DBusWatch;

class AccessibilityStatus
{
public:
    // address: a D-Bus address, as DBUS_SESSION_BUS_ADDRESS holds it. Connects on the
    // first question.
    explicit AccessibilityStatus(std::string address);
    ~AccessibilityStatus();

    AccessibilityStatus(const AccessibilityStatus&) = delete;
    AccessibilityStatus& operator=(const AccessibilityStatus&) = delete;

    // True when the bus says accessibility is on. False when it says off, there is no
    // bus or no launcher, no answer came within timeout, or Cut was called.
    bool IsEnabled(std::chrono::milliseconds timeout);
    // Waits until the bus says accessibility has been turned on (a property changing
    // to true, or a launcher starting with one true) and returns true; false once Cut
    // is called or the bus goes away.
    bool WaitUntilEnabled();
    // Ends the question or the wait under way, and any to come, at once.
    void Cut();

private:
    bool Connect();
    bool Send(DBusMessage* message, uint32* serial);
    // Asks for both properties; the answers come through Take.
    void Ask();
    // Handles what the bus sends until done() holds (true), or the deadline passes, the
    // bus goes away or Cut is called (false). A deadline of zero waits without end.
    template <typename Done> bool Pump(std::chrono::steady_clock::time_point deadline, Done done);
    void Take(DBusMessage* message);
    // libdbus says through these which descriptors it wants watched, and for what.
    static unsigned int AddWatch(DBusWatch* watch, void* status);
    static void RemoveWatch(DBusWatch* watch, void* status);

    std::string fAddress;
    DBusConnection* fConnection = nullptr;
    int fCut = -1; // an eventfd, readable once Cut
    std::vector<DBusWatch*> fWatches;
    std::vector<uint32> fQuestions; // serials of the questions not answered yet
    bool fEnabled = false;
};

// The session bus's address for the question: DBUS_SESSION_BUS_ADDRESS's value without
// its autolaunch: entries; empty when nothing is left (or the value is null).
std::string accessibility_bus_address(const char* variable);
