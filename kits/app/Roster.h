// What the platform knows about running applications, and how programs are started.
//
// Programs are started with posix_spawn and an argument vector, never through a shell;
// a team id is the process id. The roster holds each program it launched by a pidfd
// (kernel/Teams.h), so kill_team never hits a recycled id, and reaps it when it ends.
//
// The one place where the application kit reaches above itself: launching by type reads
// a file's type from its attributes and looks up the desktop's applications for it, which
// is the storage kit's work (its nodes, its folders, its executable search). Only
// Roster.cpp does so, and the layering check knows it by name.
#pragma once

#include "kits/app/AppDefs.h"
#include "kits/app/Messenger.h"
#include "kits/kernel/OS.h"
#include "kits/support/EntryRef.h"

class BMessage;

struct app_info {
    thread_id thread = -1;
    team_id team = -1;
    uint32 flags = 0;
    entry_ref ref; // the running executable
    char signature[256] = {};
};

// Options of BRoster::Launch.
enum : uint32 {
    // The program leads a process group of its own; kill_team ends the whole group,
    // so helpers it started (a wrapper script's child) end with it.
    B_LAUNCH_OWN_GROUP = 0x1,
    // Its standard error goes to a pipe the roster reads (see the notices below).
    B_LAUNCH_READ_ERRORS = 0x2,
};

class BRoster
{
public:
    BRoster() = default;

    // Runs the file `ref` names with argv[0] set to its path and then the `argc`
    // arguments exactly as given, with this process's environment, standard input and
    // output, and standard error unless `options` say otherwise. B_OK and the team; else
    // B_ENTRY_NOT_FOUND (no such file), B_LAUNCH_FAILED_EXECUTABLE (not an executable
    // file), B_PERMISSION_DENIED, B_BAD_VALUE (also for unknown options) or
    // B_LAUNCH_FAILED, and no team is started. The arguments are copied before this
    // returns.
    status_t Launch(const entry_ref* ref, int32 argc, const char* const* argv,
                    team_id* team = nullptr, uint32 options = 0) const;

    // Runs the preferred application for `mimeType` from the freedesktop MIME database:
    // the [Default Applications] of mimeapps.list (in $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
    // then the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS), else the
    // applications' mimeinfo.cache. Its .desktop Exec line is split by the desktop-entry
    // rules, %f/%u take the first argument and %F/%U all of them. An entry with
    // Terminal=true runs in the desktop's terminal, as `<terminal> -e <command>`: the
    // program $TERMINAL names (found on PATH), else x-terminal-emulator; without either
    // the next application for the type is tried. Without a preferred application,
    // xdg-open (on PATH) is run with the first argument; without that, or when an entry
    // was passed over for want of a terminal, B_LAUNCH_FAILED_NO_PREFERRED_APP.
    status_t Launch(const char* mimeType, int32 argc, const char* const* argv,
                    team_id* team = nullptr) const;

    // Opens a document: an executable file is run (with the paths of the message's
    // "refs" as arguments, if any); any other file is handed to the preferred
    // application for its type (BNodeInfo), else to xdg-open.
    status_t Launch(const entry_ref* ref, const BMessage* message = nullptr,
                    team_id* team = nullptr) const;

    // With B_REQUEST_QUIT, every program this roster launched sends `target`
    // B_SOME_APP_QUIT when it ends: "be:ref" (the program's file), "be:team" (int32)
    // and "be:signature" (text, may be empty), and how it ended: "be:exit_status" (int32,
    // its exit code) when it exited or "be:signal" (int32, the signal's number) when a
    // signal ended it (neither in the rare case that another part of this process reaped
    // it first). For a program launched with B_LAUNCH_READ_ERRORS also "be:last_lines"
    // (text): the last message lines it wrote to standard error, each ended by "\n", at
    // most 4096 bytes in all (older whole lines go first; a single longer line keeps its
    // last bytes, cut at a UTF-8 character boundary), everything up to its end included.
    //
    // With B_REQUEST_STATUS_LINE, such a program sends B_SOME_APP_STATUS_LINE when its
    // status line changes: "be:ref", "be:team", "be:signature" as above and
    // "be:status_line" (text), its latest status. A program drawing a progress meter
    // writes "\r" and then the new status; kernel/OutputLines.h tells status lines from
    // message lines. At most one notice per program per 100 ms: a newer line within that
    // time replaces the waiting one, which is sent when the time has passed; a line still
    // waiting when the program ends is dropped, and none comes after its quit notice.
    //
    // With B_REQUEST_LAUNCHED it is sent B_SOME_APP_LAUNCHED, with "be:ref", "be:team"
    // and "be:signature", for each program launched. Watchers are told in the order they
    // started watching; one whose target has gone is dropped. Watching again with the
    // same target replaces its events. B_BAD_VALUE for an invalid target.
    status_t StartWatching(BMessenger target,
                           uint32 events = B_REQUEST_LAUNCHED | B_REQUEST_QUIT) const;
    // Once this returns, `target` gets no further notice. B_BAD_VALUE when it was not
    // watching.
    status_t StopWatching(BMessenger target) const;

    // True while a program this roster launched has not ended.
    bool IsRunning(team_id team) const;
    // The file and team of a program this roster launched and that still runs;
    // B_BAD_TEAM_ID otherwise.
    status_t GetRunningAppInfo(team_id team, app_info* info) const;
};

// The process's roster.
extern const BRoster* be_roster;
