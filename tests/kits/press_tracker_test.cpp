// The press, move and release sequences of a control that acts on a click: what it shows
// after each step and whether the release invokes it.
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "kits/interface/PressTracker.h"

namespace
{

// One step a letter: D down, M move, U up, followed by + (inside) or - (outside); C
// cancels (the control left its window).
struct Sequence {
    const char* name;
    const char* events;
    const char* pressedAfterEach; // '1' pressed, '0' not, one per event
    int invokes;
};

const Sequence kSequences[] = {
    {"click inside", "D+ U+", "10", 1},
    {"released outside", "D+ M- U-", "100", 0},
    {"out and back in", "D+ M- M+ U+", "1010", 1},
    {"back out before the release", "D+ M- M+ M- U-", "10100", 0},
    {"released inside after leaving", "D+ M- U+", "100", 1},
    {"moves without a press", "M+ M- M+", "000", 0},
    {"release without a press", "U+", "0", 0},
    {"press from outside, then in", "D- M+ U+", "010", 1},
    {"moves after the release", "D+ U- M+ U+", "1000", 0},
    {"cancelled while pressed", "D+ C M+ U+", "1000", 0},
    {"two clicks", "D+ U+ D+ U+", "1010", 2},
};

} // namespace

TEST(PressTrackerTest, SequencesShowPressedAndInvokeAsAClickShould)
{
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        PressTracker tracker;
        std::string pressed;
        int invokes = 0;
        std::istringstream events(sequence.events);
        for (std::string event; events >> event;) {
            if (event == "C") {
                tracker.Cancel();
                pressed += tracker.IsPressed() ? '1' : '0';
                continue;
            }
            const bool inside = event.size() > 1 && event[1] == '+';
            const bool before = tracker.IsPressed();
            PressTracker::Step step;
            switch (event[0]) {
            case 'D':
                step = tracker.Down(inside);
                break;
            case 'M':
                step = tracker.Moved(inside);
                break;
            case 'U':
                step = tracker.Up(inside);
                EXPECT_FALSE(tracker.IsTracking()) << "a release ends the press";
                break;
            default:
                FAIL() << "unknown event " << event;
            }
            pressed += tracker.IsPressed() ? '1' : '0';
            // The control redraws exactly when its pressed look changes.
            EXPECT_EQ(step.redraw, before != tracker.IsPressed()) << "after " << event;
            invokes += step.invoke ? 1 : 0;
        }
        EXPECT_EQ(pressed, sequence.pressedAfterEach);
        EXPECT_EQ(invokes, sequence.invokes);
    }
}
