// The real application object, started in the test process as the executable would
// start it: its settings on a copy of an executable in a folder of the test's own, its
// loop in a thread of the test, launched with the documents the test names. Tests then
// drive its windows through the harness as a person would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/TFApp.h"

class BButton;
class BWindow;
class FilesList;
class MainWindow;

class SystemTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts TFApp with these launch documents and waits for the main window to show.
    // With makeApp false the test has made the application object itself.
    void Launch(const std::vector<std::string>& documents = {}, bool makeApp = true);
    // Waits for the application's loop to end (after the test made it quit).
    bool WaitForQuit();

    // A file in the test's folder with the given bytes; returns its path.
    std::string MakeFile(const std::string& name, const std::string& bytes = "data");
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    static std::string ReadFile(const std::string& path);

    // Rows of the list, read under the window's lock.
    std::vector<std::string> Rows();
    // Hands references to the running application as the desktop would.
    void SendRefs(const std::vector<std::string>& paths);

    // Makes the whole process an ordinary user (tests of permissions; root may write
    // anything). Must be called before Launch; files the test makes are theirs.
    void BecomeOrdinaryUser();

    std::filesystem::path folder;
    std::string executable;
    std::unique_ptr<TFApp> app;
    std::thread loop;
    MainWindow* window = nullptr;
    FilesList* list = nullptr;
    bool quit = false;
};
