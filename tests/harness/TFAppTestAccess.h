// What tests and benchmarks read of the application object that the program itself never
// asks for: the main window once built, and the documents it was started with. Read them
// with the application locked, or once it has handled what it was sent.
#pragma once

#include <vector>

#include "app/TFApp.h"
#include "kits/support/EntryRef.h"

class MainWindow;

class TFAppTestAccess
{
public:
    // The main window once built; it may have quit since.
    static MainWindow* MainWindowOf(const TFApp& app) { return app.mainWindow; }
    // Every document the program was started with, in order.
    static const std::vector<entry_ref>& LaunchRefsOf(const TFApp& app) { return app.launchRefs; }
};
