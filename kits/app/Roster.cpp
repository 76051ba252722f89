// Sections: the roster's state (launched programs, watchers); the freedesktop lookup
// (mimeapps.list, .desktop files, Exec lines); the Launch calls; watching.
#include "kits/app/Roster.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/kernel/Teams.h"
#include "kits/storage/FindExecutable.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "kits/storage/XdgFolders.h"
#include "kits/support/NameLengths.h"

namespace
{

// ---- The roster's state ----------------------------------------------------------

struct LaunchedApp {
    entry_ref ref;
    // Spawn stores it empty, so the notices carry an empty "be:signature".
    std::string signature;
};

// `events` is a mask of B_REQUEST_ bits. A target has at most one entry, because StartWatching
// overwrites the one it finds.
struct Watcher {
    BMessenger target;
    uint32 events;
};

// Launched programs and watchers behind one mutex. An entry in fLaunched lives from a successful
// Spawn until Ended has announced the end. Both the public calls and the TeamTable hooks take
// fMutex, which is not recursive, so code that holds it must not call back into them.
class RosterState
{
public:
    static RosterState& Default()
    {
        // Built on first use; the language makes that initialisation thread-safe.
        static RosterState state;
        return state;
    }

    // Holds the lock across the spawn, so that the program's end, which may come at
    // once, is announced only after it is known here.
    status_t Spawn(const std::string& path, const entry_ref& ref,
                   const std::vector<std::string>& arguments, team_id* team, uint32 options = 0)
    {
        // Unknown bits are refused before anything starts: 0x3 passes, while 0x4 leaves a bit
        // outside the mask and fails.
        if ((options & ~(B_LAUNCH_OWN_GROUP | B_LAUNCH_READ_ERRORS)) != 0)
            return B_BAD_VALUE;
        uint32 spawnOptions = 0;
        if ((options & B_LAUNCH_OWN_GROUP) != 0)
            spawnOptions |= TeamTable::kOwnGroup;
        if ((options & B_LAUNCH_READ_ERRORS) != 0)
            spawnOptions |= TeamTable::kReadErrors;

        // The pointers borrow from `path` and `arguments`, which must stay unchanged until the
        // spawn call returns. Two arguments make four entries: the path, the two, and the closing
        // null.
        std::vector<const char*> argv;
        argv.reserve(arguments.size() + 2);
        argv.push_back(path.c_str());
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);

        std::lock_guard guard(fMutex);
        team_id started = -1;
        status_t status =
            TeamTable::Default().Spawn(path.c_str(), argv.data(), &started, spawnOptions);
        if (status != B_OK)
            return status;
        // Recorded after a successful spawn, so a failed one leaves no entry and sends no notice.
        fLaunched[started] = LaunchedApp{ref, std::string()};
        BMessage notice(B_SOME_APP_LAUNCHED);
        Notify(&notice, B_REQUEST_LAUNCHED, started, fLaunched[started]);
        if (team != nullptr)
            *team = started;
        return B_OK;
    }

    status_t StartWatching(const BMessenger& target, uint32 events)
    {
        if (!target.IsValid())
            return B_BAD_VALUE;
        std::lock_guard guard(fMutex);
        for (Watcher& watcher : fWatchers) {
            if (watcher.target == target) {
                // The watcher keeps its place in the order of notices; the new mask replaces the
                // old one and is not added to it.
                watcher.events = events;
                return B_OK;
            }
        }
        fWatchers.push_back(Watcher{target, events});
        return B_OK;
    }

    status_t StopWatching(const BMessenger& target)
    {
        std::lock_guard guard(fMutex);
        for (auto it = fWatchers.begin(); it != fWatchers.end(); ++it) {
            if (it->target == target) {
                fWatchers.erase(it);
                return B_OK;
            }
        }
        return B_BAD_VALUE;
    }

    // With a null `info` this just tells whether the team is a launched program that has not
    // ended.
    status_t GetInfo(team_id team, app_info* info)
    {
        std::lock_guard guard(fMutex);
        auto found = fLaunched.find(team);
        if (found == fLaunched.end())
            return B_BAD_TEAM_ID;
        if (info != nullptr) {
            *info = app_info();
            info->team = team;
            info->thread = team; // the main thread's id is the process id
            info->flags = B_MULTIPLE_LAUNCH;
            info->ref = found->second.ref;
        }
        return B_OK;
    }

    RosterState(const RosterState&) = delete;
    RosterState& operator=(const RosterState&) = delete;

private:
    RosterState()
    {
        // Makes the looper registry before us, so that it outlives the notices a
        // program's end may still send while the process exits.
        BLooper::IsTokenValid(-1);
        // The hooks keep a bare `this`, which is why the destructor takes them out before the
        // members go.
        TeamTable::Default().SetHooks(
            [this](const TeamTable::End& end) { Ended(end); },
            [this](team_id team, const std::string& line) { StatusLine(team, line); });
    }
    ~RosterState() { TeamTable::Default().SetHooks(nullptr, nullptr); }

    void Ended(const TeamTable::End& end)
    {
        std::lock_guard guard(fMutex);
        auto found = fLaunched.find(end.team);
        // An end that Spawn has no record of is not announced.
        if (found == fLaunched.end())
            return;
        BMessage notice(B_SOME_APP_QUIT);
        // Any other cause adds neither field, so a watcher has to cope with both missing.
        if (end.cause == TeamTable::End::Cause::kExited)
            notice.AddInt32("be:exit_status", end.status);
        else if (end.cause == TeamTable::End::Cause::kSignalled)
            notice.AddInt32("be:signal", end.status);
        // Without this field the errors were not read; an empty text means they were read and
        // there was nothing to keep.
        if (end.errorsRead)
            notice.AddString("be:last_lines", end.lastLines);
        Notify(&notice, B_REQUEST_QUIT, end.team, found->second);
        // Erased after Notify, which still reads the entry through a reference.
        fLaunched.erase(found);
    }

    // The table sends none after the program's end, whose notice erases it here.
    void StatusLine(team_id team, const std::string& line)
    {
        std::lock_guard guard(fMutex);
        auto found = fLaunched.find(team);
        if (found == fLaunched.end())
            return;
        BMessage notice(B_SOME_APP_STATUS_LINE);
        notice.AddString("be:status_line", line);
        Notify(&notice, B_REQUEST_STATUS_LINE, team, found->second);
    }

    // With fMutex held: the notices only queue messages, and holding it means that
    // StopWatching is final once it returns. Adds the fields every notice has.
    void Notify(BMessage* notice, uint32 event, team_id team, const LaunchedApp& app)
    {
        notice->AddRef("be:ref", &app.ref);
        notice->AddInt32("be:team", team);
        notice->AddString("be:signature", app.signature);
        // erase returns the next element, so the loop steps forward itself only when it keeps a
        // watcher. A watcher whose target has gone is removed even when it did not ask for this
        // event.
        for (auto it = fWatchers.begin(); it != fWatchers.end();) {
            if (!it->target.IsValid()) {
                it = fWatchers.erase(it);
                continue;
            }
            // The mask is tested first, so nothing is sent to a watcher that did not ask.
            // B_BAD_HANDLER means the target went after the check above; other send errors lose
            // this notice but keep the watcher.
            if ((it->events & event) != 0 && it->target.SendMessage(notice) == B_BAD_HANDLER) {
                it = fWatchers.erase(it);
                continue;
            }
            ++it;
        }
    }

    // Guards both containers below.
    std::mutex fMutex;
    std::map<team_id, LaunchedApp> fLaunched;
    std::vector<Watcher> fWatchers;
};

// The root folder is a case of its own: "/" and "tool" give "/tool", not "//tool". An incomplete
// ref gives an empty path, which the Launch calls report as B_ENTRY_NOT_FOUND or, for a document
// in a message, skip.
std::string PathOf(const entry_ref& ref)
{
    if (ref.directoryPath.empty() || ref.name.empty())
        return std::string();
    if (ref.directoryPath == "/")
        return "/" + ref.name;
    return ref.directoryPath + "/" + ref.name;
}

// For programs found by path instead of given as a ref: makes the ref that the notices and GetInfo
// hand out, and spawns without options.
status_t SpawnPath(const std::string& path, const std::vector<std::string>& arguments,
                   team_id* team)
{
    entry_ref ref;
    status_t status = get_ref_for_path(path.c_str(), &ref);
    if (status != B_OK)
        return status;
    return RosterState::Default().Spawn(path, ref, arguments, team);
}

// ---- The freedesktop lookup ------------------------------------------------------

std::vector<std::string> ApplicationDirs()
{
    // The order is the priority: the user's own folder comes before the system's. FindDesktopFile
    // and PreferredDesktopIds both rely on it.
    std::vector<std::string> dirs;
    std::string home = xdg_data_home();
    if (!home.empty())
        dirs.push_back(home + "/applications");
    for (const std::string& dir : xdg_data_dirs())
        dirs.push_back(dir + "/applications");
    return dirs;
}

// Empty items are skipped, so a closing semicolon adds nothing: "a.desktop;;b.desktop;" gives two
// items.
std::vector<std::string> SplitList(const std::string& value)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start < value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string::npos)
            end = value.size();
        if (end > start)
            items.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    // For " a b " the first and last kept positions are 1 and 3, so three characters remain: "a
    // b".
    return text.substr(first, last - first + 1);
}

// The keys of one group of a freedesktop key file; empty when the file or group is missing.
std::map<std::string, std::string> ReadGroup(const std::string& path, const std::string& group)
{
    std::map<std::string, std::string> keys;
    std::ifstream file(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(file, line)) {
        // getline leaves the "\r" of a file with CRLF line ends, and with it no group header would
        // match below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Each header sets this anew, so reading stops at the next group and resumes if the
            // wanted one appears again.
            inGroup = line == "[" + group + "]";
            continue;
        }
        // Splits at the first equals sign, so the value may hold more of them: "Exec=env A=1 tool"
        // gives the key "Exec" and the value "env A=1 tool". A translated key such as "Name[de]"
        // is kept as a separate key and does not replace "Name".
        size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        // The first occurrence of a key counts.
        keys.emplace(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return keys;
}

// Desktop ids for the type, most preferred first, from every place the database has.
std::vector<std::string> PreferredDesktopIds(const std::string& type)
{
    // The order of the files decides the order of the ids. A missing file reads as an empty group
    // and adds nothing. An id may come up more than once; Launch then just tries it again.
    std::vector<std::string> lists;
    std::string configHome = xdg_config_home();
    if (!configHome.empty())
        lists.push_back(configHome + "/mimeapps.list");
    for (const std::string& dir : xdg_config_dirs())
        lists.push_back(dir + "/mimeapps.list");
    std::vector<std::string> applicationDirs = ApplicationDirs();
    for (const std::string& dir : applicationDirs)
        lists.push_back(dir + "/mimeapps.list");

    std::vector<std::string> ids;
    for (const std::string& list : lists) {
        auto keys = ReadGroup(list, "Default Applications");
        auto found = keys.find(type);
        if (found != keys.end())
            for (const std::string& id : SplitList(found->second))
                ids.push_back(id);
    }
    // The caches come after all the lists, so an application that merely supports the type is
    // tried after every chosen default.
    for (const std::string& dir : applicationDirs) {
        auto keys = ReadGroup(dir + "/mimeinfo.cache", "MIME Cache");
        auto found = keys.find(type);
        if (found != keys.end())
            for (const std::string& id : SplitList(found->second))
                ids.push_back(id);
    }
    return ids;
}

std::string FindDesktopFile(const std::string& id)
{
    // An id with a slash could lead out of the applications folders.
    if (id.find('/') != std::string::npos || id.empty())
        return std::string();
    for (const std::string& dir : ApplicationDirs()) {
        std::string path = dir + "/" + id;
        struct stat st;
        // The first folder with such a file wins, so a user's copy hides the system's. If that
        // copy says Hidden=true, DesktopCommand refuses it and the system's file is not tried in
        // its place.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return std::string();
}

// The escapes of a key file's string values: \s \n \t \r \\.
std::string UnescapeValue(const std::string& value)
{
    std::string result;
    for (size_t i = 0; i < value.size(); i++) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        // Steps over the escaped character too, so that the second backslash of a pair does not
        // start another escape.
        char next = value[++i];
        switch (next) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        default:
            // "\\" gives one backslash; other escapes are kept for the Exec rules.
            if (next != '\\')
                result += '\\';
            result += next;
            break;
        }
    }
    return result;
}

// `quoted` is true when any part of the argument stood in quotes. DesktopCommand leaves field
// codes in such an argument unexpanded.
struct ExecToken {
    std::string text;
    bool quoted;
};

// Splits an Exec value: blanks separate arguments, double quotes group them, and
// inside quotes a backslash escapes " ` $ and itself. False for an unbalanced quote.
bool SplitExec(const std::string& exec, std::vector<ExecToken>* tokens)
{
    // `inToken` is kept apart from `current` because an argument may be empty: a pair of quotes
    // with nothing between them still counts as one. As an example, `tool "a b" c` gives tool, a b
    // (quoted) and c.
    std::string current;
    bool inToken = false, quoted = false, wasQuoted = false;
    for (size_t i = 0; i < exec.size(); i++) {
        char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // A run of several blanks ends one argument and adds no empty ones.
            if (inToken)
                tokens->push_back(ExecToken{current, wasQuoted});
            current.clear();
            inToken = wasQuoted = false;
        } else if (c == '"') {
            // A quote in the middle of an argument continues it: `x"a b"` is the single argument
            // `xa b`, marked as quoted.
            quoted = wasQuoted = inToken = true;
        } else {
            current += c;
            inToken = true;
        }
    }
    // Arguments split so far stay in `tokens`, so the caller must not use them after false.
    if (quoted)
        return false;
    // The last argument has no blank after it to end it.
    if (inToken)
        tokens->push_back(ExecToken{current, wasQuoted});
    return true;
}

// The command for a .desktop file and the arguments; empty when the file is not one
// we can run. `*inTerminal` tells whether the entry asks to run in a terminal.
std::vector<std::string> DesktopCommand(const std::string& desktopPath,
                                        const std::vector<std::string>& arguments, bool* inTerminal)
{
    auto keys = ReadGroup(desktopPath, "Desktop Entry");
    // A missing key and an empty one both read as an empty string; where the difference matters,
    // `keys` is asked directly.
    auto value = [&](const char* key) {
        auto found = keys.find(key);
        return found != keys.end() ? UnescapeValue(found->second) : std::string();
    };
    // An entry without a Type is accepted, while one with another Type, such as a link, is
    // refused.
    if (value("Hidden") == "true" || (keys.count("Type") != 0 && value("Type") != "Application"))
        return {};
    // TryExec names a program that must be present for the entry to count as installed.
    std::string tryExec = value("TryExec");
    if (!tryExec.empty() && find_executable(tryExec).empty())
        return {};
    std::vector<ExecToken> tokens;
    // These refusals come before `*inTerminal` is written, so the caller has to give it a value
    // beforehand.
    if (!SplitExec(value("Exec"), &tokens) || tokens.empty())
        return {};
    *inTerminal = value("Terminal") == "true";

    std::vector<std::string> command;
    for (const ExecToken& token : tokens) {
        const std::string& text = token.text;
        // A code standing alone can become any number of arguments, none included, so it is
        // handled here and not in the character loop below, which makes exactly one. File names
        // are inserted whole, and blanks in them do not split them.
        if (!token.quoted && (text == "%F" || text == "%U")) {
            command.insert(command.end(), arguments.begin(), arguments.end());
            continue;
        }
        // Without arguments the code disappears, so that the program does not get an empty file
        // name.
        if (!token.quoted && (text == "%f" || text == "%u")) {
            if (!arguments.empty())
                command.push_back(arguments.front());
            continue;
        }
        // Becomes two arguments, or none when the entry has no icon.
        if (!token.quoted && text == "%i") {
            if (!value("Icon").empty()) {
                command.push_back("--icon");
                command.push_back(value("Icon"));
            }
            continue;
        }
        std::string expanded;
        for (size_t i = 0; i < text.size(); i++) {
            // Codes inside a longer argument are replaced in place: with /tmp/a as first argument,
            // "--file=%f" becomes "--file=/tmp/a". Quoted text and a percent sign at the very end
            // are copied unchanged.
            if (text[i] != '%' || token.quoted || i + 1 == text.size()) {
                expanded += text[i];
                continue;
            }
            // Takes the code letter along with the percent sign, so "100%%" gives "100%" and the
            // second sign does not start a code.
            char code = text[++i];
            if (code == '%')
                expanded += '%';
            else if ((code == 'f' || code == 'u') && !arguments.empty())
                expanded += arguments.front();
            else if (code == 'c')
                expanded += value("Name");
            else if (code == 'k')
                expanded += desktopPath;
            // Deprecated and unknown codes are dropped.
        }
        command.push_back(expanded);
    }
    // The first element is the program to look for, so an empty one leaves nothing to run.
    if (command.empty() || command.front().empty())
        return {};
    return command;
}

std::vector<std::string> Arguments(int32 argc, const char* const* argv, status_t* status)
{
    std::vector<std::string> arguments;
    *status = B_OK;
    // A null `argv` is allowed when `argc` is 0.
    if (argc < 0 || (argc > 0 && argv == nullptr)) {
        *status = B_BAD_VALUE;
        return arguments;
    }
    for (int32 i = 0; i < argc; i++) {
        // A null among the first `argc` entries fails the whole call, and the arguments copied so
        // far are dropped.
        if (argv[i] == nullptr) {
            *status = B_BAD_VALUE;
            return {};
        }
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

// The desktop's terminal: $TERMINAL when it names a program we find, else Debian's
// x-terminal-emulator; empty when there is neither.
std::string FindTerminal()
{
    // A $TERMINAL that is set but not found falls through to the default instead of failing.
    const char* chosen = getenv("TERMINAL");
    if (chosen != nullptr && chosen[0] != '\0') {
        std::string terminal = find_executable(chosen);
        if (!terminal.empty())
            return terminal;
    }
    return find_executable("x-terminal-emulator");
}

// A missing opener is reported as having no preferred application, which is what it means to the
// callers that come here last.
status_t XdgOpen(const std::string& argument, team_id* team)
{
    std::string opener = find_executable("xdg-open");
    if (opener.empty())
        return B_LAUNCH_FAILED_NO_PREFERRED_APP;
    return SpawnPath(opener, {argument}, team);
}

// Has no data of its own: the const methods all work on RosterState::Default() or the team table.
const BRoster sRoster;

} // namespace

// Takes just an address, so it is set before any code runs, even for initialisers in other files.
const BRoster* be_roster = &sRoster;

// ---- Launching -------------------------------------------------------------------

status_t BRoster::Launch(const entry_ref* ref, int32 argc, const char* const* argv, team_id* team,
                         uint32 options) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    status_t status;
    // The arguments are checked before the path, so bad ones give B_BAD_VALUE even for a ref
    // without a path.
    std::vector<std::string> arguments = Arguments(argc, argv, &status);
    if (status != B_OK)
        return status;
    std::string path = PathOf(*ref);
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    return RosterState::Default().Spawn(path, *ref, arguments, team, options);
}

status_t BRoster::Launch(const char* mimeType, int32 argc, const char* const* argv,
                         team_id* team) const
{
    if (mimeType == nullptr || mimeType[0] == '\0')
        return B_BAD_VALUE;
    status_t status;
    std::vector<std::string> arguments = Arguments(argc, argv, &status);
    if (status != B_OK)
        return status;

    // An entry for a terminal is never run without one: it would take over the terminal
    // we were started from, or show nothing at all.
    bool passedOver = false;
    // An id is passed over when its file is missing, its entry cannot be run or its program is not
    // found. Once a program is chosen, the result of its spawn is returned, and a failure there
    // does not lead on to the next id.
    for (const std::string& id : PreferredDesktopIds(mimeType)) {
        std::string desktop = FindDesktopFile(id);
        if (desktop.empty())
            continue;
        bool inTerminal = false;
        std::vector<std::string> command = DesktopCommand(desktop, arguments, &inTerminal);
        if (command.empty())
            continue;
        std::string program = find_executable(command.front());
        if (program.empty())
            continue;
        if (!inTerminal) {
            // Spawn puts the program's path in front itself, so the name from the Exec line must
            // go or the program would see it twice. {"viewer", "/a.png"} is passed on as
            // {"/a.png"}.
            command.erase(command.begin());
            return SpawnPath(program, command, team);
        }
        std::string terminal = FindTerminal();
        if (terminal.empty()) {
            // Remembered for the end of the loop; a later entry that needs no terminal can still
            // be started.
            passedOver = true;
            continue;
        }
        // Here the program stays, as an argument of the terminal, with its full path in place of
        // the name: {"vi", "/a.txt"} becomes {"-e", "/usr/bin/vi", "/a.txt"}.
        command.front() = program;
        command.insert(command.begin(), "-e");
        return SpawnPath(terminal, command, team);
    }
    // xdg-open would pick the entry passed over all the same.
    if (arguments.empty() || passedOver)
        return B_LAUNCH_FAILED_NO_PREFERRED_APP;
    // At least one argument exists here, so front() is valid. The others are not passed on.
    return XdgOpen(arguments.front(), team);
}

status_t BRoster::Launch(const entry_ref* ref, const BMessage* message, team_id* team) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::string path = PathOf(*ref);
    struct stat st;
    // Checked first, so that a missing file is reported as such and not handed to an opener as a
    // document.
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return B_ENTRY_NOT_FOUND;

    if (is_executable_file(path)) {
        std::vector<std::string> arguments;
        entry_ref document;
        // Counts up until FindRef fails, which ends the list; a null message gives no arguments. A
        // ref without a full path is left out.
        for (int32 i = 0; message != nullptr && message->FindRef("refs", i, &document) == B_OK;
             i++) {
            std::string documentPath = PathOf(document);
            if (!documentPath.empty())
                arguments.push_back(documentPath);
        }
        return RosterState::Default().Spawn(path, *ref, arguments, team);
    }

    BNode node(path.c_str());
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH];
    // A file whose type cannot be read goes straight to xdg-open below.
    if (info.GetType(type) == B_OK) {
        // The document is the sole argument, so it also reaches xdg-open when the type has no
        // preferred application.
        const char* argv[] = {path.c_str()};
        return Launch(type, 1, argv, team);
    }
    return XdgOpen(path, team);
}

// ---- Watching --------------------------------------------------------------------

status_t BRoster::StartWatching(BMessenger target, uint32 events) const
{
    return RosterState::Default().StartWatching(target, events);
}

status_t BRoster::StopWatching(BMessenger target) const
{
    return RosterState::Default().StopWatching(target);
}

bool BRoster::IsRunning(team_id team) const
{
    // Asks the team table, while GetRunningAppInfo reads fLaunched, which Ended clears; close to a
    // program's end the two may differ for a moment.
    return TeamTable::Default().IsRunning(team);
}

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const
{
    return RosterState::Default().GetInfo(team, info);
}
