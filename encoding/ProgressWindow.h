// The small window on screen during an encode run: the file being encoded, its place in
// the list, how far its encoder has got, and "Skip file" and "Stop encoding", whose
// messages go to the target window. It holds no logic: the run fills its labels and
// bars, enables its buttons and shows, moves and hides it, always with this window
// locked. Modal to the application while shown; it has no close box, so only its
// buttons and the end of the run take it away.
//
// With several files at once it has a row for each running file, oldest first: row 0
// is "FileName" with "FileProgress", further rows ("FileName2", "FileProgress2", ...)
// stand under it, a name above its bar for a few rows, a name beside its bar for more.
// The buttons stay under the last row.
#pragma once

#include <vector>

#include "kits/interface/Window.h"

class BButton;
class BStatusBar;
class BStringView;
class BView;

class ProgressWindow : public BWindow
{
public:
    // Built hidden with one row, both labels "#" and an empty bar. The caller starts its
    // loop (Run).
    explicit ProgressWindow(BWindow* target);
    ~ProgressWindow() override;

    // Lays the window out for this many running files (at least 1), as many rows as fit
    // the screen; the window grows or shrinks by the rows it adds or drops.
    void SetRowCount(int32 rows);
    int32 CountRows() const { return int32(fRows.size()) + 1; }
    // A row's name and bar; null past the last row.
    BStringView* NameViewAt(int32 row) const;
    BStatusBar* BarAt(int32 row) const;

    BStringView* fileNameView = nullptr;   // "FileName"
    BStringView* fileNumberView = nullptr; // "FileNumber"
    BStatusBar* fileProgressBar = nullptr; // "FileProgress"
    BButton* skipButton = nullptr;         // "SkipFile"
    BButton* stopButton = nullptr;         // "StopEncoding"

    // Rows with a name above the bar, up to this many; more stand side by side.
    static constexpr int32 kStackedRows = 4;

private:
    struct Row {
        BStringView* name;
        BStatusBar* bar;
    };

    // Puts the buttons under `bottom` and sizes the window to them.
    void PlaceButtons(float bottom);

    BView* backView = nullptr;
    std::vector<Row> fRows; // the rows after the first
    float fHeadingHeight = 0;
    float fButtonsTop = 0; // where the buttons stand with one row
};
