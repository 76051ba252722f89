// A folder of the test's own on disk, removed with everything in it when the object goes,
// so also when a failed assertion ended the test early. Folders inside it that the test
// made unreadable or read-only are opened to their owner again first, so that they can go;
// links are removed, never followed.
//
// It is made with mkdtemp under $TMPDIR (else /tmp), named after the running test:
// "tvk-<test>-XXXXXX". Declare it before whatever writes into it (a running application,
// a child process) so that it outlives them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harness
{

class TempFolder
{
public:
    enum Place {
        kTemporary,         // under $TMPDIR or /tmp
        kWithUserAttributes // there when it takes user extended attributes, else under the
                            // current folder
    };

    // A failure is added to the running test when no folder could be made.
    explicit TempFolder(Place place = kTemporary);
    // Exactly at `path`, for a picture that shows it: whatever is there is removed first.
    // Not valid (and no failure added) when something there cannot be removed, such as
    // another user's folder of the same name.
    explicit TempFolder(const std::filesystem::path& path);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool IsValid() const { return !fPath.empty(); }
    // The folder, without links on the way to it.
    const std::filesystem::path& Path() const { return fPath; }
    // Something in it (`name` may hold slashes).
    std::string Path(std::string_view name) const;

    // Makes a file holding `bytes`, and the folders above it; returns its path.
    std::string MakeFile(std::string_view name, std::string_view bytes = "") const;
    // Makes a folder, and the folders above it; returns its path.
    std::string MakeFolder(std::string_view name) const;
    // Makes a symbolic link to `target`, which is not resolved; returns its path.
    std::string MakeLink(std::string_view name, const std::filesystem::path& target) const;

private:
    std::filesystem::path fPath;
};

} // namespace harness
