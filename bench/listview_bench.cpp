// A list view holding a whole music library: adding the rows, counting a selection of
// half of them through CurrentSelection(i), removing the selected half walking from
// the last row down (as the file list removes), and drawing one screen of rows while
// scrolled to the middle. Each is run at two sizes and printed as a ratio against a
// baseline measured in the same run, so that the growth from one size to the other
// shows: a ratio that stays put grows as its baseline does.
//
// Baselines: the same number of pointer moves in a std::vector (push_back for adding,
// a read of n/2 indexes for counting, one compacting pass for removing), and for
// drawing the same screen of a list that holds only that screen's rows. For removal
// the naive way, one std::vector::erase per row, is printed too: it is quadratic.
// Runs with SDL's dummy video driver unless told otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "kits/accessibility/AtkBridge.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/interface/Accessibility.h"
#include "kits/interface/ListView.h"
#include "kits/interface/ScrollView.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/Window.h"

namespace
{

using bench::Clock;
using bench::Median;
using bench::Milliseconds;
using bench::Time;

constexpr int kRuns = 5;
constexpr int kDrawRuns = 51;

// Rows that look like the file list's: full paths of some length.
std::vector<std::unique_ptr<BStringItem>> MakeRows(int count)
{
    std::vector<std::unique_ptr<BStringItem>> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; i++) {
        const std::string path = "/home/user/Music/Artist " + std::to_string(i / 12) + "/Album/" +
                                 std::to_string(i % 12) + " Track name.wav";
        rows.push_back(std::make_unique<BStringItem>(path.c_str()));
    }
    return rows;
}

class BenchList : public BListView
{
public:
    BenchList() : BListView(BRect(0, 0, 399, 299), "Bench", B_MULTIPLE_SELECTION_LIST) {}
};

void Fill(BListView& list, const std::vector<std::unique_ptr<BStringItem>>& rows)
{
    for (const auto& row : rows)
        list.AddItem(row.get());
}

struct Result {
    double add = 0, addBase = 0;
    double count = 0, countBase = 0;
    double remove = 0, removeBase = 0, removeNaive = 0;
    double draw = 0, drawBase = 0;
    double addShown = 0;
};

void MeasureRows(int n, Result* result)
{
    const auto rows = MakeRows(n);
    std::vector<double> add, addBase, count, countBase, remove, removeBase, removeNaive;
    volatile long sink = 0;
    for (int run = 0; run < kRuns; run++) {
        BenchList list;
        add.push_back(Time([&] { Fill(list, rows); }));
        addBase.push_back(Time([&] {
            std::vector<BListItem*> plain;
            for (const auto& row : rows)
                plain.push_back(row.get());
            sink = sink + long(plain.size());
        }));

        for (int32 i = 0; i < n; i += 2)
            list.Select(i, true);
        count.push_back(Time([&] {
            int32 selected = 0;
            while (list.CurrentSelection(selected) >= 0)
                selected++;
            sink = sink + selected;
        }));
        std::vector<int32> indexes;
        for (int32 i = 0; i < n; i += 2)
            indexes.push_back(i);
        countBase.push_back(Time([&] {
            size_t selected = 0;
            while (selected < indexes.size() && indexes[selected] >= 0)
                selected++;
            sink = sink + long(selected);
        }));

        remove.push_back(Time([&] {
            for (int32 i = list.CountItems() - 1; i >= 0; i--) {
                if (list.IsItemSelected(i))
                    list.RemoveItem(i);
            }
        }));
        std::vector<BListItem*> plain;
        for (const auto& row : rows)
            plain.push_back(row.get());
        removeBase.push_back(Time([&] {
            size_t kept = 0;
            for (size_t i = 0; i < plain.size(); i++) {
                if (i % 2 == 1)
                    plain[kept++] = plain[i];
            }
            plain.resize(kept);
            sink = sink + long(plain.size());
        }));
        if (run == 0) { // once: it is slow, and only shown for comparison
            std::vector<BListItem*> naive;
            for (const auto& row : rows)
                naive.push_back(row.get());
            removeNaive.push_back(Time([&] {
                for (int32 i = int32(naive.size()) - 1; i >= 0; i--) {
                    if (i % 2 == 0)
                        naive.erase(naive.begin() + i);
                }
                sink = sink + long(naive.size());
            }));
        }
        list.MakeEmpty();
    }
    result->add = Median(add);
    result->addBase = Median(addBase);
    result->count = Median(count);
    result->countBase = Median(countBase);
    result->remove = Median(remove);
    result->removeBase = Median(removeBase);
    result->removeNaive = Median(removeNaive);
}

// Draws one screen of a list of n rows scrolled to the middle: invalidate, draw and
// present, timed with the window locked by this thread.
double MeasureDraw(int n, bool middle, double* addShown = nullptr)
{
    const auto rows = MakeRows(n);
    auto* window =
        new BWindow(BRect(100, 100, 519, 419), "Bench", B_TITLED_WINDOW, B_NOT_RESIZABLE);
    auto* list = new BenchList();
    auto* scroll = new BScrollView("Scroll", list, B_FOLLOW_ALL_SIDES, 0, false, true);
    window->AddChild(scroll);
    window->Show();
    window->WaitForIdle();
    window->Lock();
    // Filled while shown, as a list file is opened into the file list.
    const double add = Time([&] { Fill(*list, rows); });
    if (addShown != nullptr)
        *addShown = add;
    for (int32 i = 0; i < n; i += 3)
        list->Select(i, true);
    if (middle)
        list->ScrollTo(0, list->ItemFrame(n / 2).top);
    window->Unlock();
    window->WaitForIdle();

    std::vector<double> times;
    for (int run = 0; run < kDrawRuns; run++) {
        window->Lock();
        times.push_back(Time([&] {
            list->Invalidate();
            window->UpdateIfNeeded();
        }));
        window->Unlock();
    }
    window->Lock();
    list->MakeEmpty();
    window->Quit();
    return Median(times);
}

// Opens n rows into a shown list and scrolls through a part of it a page at a time, each
// step drawn and the window's queue drained (where its tree goes to a screen reader's
// bridge, when one is attached): the whole in milliseconds.
double MeasureOpenAndScroll(int n)
{
    const auto rows = MakeRows(n);
    auto* window =
        new BWindow(BRect(100, 100, 519, 419), "Bench", B_TITLED_WINDOW, B_NOT_RESIZABLE);
    auto* list = new BenchList();
    window->AddChild(new BScrollView("Scroll", list, B_FOLLOW_ALL_SIDES, 0, false, true));
    window->Show();
    window->WaitForIdle();
    const double time = Time([&] {
        window->Lock();
        Fill(*list, rows);
        window->Unlock();
        window->WaitForIdle();
        for (int step = 0; step < 200; step++) {
            window->Lock();
            list->ScrollBy(0, list->Bounds().Height());
            window->UpdateIfNeeded();
            window->Unlock();
            window->WaitForIdle();
        }
    });
    window->Lock();
    list->MakeEmpty();
    window->Quit();
    return time;
}

void Print(const char* what, int n, double time, double base)
{
    std::printf("  %-34s n=%6d  %9.3f ms  baseline %9.3f ms  ratio %8.2f\n", what, n, time, base,
                base > 0 ? time / base : 0);
}

} // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    BApplication::SetLaunchArguments({});
    BApplication app("application/x-vnd.tarvik-listview-bench");
    std::thread loop([&] { app.Run(); });

    const int sizes[] = {25'000, 100'000};
    Result results[2];
    for (int s = 0; s < 2; s++) {
        MeasureRows(sizes[s], &results[s]);
        // The baseline list holds one screen of rows: the same drawing, nothing else.
        results[s].draw = MeasureDraw(sizes[s], true, &results[s].addShown);
        results[s].drawBase = MeasureDraw(20, false);
    }

    std::printf("BListView with many rows (median of %d runs; drawing of %d)\n", kRuns, kDrawRuns);
    for (int s = 0; s < 2; s++) {
        const Result& r = results[s];
        const int n = sizes[s];
        Print("add n rows / vector push_back", n, r.add, r.addBase);
        Print("count n/2 selected / read n/2", n, r.count, r.countBase);
        Print("remove n/2 from the last down", n, r.remove, r.removeBase);
        Print("  naive vector erases / one pass", n, r.removeNaive, r.removeBase);
        Print("draw a screen in the middle", n, r.draw, r.drawBase);
        Print("add n rows to a shown list", n, r.addShown, r.addBase);
    }
    // With a screen reader's bridge attached, as with Orca running: the rows are made
    // only when asked for, so opening and scrolling cost about what they cost without.
    std::vector<double> without, with;
    for (int run = 0; run < kRuns; run++)
        without.push_back(MeasureOpenAndScroll(100'000));
    if (std::unique_ptr<AtkBridge> bridge = AtkBridge::Start(&accessibility_host())) {
        attach_accessibility_bridge(std::move(bridge));
        for (int run = 0; run < kRuns; run++)
            with.push_back(MeasureOpenAndScroll(100'000));
        detach_accessibility_bridge();
        Print("open and scroll, reader bridge on", 100'000, Median(with), Median(without));
    } else {
        std::printf("  open and scroll with a reader bridge: no accessibility bus (run under "
                    "dbus-run-session)\n");
    }

    std::printf("growth from n=%d to n=%d (4x rows; n log n would be about %.1fx):\n", sizes[0],
                sizes[1], 4.0 * 16.6 / 14.6);
    auto growth = [&](const char* what, double small, double large, double smallBase,
                      double largeBase) {
        std::printf("  %-34s %6.2fx   its baseline %6.2fx\n", what, small > 0 ? large / small : 0,
                    smallBase > 0 ? largeBase / smallBase : 0);
    };
    const Result& a = results[0];
    const Result& b = results[1];
    growth("add", a.add, b.add, a.addBase, b.addBase);
    growth("count", a.count, b.count, a.countBase, b.countBase);
    growth("remove", a.remove, b.remove, a.removeBase, b.removeBase);
    growth("naive vector erases", a.removeNaive, b.removeNaive, a.removeBase, b.removeBase);
    growth("draw", a.draw, b.draw, a.drawBase, b.drawBase);
    growth("add to a shown list", a.addShown, b.addShown, a.addBase, b.addBase);

    app.PostMessage(B_QUIT_REQUESTED);
    loop.join();
    return 0;
}
