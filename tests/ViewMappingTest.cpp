#include "plotdata/ViewMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

using plotdata::Origin;
using plotdata::ReadoutText;
using plotdata::RoundToView;
using plotdata::ScaledOffset;
using plotdata::ViewMapping;
using plotdata::ViewPoint;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ViewMappingTest, RoundsHalvesToEvenAndClamps) {
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {0.6, 1},
        {0.4999, 0},
        {2147483646.5, 2147483646},
        {2147483647.5, kMax},
        {1e30, kMax},
        {-2147483648.5, kMin},
        {-1e30, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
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

TEST(ViewMappingTest, ScaledOffsetsAtTheEdges) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr std::int64_t kWide = std::int64_t{1} << 40;
    const struct {
        double value;
        Origin origin;
        std::int64_t expected;
    } cases[] = {
        {1, Origin::One, 0},
        {0, Origin::One, -150},
        {-0.0, Origin::One, -150},
        {4.9e-324, Origin::One, -150},  // the smallest subnormal
        {4.9e-324, Origin::Zero, 0},
        {1.0 / 2048, Origin::One, -150},
        {-1.0 / 2048, Origin::One, -150},
        // the doubles nearest (k + 0.5) / 150 lie to either side of the half
        {0.5 / 150, Origin::Zero, 1},
        {1.5 / 150, Origin::Zero, 2},
        {2.5 / 150, Origin::Zero, 2},
        {-0.5, Origin::Zero, -75},
        {1e12, Origin::One, kWide},
        {-1e12, Origin::Zero, -kWide},
        {kInf, Origin::Zero, kWide},
        {-kInf, Origin::One, -kWide},
        {std::numeric_limits<double>::quiet_NaN(), Origin::One, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SCOPED_TRACE(c.origin == Origin::One ? "from 1" : "from 0");
        EXPECT_EQ(ScaledOffset(c.value, c.origin), c.expected);
    }
}

#if LDBL_MANT_DIG == 64
// The reference: the x87 extended real itself, as the mapping was first written.
std::int64_t ExtendedOffset(double value, Origin origin) {
    constexpr long double Limit = 1LL << 40;
    if (std::isnan(value)) return 0;
    const long double product =
        (static_cast<long double>(value) - (origin == Origin::One ? 1 : 0)) * 150;
    return static_cast<std::int64_t>(std::nearbyintl(std::clamp(product, -Limit, Limit)));
}

// Millions of doubles, random and chosen where rounding is closest to a
// tie, mapped in integers and by the extended real.
TEST(ViewMappingTest, AgreesWithTheExtendedRealEverywhere) {
    std::mt19937_64 random(20261214);
    std::int64_t compared = 0, differing = 0;
    const auto check = [&](double value) {
        for (const Origin origin : {Origin::Zero, Origin::One}) {
            ++compared;
            if (ScaledOffset(value, origin) != ExtendedOffset(value, origin) && ++differing < 10) {
                ADD_FAILURE() << std::hexfloat << value << " from "
                              << (origin == Origin::One ? 1 : 0) << ": "
                              << ScaledOffset(value, origin) << " against "
                              << ExtendedOffset(value, origin);
            }
        }
    };
    const auto around = [&](double value, int steps) {
        double below = value, above = value;
        check(value);
        for (int i = 0; i < steps; ++i) {
            below = std::nextafter(below, -INFINITY);
            above = std::nextafter(above, INFINITY);
            check(below);
            check(above);
        }
    };
    // Near every half pixel of the 32-bit range and far beyond, in both
    // origins, sampled: (k + 0.5) / 150 and 1 + (k + 0.5) / 150.
    std::uniform_int_distribution<std::int64_t> pixel(-(std::int64_t{1} << 42),
                                                      std::int64_t{1} << 42);
    for (int i = 0; i < 500000; ++i) {
        const auto k = static_cast<double>(i < 4000 ? i - 2000 : pixel(random));
        around((k + 0.5) / 150, 2);
        around(1 + (k + 0.5) / 150, 2);
    }
    // Both ends of the 32-bit range.
    for (const double end : {2147483647.0, -2147483648.0}) {
        for (int k = -1000; k <= 1000; ++k) around((end + k * 0.5) / 150 + 1, 1);
    }
    // Random bit patterns, with exponents where the mapping does not clamp,
    // and anywhere at all.
    std::uniform_int_distribution<int> exponent(1023 - 70, 1023 + 42);
    for (int i = 0; i < 3000000; ++i) {
        std::uint64_t bits = random() & ((std::uint64_t{1} << 52) - 1);
        bits |= static_cast<std::uint64_t>(exponent(random)) << 52;
        if (random() & 1) bits |= std::uint64_t{1} << 63;
        check(std::bit_cast<double>(bits));
        check(std::bit_cast<double>(random()));
    }
    EXPECT_EQ(differing, 0) << "of " << compared;
}
#endif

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

// ---------------------------------------------------------------- zoom, pan and fit

TEST(ViewMappingTest, FitsDataOfEveryExtent) {
    const auto box = [](double minX, double minY, double maxX, double maxY) {
        plotdata::WorldBox b;
        b.Add(minX, minY);
        b.Add(maxX, maxY);
        return b;
    };
    const struct {
        const char* name;
        plotdata::WorldBox data;
        double scale;  // expected
        double x, y;   // the world point at the centre
    } cases[] = {
        {"far away", box(100, 150, 200, 160), (689 - 24) / 100.0, 150, 155},
        {"tiny", box(0, 0, 0.004, 0.004), (657 - 24) / 0.004, 0.002, 0.002},
        {"huge", box(-1e9, -1e9, 1e9, 1e9), (657 - 24) / 2e9, 0, 0},
        {"beyond the limits", box(0, 0, 1e-13, 1e-13), plotdata::MaxScale, 0.5e-13, 0.5e-13},
        {"one point: centred, designed scale", box(5, -7, 5, -7), 150, 5, -7},
        {"nothing: designed", plotdata::WorldBox{}, 150, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewMapping view;
        view.SetCenter(689, 657);
        view.FitTo(c.data, 689, 657, 12);
        EXPECT_DOUBLE_EQ(view.Scale, c.scale);
        EXPECT_DOUBLE_EQ(view.WorldX, c.x);
        EXPECT_DOUBLE_EQ(view.WorldY, c.y);
        if (!c.data.Empty()) {
            // everything inside the view, the margin kept
            const plotdata::WidePoint low = view.WidePointToView(c.data.MinX, c.data.MinY);
            const plotdata::WidePoint high = view.WidePointToView(c.data.MaxX, c.data.MaxY);
            EXPECT_GE(low.X, 11);
            EXPECT_LE(high.X, 689 - 11);
            EXPECT_GE(high.Y, 11);
            EXPECT_LE(low.Y, 657 - 11);
        }
    }
}

// Data out to the largest doubles, or a box with sides that are not finite:
// the fit is clamped, and its centre and the read-out stay finite.
TEST(ViewMappingTest, FitsDataAtTheEndsOfTheDoubles) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    plotdata::WorldBox circles;  // circles at +-1e308 of radius 1e308
    circles.Add(-1e308, -1e308, 1e308);
    circles.Add(1e308, 1e308, 1e308);
    plotdata::WorldBox byHand;
    byHand.MinX = -kInf, byHand.MaxX = kInf, byHand.MinY = 3, byHand.MaxY = kInf;
    plotdata::WorldBox largest;
    largest.Add(-kLargest, 1e-300);
    largest.Add(kLargest, 1e-300);
    const struct {
        const char* name;
        plotdata::WorldBox data;
        double x, y;  // the world point at the centre
    } cases[] = {
        {"circles", circles, 0, 0},
        {"infinite sides", byHand, 0, kLargest / 2 + 1.5},
        {"the largest doubles", largest, 0, 1e-300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewMapping view;
        view.SetCenter(689, 657);
        view.FitTo(c.data, 689, 657, 12);
        EXPECT_EQ(view.Scale, plotdata::MinScale);
        EXPECT_DOUBLE_EQ(view.WorldX, c.x);
        EXPECT_DOUBLE_EQ(view.WorldY, c.y);
        EXPECT_TRUE(std::isfinite(view.ViewToWorldX(0)));
        EXPECT_TRUE(std::isfinite(view.ViewToWorldY(657)));
        EXPECT_NE(ReadoutText(view.ViewToWorldX(0)), "NAN");
    }
}

// Zoomed far in, positions are kept exactly well beyond the 32-bit range, and
// a line with an end beyond that keeps its slope, cut short on its way.
TEST(ViewMappingTest, FarPositionsAndLinesFromBeyondReach) {
    ViewMapping view;
    view.SetCenter(689, 657);
    view.ZoomAbout(1e300, 344, 328);  // to the limit, about world (1, 0)
    ASSERT_EQ(view.Scale, plotdata::MaxScale);
    // half a unit is 7.5e13 pixels
    EXPECT_EQ(view.WidePointToView(1.5, -0.5), (plotdata::WidePoint{344 + 75000000000000, 328 + 75000000000000}));
    const struct {
        const char* name;
        double x, y;  // the far end; the near one is world (1, 0)
        std::int64_t dx, dy;  // the line's direction in view pixels
    } cases[] = {
        {"slope 2", 1 + 1e300, 2e300, 1, -2},
        {"the largest doubles", -1.7e308, -1.7e308, -1, 1},
        {"steep", 1 + 1e200, -1e300, 0, 1},
        {"just beyond reach", 1 + 0x1p57 / plotdata::MaxScale, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plotdata::WidePoint from, to;
        ASSERT_TRUE(view.WideSegmentToView(1, 0, c.x, c.y, from, to));
        EXPECT_EQ(from, (plotdata::WidePoint{344, 328}));
        EXPECT_TRUE(view.WithinReach(to));
        const std::int64_t ax = to.X - from.X, ay = to.Y - from.Y;
        // far out, on the line: across it by less than a pixel
        EXPECT_GT(std::max(std::abs(ax), std::abs(ay)), plotdata::ZoomedReach / 4);
        EXPECT_LT(std::fabs(static_cast<double>(ax) * static_cast<double>(c.dy) -
                            static_cast<double>(ay) * static_cast<double>(c.dx)) /
                      std::hypot(static_cast<double>(c.dx), static_cast<double>(c.dy)),
                  1.0);
        // the same drawn the other way
        plotdata::WidePoint back0, back1;
        ASSERT_TRUE(view.WideSegmentToView(c.x, c.y, 1, 0, back0, back1));
        EXPECT_EQ(back1, from);
        EXPECT_EQ(back0, to);
    }
    // both ends far out, the line wide of the view: nothing
    plotdata::WidePoint from, to;
    EXPECT_FALSE(view.WideSegmentToView(-1e300, 1e10, 1e300, 1e10, from, to));
    EXPECT_TRUE(view.WideSegmentToView(-1e300, 0, 1e300, 0, from, to));
    EXPECT_EQ(from.Y, 328);
    EXPECT_EQ(to.Y, 328);
}

// The quick mapping of a redrawn triangle's corners is the mapping of each
// corner, at every zoom and pan, or declines: at the designed scale, and for
// corners far out or not numbers.
TEST(ViewMappingTest, NearCornersAreMappedAsEachCorner) {
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> exponent(-12, 12), unit(-1, 1);
    for (int round = 0; round < 2000; ++round) {
        ViewMapping view;
        view.SetCenter(689, 657);
        if (round % 7 != 0) view.ZoomAbout(std::pow(10.0, exponent(random)), 300, 200);
        if (round % 3 == 0) view.Pan(static_cast<std::int64_t>(unit(random) * 1e6), 17);
        const double spread = std::pow(10.0, exponent(random));
        double xy[6];
        for (double& v : xy) v = 1 + unit(random) * spread;
        if (round % 11 == 0) xy[round % 6] = std::numeric_limits<double>::quiet_NaN();
        plotdata::WidePoint corners[3];
        if (!view.NearCornersToView(xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], corners)) {
            EXPECT_TRUE(view.DesignedScale() || round % 11 == 0 ||
                        std::fabs((spread + 1) * view.Scale) >= ViewMapping::NearProduct / 2)
                << round;
            continue;
        }
        EXPECT_FALSE(view.DesignedScale());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(corners[i], view.WidePointToView(xy[2 * i], xy[2 * i + 1])) << round;
        }
    }
}

TEST(ViewMappingTest, ZoomKeepsThePointUnderThePointer) {
    ViewMapping view;
    view.SetCenter(689, 657);
    const double x = view.ViewToWorldX(100.5), y = view.ViewToWorldY(600.25);
    for (const double factor : {1.25, 1 / 1.25, 1e6, 1e-9, 1e30}) {
        SCOPED_TRACE(factor);
        view.ZoomAbout(factor, 100.5, 600.25);
        EXPECT_NEAR(view.ViewToWorldX(100.5), x, 1e-12 * std::max(1.0, std::fabs(x)));
        EXPECT_NEAR(view.ViewToWorldY(600.25), y, 1e-12 * std::max(1.0, std::fabs(y)));
        EXPECT_GE(view.Scale, plotdata::MinScale);
        EXPECT_LE(view.Scale, plotdata::MaxScale);
    }
    view.SetDesigned();
    EXPECT_TRUE(view.Designed());
    view.Pan(30, -45);  // the picture 30 right, 45 up
    EXPECT_EQ(view.PointToView(1, 0), (ViewPoint{344 + 30, 328 - 45}));
}
}  // namespace
