/*
 * Gives circles and triangles colours by a value such as radius or area. The values are gathered
 * into a ValueRange, either from what has been read (DrawnRange) or from the file before the run
 * (FileCircleRange); ScaleOf turns the range into a scale, and SetColourScale stores it in the
 * view's entry of state.Colours. From there the two kinds of element differ: a circle's colour is
 * worked out when ColourCircle is called for it, while the triangles' colours are computed
 * together and kept in a table. The view's Value has to be set before its scale, since
 * SetColourScale reads it. NaN stands for "no value" throughout: ranges skip it and Viridis gives
 * it a colour of its own.
 */
#include "ColourBy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "FileRead.h"
#include "InParts.h"
#include "PlotState.h"
#include "Statistics.h"
#include "plotdata/MeshFormats.h"

namespace plotting {

namespace {

// matplotlib's viridis (_viridis_data, CC0), each channel times 255, rounded.
constexpr std::uint8_t ViridisTable[ViridisSize][3] = {
    {68, 1, 84},    {68, 2, 86},    {69, 4, 87},    {69, 5, 89},    {70, 7, 90},    {70, 8, 92},
    {70, 10, 93},   {70, 11, 94},   {71, 13, 96},   {71, 14, 97},   {71, 16, 99},   {71, 17, 100},
    {71, 19, 101},  {72, 20, 103},  {72, 22, 104},  {72, 23, 105},  {72, 24, 106},  {72, 26, 108},
    {72, 27, 109},  {72, 28, 110},  {72, 29, 111},  {72, 31, 112},  {72, 32, 113},  {72, 33, 115},
    {72, 35, 116},  {72, 36, 117},  {72, 37, 118},  {72, 38, 119},  {72, 40, 120},  {72, 41, 121},
    {71, 42, 122},  {71, 44, 122},  {71, 45, 123},  {71, 46, 124},  {71, 47, 125},  {70, 48, 126},
    {70, 50, 126},  {70, 51, 127},  {70, 52, 128},  {69, 53, 129},  {69, 55, 129},  {69, 56, 130},
    {68, 57, 131},  {68, 58, 131},  {68, 59, 132},  {67, 61, 132},  {67, 62, 133},  {66, 63, 133},
    {66, 64, 134},  {66, 65, 134},  {65, 66, 135},  {65, 68, 135},  {64, 69, 136},  {64, 70, 136},
    {63, 71, 136},  {63, 72, 137},  {62, 73, 137},  {62, 74, 137},  {62, 76, 138},  {61, 77, 138},
    {61, 78, 138},  {60, 79, 138},  {60, 80, 139},  {59, 81, 139},  {59, 82, 139},  {58, 83, 139},
    {58, 84, 140},  {57, 85, 140},  {57, 86, 140},  {56, 88, 140},  {56, 89, 140},  {55, 90, 140},
    {55, 91, 141},  {54, 92, 141},  {54, 93, 141},  {53, 94, 141},  {53, 95, 141},  {52, 96, 141},
    {52, 97, 141},  {51, 98, 141},  {51, 99, 141},  {50, 100, 142}, {50, 101, 142}, {49, 102, 142},
    {49, 103, 142}, {49, 104, 142}, {48, 105, 142}, {48, 106, 142}, {47, 107, 142}, {47, 108, 142},
    {46, 109, 142}, {46, 110, 142}, {46, 111, 142}, {45, 112, 142}, {45, 113, 142}, {44, 113, 142},
    {44, 114, 142}, {44, 115, 142}, {43, 116, 142}, {43, 117, 142}, {42, 118, 142}, {42, 119, 142},
    {42, 120, 142}, {41, 121, 142}, {41, 122, 142}, {41, 123, 142}, {40, 124, 142}, {40, 125, 142},
    {39, 126, 142}, {39, 127, 142}, {39, 128, 142}, {38, 129, 142}, {38, 130, 142}, {38, 130, 142},
    {37, 131, 142}, {37, 132, 142}, {37, 133, 142}, {36, 134, 142}, {36, 135, 142}, {35, 136, 142},
    {35, 137, 142}, {35, 138, 141}, {34, 139, 141}, {34, 140, 141}, {34, 141, 141}, {33, 142, 141},
    {33, 143, 141}, {33, 144, 141}, {33, 145, 140}, {32, 146, 140}, {32, 146, 140}, {32, 147, 140},
    {31, 148, 140}, {31, 149, 139}, {31, 150, 139}, {31, 151, 139}, {31, 152, 139}, {31, 153, 138},
    {31, 154, 138}, {30, 155, 138}, {30, 156, 137}, {30, 157, 137}, {31, 158, 137}, {31, 159, 136},
    {31, 160, 136}, {31, 161, 136}, {31, 161, 135}, {31, 162, 135}, {32, 163, 134}, {32, 164, 134},
    {33, 165, 133}, {33, 166, 133}, {34, 167, 133}, {34, 168, 132}, {35, 169, 131}, {36, 170, 131},
    {37, 171, 130}, {37, 172, 130}, {38, 173, 129}, {39, 173, 129}, {40, 174, 128}, {41, 175, 127},
    {42, 176, 127}, {44, 177, 126}, {45, 178, 125}, {46, 179, 124}, {47, 180, 124}, {49, 181, 123},
    {50, 182, 122}, {52, 182, 121}, {53, 183, 121}, {55, 184, 120}, {56, 185, 119}, {58, 186, 118},
    {59, 187, 117}, {61, 188, 116}, {63, 188, 115}, {64, 189, 114}, {66, 190, 113}, {68, 191, 112},
    {70, 192, 111}, {72, 193, 110}, {74, 193, 109}, {76, 194, 108}, {78, 195, 107}, {80, 196, 106},
    {82, 197, 105}, {84, 197, 104}, {86, 198, 103}, {88, 199, 101}, {90, 200, 100}, {92, 200, 99},
    {94, 201, 98},  {96, 202, 96},  {99, 203, 95},  {101, 203, 94}, {103, 204, 92}, {105, 205, 91},
    {108, 205, 90}, {110, 206, 88}, {112, 207, 87}, {115, 208, 86}, {117, 208, 84}, {119, 209, 83},
    {122, 209, 81}, {124, 210, 80}, {127, 211, 78}, {129, 211, 77}, {132, 212, 75}, {134, 213, 73},
    {137, 213, 72}, {139, 214, 70}, {142, 214, 69}, {144, 215, 67}, {147, 215, 65}, {149, 216, 64},
    {152, 216, 62}, {155, 217, 60}, {157, 217, 59}, {160, 218, 57}, {162, 218, 55}, {165, 219, 54},
    {168, 219, 52}, {170, 220, 50}, {173, 220, 48}, {176, 221, 47}, {178, 221, 45}, {181, 222, 43},
    {184, 222, 41}, {186, 222, 40}, {189, 223, 38}, {192, 223, 37}, {194, 223, 35}, {197, 224, 33},
    {200, 224, 32}, {202, 225, 31}, {205, 225, 29}, {208, 225, 28}, {210, 226, 27}, {213, 226, 26},
    {216, 226, 25}, {218, 227, 25}, {221, 227, 24}, {223, 227, 24}, {226, 228, 24}, {229, 228, 25},
    {231, 228, 25}, {234, 229, 26}, {236, 229, 27}, {239, 229, 28}, {241, 229, 29}, {244, 230, 30},
    {246, 230, 32}, {248, 230, 33}, {251, 231, 35}, {253, 231, 37},
};

// Name is the text for people, used in the bar's title; Word is the lower-case keyword that
// ColourValueOfWord matches exactly.
struct Named {
    ColourValue Value;
    std::string_view Name, Word;
};
// Each ColourValue needs a row here, because NamedOf dereferences what it finds without checking
// for the end of the table.
constexpr Named Names[] = {
    {ColourValue::AsDesigned, "As Designed", ""},
    {ColourValue::Radius, "Radius", "radius"},
    {ColourValue::CircleNumber, "Circle Number", "number"},
    {ColourValue::SmallestAngle, "Smallest Angle", "angle"},
    {ColourValue::Area, "Area", "area"},
};

const Named& NamedOf(ColourValue value) { return *std::ranges::find(Names, value, &Named::Value); }

// Tells the mesh's values from the circles'. A new triangle value must be added here too, or
// ColourFits would offer it for the wrong views and no triangle colours would be computed.
bool OfTriangles(ColourValue value) {
    return value == ColourValue::SmallestAngle || value == ColourValue::Area;
}

// The parts a big mesh's triangles are worked on in, one on each core.
unsigned TrianglePartsFor(std::size_t count) {
    return PartsFor(count, 0, std::size_t{1} << 16);
}

// The row holds three node numbers; the corners' positions are looked up in the state, so the
// nodes must have been read.
double MeshValue(const PlotState& state, ColourValue value, const TriangleRow& t) {
    return TriangleValue(value, MeshNode(state, t[0]), MeshNode(state, t[1]),
                         MeshNode(state, t[2]));
}

}  // namespace

std::string_view ColourValueName(ColourValue value) { return NamedOf(value).Name; }
std::string_view ColourValueWord(ColourValue value) { return NamedOf(value).Word; }

std::optional<ColourValue> ColourValueOfWord(std::string_view word) {
    for (const Named& named : Names) {
        // The test for an empty word is needed because AsDesigned has an empty Word: without it,
        // "" would select AsDesigned instead of giving none.
        if (!word.empty() && named.Word == word) return named.Value;
    }
    return std::nullopt;
}

// AsDesigned fits each of the three views, triangle values fit just the mesh (2), circle values
// the circles and centres (0 and 1). Any other view number fits nothing.
bool ColourFits(ColourValue value, int view) {
    if (value == ColourValue::AsDesigned) return view >= 0 && view <= 2;
    return OfTriangles(value) ? view == 2 : view == 0 || view == 1;
}

// An index outside the table is clamped to its ends. The table is in the order red, green, blue
// and red goes into the lowest byte, so the first entry (68, 1, 84) becomes 0x540144.
TColor ViridisAt(int index) {
    const std::uint8_t* rgb = ViridisTable[std::clamp(index, 0, ViridisSize - 1)];
    return TColor{rgb[0]} | TColor{rgb[1]} << 8 | TColor{rgb[2]} << 16;
}

TColor Viridis(double t) {
    // Has to come first: a NaN passes through clamp, and converting it to int is undefined.
    if (std::isnan(t)) return NoValueColour;
    // Cuts 0 to 1 into equal steps, one per entry. With 256 entries, 0.5 gives 128 and 0.999 gives
    // 255, but 1.0 gives 256, one past the end, which the min on the next line brings back to 255.
    const double entry = std::floor(std::clamp(t, 0.0, 1.0) * ViridisSize);
    return ViridisAt(std::min(static_cast<int>(entry), ViridisSize - 1));
}

// Places a value between 0 (Min) and 1 (Max). On a logarithmic scale equal ratios are equal
// distances: from 1 to 1000, the value 10 lies at 1/3.
double ColourScale::Position(double value) const {
    // Passed on as it is, so that Viridis can show it as having no value; the NaN test further
    // down would otherwise turn it into the scale's start.
    if (std::isnan(value)) return value;
    // A scale of one value would divide 0 by 0; the middle of the map is used, as the colour bar
    // does for such a scale.
    if (Max == Min) return 0.5;
    const double t = Log ? (std::log(value) - std::log(Min)) / (std::log(Max) - std::log(Min))
                         : (value - Min) / (Max - Min);
    // A value at or below 0 on a logarithmic scale lies below its start.
    if (std::isnan(t)) return 0;
    // Values outside the scale take the colour of its nearer end. The logarithm of 0 is minus
    // infinity and ends at 0 here; that of a negative number is NaN and was caught above.
    return std::clamp(t, 0.0, 1.0);
}

void ValueRange::Add(double value) {
    // One infinite value would stretch the scale until all the others shared a colour, and NaN
    // marks an element without a value; neither may enter the range.
    if (!std::isfinite(value)) return;
    // Min and Max mean nothing while Empty is set, so the first value replaces both instead of
    // being compared with them.
    if (Empty) {
        Min = Max = value;
        Empty = false;
        return;
    }
    Min = std::min(Min, value);
    Max = std::max(Max, value);
}

std::optional<ColourScale> ScaleOf(const ValueRange& range) {
    if (range.Empty) return std::nullopt;
    // Values apart by no more than their rounding (the angles of a mesh of
    // equal triangles, worked out in doubles) are one value: spread over the
    // whole map they would show the noise of the last digits.
    constexpr double Rounding = 1e-12;
    // The tolerance is relative to the larger magnitude: around 60 it is 6e-11. The comparison
    // includes equality so that a range of nothing but zeros, where both sides are 0, also counts
    // as one value.
    if (range.Max - range.Min <= Rounding * std::max(std::fabs(range.Min), std::fabs(range.Max))) {
        // Min and Max are set to the very same number, since Position and the colour bar recognise
        // a scale of one value by Max == Min.
        const double middle = range.Min + (range.Max - range.Min) / 2;
        return ColourScale{middle, middle, false};
    }
    // Logarithmic when the values are all positive and span a ratio above 100: 1 to 100 stays
    // linear, 0.5 to 100 becomes logarithmic, and 0 to 1000 stays linear because 0 has no
    // logarithm.
    return ColourScale{range.Min, range.Max, range.Min > 0 && range.Max / range.Min > 100};
}

double CircleValue(ColourValue value, const Circle& circle, std::size_t index) {
    switch (value) {
        case ColourValue::Radius:
            return circle.R;
        case ColourValue::CircleNumber:
            // Indices start at 0, the circles' numbers at 1.
            return static_cast<double>(index) + 1;
        default:
            return std::nan("");
    }
}

double TriangleValue(ColourValue value, const WorldNode& a, const WorldNode& b,
                     const WorldNode& c) {
    switch (value) {
        case ColourValue::SmallestAngle:
            return SmallestAngle(a, b, c);
        case ColourValue::Area:
            // Half the cross product of two sides; fabs makes the result independent of which way
            // round the corners go. For (0, 0), (4, 0), (0, 3) it is |4 * 3 - 0 * 0| / 2 = 6.
            return std::fabs((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X)) / 2;
        default:
            return std::nan("");
    }
}

// The check to make before dereferencing a view's Scale. A view can have a value chosen and still
// no scale, for instance when its range was empty; it then counts as not coloured.
bool Coloured(const PlotState& state, int view) {
    if (view < 0 || view > 2) return false;
    const ViewColouring& v = state.Colours.Views[static_cast<std::size_t>(view)];
    return v.Value != ColourValue::AsDesigned && v.Scale.has_value();
}

// The range over all the rows held in the state. It comes back empty when the value doesn't fit
// the view or the mesh has not begun, and ScaleOf makes no scale of that.
ValueRange DrawnRange(const PlotState& state, int view, ColourValue value) {
    ValueRange range;
    if (!ColourFits(value, view) || value == ColourValue::AsDesigned) return range;
    if (view == 2) {
        if (!state.MeshBegun) return range;
        const std::size_t count = state.Triangles.size();
        const unsigned parts = TrianglePartsFor(count);
        // One range for each part, so the parts share no variable they write and need no lock;
        // they are merged after InParts.
        std::vector<ValueRange> ranges(parts);
        InParts(count, parts, [&](unsigned part, std::size_t first, std::size_t end) {
            for (std::size_t i = first; i < end; ++i) {
                ranges[part].Add(MeshValue(state, value, state.Triangles[i]));
            }
        });
        for (const ValueRange& r : ranges) {
            // An empty part's Min and Max are not values of the mesh and must not be merged in.
            if (r.Empty) continue;
            range.Add(r.Min);
            range.Add(r.Max);
        }
        return range;
    }
    for (std::size_t i = 0; i < state.Circles.size(); ++i) {
        range.Add(CircleValue(value, state.Circles[i], i));
    }
    return range;
}

// Finds the range before the circles are drawn. No result means that the reading was broken off,
// or that another program's file gave no mesh; an empty range means that it went through without
// finding a usable value.
std::optional<ValueRange> FileCircleRange(const std::string& path, ColourValue value,
                                          const plotdata::TableOptions& reading) {
    using Clock = std::chrono::steady_clock;
    ValueRange range;
    auto asked = Clock::now();
    if (const plotdata::FileKind kind = plotdata::KindOfFile(path);
        kind != plotdata::FileKind::Designed) {
        // Another program's file: its circles, read as its run reads them.
        const std::optional<plotdata::ForeignMesh> mesh =
            ReadAhead(kind, path, reading.Between, reading.Workers);
        if (!mesh) return std::nullopt;
        for (std::size_t i = 0; i < mesh->Circles.size(); ++i) {
            const plotdata::WorldCircle& c = mesh->Circles[i];
            range.Add(value == ColourValue::CircleNumber ? static_cast<double>(i + 1) : c.R);
        }
        return range;
    }
    try {
        plotdata::TextReader reader;
        reader.OpenInput(path);
        const std::int32_t count = reader.ReadInteger();
        reader.EndRecord();
        // The numbers run from 1 to the count in the first record, so the circles themselves need
        // not be read.
        if (value == ColourValue::CircleNumber) {
            if (count >= 1) {
                range.Add(1);
                range.Add(count);
            }
            return range;
        }
        if (value != ColourValue::Radius) return range;
        std::int32_t i = 0;
        for (; i < count && !reader.AtEnd(); ++i) {
            // The first two numbers of a record are read just to get to the third, the radius.
            reader.ReadReal();
            reader.ReadReal();
            const double r = reader.ReadReal();
            reader.EndRecord();
            range.Add(r);
            // Looks at the clock once in 1024 circles (after i = 1023, 2047 and so on) to keep the
            // loop quick, and calls Between when BetweenEvery has passed since the last call. If
            // that returns false, the partial range is dropped.
            if ((i & 1023) == 1023 && reading.Between &&
                Clock::now() - asked >= reading.BetweenEvery) {
                if (!reading.Between()) return std::nullopt;
                asked = Clock::now();
            }
        }
        // With a count of 5 and 3 records, the two missing circles bring 0 into the range. ScaleOf
        // then cannot choose a logarithmic scale, as its smallest value is no longer positive.
        if (i < count) range.Add(0);  // the rest read as radius 0
    } catch (const std::exception&) {
        // What could be read counts; the run itself will say what is wrong.
    }
    return range;
}

// Stores a view's scale, or removes it when given none. The view must be 0 to 2, as it is used as
// an index unchecked, and its Value must already be the one the scale was made for.
void SetColourScale(PlotState& state, int view, std::optional<ColourScale> scale) {
    ViewColouring& v = state.Colours.Views[static_cast<std::size_t>(view)];
    v.Scale = scale;
    // Cleared before the early return, so that colours from an earlier scale or value don't
    // outlive it. For the circle views the table stays empty, as ColourCircle works their colours
    // out one by one.
    v.TriangleColours.clear();
    if (view != 2 || !scale || !OfTriangles(v.Value)) return;
    const std::size_t count = state.Triangles.size();
    // Sized before the parts start, so that they write to elements already in place and nothing is
    // reallocated under them. Entry i belongs to state.Triangles[i]; if the triangles change, the
    // table has to be made again.
    v.TriangleColours.resize(count);
    InParts(count, TrianglePartsFor(count), [&](unsigned, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            v.TriangleColours[i] = scale->ColourOf(MeshValue(state, v.Value, state.Triangles[i]));
        }
    });
}

// Does the whole chain for the mesh view: range, scale, colours. It must run once the triangles
// and their nodes are in the state, since both steps go through all of them; with an empty range
// it removes the scale.
void MeshRead(PlotState& state) {
    const ColourValue value = state.Colours.Views[2].Value;
    if (!OfTriangles(value)) return;
    SetColourScale(state, 2, ScaleOf(DrawnRange(state, 2, value)));
}

// Sets the colours for one circle and draws nothing, so it has to be called before that circle's
// shapes are drawn. A view that is not coloured keeps the pen and brush it has.
void ColourCircle(const PlotState& state, Canvas& circles, Canvas& centers, std::size_t index) {
    // Dereferences the view's Scale, so it is called just behind a Coloured test for the same
    // view.
    const auto colour = [&](int view) {
        const ViewColouring& v = state.Colours.Views[static_cast<std::size_t>(view)];
        return v.Scale->ColourOf(CircleValue(v.Value, state.Circles[index], index));
    };
    // The pen is left alone here, so a coloured circle keeps its outline; the centre's mark below
    // takes the colour in both pen and brush and is of one colour throughout.
    if (Coloured(state, 0)) circles.SetBrushColor(colour(0));
    if (Coloured(state, 1)) {
        const TColor mark = colour(1);
        centers.SetPenColor(mark);
        centers.SetBrushColor(mark);
    }
}

}  // namespace plotting
