/*
 * Starts real programs through the roster and checks the arguments they receive, the status codes
 * that launches and kills answer, and the notices watchers get about launches, status lines and
 * ends. A fixture registers its watcher before the test body launches anything, so the end of a
 * program that finishes at once is not missed. Tests hand settings to the helper programs through
 * environment variables set before the launch, then wait for the quit notice before reading the
 * file a program wrote. The roster and the environment belong to the whole process, so what one
 * test sets can still be there for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/app/Roster.h"
#include "kits/kernel/OS.h"
#include "kits/kernel/Teams.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "tests/harness/RecordingLooper.h"
#include "tests/harness/TempFolder.h"

namespace
{

// The limit for waits on other processes and threads. A wait ends as soon as its condition holds,
// so the full ten seconds are spent when something has gone wrong.
constexpr auto kDeadline = std::chrono::seconds(10);

// The fields of one roster message laid out flat, so that tests can compare them after the message
// is gone. An absent field shows either as its starting value or through a flag beside it.
struct Notice {
    uint32 what;
    entry_ref ref;
    int32 team;
    // Whether the field was there at all; its text is not kept.
    bool hasSignature;
    // How the program ended, -1 when the field is missing.
    int32 exitStatus;
    // -1 when missing. An ended program has one of the two: exit status 3 comes with signal -1,
    // and an end by SIGTERM with exit status -1.
    int32 signal;
    // Tells a missing field from an empty one, which lastLines alone could not.
    bool hasLastLines;
    std::string lastLines;
    std::string statusLine;
};

// A notice of the roster, as its message tells it.
Notice NoticeOf(const BMessage& message)
{
    // The values follow the order of the fields in Notice, so a field added there needs its place
    // here too. The results of most finds below are ignored: a field that is not found is meant to
    // keep the value given here.
    Notice notice{message.what, entry_ref(), -1, false, -1, -1, false, "", ""};
    message.FindRef("be:ref", &notice.ref);
    message.FindInt32("be:team", &notice.team);
    std::string signature;
    notice.hasSignature = message.FindString("be:signature", &signature) == B_OK;
    message.FindInt32("be:exit_status", &notice.exitStatus);
    message.FindInt32("be:signal", &notice.signal);
    notice.hasLastLines = message.FindString("be:last_lines", &notice.lastLines) == B_OK;
    message.FindString("be:status_line", &notice.statusLine);
    return notice;
}

// Collects the roster's notices in a looper of its own, quit when the test ends, and lets
// the test wait for one.
class Watcher
{
public:
    Watcher() : fLooper(harness::RecordingLooper::Start("notices")) {}

    BMessenger Messenger() const { return BMessenger(fLooper.get()); }
    // Until the looper has handled everything sent to it before this call.
    bool WaitForIdle() const { return fLooper->WaitForIdle(); }

    // The quit notice for `team`, waited for until the deadline.
    bool WaitForQuit(team_id team, Notice* found) const
    {
        // Both the kind and the team are compared, because one watcher collects notices of several
        // kinds and from several launches within a test.
        return WaitFor(
            [&](const Notice& notice) {
                return notice.what == B_SOME_APP_QUIT && notice.team == team;
            },
            found);
    }

    // The first notice that `matches`, waited for until the deadline.
    bool WaitFor(const std::function<bool(const Notice&)>& matches, Notice* found) const
    {
        // The predicate looks through the whole list from its start, so a notice that arrived
        // before the wait began counts too, and the earliest match wins.
        return fLooper->recorder.WaitUntil(
            [&](const std::vector<BMessage>& messages) {
                for (const BMessage& message : messages) {
                    const Notice notice = NoticeOf(message);
                    // The caller's notice is written on a match alone; after a timeout it still
                    // holds what the caller put there.
                    if (matches(notice)) {
                        *found = notice;
                        return true;
                    }
                }
                return false;
            },
            kDeadline);
    }

    std::vector<Notice> Notices() const
    {
        // A copy of what has arrived so far, in the order of arrival. It does not wait, so a test
        // that wants to show that something did not come calls WaitForIdle first.
        std::vector<Notice> notices;
        for (const BMessage& message : fLooper->recorder.Messages())
            notices.push_back(NoticeOf(message));
        return notices;
    }

private:
    harness::RecordingLooper::Running fLooper;
};

entry_ref RefFor(const std::string& path)
{
    entry_ref ref;
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. After a
    // failure the caller goes on with whatever the reference holds.
    EXPECT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK) << path;
    return ref;
}

// What the recorder wrote: its argv, argv[0] first.
std::vector<std::string> ReadRecord(const std::string& path)
{
    // A file that cannot be opened gives an empty list, which no expected command matches because
    // argv[0] is part of each.
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    std::string text = contents.str();
    std::vector<std::string> arguments;
    size_t start = 0;
    // Each argument ends with a zero byte, which keeps empty ones: "a\0\0b\0" gives "a", "" and
    // "b". Bytes after the last zero are dropped, so an argument cut short does not show up as a
    // whole one.
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(text.substr(start, end - start));
    return arguments;
}

// Gives each test a temporary folder, a watcher for quit notices and the path of the recorder.
// Members are destroyed in reverse order, so the watcher goes before the folder.
class RosterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.IsValid());
        // The kill test sets this and leaves it set. Without clearing it, a recorder launched by a
        // later test in the same process would wait too, and its quit notice would never come.
        unsetenv("TVK_ARGV_WAIT");
        ASSERT_EQ(be_roster->StartWatching(fWatcher.Messenger(), B_REQUEST_QUIT), B_OK);
    }

    // Sets where the recorder writes; returns that path.
    std::string RecordTo(const std::string& name)
    {
        std::string path = fTemp.Path(name);
        // Has to happen before the launch, as the program gets its environment when it starts. A
        // name of its own for each launch keeps an older record from passing for the new one.
        setenv("TVK_ARGV_RECORD", path.c_str(), 1);
        return path;
    }

    // Besides waiting, checks that the notice names the program that was launched. A failed ASSERT
    // leaves this helper but not the test that called it. Once it has succeeded the program has
    // ended, so its record can be read whole.
    void WaitForQuit(team_id team, const std::string& program)
    {
        Notice notice;
        ASSERT_TRUE(fWatcher.WaitForQuit(team, &notice)) << "no quit notice for " << program;
        EXPECT_EQ(notice.ref, RefFor(program));
        EXPECT_TRUE(notice.hasSignature);
    }

    harness::TempFolder fTemp;
    Watcher fWatcher;
    const std::string fRecorder = TVK_ARGV_RECORDER;
};

// The cases run from no arguments at all, through spaces, tabs, quotes and empty strings, to text
// that a shell or a desktop entry would expand. The last group must arrive letter for letter,
// which shows that neither a shell nor field codes such as %U come into play here.
TEST_F(RosterTest, LaunchByRefPassesTheArgumentsExactlyAndAnnouncesTheEnd)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-b", "192", "/music/a b.wav"},
        {"", " ", "", "\"quoted\"", "it's", "tab\there", "trailing "},
        {"%U", "$HOME", "; rm -rf x", "*"},
    };
    entry_ref recorder = RefFor(fRecorder);
    for (size_t i = 0; i < cases.size(); i++) {
        std::string record = RecordTo("record" + std::to_string(i));
        std::vector<const char*> argv;
        for (const std::string& argument : cases[i])
            argv.push_back(argument.c_str());
        team_id team = -1;
        // In the first case the count is 0 and data() of the empty vector may be null, so the
        // roster has to accept that pair.
        ASSERT_EQ(be_roster->Launch(&recorder, int32(argv.size()), argv.data(), &team), B_OK);
        EXPECT_GT(team, 0);
        WaitForQuit(team, fRecorder);

        std::vector<std::string> expected{fRecorder};
        expected.insert(expected.end(), cases[i].begin(), cases[i].end());
        EXPECT_EQ(ReadRecord(record), expected) << "case " << i;
        // Asked straight after the notice arrived, so the roster must have forgotten the team
        // before it sent the notice; the other way round these two checks would race with it.
        EXPECT_FALSE(be_roster->IsRunning(team));
        EXPECT_EQ(kill_team(team), B_BAD_TEAM_ID);
    }
}

TEST_F(RosterTest, ProgramsThatCannotRunGiveAnErrorAndNoTeam)
{
    std::string plain = fTemp.MakeFile("plain.txt", "not a program\n");
    std::string garbage = fTemp.MakeFile("garbage", "\x01\x02\x03 no format the kernel knows");
    // With the execute bits set, permissions are no reason to refuse the file. It starts with
    // neither "#!" nor the ELF magic, so the kernel finds no way to run it.
    ASSERT_EQ(chmod(garbage.c_str(), 0755), 0);
    std::filesystem::create_directory(fTemp.Path("folder"));
    // Two answers are accepted where the file is not executable or is a folder, so the test does
    // not fix which of the checks refuses first.
    const struct {
        std::string path;
        std::vector<status_t> accepted;
    } cases[] = {
        {fTemp.Path("missing"), {B_ENTRY_NOT_FOUND}},
        {fTemp.Path("no-folder/missing"), {B_ENTRY_NOT_FOUND}},
        {plain, {B_LAUNCH_FAILED_EXECUTABLE, B_PERMISSION_DENIED}},
        // Passes every check before the exec: only the exec itself can refuse it.
        {garbage, {B_LAUNCH_FAILED_EXECUTABLE}},
        {fTemp.Path("folder"), {B_LAUNCH_FAILED_EXECUTABLE, B_PERMISSION_DENIED}},
    };
    for (const auto& item : cases) {
        BEntry entry(item.path.c_str());
        entry_ref ref;
        if (entry.GetRef(&ref) != B_OK) {
            // Its folder is missing: a reference to it can still be written down.
            ref.directoryPath = std::filesystem::path(item.path).parent_path();
            ref.name = std::filesystem::path(item.path).filename();
        }
        const char* argv[] = {"x"};
        // A value the roster has no reason to write, unlike -1, so the check below notices if a
        // failed launch touches the caller's variable at all.
        team_id team = -77;
        status_t status = be_roster->Launch(&ref, 1, argv, &team);
        EXPECT_NE(std::find(item.accepted.begin(), item.accepted.end(), status),
                  item.accepted.end())
            << item.path << " gave " << status;
        EXPECT_EQ(team, -77) << item.path;
    }

    entry_ref empty;
    // Any error will do for a reference that names nothing; the code is not fixed.
    EXPECT_NE(be_roster->Launch(&empty, 0, nullptr, nullptr), B_OK);
    entry_ref recorder = RefFor(fRecorder);
    const char* withNull[] = {"a", nullptr};
    // Malformed calls are refused as bad values even though the program itself could run: a null
    // among the counted arguments, a negative count, and an options value of 0x80.
    EXPECT_EQ(be_roster->Launch(&recorder, 2, withNull, nullptr), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(&recorder, -1, withNull, nullptr), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(&recorder, 0, nullptr, nullptr, 0x80), B_BAD_VALUE);
}

TEST_F(RosterTest, KillTeamEndsARunningProgramAndItsEndIsAnnounced)
{
    // Set before the launch so that the recorder finds it in its environment. SetUp clears it
    // again for the test that follows.
    setenv("TVK_ARGV_WAIT", std::to_string(getpid()).c_str(), 1);
    RecordTo("killed");
    entry_ref recorder = RefFor(fRecorder);
    team_id team = -1;
    ASSERT_EQ(be_roster->Launch(&recorder, 0, nullptr, &team), B_OK);
    EXPECT_TRUE(be_roster->IsRunning(team));
    app_info info;
    // The same question is asked again after the end and must then give B_BAD_TEAM_ID, so the
    // answer follows the life of the program.
    ASSERT_EQ(be_roster->GetRunningAppInfo(team, &info), B_OK);
    EXPECT_EQ(info.ref, recorder);

    // The recorder waits for ever when told to: only the kill can end it.
    EXPECT_EQ(kill_team(team), B_OK);
    WaitForQuit(team, fRecorder);
    EXPECT_FALSE(be_roster->IsRunning(team));
    // Linux can give a process id to a new process once the old one is gone, so a late kill has to
    // be refused instead of being passed on as a signal.
    EXPECT_EQ(kill_team(team), B_BAD_TEAM_ID);
    EXPECT_EQ(be_roster->GetRunningAppInfo(team, &info), B_BAD_TEAM_ID);
}

// Passing these on to kill() would be disastrous: the first two are this process and its parent, 1
// is init, 0 means the caller's whole process group and -1 every process it may signal. INT32_MAX
// lies far above the ids Linux gives out.
TEST_F(RosterTest, KillTeamRefusesTeamsTheRosterDidNotLaunch)
{
    for (team_id team : {team_id(getpid()), team_id(getppid()), team_id(1), team_id(0), team_id(-1),
                         team_id(INT32_MAX)})
        EXPECT_EQ(kill_team(team), B_BAD_TEAM_ID) << team;
}

TEST_F(RosterTest, StopWatchingEndsTheNoticesAndGoneWatchersAreDropped)
{
    // Watching with the fixture's watcher already; `stopped` starts later and stops.
    Watcher stopped;
    ASSERT_EQ(be_roster->StartWatching(stopped.Messenger(), B_REQUEST_QUIT), B_OK);
    ASSERT_EQ(be_roster->StopWatching(stopped.Messenger()), B_OK);
    // The first stop took the registration away, so a second one finds nothing to end and says so.
    EXPECT_EQ(be_roster->StopWatching(stopped.Messenger()), B_BAD_VALUE);
    {
        Watcher gone;
        // Never stopped: the looper goes at the closing brace while still registered. The launch
        // below must still reach the watchers that are left.
        ASSERT_EQ(be_roster->StartWatching(gone.Messenger(), B_REQUEST_QUIT), B_OK);
    }
    // Only launches are asked for here: no quit notice may come.
    Watcher launchesOnly;
    ASSERT_EQ(be_roster->StartWatching(launchesOnly.Messenger(), B_REQUEST_LAUNCHED), B_OK);

    RecordTo("watched");
    entry_ref recorder = RefFor(fRecorder);
    team_id team = -1;
    ASSERT_EQ(be_roster->Launch(&recorder, 0, nullptr, &team), B_OK);
    WaitForQuit(team, fRecorder);
    // The fixture's watcher having its notice says nothing about the other loopers, which run on
    // their own. Their queues are emptied first, so that a notice still waiting there is not taken
    // for one that never came.
    ASSERT_TRUE(stopped.WaitForIdle());
    ASSERT_TRUE(launchesOnly.WaitForIdle());
    EXPECT_TRUE(stopped.Notices().empty());
    // Exactly one, although the program has both started and ended by now: the end was not asked
    // for.
    ASSERT_EQ(launchesOnly.Notices().size(), 1u);
    EXPECT_EQ(launchesOnly.Notices()[0].what, uint32(B_SOME_APP_LAUNCHED));
    EXPECT_EQ(launchesOnly.Notices()[0].team, team);

    // A default messenger has no target to send to, so it is refused at registration.
    EXPECT_EQ(be_roster->StartWatching(BMessenger(), B_REQUEST_QUIT), B_BAD_VALUE);
}

// ---- Standard error, exit status and process groups, with the probe program ------------

// A descriptor closed when the test is done with it.
class Fd
{
public:
    // Takes ownership of the descriptor; -1 stands for none. Copying is deleted because two owners
    // would close the same number twice, and the second close could hit a descriptor opened in
    // between.
    explicit Fd(int fd = -1) : fFd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fFd >= 0)
            close(fFd);
    }
    int Get() const { return fFd; }
    void Reset(int fd)
    {
        // The held descriptor is closed before the new one is stored, so the argument must not be
        // the one already held.
        if (fFd >= 0)
            close(fFd);
        fFd = fd;
    }

private:
    int fFd;
};

// True also for a hang-up or an error on the descriptor, since poll counts those as events. A
// pidfd becomes readable when its process ends, so with 0 milliseconds this asks whether a process
// has ended by now.
bool IsReadable(int fd, int milliseconds)
{
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, milliseconds) == 1;
}

int OpenDescriptors()
{
    // The folder being listed is itself open and adds one to the count. That cancels out when two
    // counts are compared, as the test does.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        count++;
    return count;
}

// The descriptors a launch holds while its program runs: the pipe of its standard error
// and its pidfd.
int LaunchDescriptors()
{
    // Counts pipes and pidfds of the whole process, whoever opened them, so a result means
    // something only beside an earlier one. The descriptor used for the listing points to a folder
    // and is not counted. A link that cannot be read gives an empty target and is passed over.
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("pipe:") || target == "anon_inode:[pidfd]")
            count++;
    }
    return count;
}

// Waits until the roster has closed what its launches held: it closes them just after it
// sent their last notice, which the caller may already have.
bool LaunchDescriptorsBackTo(int count)
{
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (LaunchDescriptors() != count && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    // Counted afresh after the loop, which ends both on success and on the deadline.
    return LaunchDescriptors() == count;
}

// The lines "probe line N\n" that fit in the 4096 bytes of a tail, of `total` written.
std::string ProbeTail(int total)
{
    std::string tail;
    char line[32];
    for (int n = total - 1; n >= 0; n--) {
        snprintf(line, sizeof(line), "probe line %07d\n", n);
        if (tail.size() + strlen(line) > 4096)
            break;
        tail.insert(0, line);
    }
    return tail;
}

// Adds a second helper program that carries out the steps named in its arguments, such as "write",
// "exit" or "signal", and registers the watcher for status lines as well.
class RosterProbeTest : public RosterTest
{
protected:
    void SetUp() override
    {
        RosterTest::SetUp();
        // Nothing the probe starts outlives this process.
        setenv("TVK_PROBE_OWNER", std::to_string(getpid()).c_str(), 1);
        // The same messenger is registered a second time. Quit is named again, so those notices
        // are asked for whether the new request replaces the first or adds to it.
        ASSERT_EQ(
            be_roster->StartWatching(fWatcher.Messenger(), B_REQUEST_QUIT | B_REQUEST_STATUS_LINE),
            B_OK);
    }

    // The pointers in argv refer to the caller's strings, which outlive the call. A failed launch
    // is recorded and gives -1.
    team_id Launch(const std::vector<std::string>& arguments, uint32 options)
    {
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        entry_ref probe = RefFor(fProbe);
        team_id team = -1;
        EXPECT_EQ(be_roster->Launch(&probe, int32(argv.size()), argv.data(), &team, options), B_OK);
        return team;
    }

    Notice Quit(team_id team)
    {
        // Zeroed, so after a timeout the exit status reads 0 as if the program had ended well; the
        // failed EXPECT is what tells the two apart.
        Notice notice{};
        EXPECT_TRUE(fWatcher.WaitForQuit(team, &notice)) << "no quit notice for " << team;
        return notice;
    }

    // A FIFO the probe's helper writes its process id to, open for reading.
    std::string MakeFifo(Fd* reader)
    {
        // The counter gives each FIFO of a test its own name, because mkfifo fails on a path that
        // exists.
        std::string path = fTemp.Path("helper" + std::to_string(fFifos++));
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Without O_NONBLOCK the open would wait for a writer, and none exists before the launch.
        // O_CLOEXEC keeps the descriptor out of the programs launched later.
        reader->Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        EXPECT_GE(reader->Get(), 0);
        return path;
    }

    // The helper's process id read from the FIFO, held by a pidfd; -1 when none came.
    int HelperPidfd(const Fd& reader)
    {
        std::string text;
        const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
        // A read may bring part of the number, so pieces are gathered until the line end. A read
        // that gives nothing or fails just leads to another round until the deadline.
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
            if (!IsReadable(reader.Get(), 1000))
                continue;
            char buffer[32];
            ssize_t got = read(reader.Get(), buffer, sizeof(buffer));
            if (got > 0)
                text.append(buffer, size_t(got));
        }
        if (text.find('\n') == std::string::npos)
            return -1;
        // The helper is the probe's child and not ours, so waitpid could not report its end. A
        // pidfd can, and it stays tied to this one process even if the number is used again.
        return int(syscall(SYS_pidfd_open, pid_t(atol(text.c_str())), 0));
    }

    const std::string fProbe = TVK_TEAM_PROBE;
    int fFifos = 0;
};

TEST_F(RosterProbeTest, TheQuitNoticeTellsHowTheProgramEndedAndWhatItLastSaid)
{
    const uint32 kRead = B_LAUNCH_READ_ERRORS;
    // The rows cover both ways to end, with and without standard error being read. Without kRead
    // the notice has no last lines at all. With it, the "\rmeter 50%" line is left out, "\r\n"
    // becomes "\n", and a last line without an end is given one.
    const struct {
        std::vector<std::string> arguments;
        uint32 options;
        int32 exitStatus, signal; // -1: no such field
        const char* lastLines;    // null: no such field
    } cases[] = {
        {{"exit", "0"}, 0, 0, -1, nullptr},
        {{"write", "bye\n", "exit", "3"}, kRead, 3, -1, "bye\n"},
        {{"exit", "255"}, B_LAUNCH_OWN_GROUP, 255, -1, nullptr},
        {{"write", "going\n", "signal", "15"}, kRead, -1, SIGTERM, "going\n"},
        {{"signal", "11"}, 0, -1, SIGSEGV, nullptr},
        // The program gets the standard three descriptors and no other.
        {{"fds"}, kRead | B_LAUNCH_OWN_GROUP, 0, -1, "0\n1\n2\n"},
        {{"write", "\rmeter 50%\n", "write", "ERROR: failed\r\n", "exit", "1"},
         kRead,
         1,
         -1,
         "ERROR: failed\n"},
        {{"write", "no line end"}, kRead, 0, -1, "no line end\n"},
    };
    for (const auto& item : cases) {
        const std::string name = item.arguments[0] + " " + std::to_string(item.options);
        const team_id team = Launch(item.arguments, item.options);
        const Notice notice = Quit(team);
        EXPECT_EQ(notice.ref, RefFor(fProbe)) << name;
        EXPECT_EQ(notice.exitStatus, item.exitStatus) << name;
        EXPECT_EQ(notice.signal, item.signal) << name;
        EXPECT_EQ(notice.hasLastLines, item.lastLines != nullptr) << name;
        if (item.lastLines != nullptr) {
            EXPECT_EQ(notice.lastLines, item.lastLines) << name;
        }
    }
}

TEST_F(RosterProbeTest, MegabytesOnStandardErrorAreReadAsTheyComeAndEndTheTail)
{
    // 3.8 MB, far more than a pipe holds: unread, the probe would wait for ever.
    constexpr int kLines = 200'000;
    // The closing "\rdone" is a status line and must not push anything out of the tail, so what is
    // expected is the tail of the numbered lines alone.
    const team_id team =
        Launch({"lines", std::to_string(kLines), "write", "\rdone\n"}, B_LAUNCH_READ_ERRORS);
    const Notice notice = Quit(team);
    EXPECT_EQ(notice.exitStatus, 0);
    EXPECT_EQ(notice.lastLines, ProbeTail(kLines));
}

TEST_F(RosterProbeTest, StatusLinesComeAtMostEveryTenthOfASecondAndEndBeforeTheQuitNotice)
{
    Watcher quitOnly;
    ASSERT_EQ(be_roster->StartWatching(quitOnly.Messenger(), B_REQUEST_QUIT), B_OK);
    // Taken before the launch, so that the measured time covers every status line the probe can
    // have caused.
    const auto start = std::chrono::steady_clock::now();
    const team_id team = Launch({"status", "1000", "pause"}, B_LAUNCH_READ_ERRORS);
    // The last status is sent once its tenth of a second has passed, while the probe stays.
    Notice last{};
    // Lines in between may be skipped, but the newest one has to get through even though nothing
    // more is written after it.
    ASSERT_TRUE(fWatcher.WaitFor(
        [&](const Notice& notice) {
            return notice.what == B_SOME_APP_STATUS_LINE && notice.team == team &&
                   notice.statusLine == "[1000 of 1000]";
        },
        &last));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(last.ref, RefFor(fProbe));
    EXPECT_TRUE(last.hasSignature);
    ASSERT_EQ(kill_team(team), B_OK);
    EXPECT_EQ(Quit(team).signal, SIGKILL);
    // Whatever came after reaches us before the end of a program launched later.
    Quit(Launch({}, B_LAUNCH_READ_ERRORS));

    std::vector<std::string> statuses;
    bool quitSeen = false;
    // Goes through the notices in the order they arrived, since the test is about order as well as
    // number. The program launched last is filtered out by its team.
    for (const Notice& notice : fWatcher.Notices()) {
        if (notice.team != team)
            continue;
        if (notice.what == B_SOME_APP_QUIT) {
            quitSeen = true;
        } else if (notice.what == B_SOME_APP_STATUS_LINE) {
            EXPECT_FALSE(quitSeen) << "a status line after the quit notice";
            statuses.push_back(notice.statusLine);
        }
    }
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "[1000 of 1000]");
    // The division gives whole intervals: 250 ms over an interval of 100 ms makes 2, which allows
    // 4 notices. The 2 added leave room for one at the start and one at the end. Passing on all
    // 1000 lines in a short run would go far beyond this.
    EXPECT_LE(statuses.size(), size_t(2 + elapsed / TeamTable::kStatusInterval))
        << "status lines were not held back";
    ASSERT_TRUE(quitOnly.WaitForIdle());
    for (const Notice& notice : quitOnly.Notices()) {
        EXPECT_NE(notice.what, uint32(B_SOME_APP_STATUS_LINE));
    }
}

TEST_F(RosterProbeTest, KillTeamEndsAGroupLeaderWithTheHelperItWaitsFor)
{
    Fd reader;
    const std::string fifo = MakeFifo(&reader);
    const team_id team = Launch({"hold", fifo, "wait"}, B_LAUNCH_OWN_GROUP);
    // Opened while the helper still lives, so that the check after the kill is about this very
    // process.
    Fd helper(HelperPidfd(reader));
    ASSERT_GE(helper.Get(), 0) << "the helper did not start";
    // Not readable means still running; without this, a helper that had died on its own would make
    // the test pass.
    EXPECT_FALSE(IsReadable(helper.Get(), 0));

    EXPECT_EQ(kill_team(team), B_OK);
    EXPECT_EQ(Quit(team).signal, SIGKILL);
    // The kill names the leader alone, so the helper's end shows that the signal went to the whole
    // group. The helper may end a moment after the quit notice, hence the wait.
    EXPECT_TRUE(IsReadable(helper.Get(), int(std::chrono::milliseconds(kDeadline).count())))
        << "the helper outlived its leader";
}

TEST_F(RosterProbeTest, AHelperHoldingThePipeDoesNotHoldBackTheQuitNotice)
{
    Fd reader;
    const std::string fifo = MakeFifo(&reader);
    // The helper keeps the probe's standard error open, so the pipe gives no end of file when the
    // probe exits. The roster has to go by the end of the process, and still deliver "after",
    // which is written once the helper has started.
    const team_id team = Launch({"write", "before\n", "hold", fifo, "write", "after\n"},
                                B_LAUNCH_READ_ERRORS | B_LAUNCH_OWN_GROUP);
    Fd helper(HelperPidfd(reader));
    ASSERT_GE(helper.Get(), 0) << "the helper did not start";
    const Notice notice = Quit(team);
    EXPECT_EQ(notice.exitStatus, 0);
    EXPECT_EQ(notice.lastLines, "before\nafter\n");
    // Still running, standard error still open: the end was told without waiting for it.
    EXPECT_FALSE(IsReadable(helper.Get(), 0));
    // The helper would otherwise go on after the test. The wait that follows confirms that it is
    // gone.
    ASSERT_EQ(syscall(SYS_pidfd_send_signal, helper.Get(), SIGKILL, nullptr, 0), 0);
    EXPECT_TRUE(IsReadable(helper.Get(), int(std::chrono::milliseconds(kDeadline).count())));
}

TEST_F(RosterProbeTest, LaunchesLeaveNoDescriptorOpenInThisProcess)
{
    // The first launch starts what the roster keeps for good (its thread's wake-up).
    const int launchBefore = LaunchDescriptors();
    // A first launch made just for its side effects: the baseline is taken after it, so what the
    // roster keeps for good is not mistaken for a leak.
    Quit(Launch({}, B_LAUNCH_READ_ERRORS));
    ASSERT_TRUE(LaunchDescriptorsBackTo(launchBefore));
    const int before = OpenDescriptors();

    std::string garbage = fTemp.MakeFile("garbage", "\x01\x02\x03 no format the kernel knows");
    ASSERT_EQ(chmod(garbage.c_str(), 0755), 0);
    entry_ref garbageRef = RefFor(garbage);
    for (uint32 options :
         {uint32(B_LAUNCH_READ_ERRORS), uint32(B_LAUNCH_READ_ERRORS | B_LAUNCH_OWN_GROUP)}) {
        // A failed exec must also give back whatever was opened for the launch, and there is no
        // quit notice to wait for here.
        EXPECT_EQ(be_roster->Launch(&garbageRef, 0, nullptr, nullptr, options),
                  B_LAUNCH_FAILED_EXECUTABLE);
        // Normal exit, end by a signal and end by a kill are each run, with and without a group of
        // their own.
        Quit(Launch({"lines", "10000", "exit", "2"}, options));
        Quit(Launch({"status", "5", "signal", "6"}, options));
        const team_id paused = Launch({"pause"}, options);
        EXPECT_EQ(kill_team(paused), B_OK);
        Quit(paused);
    }
    // Waits for the pipes and pidfds first, because the last launch may still be closing its own.
    // The full count after it also catches leaks of other kinds.
    EXPECT_TRUE(LaunchDescriptorsBackTo(launchBefore));
    EXPECT_EQ(OpenDescriptors(), before);
}

// Temporary XDG folders holding a MIME database of our own.
class RosterMimeTest : public RosterTest
{
protected:
    // Points the lookup of types, applications and programs at the temporary folder, so the result
    // does not depend on what the machine has installed. PATH holds nothing but the empty bin
    // folder; a test links in the terminal or xdg-open it wants found.
    void SetUp() override
    {
        RosterTest::SetUp();
        for (const char* dir : {"config", "data/applications", "system/applications", "bin"})
            std::filesystem::create_directories(fTemp.Path(dir));
        setenv("XDG_CONFIG_HOME", fTemp.Path("config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", fTemp.Path("config-dirs").c_str(), 1);
        setenv("XDG_DATA_HOME", fTemp.Path("data").c_str(), 1);
        setenv("XDG_DATA_DIRS", fTemp.Path("system").c_str(), 1);
        setenv("PATH", fTemp.Path("bin").c_str(), 1);
    }

    // Writes the whole list anew, so the latest call is the one that counts. The ids are separated
    // by semicolons, most preferred first. No test here makes a file for other.desktop, so that
    // association leads to nothing that could run.
    void Prefer(const std::string& type, const std::string& ids)
    {
        fTemp.MakeFile("config/mimeapps.list",
                       "[Added Associations]\n" + type + "=other.desktop;\n\n" +
                           "[Default Applications]\n" + type + "=" + ids + "\n");
    }
};

TEST_F(RosterMimeTest, LaunchByTypeRunsThePreferredApplicationsExecLine)
{
    // The first id has no file, so the launch has to move on to the second.
    Prefer("text/x-tvk-test", "missing.desktop;tvk-recorder.desktop;");
    // The Exec value is decoded twice. As a desktop string, "\\" becomes one backslash and "\s" a
    // space; then the quoting rules turn \" into a plain quote. So the file's "q\\"uote" ends as
    // q"uote, and "%U\stail" as the field code followed by a separate "tail". "%%" gives a single
    // percent sign.
    fTemp.MakeFile("system/applications/tvk-recorder.desktop",
                   "[Desktop Entry]\nType=Application\nName=Recorder\n"
                   "Exec=\"" +
                       fRecorder + "\" --flag \"a b\" \"q\\\\\"uote\" %U\\stail 100%%\n");
    std::string record = RecordTo("by-type");
    const char* argv[] = {"first file", ""};
    team_id team = -1;
    ASSERT_EQ(be_roster->Launch("text/x-tvk-test", 2, argv, &team), B_OK);
    WaitForQuit(team, fRecorder);
    // %U stands for both arguments, and the empty one keeps its place.
    EXPECT_EQ(ReadRecord(record), (std::vector<std::string>{fRecorder, "--flag", "a b", "q\"uote",
                                                            "first file", "", "tail", "100%"}));

    // A document of that type opens with the same application, given the document.
    std::string document = fTemp.MakeFile("song list", "x");
    BNode node(document.c_str());
    BNodeInfo nodeInfo(&node);
    ASSERT_EQ(nodeInfo.SetType("text/x-tvk-test"), B_OK);
    record = RecordTo("document");
    entry_ref documentRef = RefFor(document);
    ASSERT_EQ(be_roster->Launch(&documentRef, nullptr, &team), B_OK);
    WaitForQuit(team, fRecorder);
    // The document takes the place of %U as a plain path, not as a file URL, and its space does
    // not split it.
    EXPECT_EQ(ReadRecord(record), (std::vector<std::string>{fRecorder, "--flag", "a b", "q\"uote",
                                                            document, "tail", "100%"}));

    // An executable is run itself, with the message's documents as arguments.
    record = RecordTo("executable");
    entry_ref recorder = RefFor(fRecorder);
    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &documentRef);
    ASSERT_EQ(be_roster->Launch(&recorder, &refs, &team), B_OK);
    WaitForQuit(team, fRecorder);
    // No --flag here: the program was named directly, so no Exec line takes part.
    EXPECT_EQ(ReadRecord(record), (std::vector<std::string>{fRecorder, document}));
}

TEST_F(RosterMimeTest, WithoutAPreferredApplicationXdgOpenGetsTheFirstArgument)
{
    // Listed but unusable: its program is nowhere.
    Prefer("text/x-tvk-none", "broken.desktop");
    fTemp.MakeFile("data/applications/broken.desktop",
                   "[Desktop Entry]\nType=Application\nExec=tvk-no-such-program %u\n");
    const char* argv[] = {"https://example.invalid/page", "second"};
    team_id team = -77;
    // At this point bin holds no xdg-open, so there is nothing left to fall back on.
    EXPECT_EQ(be_roster->Launch("text/x-tvk-none", 2, argv, &team),
              B_LAUNCH_FAILED_NO_PREFERRED_APP);
    EXPECT_EQ(team, -77);

    std::string opener = fTemp.Path("bin/xdg-open");
    std::filesystem::create_symlink(fRecorder, opener);
    std::string record = RecordTo("opened");
    ASSERT_EQ(be_roster->Launch("text/x-tvk-none", 2, argv, &team), B_OK);
    // The notice names the link and not the recorder behind it; argv[0] below is the link's path
    // too.
    WaitForQuit(team, opener);
    EXPECT_EQ(ReadRecord(record),
              (std::vector<std::string>{opener, "https://example.invalid/page"}));

    // A document without a type goes to xdg-open too.
    std::string document = fTemp.MakeFile("untyped", "x");
    record = RecordTo("untyped-opened");
    entry_ref documentRef = RefFor(document);
    ASSERT_EQ(be_roster->Launch(&documentRef, nullptr, &team), B_OK);
    WaitForQuit(team, opener);
    EXPECT_EQ(ReadRecord(record), (std::vector<std::string>{opener, document}));
}

TEST_F(RosterMimeTest, TerminalEntriesRunInTheDesktopsTerminalOrArePassedOver)
{
    struct Case {
        const char* what;
        const char* terminal;             // $TERMINAL; null: unset
        std::vector<std::string> onPath;  // the recorder under these names in bin
        const char* preferred;            // desktop ids for the type, in order
        std::vector<std::string> command; // what runs, argv[0] first; empty: nothing
    };
    const std::string bin = fTemp.Path("bin");
    const std::vector<std::string> vim = {fRecorder, "--term", "a file"};
    // The expected command inside a terminal: the terminal's full path, "-e", then the entry's own
    // command as separate arguments, so "a file" stays one.
    auto inTerminal = [&](const std::string& terminal) {
        std::vector<std::string> command = {bin + "/" + terminal, "-e"};
        command.insert(command.end(), vim.begin(), vim.end());
        return command;
    };
    // An empty terminal stands for the full path of tvk-terminal, filled in below because the
    // folder is not known until the test runs. Where xdg-open is on the path, it is there to show
    // that it is not used.
    const std::vector<Case> cases = {
        {"$TERMINAL by name",
         "tvk-terminal",
         {"tvk-terminal", "x-terminal-emulator"},
         "term.desktop;plain.desktop;",
         inTerminal("tvk-terminal")},
        {"$TERMINAL by path",
         "",
         {"tvk-terminal", "x-terminal-emulator"},
         "term.desktop;",
         inTerminal("tvk-terminal")},
        {"$TERMINAL not found",
         "tvk-no-such-terminal",
         {"x-terminal-emulator"},
         "term.desktop;",
         inTerminal("x-terminal-emulator")},
        {"x-terminal-emulator",
         nullptr,
         {"x-terminal-emulator"},
         "term.desktop;plain.desktop;",
         inTerminal("x-terminal-emulator")},
        {"no terminal: the next entry",
         nullptr,
         {"xdg-open"},
         "term.desktop;plain.desktop;",
         {fRecorder, "--plain", "a file"}},
        {"Terminal=false runs as it is",
         nullptr,
         {"x-terminal-emulator"},
         "notterm.desktop;",
         {fRecorder, "--not", "a file"}},
        // xdg-open would only pick the same entry and run it where we were started.
        {"no terminal and nothing else", nullptr, {"xdg-open"}, "term.desktop;", {}},
    };
    fTemp.MakeFile("data/applications/term.desktop",
                   "[Desktop Entry]\nType=Application\nTerminal=true\nExec=" + fRecorder +
                       " --term %F\n");
    fTemp.MakeFile("data/applications/plain.desktop",
                   "[Desktop Entry]\nType=Application\nExec=" + fRecorder + " --plain %f\n");
    fTemp.MakeFile("data/applications/notterm.desktop",
                   "[Desktop Entry]\nType=Application\nTerminal=false\nExec=" + fRecorder +
                       " --not %f\n");
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Unset and empty mean different things in the table. The path built here is a temporary,
        // which lives until setenv has made its own copy.
        if (c.terminal == nullptr)
            unsetenv("TERMINAL");
        else
            setenv("TERMINAL", c.terminal[0] != '\0' ? c.terminal : (bin + "/tvk-terminal").c_str(),
                   1);
        // Each name links to the recorder, so whichever one is launched writes down its command,
        // and argv[0] tells which it was.
        for (const std::string& name : c.onPath)
            std::filesystem::create_symlink(fRecorder, bin + "/" + name);
        Prefer("text/x-tvk-term", c.preferred);
        const std::string record = RecordTo("record" + std::to_string(i));
        const char* argv[] = {"a file"};
        team_id team = -77;
        const status_t status = be_roster->Launch("text/x-tvk-term", 1, argv, &team);
        if (c.command.empty()) {
            EXPECT_EQ(status, B_LAUNCH_FAILED_NO_PREFERRED_APP);
            EXPECT_EQ(team, -77);
        } else {
            ASSERT_EQ(status, B_OK);
            WaitForQuit(team, c.command.front());
            EXPECT_EQ(ReadRecord(record), c.command);
        }
        // Removed so that the next case does not find this one's terminal, and because creating a
        // link that already exists would throw.
        for (const std::string& name : c.onPath)
            std::filesystem::remove(bin + "/" + name);
    }
    unsetenv("TERMINAL");
}

} // namespace
