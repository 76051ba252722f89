#include "encoding/ProgressWindow.h"

#include "app/Commands.h"
#include "app/Message.h"
#include "interface/Button.h"
#include "interface/StringView.h"
#include "interface/View.h"

namespace
{

constexpr uint32 kLabelResizing = B_FOLLOW_LEFT | B_FOLLOW_TOP;

BButton* MakeButton(BRect frame, const char* name, const char* label, uint32 command,
                    BWindow* target)
{
    BButton* button = new BButton(frame, name, label, new BMessage(command), kLabelResizing,
                                  B_WILL_DRAW | B_NAVIGABLE);
    button->ResizeToPreferred();
    button->SetTarget(target);
    return button;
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
        new BStringView(BRect(5, 5, 335, 6), "NowEncoding",
                        "Please wait while encoding:", kLabelResizing, B_WILL_DRAW);
    heading->ResizeToPreferred();
    backView->AddChild(heading);

    float bottom = heading->Frame().bottom;
    fileNameView = new BStringView(BRect(5, bottom + 6, 335, bottom + 21), "FileName", "#",
                                   kLabelResizing, B_WILL_DRAW);
    backView->AddChild(fileNameView);

    bottom = fileNameView->Frame().bottom;
    fileNumberView = new BStringView(BRect(5, bottom + 6, 335, bottom + 21), "FileNumber", "#",
                                     kLabelResizing, B_WILL_DRAW);
    backView->AddChild(fileNumberView);

    bottom = fileNumberView->Frame().bottom;
    skipButton = MakeButton(BRect(5, bottom + 6, 80, bottom + 32), "SkipFile", "Skip file",
                            Command::kSkipFile, target);
    backView->AddChild(skipButton);

    const float right = skipButton->Frame().right;
    stopButton = MakeButton(BRect(right + 5, bottom + 6, right + 81, bottom + 32), "StopEncoding",
                            "Stop encoding", Command::kStopEncoding, target);
    backView->AddChild(stopButton);

    const float headingHeight = heading->Frame().Height();
    ResizeTo(340, 3 * headingHeight + 28 + skipButton->Frame().Height());
}

ProgressWindow::~ProgressWindow() = default;
