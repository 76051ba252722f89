// The paths a text/uri-list names, as drag sources write it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kits/server/UriList.h"

namespace
{

// Runs a table of uri-lists through LocalPathsOfUriList and compares each result with the paths
// the case expects. Whole vectors are compared, so a missing path, an extra one or a changed order
// fails alike. Several cases mix lines that must be skipped with good ones, to show that a skipped
// line does not end the list.
struct Case {
    const char* what;
    // A std::string and not a C string, because a list may hold a NUL. One case gives its length
    // as 28: 14 bytes for the first line with its line feed, 13 for the second and 1 for the NUL.
    std::string list;
    std::vector<std::string> paths;
};

TEST(UriList, GivesTheLocalPathsOfItsFileUrisInTheirOrder)
{
    // A fixed host name keeps the result independent of the machine that runs the test.
    const std::string host = "studio";
    const std::vector<Case> cases = {
        {"one URI without a host", "file:///music/a.wav\r\n", {"/music/a.wav"}},
        {"several, in order",
         "file:///b.wav\r\nfile:///a.wav\r\nfile:///c.wav\r\n",
         {"/b.wav", "/a.wav", "/c.wav"}},
        {"the last line without its end", "file:///a.wav\r\nfile:///b.wav", {"/a.wav", "/b.wav"}},
        {"bare line feeds and a NUL end",
         std::string("file:///a.wav\nfile:///b.wav\0", 28),
         {"/a.wav", "/b.wav"}},
        {"percent escapes",
         "file:///with%20blank.wav\r\nfile:///100%25%20sure.wav\r\n",
         {"/with blank.wav", "/100% sure.wav"}},
        {"escaped UTF-8 stays UTF-8", "file:///%C3%A9t%C3%A9.wav\r\n", {"/\xc3\xa9t\xc3\xa9.wav"}},
        {"raw UTF-8 stays as it is",
         "file:///\xc3\xa9t\xc3\xa9.wav\r\n",
         {"/\xc3\xa9t\xc3\xa9.wav"}},
        {"a '%' that starts no escape",
         "file:///50%.wav\r\nfile:///a%zz.wav\r\nfile:///b%4\r\n",
         {"/50%.wav", "/a%zz.wav", "/b%4"}},
        {"an escaped NUL is no path", "file:///a%00b.wav\r\nfile:///ok.wav\r\n", {"/ok.wav"}},
        {"localhost and this machine, any case",
         "file://localhost/a.wav\r\nfile://studio/b.wav\r\nfile://STUDIO/c.wav\r\n"
         "FILE://LocalHost/d.wav\r\n",
         {"/a.wav", "/b.wav", "/c.wav", "/d.wav"}},
        {"another machine's files are not ours",
         "file://elsewhere/a.wav\r\nfile:///b.wav\r\n",
         {"/b.wav"}},
        {"the short form", "file:/a.wav\r\n", {"/a.wav"}},
        {"other schemes and forms are left out",
         "http://example.invalid/a.wav\r\nsmb://server/b.wav\r\nfile:relative.wav\r\n"
         "file://studio\r\n/plain/path.wav\r\nfile:///c.wav\r\n",
         {"/c.wav"}},
        {"comments and blank lines",
         "# from a file manager\r\n\r\n  \r\nfile:///a.wav\r\n",
         {"/a.wav"}},
        {"blanks around a line", "  file:///a.wav \t\r\n", {"/a.wav"}},
        {"nothing", "", {}},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the label tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(LocalPathsOfUriList(c.list, host), c.paths) << c.what;
}

} // namespace
