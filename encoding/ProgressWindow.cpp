/*
 * Builds the window from the top down, placing each control from the real frame of the one above
 * it, since heights are settled only once a control exists. The first row is made once and stays;
 * the further rows are thrown away and made anew by each SetRowCount, and NameViewAt and BarAt
 * then find them by number. The constructor and SetRowCount both end in PlaceButtons, which moves
 * the buttons and sizes the window. A view fetched for a further row must not be kept across
 * SetRowCount.
 */
#include "encoding/ProgressWindow.h"

#include <algorithm>
#include <string>

#include "app/Commands.h"
#include "kits/app/Message.h"
#include "kits/interface/Button.h"
#include "kits/interface/Screen.h"
#include "kits/interface/StatusBar.h"
#include "kits/interface/StringView.h"
#include "kits/interface/View.h"

namespace
{

// Holds labels and buttons to the left and top, so resizing the window moves none of them;
// PlaceButtons moves the buttons itself.
constexpr uint32 kLabelResizing = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr float kGap = 6;
constexpr float kRight = 335;
// Side by side, the name takes the left of the line and the bar the rest.
constexpr float kSideNameRight = 215;
constexpr float kSideBarHeight = 12;
// Room the window manager's frame and title take, so a tall window stays on screen.
constexpr float kScreenMargin = 64;

BButton* MakeButton(BRect frame, const char* name, const char* label, uint32 command,
                    BWindow* target)
{
    BButton* button = new BButton(frame, name, label, new BMessage(command), kLabelResizing,
                                  B_WILL_DRAW | B_NAVIGABLE);
    // The preferred size replaces the frame's, so only the left and top passed in count.
    button->ResizeToPreferred();
    button->SetTarget(target);
    return button;
}

BStatusBar* MakeBar(BRect frame, const char* name)
{
    BStatusBar* bar = new BStatusBar(frame, name);
    float width, height;
    bar->GetPreferredSize(&width, &height);
    // Only the height is the bar's own choice; the width stays the caller's, so that stacked bars
    // line up.
    bar->ResizeTo(frame.Width(), height);
    return bar;
}

} // namespace

ProgressWindow::ProgressWindow(BWindow* target)
    : BWindow(BRect(0, 0, 1, 1), "Encoding progress", B_FLOATING_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                  B_ASYNCHRONOUS_CONTROLS,
              B_CURRENT_WORKSPACE)
{
    backView = new BView(Bounds(), "BackView", B_FOLLOW_ALL_SIDES, 0);
    backView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(backView);

    BStringView* heading =
        new BStringView(BRect(5, 5, kRight, 6), "NowEncoding",
                        "Please wait while encoding:", kLabelResizing, B_WILL_DRAW);
    heading->ResizeToPreferred();
    backView->AddChild(heading);
    fHeadingHeight = heading->Frame().Height();

    float bottom = heading->Frame().bottom;
    fileNameView = new BStringView(BRect(5, bottom + kGap, kRight, bottom + 21), "FileName", "#",
                                   kLabelResizing, B_WILL_DRAW);
    backView->AddChild(fileNameView);

    bottom = fileNameView->Frame().bottom;
    fileNumberView = new BStringView(BRect(5, bottom + kGap, kRight, bottom + 21), "FileNumber",
                                     "#", kLabelResizing, B_WILL_DRAW);
    backView->AddChild(fileNumberView);

    bottom = fileNumberView->Frame().bottom;
    fileProgressBar = MakeBar(BRect(5, bottom + kGap, kRight, bottom + kGap + 1), "FileProgress");
    backView->AddChild(fileProgressBar);

    // Kept as the one-row position: how far the buttons stand below it later tells how much height
    // the further rows take.
    fButtonsTop = fileProgressBar->Frame().bottom + kGap;
    skipButton = MakeButton(BRect(5, fButtonsTop, 80, fButtonsTop + 26), "SkipFile", "Skip file",
                            Command::kSkipFile, target);
    backView->AddChild(skipButton);

    const float right = skipButton->Frame().right;
    stopButton = MakeButton(BRect(right + 5, fButtonsTop, right + 81, fButtonsTop + 26),
                            "StopEncoding", "Stop encoding", Command::kStopEncoding, target);
    backView->AddChild(stopButton);

    // The buttons are already in place here, so this call only replaces the 1 by 1 starting frame
    // with the one-row size.
    PlaceButtons(fileProgressBar->Frame().bottom);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::PlaceButtons(float bottom)
{
    const float top = bottom + kGap;
    skipButton->MoveTo(skipButton->Frame().left, top);
    stopButton->MoveTo(stopButton->Frame().left, top);
    // The classic window's height, grown by the bar and its gap, and by any further rows.
    const float barHeight = fileProgressBar->Frame().Height() + 1 + kGap;
    const float rowsHeight = top - fButtonsTop;
    ResizeTo(340, 3 * fHeadingHeight + 28 + skipButton->Frame().Height() + barHeight + rowsHeight);
}

void ProgressWindow::SetRowCount(int32 rows)
{
    // The layout follows the rows asked for, not those that fit: 5 stand side by side even when
    // the screen has room for fewer.
    const bool sideBySide = rows > kStackedRows;
    const float nameHeight = 21 - kGap; // as "FileName" is made
    const float stackedHeight = nameHeight + kGap + fileProgressBar->Frame().Height();
    const float rowHeight = sideBySide ? nameHeight : stackedHeight;
    // Never taller than the screen: rows that do not fit are not shown.
    const float available = BScreen().Frame().Height() - kScreenMargin - Bounds().Height() +
                            (skipButton->Frame().top - fButtonsTop);
    // The room is measured against the one-row window, whatever rows stand now: a screen height of
    // 767, a window of 213 and buttons moved down by 63 give 767 - 64 - 213 + 63 = 553. Side by
    // side a row takes 15 + 6 = 21, so 26 fit. The floor of 0 also keeps the clamp below valid, as
    // its upper bound may not be under its lower one.
    const int32 fitting = std::max<int32>(0, int32(available / (rowHeight + kGap)));
    // The first row is not counted, as it always stays; 0 rows would give -1, which becomes 0.
    const int32 extra = std::clamp<int32>(rows - 1, 0, fitting);

    // The texts and progress of these rows go with their views, so the caller has to fill the new
    // rows again.
    for (Row& row : fRows) {
        row.name->RemoveSelf();
        row.bar->RemoveSelf();
        delete row.name;
        delete row.bar;
    }
    fRows.clear();

    float bottom = fileProgressBar->Frame().bottom;
    for (int32 i = 0; i < extra; i++) {
        // Row 0 carries no number, so the first further row, i = 0, is "FileName2".
        const std::string number = std::to_string(i + 2);
        const float top = bottom + kGap;
        Row row;
        if (sideBySide) {
            row.name =
                new BStringView(BRect(5, top, kSideNameRight, top + nameHeight),
                                ("FileName" + number).c_str(), "", kLabelResizing, B_WILL_DRAW);
            row.bar = new BStatusBar(BRect(kSideNameRight + 5, top, kRight, top + nameHeight),
                                     ("FileProgress" + number).c_str());
            row.bar->SetBarHeight(kSideBarHeight);
            // Only the bar: the line is too narrow for its texts.
            row.bar->ResizeTo(kRight - kSideNameRight - 5, nameHeight);
        } else {
            row.name =
                new BStringView(BRect(5, top, kRight, top + nameHeight),
                                ("FileName" + number).c_str(), "", kLabelResizing, B_WILL_DRAW);
            const float barTop = top + nameHeight + kGap;
            row.bar =
                MakeBar(BRect(5, barTop, kRight, barTop + 1), ("FileProgress" + number).c_str());
        }
        backView->AddChild(row.name);
        backView->AddChild(row.bar);
        // Read back from the bar, because MakeBar gives it the preferred height and not the one in
        // its frame.
        bottom = row.bar->Frame().bottom;
        fRows.push_back(row);
    }
    // With no further rows, bottom is still the first bar's and the window returns to its one-row
    // size.
    PlaceButtons(bottom);
}

BStringView* ProgressWindow::NameViewAt(int32 row) const
{
    if (row == 0)
        return fileNameView;
    // Row n is held at n - 1, so with 3 further rows 1 to 3 are valid and 4 gives null. As
    // SetRowCount may make fewer rows than asked, a caller must expect null.
    if (row < 0 || row > int32(fRows.size()))
        return nullptr;
    return fRows[size_t(row - 1)].name;
}

BStatusBar* ProgressWindow::BarAt(int32 row) const
{
    if (row == 0)
        return fileProgressBar;
    if (row < 0 || row > int32(fRows.size()))
        return nullptr;
    return fRows[size_t(row - 1)].bar;
}
