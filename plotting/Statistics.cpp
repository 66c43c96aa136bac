#include "Statistics.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace plotting {

namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

std::size_t TableSizeFor(std::size_t count) { return std::bit_ceil(std::max<std::size_t>(16, 2 * count)); }

// ---- The angles of a triangle

double SquaredLength(const WorldNode& p, const WorldNode& q) {
    const double dx = q.X - p.X, dy = q.Y - p.Y;
    return dx * dx + dy * dy;
}

// The angle at p between the sides to q and to r, in radians.
double AngleAt(const WorldNode& p, const WorldNode& q, const WorldNode& r) {
    const double ux = q.X - p.X, uy = q.Y - p.Y, vx = r.X - p.X, vy = r.Y - p.Y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
}

// The angle opposite the shortest side, the smallest; not a number when a
// length is too large for a double.
double SmallestAngleRadians(const WorldNode& a, const WorldNode& b, const WorldNode& c) {
    const double la = SquaredLength(b, c), lb = SquaredLength(c, a), lc = SquaredLength(a, b);
    if (!std::isfinite(la) || !std::isfinite(lb) || !std::isfinite(lc)) return NotANumber;
    if (la <= lb && la <= lc) return AngleAt(a, b, c);
    if (lb <= lc) return AngleAt(b, c, a);
    return AngleAt(c, a, b);
}

// ---- Overlapping circles

bool Overlap(double x1, double y1, double r1, double x2, double y2, double r2) {
    return r1 + r2 - std::hypot(x1 - x2, y1 - y2) > 1e-9 * std::min(r1, r2);
}

// A circle with every value finite, in the grid of its size.
struct Member {
    double X, Y, R;
};

// The same test, with the answers that need no square root found first:
// decided only where they are far from the rounding of either way.
bool MembersOverlap(const Member& a, const Member& b) {
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    const double reach = std::fabs(a.R) + std::fabs(b.R);
    if (std::fabs(dx) >= reach || std::fabs(dy) >= reach) return false;
    const double smaller = std::min(a.R, b.R);
    if (smaller >= 0) {
        const double t = a.R + b.R - 1e-9 * smaller;  // overlapping when the distance is less
        const double t2 = t * t, d2 = dx * dx + dy * dy;
        if (t2 > 1e-290 && t2 < 1e300) {
            if (d2 < t2 * (1 - 1e-12)) return true;
            if (d2 > t2 * (1 + 1e-12)) return false;
        }
    }
    return Overlap(a.X, a.Y, a.R, b.X, b.Y, b.R);
}

// The circles of one grid: cells of 2^Exponent world units, each circle in
// the cell of its centre, found by cell through a dense table where the
// cells they fill are about as many as the circles, else through a hash.
class Grid {
public:
    Grid(int exponent, std::vector<Member> members) : cell_(std::ldexp(1.0, exponent)) {
        const std::size_t n = members.size();
        std::vector<std::int64_t> cx(n), cy(n);
        minX_ = maxX_ = members[0].X;
        minY_ = maxY_ = members[0].Y;
        x0_ = x1_ = CellOf(members[0].X);
        y0_ = y1_ = CellOf(members[0].Y);
        for (std::size_t i = 0; i < n; ++i) {
            const Member& m = members[i];
            reach_ = std::max(reach_, std::fabs(m.R));
            minX_ = std::min(minX_, m.X);
            maxX_ = std::max(maxX_, m.X);
            minY_ = std::min(minY_, m.Y);
            maxY_ = std::max(maxY_, m.Y);
            cx[i] = CellOf(m.X);
            cy[i] = CellOf(m.Y);
            x0_ = std::min(x0_, cx[i]);
            x1_ = std::max(x1_, cx[i]);
            y0_ = std::min(y0_, cy[i]);
            y1_ = std::max(y1_, cy[i]);
        }
        // Cell ids: places in the dense table, or slots of the hash.
        std::vector<std::uint32_t> id(n);
        const std::uint64_t width = static_cast<std::uint64_t>(x1_ - x0_) + 1;
        const std::uint64_t height = static_cast<std::uint64_t>(y1_ - y0_) + 1;
        const std::uint64_t most =
            std::min<std::uint64_t>(2 * static_cast<std::uint64_t>(n) + 1024, 0xfffffff0u);
        dense_ = width <= most && height <= most / width;
        std::size_t cells = 0;
        if (dense_) {
            width_ = static_cast<std::int64_t>(width);
            cells = static_cast<std::size_t>(width * height);
            for (std::size_t i = 0; i < n; ++i) {
                id[i] = static_cast<std::uint32_t>((cy[i] - y0_) * width_ + (cx[i] - x0_));
            }
        } else {
            keys_.assign(TableSizeFor(n), Key{});
            mask_ = keys_.size() - 1;
            cells = keys_.size();
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t slot = Slot(cx[i], cy[i]);
                while (keys_[slot].Used && (keys_[slot].X != cx[i] || keys_[slot].Y != cy[i])) {
                    slot = (slot + 1) & mask_;
                }
                keys_[slot] = {cx[i], cy[i], true};
                id[i] = static_cast<std::uint32_t>(slot);
            }
        }
        // Sorted by cell, counting.
        starts_.assign(cells + 1, 0);
        for (std::size_t i = 0; i < n; ++i) ++starts_[std::size_t{id[i]} + 1];
        std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
        members_.resize(n);
        std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
        for (std::size_t i = 0; i < n; ++i) members_[next[id[i]]++] = members[i];
    }

    const std::vector<Member>& Members() const { return members_; }

    // Calls found(position) for every circle of this grid whose centre may
    // lie within the circle's radius plus the largest here of `c`.
    template <typename Found>
    void Near(const Member& c, Found&& found) const {
        const double reach = (std::fabs(c.R) + reach_) * (1 + 0x1p-20);
        const double slackX = std::fabs(c.X) * 0x1p-50, slackY = std::fabs(c.Y) * 0x1p-50;
        if (c.X + reach + slackX < minX_ || c.X - reach - slackX > maxX_ ||
            c.Y + reach + slackY < minY_ || c.Y - reach - slackY > maxY_) {
            return;
        }
        const std::int64_t xLow = std::max(x0_, CellOf(c.X - reach - slackX));
        const std::int64_t xHigh = std::min(x1_, CellOf(c.X + reach + slackX));
        const std::int64_t yLow = std::max(y0_, CellOf(c.Y - reach - slackY));
        const std::int64_t yHigh = std::min(y1_, CellOf(c.Y + reach + slackY));
        for (std::int64_t y = yLow; y <= yHigh; ++y) {
            if (dense_) {
                const std::int64_t row = (y - y0_) * width_ - x0_;
                const std::uint32_t from = starts_[static_cast<std::size_t>(row + xLow)];
                const std::uint32_t to = starts_[static_cast<std::size_t>(row + xHigh) + 1];
                for (std::uint32_t k = from; k < to; ++k) found(k);
                continue;
            }
            for (std::int64_t x = xLow; x <= xHigh; ++x) {
                std::size_t slot = Slot(x, y);
                while (keys_[slot].Used) {
                    if (keys_[slot].X == x && keys_[slot].Y == y) {
                        for (std::uint32_t k = starts_[slot]; k < starts_[slot + 1]; ++k) found(k);
                        break;
                    }
                    slot = (slot + 1) & mask_;
                }
            }
        }
    }

private:
    struct Key {
        std::int64_t X = 0, Y = 0;
        bool Used = false;
    };
    // Beyond 2^62 (a reach too large for a double) is as far as any cell.
    std::int64_t CellOf(double v) const {
        const double q = std::clamp(std::floor(v / cell_), -0x1p62, 0x1p62);
        return static_cast<std::int64_t>(q);
    }
    std::size_t Slot(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(
                   Mix(static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15ULL ^
                       static_cast<std::uint64_t>(y))) &
               mask_;
    }

    double cell_;
    double reach_ = 0;  // the largest radius's size
    double minX_, maxX_, minY_, maxY_;
    std::int64_t x0_, x1_, y0_, y1_;
    bool dense_ = false;
    std::int64_t width_ = 0;
    std::vector<Key> keys_;
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> starts_;
    std::vector<Member> members_;
};

// The grid of a circle: cells about two to four times its radius, and never
// smaller than 2^-40 of its centre's distance from the origin (the rounding
// of a position there is far less than a cell, and cell numbers keep to 41
// bits).
int GridOf(const Member& m) {
    int far = 0;
    std::frexp(std::max(std::fabs(m.X), std::fabs(m.Y)), &far);
    int exponent = far - 40;
    if (m.R != 0) {
        int size = 0;
        std::frexp(m.R, &size);
        exponent = std::max(exponent, size + 1);
    }
    return std::clamp(exponent, -1022, 1023);
}

}  // namespace

// ---- The parts

std::optional<double> Median(std::vector<double>& values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
                 values.end());
    if (values.empty()) return std::nullopt;
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half),
                     values.end());
    const double upper = values[half];
    if (values.size() % 2 != 0) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
    return std::midpoint(lower, upper);
}

double SmallestAngle(const WorldNode& a, const WorldNode& b, const WorldNode& c) {
    for (const WorldNode* p : {&a, &b, &c}) {
        if (!std::isfinite(p->X) || !std::isfinite(p->Y)) return NotANumber;
    }
    const double cross = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    if (cross == 0) return 0;
    double angle = SmallestAngleRadians(a, b, c);
    if (std::isnan(angle)) {
        // Sides too long for their squares: the same triangle made smaller
        // by a power of two, which keeps its angles.
        const auto small = [](const WorldNode& p) {
            return WorldNode{std::ldexp(p.X, -514), std::ldexp(p.Y, -514)};
        };
        angle = SmallestAngleRadians(small(a), small(b), small(c));
    }
    return angle * (180 / std::numbers::pi);
}

std::int64_t CountOverlaps(const std::vector<Circle>& circles) {
    std::int64_t infinite = 0, finite = 0;
    std::vector<Member> members;
    std::vector<int> grids;
    members.reserve(circles.size());
    grids.reserve(circles.size());
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (const Circle& c : circles) {
        if (!std::isfinite(c.X) || !std::isfinite(c.Y) || std::isnan(c.R)) continue;
        if (std::isinf(c.R)) {
            if (c.R > 0) ++infinite;
            continue;
        }
        ++finite;
        members.push_back({c.X, c.Y, c.R});
        grids.push_back(GridOf({c.X, c.Y, std::fabs(c.R)}));
        lowest = std::min(lowest, grids.back());
        highest = std::max(highest, grids.back());
    }
    std::int64_t pairs = infinite * finite;
    if (members.empty()) return pairs;

    // The circles of each grid, the grids from the smallest cells up (often
    // all in one).
    std::vector<Grid> levels;
    if (lowest == highest) {
        levels.emplace_back(lowest, std::move(members));
    } else {
        std::vector<std::size_t> perGrid(static_cast<std::size_t>(highest - lowest + 2), 0);
        for (const int g : grids) ++perGrid[static_cast<std::size_t>(g - lowest + 1)];
        std::partial_sum(perGrid.begin(), perGrid.end(), perGrid.begin());
        std::vector<Member> sorted(members.size());
        std::vector<std::size_t> next(perGrid.begin(), perGrid.end() - 1);
        for (std::size_t i = 0; i < members.size(); ++i) {
            sorted[next[static_cast<std::size_t>(grids[i] - lowest)]++] = members[i];
        }
        members = {};
        grids = {};
        for (int g = lowest; g <= highest; ++g) {
            const auto from = static_cast<std::ptrdiff_t>(perGrid[static_cast<std::size_t>(g - lowest)]);
            const auto to = static_cast<std::ptrdiff_t>(perGrid[static_cast<std::size_t>(g - lowest + 1)]);
            if (from == to) continue;
            levels.emplace_back(g, std::vector<Member>(sorted.begin() + from, sorted.begin() + to));
        }
    }

    // Each pair once: from the circle in the grid of smaller cells, or in
    // the same grid from the one sorted first.
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const std::vector<Member>& own = levels[l].Members();
        for (std::size_t i = 0; i < own.size(); ++i) {
            const Member& c = own[i];
            levels[l].Near(c, [&](std::uint32_t k) {
                if (k > i && MembersOverlap(c, own[k])) ++pairs;
            });
            for (std::size_t upper = l + 1; upper < levels.size(); ++upper) {
                const std::vector<Member>& there = levels[upper].Members();
                levels[upper].Near(c, [&](std::uint32_t k) {
                    if (MembersOverlap(c, there[k])) ++pairs;
                });
            }
        }
    }
    return pairs;
}

std::int64_t CountDuplicatePoints(const WorldNode* points, std::size_t count,
                                  std::int64_t missing) {
    struct Slot {
        std::uint64_t X = 0, Y = 0;
        std::uint32_t Count = 0;
    };
    std::vector<Slot> table(TableSizeFor(count));
    const std::size_t mask = table.size() - 1;
    std::int64_t atOrigin = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // -0 and 0 are the same place; a coordinate not a number, none.
        const double x = points[i].X + 0.0, y = points[i].Y + 0.0;
        if (std::isnan(x) || std::isnan(y)) continue;
        if (x == 0 && y == 0) ++atOrigin;
        const auto bx = std::bit_cast<std::uint64_t>(x), by = std::bit_cast<std::uint64_t>(y);
        std::size_t slot = static_cast<std::size_t>(Mix(bx * 0x9e3779b97f4a7c15ULL ^ by)) & mask;
        while (table[slot].Count != 0 && (table[slot].X != bx || table[slot].Y != by)) {
            slot = (slot + 1) & mask;
        }
        table[slot].X = bx;
        table[slot].Y = by;
        ++table[slot].Count;
    }
    std::int64_t pairs = 0;
    for (const Slot& s : table) {
        const std::int64_t c = s.Count;
        pairs += c * (c - 1) / 2;
    }
    // The points not held, all at (0, 0), pair with one another and with
    // those held there.
    return pairs + missing * atOrigin + missing * (missing - 1) / 2;
}

FileStatistics ComputeStatistics(const PlotState& state) {
    FileStatistics s;
    s.Circles = static_cast<std::int64_t>(state.Circles.size());
    s.Triangles = static_cast<std::int64_t>(state.Triangles.size());
    s.Nodes = std::max<std::int64_t>(state.NodeCount, static_cast<std::int64_t>(state.Nodes.size()));
    const std::int64_t missing = s.Nodes - static_cast<std::int64_t>(state.Nodes.size());

    // The circles.
    std::vector<Circle> circles(state.Circles.size());
    std::vector<double> radii(circles.size());
    for (std::size_t i = 0; i < circles.size(); ++i) {
        const Circle& c = state.Circles[i];
        circles[i] = c;
        radii[i] = c.R;
        s.Box.Add(c.X, c.Y, c.R);
    }
    if (!radii.empty()) {
        const auto [low, high] = std::minmax_element(radii.begin(), radii.end());
        s.RadiusMin = *low;
        s.RadiusMax = *high;
        s.RadiusMedian = Median(radii);
    }
    radii = {};
    s.OverlappingCircles = CountOverlaps(circles);
    circles = {};

    // The nodes.
    for (const WorldNode& node : state.Nodes) s.Box.Add(node.X, node.Y);
    if (missing > 0) s.Box.Add(0, 0);
    s.DuplicateNodes = CountDuplicatePoints(state.Nodes.data(), state.Nodes.size(), missing);

    // The triangles.
    if (state.Triangles.empty()) {
        s.UnusedNodes = s.Nodes;
        return s;
    }
    std::vector<std::uint8_t> used(static_cast<std::size_t>(s.Nodes), 0);
    std::vector<double> angles(state.Triangles.size());
    for (std::size_t t = 0; t < state.Triangles.size(); ++t) {
        const TriangleRow& row = state.Triangles[t];
        const WorldNode& a = MeshNode(state, row[0]);
        const WorldNode& b = MeshNode(state, row[1]);
        const WorldNode& c = MeshNode(state, row[2]);
        for (const std::int32_t node : row) used[static_cast<std::size_t>(node - 1)] = 1;
        const double cross = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
        if (cross == 0) {
            ++s.ZeroAreaTriangles;
            angles[t] = 0;
            continue;
        }
        if (cross < 0) ++s.ClockwiseTriangles;
        angles[t] = SmallestAngle(a, b, c);
    }
    s.UnusedNodes = std::count(used.begin(), used.end(), std::uint8_t{0});
    if (const auto low = std::min_element(angles.begin(), angles.end(),
                                          [](double p, double q) { return p < q || (std::isnan(q) && !std::isnan(p)); });
        low != angles.end() && !std::isnan(*low)) {
        s.AngleMin = *low;
    }
    s.AngleMedian = Median(angles);
    return s;
}

// ---- Writing them

namespace {

std::string Number(double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A value, or `none` for nothing to measure.
std::string Value(const std::optional<double>& v, const char* none) {
    return v && std::isfinite(*v) ? Number(*v) : none;
}

}  // namespace

std::string StatisticsText(const FileStatistics& s) {
    const auto count = [](const char* name, std::int64_t n) {
        return std::string(name) + ": " + std::to_string(n) + "\n";
    };
    std::string text = count("circles", s.Circles) + count("nodes", s.Nodes) +
                       count("triangles", s.Triangles);
    text += "bounding box: ";
    text += s.Box.Empty() ? "- - - -"
                          : Number(s.Box.MinX) + " " + Number(s.Box.MinY) + " " +
                                Number(s.Box.MaxX) + " " + Number(s.Box.MaxY);
    text += "\nradius: " + Value(s.RadiusMin, "-") + " " + Value(s.RadiusMedian, "-") + " " +
            Value(s.RadiusMax, "-");
    text += "\nsmallest angle: " + Value(s.AngleMin, "-") + " " + Value(s.AngleMedian, "-") + "\n";
    text += count("zero-area triangles", s.ZeroAreaTriangles);
    text += count("clockwise triangles", s.ClockwiseTriangles);
    text += count("unused nodes", s.UnusedNodes);
    text += count("duplicate nodes", s.DuplicateNodes);
    text += count("overlapping circles", s.OverlappingCircles);
    return text;
}

std::string StatisticsJson(const FileStatistics& s) {
    const auto count = [](const char* name, std::int64_t n) {
        return std::string("\"") + name + "\": " + std::to_string(n);
    };
    std::string json = "{" + count("circles", s.Circles) + ", " + count("nodes", s.Nodes) + ", " +
                       count("triangles", s.Triangles) + ", \"bounding_box\": ";
    json += s.Box.Empty() ? "null"
                          : "[" + Number(s.Box.MinX) + ", " + Number(s.Box.MinY) + ", " +
                                Number(s.Box.MaxX) + ", " + Number(s.Box.MaxY) + "]";
    json += ", \"radius\": {\"min\": " + Value(s.RadiusMin, "null") +
            ", \"median\": " + Value(s.RadiusMedian, "null") +
            ", \"max\": " + Value(s.RadiusMax, "null") + "}";
    json += ", \"smallest_angle\": {\"min\": " + Value(s.AngleMin, "null") +
            ", \"median\": " + Value(s.AngleMedian, "null") + "}, ";
    json += count("zero_area_triangles", s.ZeroAreaTriangles) + ", " +
            count("clockwise_triangles", s.ClockwiseTriangles) + ", " +
            count("unused_nodes", s.UnusedNodes) + ", " +
            count("duplicate_nodes", s.DuplicateNodes) + ", " +
            count("overlapping_circles", s.OverlappingCircles) + "}\n";
    return json;
}

}  // namespace plotting
