#include "plotdata/ViewMapping.h"

#include <gtest/gtest.h>

#include <limits>

using plotdata::ReadoutText;
using plotdata::RoundToView;
using plotdata::ViewMapping;
using plotdata::ViewPoint;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ViewMappingTest, RoundsHalvesToEvenAndClamps) {
    const struct {
        long double value;
        std::int32_t expected;
    } cases[] = {
        {2.5L, 2},
        {3.5L, 4},
        {-0.5L, 0},
        {-1.5L, -2},
        {0.6L, 1},
        {0.4999L, 0},
        {2147483646.5L, 2147483646},
        {2147483647.5L, kMax},
        {1e30L, kMax},
        {-2147483648.5L, kMin},
        {-1e30L, kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(RoundToView(c.value), c.expected);
    }
}

TEST(ViewMappingTest, CentreOfTheView) {
    ViewMapping view;
    EXPECT_EQ(view.CenterX, 0);
    EXPECT_EQ(view.CenterY, 0);
    view.SetCenter(689, 657);  // 344.5 is a tie and goes to the even neighbour
    EXPECT_EQ(view.CenterX, 344);
    EXPECT_EQ(view.CenterY, 328);
    view.SetCenter(690, 657);
    EXPECT_EQ(view.CenterX, 345);
}

TEST(ViewMappingTest, WorldToView) {
    ViewMapping view;
    view.SetCenter(689, 657);
    EXPECT_EQ(view.PointToView(1, 0), (ViewPoint{344, 328}));
    EXPECT_EQ(view.PointToView(2, 1), (ViewPoint{344 + 150, 328 - 150}));
    EXPECT_EQ(view.PointToView(0, 0), (ViewPoint{344 - 150, 328}));
    EXPECT_EQ(view.LengthToView(0.5), 75);
    EXPECT_EQ(view.LengthToView(0.004), 1);
    EXPECT_EQ(view.LengthToView(0.003), 0);
}

TEST(ViewMappingTest, RoundsOnceInExtendedPrecision) {
    // (x - 1) * 150 is just under 11.5 here. A double product would come out
    // as 11.5 exactly, a tie that goes to 12; in extended precision it is
    // rounded once, to 11.
    ViewMapping view;
    EXPECT_EQ(view.PointToView(1.0766666666666667, 0).X, 11);
    // Likewise a hair over half a pixel, which double arithmetic makes a tie
    // that goes to 0.
    EXPECT_EQ(view.LengthToView(0.0033333333333333335), 1);
}

TEST(ViewMappingTest, ExtremeValuesAreClamped) {
    ViewMapping view;
    view.SetCenter(689, 657);
    EXPECT_EQ(view.PointToView(1e300, -1e300), (ViewPoint{kMax, kMax}));
    EXPECT_EQ(view.PointToView(-1e300, 1e300), (ViewPoint{kMin, kMin}));
    EXPECT_EQ(view.PointToView(1 + kMax / 150.0, 0).X, kMax);  // centre pushes it past the range
    EXPECT_EQ(view.LengthToView(1e300), kMax);
    EXPECT_EQ(view.LengthToView(-1e300), kMin);
}

TEST(ViewMappingTest, PointerReadout) {
    ViewMapping view;
    // Before any run the centre is (0, 0).
    EXPECT_EQ(ReadoutText(view.ViewToWorldX(0)), "1");
    EXPECT_EQ(ReadoutText(view.ViewToWorldY(0)), "0");

    view.SetCenter(689, 657);
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {view.ViewToWorldX(344), "1"},
        {view.ViewToWorldY(328), "0"},
        {view.ViewToWorldX(345), "1.00666666666667"},
        {view.ViewToWorldY(327), "0.00666666666666667"},
        {view.ViewToWorldY(328 + 150), "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadoutText(c.value), c.text);
    }
}

TEST(ViewMappingTest, GeneralNumberFormat) {
    const struct {
        double value;
        const char* separator;
        const char* text;
    } cases[] = {
        {0.0, ".", "0"},
        {-0.0, ".", "0"},
        {100, ".", "100"},
        {-2.5, ".", "-2.5"},
        {0.1, ".", "0.1"},
        {1.0 / 3, ".", "0.333333333333333"},
        {2.0 / 3, ".", "0.666666666666667"},
        {0.9999999999999999, ".", "1"},
        {123456789012345, ".", "123456789012345"},
        {1234567890123456, ".", "1.23456789012346E15"},
        {1e15, ".", "1E15"},
        {-1.5e20, ".", "-1.5E20"},
        {0.00001, ".", "0.00001"},
        {0.000012345, ".", "0.000012345"},
        {0.000001, ".", "1E-6"},
        {1.5e-7, ".", "1.5E-7"},
        {1.5, ",", "1,5"},
        {-0.00666666666666667, ",", "-0,00666666666666667"},
        {1.5, "\u066b", "1\u066b5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadoutText(c.value, c.separator), c.text);
    }
}

}  // namespace
