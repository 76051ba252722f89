// How a RectList folds the rectangles included: what each inclusion answers and the
// rectangles left, for each way of folding, and the cap on their number.
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "kits/interface/RectList.h"

static void PrintTo(const BRect& r, std::ostream* out)
{
    *out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace
{

using Folding = RectList::Folding;

// The same rectangles included in both ways: what each inclusion answers is the same,
// what is left differs.
struct FoldCase {
    const char* name;
    std::vector<BRect> included;
    const char* answers; // '1' when Include took the rectangle, '0' when not
    std::vector<BRect> merged;
    std::vector<BRect> apart;
};

const BRect kSquare(0, 0, 9, 9); // ten by ten pixels, edges included
const BRect kBig(0, 0, 19, 19);
const BRect kInBig(5, 5, 9, 9);
const BRect kFar(100, 100, 109, 109);

const FoldCase kFoldCases[] = {
    {"overlapping",
     {kSquare, BRect(5, 0, 14, 9)},
     "11",
     {BRect(0, 0, 14, 9)},
     {kSquare, BRect(5, 0, 14, 9)}},
    {"adjacent",
     {kSquare, BRect(10, 0, 19, 9)},
     "11",
     {BRect(0, 0, 19, 9)},
     {kSquare, BRect(10, 0, 19, 9)}},
    {"a union a quarter larger",
     {kSquare, BRect(15, 0, 24, 9)},
     "11",
     {BRect(0, 0, 24, 9)},
     {kSquare, BRect(15, 0, 24, 9)}},
    {"a wider gap",
     {kSquare, BRect(16, 0, 25, 9)},
     "11",
     {kSquare, BRect(16, 0, 25, 9)},
     {kSquare, BRect(16, 0, 25, 9)}},
    {"disjoint", {kSquare, kFar}, "11", {kSquare, kFar}, {kSquare, kFar}},
    {"covered by one in the list", {kBig, kInBig}, "10", {kBig}, {kBig}},
    {"covering one in the list", {kInBig, kFar, kBig}, "111", {kFar, kBig}, {kInBig, kFar, kBig}},
    {"fits the first, then would fit the next",
     {kSquare, BRect(20, 0, 29, 9), BRect(10, 0, 19, 9)},
     "111",
     {BRect(0, 0, 19, 9), BRect(20, 0, 29, 9)},
     {kSquare, BRect(20, 0, 29, 9), BRect(10, 0, 19, 9)}},
    {"invalid", {BRect(), kSquare}, "01", {kSquare}, {kSquare}},
};

} // namespace

TEST(RectListTest, FoldsAsItsFoldingSays)
{
    for (const FoldCase& c : kFoldCases) {
        SCOPED_TRACE(c.name);
        RectList merging(Folding::MergeNearby);
        RectList apart(Folding::KeepApart);
        std::string mergingAnswers;
        std::string apartAnswers;
        for (const BRect& rect : c.included) {
            mergingAnswers += merging.Include(rect) ? '1' : '0';
            apartAnswers += apart.Include(rect) ? '1' : '0';
        }
        EXPECT_EQ(mergingAnswers, c.answers);
        EXPECT_EQ(apartAnswers, c.answers);
        EXPECT_EQ(merging.Rects(), c.merged);
        EXPECT_EQ(apart.Rects(), c.apart);
    }
}

// Rectangles far apart fold in neither way, so only the cap joins them.
TEST(RectListTest, PastTheCapTheListBecomesTheUnionOfAll)
{
    for (Folding folding : {Folding::MergeNearby, Folding::KeepApart}) {
        SCOPED_TRACE(folding == Folding::MergeNearby ? "merging" : "apart");
        RectList list(folding);
        std::vector<BRect> apart;
        for (size_t i = 0; i < RectList::kMaxRects; i++) {
            apart.push_back(kSquare.OffsetByCopy(float(i) * 100, 0));
            ASSERT_TRUE(list.Include(apart.back()));
        }
        EXPECT_EQ(list.Rects(), apart) << "the cap is reached, not passed";

        EXPECT_TRUE(list.Include(BRect(0, 500, 9, 509)));
        const float right = float(RectList::kMaxRects - 1) * 100 + 9;
        EXPECT_EQ(list.Rects(), std::vector<BRect>{BRect(0, 0, right, 509)});

        EXPECT_EQ(list.Take(), std::vector<BRect>{BRect(0, 0, right, 509)});
        EXPECT_TRUE(list.IsEmpty());
    }
}
