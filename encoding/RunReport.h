// What the user is told when a run is over: the "EncodeErrors" alert's text for the
// files that failed, and the desktop notification's line for a long run.
#pragma once

#include <string>
#include <vector>

struct FailedFile {
    std::string path;   // the row
    std::string reason; // the encoder's last "ERROR" line, "exit status 1" or "ended by signal 11"
};

// Why an encoder failed, from its end: its last line holding "ERROR" when it wrote one,
// else the exit status or the signal (exactly one of them is given, the other -1).
std::string FailureReason(const std::string& lastLines, int exitStatus, int signal);

// "%d of %d files could not be encoded:", then one line per file, its name and reason,
// at most ten of them, then "…and %d more." for the rest.
std::string EncodeErrorsText(const std::vector<FailedFile>& failed, int total);

// "30 files encoded in 1:12", or "28 of 30 files encoded, 2 failed".
std::string RunSummary(int encoded, int failed, int total, double seconds);
