// What an encode run keeps beyond the main window's own members: the encoders running
// now (oldest first, one with a single file at a time), what the user answered about
// existing Ogg files, and what failed, for the report at the end.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "encoding/EncoderProgress.h"
#include "encoding/OutputSnapshot.h"
#include "encoding/RunReport.h"
#include "kits/kernel/OS.h"

struct RunningFile {
    int32 row = -1;
    std::string path; // the row's text
    team_id team = -1;
    OutputSnapshot output; // no path when the options name the outputs themselves
    bool skipped = false;  // ended by "Skip file" or "Stop encoding"
    bool reported = false; // the encoder has shown its progress
    EncoderProgress progress;
};

struct RunState {
    std::vector<RunningFile> running;
    int32 filesAtOnce = 1;
    bool outputsKnown = true;
    // The rows when the user was asked about existing Ogg files, and those whose file
    // the user chose to keep ("Skip those").
    int32 rowsAsked = 0;
    std::set<int32> keptRows;
    // Rows added during the run replace an existing Ogg file only when the user said so.
    bool replaceExisting = false;
    std::vector<FailedFile> failed;
    std::vector<int32> failedRows;
    int32 launched = 0;
    int32 encoded = 0;
    std::chrono::steady_clock::time_point started;

    RunningFile* FindTeam(team_id team)
    {
        for (RunningFile& file : running)
            if (file.team == team)
                return &file;
        return nullptr;
    }
    // Two encoders never write one file at the same time.
    bool IsWriting(const std::string& output) const
    {
        for (const RunningFile& file : running)
            if (!output.empty() && file.output.Path() == output)
                return true;
        return false;
    }
};
