#include "Statistics.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <thread>
#include <utility>

#include "InParts.h"
#include "plotdata/SystemFile.h"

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

// Room for `count` values, left unset: memory new from the system is faulted
// in as it is first written (in large pages where the system has them), and
// is written once, not zeroed first.
template <typename T>
std::unique_ptr<T[]> Scratch(std::size_t count) {
    auto block = std::make_unique_for_overwrite<T[]>(count);
    plotdata::AdviseLargeTable(block.get(), count * sizeof(T));
    return block;
}

// ---- The angles of a triangle

double SquaredLength(const WorldNode& p, const WorldNode& q) {
    const double dx = q.X - p.X, dy = q.Y - p.Y;
    return dx * dx + dy * dy;
}

// The tangent of the angle at p between the sides to q and to r, where it is
// below 90 degrees (as the smallest angle of a triangle is): rising with the
// angle, so that the smallest angles are compared by their tangents, and only
// those written are turned into degrees.
double TangentAt(const WorldNode& p, const WorldNode& q, const WorldNode& r) {
    const double ux = q.X - p.X, uy = q.Y - p.Y, vx = r.X - p.X, vy = r.Y - p.Y;
    const double dot = ux * vx + uy * vy;
    return dot > 0 ? std::fabs(ux * vy - uy * vx) / dot : std::numeric_limits<double>::infinity();
}

// The tangent of the angle opposite the shortest side, the smallest; not a
// number when a length is too large for a double.
double SmallestTangent(const WorldNode& a, const WorldNode& b, const WorldNode& c) {
    const double la = SquaredLength(b, c), lb = SquaredLength(c, a), lc = SquaredLength(a, b);
    if (!std::isfinite(la) || !std::isfinite(lb) || !std::isfinite(lc)) return NotANumber;
    if (la <= lb && la <= lc) return TangentAt(a, b, c);
    if (lb <= lc) return TangentAt(b, c, a);
    return TangentAt(c, a, b);
}

double Degrees(double tangent) { return std::atan(tangent) * (180 / std::numbers::pi); }

// The two middle values of [begin, end) (the same one for an odd count),
// which it reorders; none when empty. Values that are not numbers are left
// out.
std::optional<std::pair<double, double>> Middle(double* begin, double* end) {
    end = std::remove_if(begin, end, [](double v) { return std::isnan(v); });
    if (begin == end) return std::nullopt;
    const auto count = static_cast<std::size_t>(end - begin);
    double* const half = begin + count / 2;
    std::nth_element(begin, half, end);
    const double upper = *half;
    if (count % 2 != 0) return std::pair{upper, upper};
    return std::pair{*std::max_element(begin, half), upper};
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

// A circle that can overlap others: every value a number and its centre
// finite. One of infinite radius is counted apart.
bool InGrid(const Circle& c) {
    return std::isfinite(c.X) && std::isfinite(c.Y) && std::isfinite(c.R);
}

// The circles of one grid: cells of 2^Exponent world units, each circle in
// the cell of its centre, found by cell through a dense table where the
// cells they fill are about as many as the circles, else through a hash.
template <typename Circles>
class Grid {
public:
    // The circles `which[0..n)` of `circles`.
    Grid(int exponent, const Circles& circles, const std::uint32_t* which, std::size_t n)
        : circles_(&circles), perCell_(std::ldexp(1.0, -exponent)), count_(n) {
        // The extent of the centres and of their cells, and the largest
        // radius, of parts on every core.
        struct Extent {
            double Reach = 0, MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
            std::int64_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
        };
        const unsigned parts = PartsFor(n, 0, std::size_t{1} << 15);
        std::vector<Extent> extents(parts);
        InParts(n, parts, [&](unsigned part, std::size_t from, std::size_t to) {
            const Circle& first = circles[which[from]];
            Extent e;
            e.MinX = e.MaxX = first.X;
            e.MinY = e.MaxY = first.Y;
            e.X0 = e.X1 = CellOf(first.X);
            e.Y0 = e.Y1 = CellOf(first.Y);
            for (std::size_t i = from; i < to; ++i) {
                const Circle& c = circles[which[i]];
                e.Reach = std::max(e.Reach, std::fabs(c.R));
                e.MinX = std::min(e.MinX, c.X);
                e.MaxX = std::max(e.MaxX, c.X);
                e.MinY = std::min(e.MinY, c.Y);
                e.MaxY = std::max(e.MaxY, c.Y);
                const std::int64_t cx = CellOf(c.X), cy = CellOf(c.Y);
                e.X0 = std::min(e.X0, cx);
                e.X1 = std::max(e.X1, cx);
                e.Y0 = std::min(e.Y0, cy);
                e.Y1 = std::max(e.Y1, cy);
            }
            extents[part] = e;
        });
        const Extent& first = extents.front();
        minX_ = first.MinX, maxX_ = first.MaxX, minY_ = first.MinY, maxY_ = first.MaxY;
        x0_ = first.X0, x1_ = first.X1, y0_ = first.Y0, y1_ = first.Y1;
        for (const Extent& e : extents) {
            reach_ = std::max(reach_, e.Reach);
            minX_ = std::min(minX_, e.MinX);
            maxX_ = std::max(maxX_, e.MaxX);
            minY_ = std::min(minY_, e.MinY);
            maxY_ = std::max(maxY_, e.MaxY);
            x0_ = std::min(x0_, e.X0);
            x1_ = std::max(x1_, e.X1);
            y0_ = std::min(y0_, e.Y0);
            y1_ = std::max(y1_, e.Y1);
        }
        // Cell ids: places in the dense table, or slots of the hash.
        const std::uint64_t width = static_cast<std::uint64_t>(x1_ - x0_) + 1;
        const std::uint64_t height = static_cast<std::uint64_t>(y1_ - y0_) + 1;
        const std::uint64_t most =
            std::min<std::uint64_t>(2 * static_cast<std::uint64_t>(n) + 1024, 0xfffffff0u);
        dense_ = width <= most && height <= most / width;
        std::size_t cells = 0;
        if (dense_) {
            width_ = static_cast<std::int64_t>(width);
            cells = static_cast<std::size_t>(width * height);
        } else {
            keys_.assign(TableSizeFor(n), Key{});
            mask_ = keys_.size() - 1;
            cells = keys_.size();
        }
        const auto id = Scratch<std::uint32_t>(n);
        starts_.assign(cells + 1, 0);
        // A place in the dense table is worked out alone, on every core; a
        // slot of the hash may be taken, one after another.
        InParts(n, dense_ ? parts : 1, [&](unsigned, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const Circle& c = circles[which[i]];
                id[i] = IdOf(CellOf(c.X), CellOf(c.Y));
            }
        });
        for (std::size_t i = 0; i < n; ++i) ++starts_[std::size_t{id[i]} + 1];
        // Sorted by cell, counting: each cell's start moves on as it is
        // filled, to where the next one starts, and is put back after.
        std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
        members_ = Scratch<std::uint32_t>(n);
        for (std::size_t i = 0; i < n; ++i) members_[starts_[id[i]]++] = which[i];
        std::copy_backward(starts_.begin(), starts_.end() - 1, starts_.end());
        starts_.front() = 0;
    }

    std::size_t Size() const { return count_; }
    Member operator[](std::size_t k) const {
        const Circle& c = (*circles_)[members_[k]];
        return {c.X, c.Y, c.R};
    }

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
        // Times a power of two: as exact as a division by the cell's size.
        const double q = std::clamp(std::floor(v * perCell_), -0x1p62, 0x1p62);
        return static_cast<std::int64_t>(q);
    }
    // The place of cell (x, y) in the dense table, or its slot in the hash
    // (taken if new).
    std::uint32_t IdOf(std::int64_t x, std::int64_t y) {
        if (dense_) return static_cast<std::uint32_t>((y - y0_) * width_ + (x - x0_));
        std::size_t slot = Slot(x, y);
        while (keys_[slot].Used && (keys_[slot].X != x || keys_[slot].Y != y)) {
            slot = (slot + 1) & mask_;
        }
        keys_[slot] = {x, y, true};
        return static_cast<std::uint32_t>(slot);
    }
    std::size_t Slot(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(
                   Mix(static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15ULL ^
                       static_cast<std::uint64_t>(y))) &
               mask_;
    }

    const Circles* circles_;
    double perCell_;  // cells a world unit
    std::size_t count_;
    double reach_ = 0;  // the largest radius's size
    double minX_, maxX_, minY_, maxY_;
    std::int64_t x0_, x1_, y0_, y1_;
    bool dense_ = false;
    std::int64_t width_ = 0;
    std::vector<Key> keys_;
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> starts_;
    // The circles' numbers in cell order, so that those of a cell are found
    // together; the circles themselves are not copied.
    std::unique_ptr<std::uint32_t[]> members_;
};

// The grid of a circle: cells about two to four times its radius, and never
// smaller than 2^-40 of its centre's distance from the origin (the rounding
// of a position there is far less than a cell, and cell numbers keep to 41
// bits).
int GridOf(const Circle& c) {
    int far = 0;
    std::frexp(std::max(std::fabs(c.X), std::fabs(c.Y)), &far);
    int exponent = far - 40;
    if (c.R != 0) {
        int size = 0;
        std::frexp(std::fabs(c.R), &size);
        exponent = std::max(exponent, size + 1);
    }
    return std::clamp(exponent, -1022, 1023);
}

}  // namespace

// ---- The parts

std::optional<double> Median(std::vector<double>& values) {
    const auto middle = Middle(values.data(), values.data() + values.size());
    if (!middle) return std::nullopt;
    return std::midpoint(middle->first, middle->second);
}

double SmallestAngleTangent(const WorldNode& a, const WorldNode& b, const WorldNode& c) {
    for (const WorldNode* p : {&a, &b, &c}) {
        if (!std::isfinite(p->X) || !std::isfinite(p->Y)) return NotANumber;
    }
    const double cross = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    if (cross == 0) return 0;
    const double tangent = SmallestTangent(a, b, c);
    if (!std::isnan(tangent)) return tangent;
    // Sides too long for their squares: the same triangle made smaller by a
    // power of two, which keeps its angles.
    const auto small = [](const WorldNode& p) {
        return WorldNode{std::ldexp(p.X, -514), std::ldexp(p.Y, -514)};
    };
    return SmallestTangent(small(a), small(b), small(c));
}

double SmallestAngle(const WorldNode& a, const WorldNode& b, const WorldNode& c) {
    return Degrees(SmallestAngleTangent(a, b, c));
}

namespace {

template <typename Circles>
std::int64_t OverlapsOf(const Circles& circles) {
    // The grid of each circle in one, worked out once, in parts on every
    // core; and how many are in one, and how many of infinite radius.
    constexpr std::int16_t NoGrid = std::numeric_limits<std::int16_t>::min();
    const auto gridOf = Scratch<std::int16_t>(circles.size());
    struct Kinds {
        std::int64_t Infinite = 0;
        std::size_t Finite = 0;
        int Lowest = std::numeric_limits<int>::max(), Highest = std::numeric_limits<int>::min();
    };
    const unsigned parts = PartsFor(circles.size(), 0, std::size_t{1} << 15);
    std::vector<Kinds> kinds(parts);
    InParts(circles.size(), parts, [&](unsigned part, std::size_t from, std::size_t to) {
        Kinds k;
        for (std::size_t i = from; i < to; ++i) {
            const Circle& c = circles[i];
            gridOf[i] = NoGrid;
            if (InGrid(c)) {
                ++k.Finite;
                const int grid = GridOf(c);
                gridOf[i] = static_cast<std::int16_t>(grid);
                k.Lowest = std::min(k.Lowest, grid);
                k.Highest = std::max(k.Highest, grid);
            } else if (std::isfinite(c.X) && std::isfinite(c.Y) && std::isinf(c.R) && c.R > 0) {
                ++k.Infinite;
            }
        }
        kinds[part] = k;
    });
    std::int64_t infinite = 0;
    std::size_t finite = 0;
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (const Kinds& k : kinds) {
        infinite += k.Infinite;
        finite += k.Finite;
        lowest = std::min(lowest, k.Lowest);
        highest = std::max(highest, k.Highest);
    }
    std::int64_t pairs = infinite * static_cast<std::int64_t>(finite);
    if (finite == 0) return pairs;

    // The numbers of the circles of each grid, the grids from the smallest
    // cells up (often all in one), and their grids.
    std::vector<std::size_t> perGrid(static_cast<std::size_t>(highest - lowest + 2), 0);
    for (std::size_t i = 0; i < circles.size(); ++i) {
        if (gridOf[i] != NoGrid) ++perGrid[static_cast<std::size_t>(gridOf[i] - lowest + 1)];
    }
    std::partial_sum(perGrid.begin(), perGrid.end(), perGrid.begin());
    std::vector<Grid<Circles>> levels;
    {
        const auto order = Scratch<std::uint32_t>(finite);
        std::vector<std::size_t> next(perGrid.begin(), perGrid.end() - 1);
        for (std::size_t i = 0; i < circles.size(); ++i) {
            if (gridOf[i] == NoGrid) continue;
            order[next[static_cast<std::size_t>(gridOf[i] - lowest)]++] =
                static_cast<std::uint32_t>(i);
        }
        for (std::size_t g = 0; g + 1 < perGrid.size(); ++g) {
            if (perGrid[g] == perGrid[g + 1]) continue;
            levels.emplace_back(lowest + static_cast<int>(g), circles, order.get() + perGrid[g],
                                perGrid[g + 1] - perGrid[g]);
        }
    }

    // Each pair once: from the circle in the grid of smaller cells, or in
    // the same grid from the one sorted first.
    // The circles of a grid in parts, on every core.
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const Grid<Circles>& own = levels[l];
        const unsigned shares = PartsFor(own.Size(), 0, std::size_t{1} << 14);
        std::vector<std::int64_t> found(shares, 0);
        InParts(own.Size(), shares, [&](unsigned part, std::size_t from, std::size_t to) {
            std::int64_t here = 0;
            for (std::size_t i = from; i < to; ++i) {
                const Member c = own[i];
                own.Near(c, [&](std::uint32_t k) {
                    if (k > i && MembersOverlap(c, own[k])) ++here;
                });
                for (std::size_t upper = l + 1; upper < levels.size(); ++upper) {
                    const Grid<Circles>& there = levels[upper];
                    there.Near(c, [&](std::uint32_t k) {
                        if (MembersOverlap(c, there[k])) ++here;
                    });
                }
            }
            found[part] = here;
        });
        pairs = std::accumulate(found.begin(), found.end(), pairs);
    }
    return pairs;
}

// A point's key for finding equal ones: equal points, equal keys.
std::uint64_t KeyOf(std::uint64_t x, std::uint64_t y) { return Mix(Mix(x) ^ y); }

}  // namespace

std::int64_t CountOverlaps(const std::vector<Circle>& circles) { return OverlapsOf(circles); }
std::int64_t CountOverlaps(const ChunkedTable<Circle>& circles) { return OverlapsOf(circles); }

std::int64_t CountDuplicatePoints(const WorldNode* points, std::size_t count,
                                  std::int64_t missing) {
    // -0 and 0 are the same place; a coordinate not a number, none.
    const auto bits = [](const WorldNode& p, std::uint64_t& x, std::uint64_t& y) {
        const double px = p.X + 0.0, py = p.Y + 0.0;
        if (std::isnan(px) || std::isnan(py)) return false;
        x = std::bit_cast<std::uint64_t>(px);
        y = std::bit_cast<std::uint64_t>(py);
        return true;
    };
    // The points' keys, sorted: a key that comes once is a point that does.
    // Keys are spread evenly, so they are put in order by their top bits
    // into buckets of a few each, and each bucket sorted.
    std::int64_t atOrigin = 0;
    const int shift = 64 - std::max(1, static_cast<int>(std::bit_width(count / 4)));
    std::vector<std::uint32_t> starts((std::size_t{1} << (64 - shift)) + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t x = 0, y = 0;
        if (!bits(points[i], x, y)) continue;
        if (x == 0 && y == 0) ++atOrigin;
        ++starts[(KeyOf(x, y) >> shift) + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    const auto keys = Scratch<std::uint64_t>(starts.back());
    {
        std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t x = 0, y = 0;
            if (!bits(points[i], x, y)) continue;
            const std::uint64_t key = KeyOf(x, y);
            keys[next[key >> shift]++] = key;
        }
    }
    std::vector<std::uint64_t> repeated;
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
        std::uint64_t* const from = keys.get() + starts[b];
        std::uint64_t* const to = keys.get() + starts[b + 1];
        std::sort(from, to);
        for (std::uint64_t* k = from; k + 1 < to; ++k) {
            if (k[0] == k[1] && (repeated.empty() || repeated.back() != k[0])) {
                repeated.push_back(k[0]);
            }
        }
    }
    // The points of keys that come more than once, compared themselves (two
    // points may share a key).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> alike;
    if (!repeated.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t x = 0, y = 0;
            if (bits(points[i], x, y) &&
                std::binary_search(repeated.begin(), repeated.end(), KeyOf(x, y))) {
                alike.emplace_back(x, y);
            }
        }
    }
    std::sort(alike.begin(), alike.end());
    std::int64_t pairs = 0;
    for (std::size_t i = 0, j = 0; i < alike.size(); i = j) {
        while (j < alike.size() && alike[j] == alike[i]) ++j;
        const auto c = static_cast<std::int64_t>(j - i);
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

    // The radii, the circles' extent and the duplicate nodes on a thread of
    // their own meanwhile.
    std::exception_ptr failed;
    plotdata::WorldBox circlesBox;
    std::jthread aside([&] {
        try {
            std::vector<double> radii;
            radii.reserve(state.Circles.size());
            plotdata::AdviseLargeTable(radii.data(), radii.capacity() * sizeof(double));
            for (std::size_t i = 0; i < state.Circles.size(); ++i) {
                const Circle& c = state.Circles[i];
                radii.push_back(c.R);
                circlesBox.Add(c.X, c.Y, c.R);
            }
            if (!radii.empty()) {
                const auto [low, high] = std::minmax_element(radii.begin(), radii.end());
                s.RadiusMin = *low;
                s.RadiusMax = *high;
                s.RadiusMedian = Median(radii);
            }
            s.DuplicateNodes =
                CountDuplicatePoints(state.Nodes.data(), state.Nodes.size(), missing);
        } catch (...) {
            failed = std::current_exception();
        }
    });

    // The circles.
    s.OverlappingCircles = CountOverlaps(state.Circles);

    // The nodes.
    for (const WorldNode& node : state.Nodes) s.Box.Add(node.X, node.Y);
    if (missing > 0) s.Box.Add(0, 0);

    // The triangles, in parts on every core: the tangents of their smallest
    // angles, which rise with the angles, and the nodes they use.
    const std::size_t m = state.Triangles.size();
    std::vector<std::uint8_t> used(m > 0 ? static_cast<std::size_t>(s.Nodes) : 0, 0);
    const auto tangents = Scratch<double>(m);
    const unsigned parts = PartsFor(m, 0, std::size_t{1} << 16);
    std::vector<std::array<std::int64_t, 2>> faults(parts, {0, 0});  // zero-area, clockwise
    InParts(m, parts, [&](unsigned part, std::size_t from, std::size_t to) {
        std::int64_t zeroArea = 0, clockwise = 0;
        for (std::size_t t = from; t < to; ++t) {
            const TriangleRow& row = state.Triangles[t];
            const WorldNode& a = MeshNode(state, row[0]);
            const WorldNode& b = MeshNode(state, row[1]);
            const WorldNode& c = MeshNode(state, row[2]);
            for (const std::int32_t node : row) {
                std::atomic_ref(used[static_cast<std::size_t>(node - 1)])
                    .store(1, std::memory_order_relaxed);
            }
            const double cross = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
            if (cross == 0) {
                ++zeroArea;
                tangents[t] = 0;
                continue;
            }
            if (cross < 0) ++clockwise;
            tangents[t] = SmallestAngleTangent(a, b, c);
        }
        faults[part] = {zeroArea, clockwise};
    });
    for (const auto& [zeroArea, clockwise] : faults) {
        s.ZeroAreaTriangles += zeroArea;
        s.ClockwiseTriangles += clockwise;
    }
    s.UnusedNodes = m > 0 ? std::count(used.begin(), used.end(), std::uint8_t{0}) : s.Nodes;
    double* const first = tangents.get();
    if (const double* low = std::min_element(
            first, first + m,
            [](double p, double q) { return p < q || (std::isnan(q) && !std::isnan(p)); });
        low != first + m && !std::isnan(*low)) {
        s.AngleMin = Degrees(*low);
    }
    if (const auto middle = Middle(first, first + m)) {
        s.AngleMedian = std::midpoint(Degrees(middle->first), Degrees(middle->second));
    }

    aside.join();
    if (failed) std::rethrow_exception(failed);
    if (!circlesBox.Empty()) {
        s.Box.Add(circlesBox.MinX, circlesBox.MinY);
        s.Box.Add(circlesBox.MaxX, circlesBox.MaxY);
    }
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
    // Appended piece by piece: GCC 12 warns of an overlapping copy, wrongly,
    // in a chain of + that begins with a literal.
    std::string json = "{";
    const auto count = [&json](const char* name, std::int64_t n, const char* after) {
        json += '"';
        json += name;
        json += "\": ";
        json += std::to_string(n);
        json += after;
    };
    const auto value = [&json](const char* name, const std::optional<double>& v, const char* after) {
        json += '"';
        json += name;
        json += "\": ";
        json += Value(v, "null");
        json += after;
    };
    count("circles", s.Circles, ", ");
    count("nodes", s.Nodes, ", ");
    count("triangles", s.Triangles, ", \"bounding_box\": ");
    if (s.Box.Empty()) {
        json += "null";
    } else {
        json += '[';
        for (const double v : {s.Box.MinX, s.Box.MinY, s.Box.MaxX, s.Box.MaxY}) {
            if (json.back() != '[') json += ", ";
            json += Number(v);
        }
        json += ']';
    }
    json += ", \"radius\": {";
    value("min", s.RadiusMin, ", ");
    value("median", s.RadiusMedian, ", ");
    value("max", s.RadiusMax, "}, \"smallest_angle\": {");
    value("min", s.AngleMin, ", ");
    value("median", s.AngleMedian, "}, ");
    count("zero_area_triangles", s.ZeroAreaTriangles, ", ");
    count("clockwise_triangles", s.ClockwiseTriangles, ", ");
    count("unused_nodes", s.UnusedNodes, ", ");
    count("duplicate_nodes", s.DuplicateNodes, ", ");
    count("overlapping_circles", s.OverlappingCircles, "}\n");
    return json;
}

}  // namespace plotting
