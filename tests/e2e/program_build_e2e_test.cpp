// tools/run.sh builds the program alone, as tools/build.sh --program-only does: the
// program and what it reads beside itself, none of the tests and benchmarks, and with a
// configuration that does not need the libraries only they use. The build runs in a
// folder of the test's own as a dry run, so that it costs a configuration and no compiling.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/e2e/ChildProcess.h"
#include "tests/harness/TempFolder.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSourceDir = fs::path(TVK_TEST_DATA).parent_path().parent_path();

// The program of this name on PATH, "" when there is none.
fs::path OnPath(const std::string& name)
{
    std::istringstream folders(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

class ProgramOnlyBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.IsValid());
        fs::create_directories(fFolder / "bin");
    }

    harness::TempFolder fTemp;
    const fs::path fFolder = fTemp.Path();
};

TEST_F(ProgramOnlyBuild, BuildsTheProgramAndWhatItReadsAndNoTest)
{
    const fs::path ninja = OnPath("ninja");
    ASSERT_FALSE(ninja.empty()) << "no ninja on PATH";
    // The script's ninja shows what it would build and builds nothing.
    const fs::path dryRun = fFolder / "bin/ninja";
    std::ofstream(dryRun) << "#!/bin/sh\nexec '" << ninja.string() << "' -n \"$@\"\n";
    fs::permissions(dryRun, fs::perms::owner_all);

    const fs::path log = fFolder / "output";
    // CMake's own trial builds take the real ninja. Regeneration is off: in a dry run ninja
    // would stop after that step. The test libraries are hidden from the configuration, as
    // on a machine that has only the program's.
    const std::vector<std::string> command = {"bash",
                                              (kSourceDir / "tools/build.sh").string(),
                                              "--program-only",
                                              (fFolder / "build").string(),
                                              "-DCMAKE_MAKE_PROGRAM=" + ninja.string(),
                                              "-DCMAKE_SUPPRESS_REGENERATION=ON",
                                              "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                              "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"};
    std::vector<std::string> arguments = {"sh", "-c", "log=$1; shift; exec \"$@\" >\"$log\" 2>&1",
                                          "sh", log.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const std::string path =
        "PATH=" + (fFolder / "bin").string() + ":" + (getenv("PATH") ? getenv("PATH") : "");
    std::string error;
    std::unique_ptr<ChildProcess> build = ChildProcess::Start(arguments, {path}, &error);
    ASSERT_TRUE(build) << error;
    int status = -1;
    ASSERT_TRUE(build->WaitForExit(&status, 120s)) << "the build did not end";
    std::ifstream file(log);
    const std::string output((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(status, 0) << output;

    for (const char* step : {"Compiling the application's resources", "Generating readme",
                             "Generating about.html", "Linking CXX executable tarvik\n"})
        EXPECT_NE(output.find(step), std::string::npos) << step << " is missing:\n" << output;
    for (const char* folder : {" tests/", " bench/"})
        EXPECT_EQ(output.find(folder), std::string::npos)
            << "it builds something in" << folder << ":\n"
            << output;
}

} // namespace
