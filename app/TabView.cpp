/*
 * Builds the three panels in one common frame and adds them as tabs in the order they appear,
 * handing the window and its "Encode!" button to the files panel.
 */
#include "app/TabView.h"

#include "encoding/OggVorbisView.h"
#include "filelist/FilesView.h"
#include "kits/interface/Tab.h"
#include "options/OptionsView.h"

TabView::TabView(BRect frame, BButton* encodeButton, MainWindow* window)
    : BTabView(frame, "TabView", B_WIDTH_AS_USUAL, B_FOLLOW_ALL_SIDES,
               B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS |
                   B_NAVIGABLE)
{
    BRect panelFrame = Bounds();
    panelFrame.InsetBy(10, 10);
    panelFrame.right -= 2;
    // The panels lie below the row of tabs, so its height comes off theirs.
    panelFrame.bottom -= TabHeight() + 3;

    filesView = new FilesView(panelFrame, encodeButton, window);
    AddTab(filesView, new BTab());
    encoderView = new EncoderView(panelFrame);
    AddTab(encoderView, new BTab());
    optionsView = new OptionsView(panelFrame);
    AddTab(optionsView, new BTab());
}

TabView::~TabView() = default;
