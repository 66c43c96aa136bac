#include "VectorCanvas.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "Labels.h"
#include "PixelCanvas.h"
#include "plotdata/SystemFile.h"

namespace plotting {

namespace {

// A coordinate of the screen's pixels as SVG and PDF read it: a plain
// decimal, never an exponent (PDF has none), to a millionth of a unit,
// without trailing zeros; whole numbers have no point. Zoomed views reach
// 2^56 units, so the integer part alone can have 17 digits. The same
// whatever the C library's locale.
std::string Number(double v) {
    char text[512];  // room for the largest double in full
    char* end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr;
    // Trimming stops at the point at the latest, so zeros of the integer part stay: 12.500000
    // becomes 12.5 and 10.000000 becomes 10.
    if (std::find(text, end, '.') != end) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    // A tiny negative value such as -0.0000001 rounds to -0.000000 and is trimmed to "-0".
    if (end - text == 2 && text[0] == '-' && text[1] == '0') return "0";  // no "-0"
    return std::string(text, end);
}

// A coordinate of the true geometry: the shortest plain decimal that reads
// back as the same double (to_chars in fixed form), never an exponent; no
// "-0". The largest doubles take some 310 digits, the smallest some 340.
void AppendExact(std::string& text, double v) {
    char digits[512];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, v + 0.0, std::chars_format::fixed);
    text.append(digits, error == std::errc() ? end : digits);
}

std::string Exact(double v) {
    std::string text;
    AppendExact(text, v);
    return text;
}

// How far beyond the view a true line is still drawn before it is cut:
// past the pen's width, so that the cut never shows.
constexpr double CutMargin = 2;
// Circles of a radius beyond this many units are written as their part in
// the view (WriteLargeCircle).
constexpr double LargeRadius = 1 << 16;

// Pads with zeros on the left up to `width` characters: 15 with width 10 gives 0000000015. A
// longer number is written whole, never cut.
template <typename Integer>
void AppendInteger(std::string& text, Integer v, int width = 0) {
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    if (end - digits < width) text.append(static_cast<std::size_t>(width - (end - digits)), '0');
    text.append(digits, end);
}

constexpr std::size_t FlushAt = 1 << 20;
constexpr std::size_t SegmentsPerElement = 4096;
// Views larger than this keep every line in the tables for any line.
constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 24;
// The same for true lines, whose ends take 32 bytes: 128 MiB at most.
constexpr std::uint64_t MaxTruePixels = std::uint64_t{1} << 20;

}  // namespace

// Each step mixes in the hash so far, so the order of the coordinates counts. Equal hashes do no
// harm: the set still compares the edges themselves.
std::size_t VectorCanvas::EdgeHash::operator()(const std::array<std::int64_t, 4>& e) const {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (const std::int64_t v : e) {
        h ^= static_cast<std::uint64_t>(v) + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
}

// The blocks come from calloc, so they must go back through free; the delete[] that unique_ptr
// uses by default would not match.
void VectorCanvas::FreeBlock::operator()(void* block) const { std::free(block); }

// Memory that reads as zero until written, taken from the system as it is
// first touched: a table of which only a part is used costs only that part.
template <typename T>
VectorCanvas::ZeroedBlock<T> VectorCanvas::Zeroed(std::size_t count) {
    void* block = std::calloc(count, sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    plotdata::AdviseLargeTable(block, count * sizeof(T));
    return ZeroedBlock<T>(static_cast<T*>(block));
}

// Records the edge and returns true if it is new, false if it was met before. A repeated edge must
// reach the store that took it the first time. It does, because the choice rests only on its
// coordinates and on the pixel's ends, which are never removed: a pixel that was full once is
// still full.
bool VectorCanvas::FirstTime(const std::array<std::int64_t, 4>& edge) {
    // The ends are in order, so the second is never left of the first.
    const std::int64_t dx = edge[2] - edge[0], dy = edge[3] - edge[1];
    if (ends_ && edge[0] >= 0 && edge[0] < width_ && edge[1] >= 0 && edge[1] < height_ &&
        dx <= 127 && dy >= -128 && dy <= 127) {
        // dx takes 7 bits and dy + 128 takes 8, so the largest code is 32767 + 1 and fits in 16
        // bits. The 1 added keeps 0 free to mean empty. For dx 3 and dy -2 the code is (768 | 126)
        // + 1 = 895.
        const auto end = static_cast<std::uint16_t>((dx << 8 | (dy + 128)) + 1);
        std::uint16_t* slot = ends_.get() + (static_cast<std::size_t>(edge[1]) * width_ +
                                             static_cast<std::size_t>(edge[0])) *
                                                EndsPerPixel;
        for (std::size_t k = 0; k < EndsPerPixel; ++k) {
            if (slot[k] == end) return false;
            // Places fill from the front and are never emptied, so the first empty one proves that
            // the edge is not further on.
            if (slot[k] == 0) {
                slot[k] = end;
                return true;
            }
        }
        // A crowded pixel: its other lines are kept below.
    }
    constexpr std::int64_t Low = -32768, High = 32767;
    const bool narrow =
        std::all_of(edge.begin(), edge.end(), [](std::int64_t v) { return v >= Low && v <= High; });
    if (!narrow) return wide_.insert(edge).second;
    // Each coordinate, shifted to 0..65535, gets its own 16 bits, the first in the highest, so
    // different edges give different keys.
    std::uint64_t key = 0;
    for (const std::int64_t v : edge) key = key << 16 | static_cast<std::uint64_t>(v - Low);
    // The sum would wrap to 0 only if all four coordinates were 32767. That is a line of no
    // length, which Segment has already dropped.
    return FirstTimePacked(key + 1);  // never 0, which marks an empty place
}

bool VectorCanvas::FirstTrueTime(const TrueEdge& edge) {
    const auto place = [](const TrueEdge& e, std::size_t size) {
        std::uint64_t h = 0;
        for (const double v : e) {
            h = (h ^ std::bit_cast<std::uint64_t>(v)) * 0x9E3779B97F4A7C15u;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h) & (size - 1);
    };
    constexpr TrueEdge Empty{};
    const double x = std::floor(edge[0]), y = std::floor(edge[1]);
    if (x >= 0 && x < width_ && y >= 0 && y < height_ &&
        static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_) <= MaxTruePixels) {
        if (!trueEnds_) {
            trueEnds_ = Zeroed<TrueEdge>(static_cast<std::size_t>(width_) *
                                         static_cast<std::size_t>(height_) * EndsPerPixel);
        }
        TrueEdge* slot =
            trueEnds_.get() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x)) *
                                  EndsPerPixel;
        for (std::size_t k = 0; k < EndsPerPixel; ++k) {
            if (slot[k] == edge) return false;
            if (slot[k] == Empty) {
                slot[k] = edge;
                return true;
            }
        }
        // A crowded pixel: its other lines are kept below.
    }
    if (4 * (trueCount_ + 1) > 3 * trueSize_) {
        const std::size_t oldSize =
            std::exchange(trueSize_, std::max<std::size_t>(1 << 12, trueSize_ * 2));
        ZeroedBlock<TrueEdge> old = std::exchange(trueEdges_, Zeroed<TrueEdge>(trueSize_));
        for (std::size_t j = 0; j < oldSize; ++j) {
            if (old[j] == Empty) continue;
            std::size_t i = place(old[j], trueSize_);
            while (trueEdges_[i] != Empty) i = (i + 1) & (trueSize_ - 1);
            trueEdges_[i] = old[j];
        }
    }
    std::size_t i = place(edge, trueSize_);
    for (; trueEdges_[i] != Empty; i = (i + 1) & (trueSize_ - 1)) {
        if (trueEdges_[i] == edge) return false;
    }
    trueEdges_[i] = edge;
    ++trueCount_;
    return true;
}

// Looks the key up by linear probing and adds it if missing. The key must not be 0.
bool VectorCanvas::FirstTimePacked(std::uint64_t key) {
    // The mask needs a size that is a power of two. The product's lowest bits depend only on the
    // key's lowest bits, mainly the last coordinate, so the shift passes over them.
    const auto place = [](std::uint64_t k, std::size_t size) {
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15u) >> 20) & (size - 1);
    };
    // Keeps the table at most half full, so that every probe meets an empty place and ends. The
    // first call makes 65536 places; with 32768 keys in them, the next call moves to 262144.
    if (2 * (packedCount_ + 1) > packedSize_) {
        const std::size_t oldSize =
            std::exchange(packedSize_, std::max<std::size_t>(1 << 16, packedSize_ * 4));
        ZeroedBlock<std::uint64_t> old = std::exchange(packed_, Zeroed<std::uint64_t>(packedSize_));
        // A key's place depends on the table's size, so each is placed anew. The old keys are all
        // different and need no comparison. On the first call oldSize is 0 and the null block is
        // not read.
        for (std::size_t j = 0; j < oldSize; ++j) {
            const std::uint64_t k = old[j];
            if (k == 0) continue;
            std::size_t i = place(k, packedSize_);
            while (packed_[i] != 0) i = (i + 1) & (packedSize_ - 1);
            packed_[i] = k;
        }
    }
    std::size_t i = place(key, packedSize_);
    for (; packed_[i] != 0; i = (i + 1) & (packedSize_ - 1)) {
        if (packed_[i] == key) return false;
    }
    packed_[i] = key;
    ++packedCount_;
    return true;
}

VectorCanvas::VectorCanvas(Format format, std::int32_t width, std::int32_t height,
                           const ByteSink& write, bool numbers, Geometry geometry)
    : format_(format), width_(width), height_(height), write_(write), numbers_(numbers) {
    SetTakesTrueGeometry(geometry == Geometry::True);
    // The ends beside each pixel: 8 bytes a pixel, of the part the lines reach.
    if (width > 0 && height > 0 &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= MaxPixels) {
        ends_ = Zeroed<std::uint16_t>(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height) * EndsPerPixel);
    }
    const std::string w = std::to_string(width), h = std::to_string(height);
    if (format_ == Format::Svg) {
        Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"",
            w, "\" height=\"", h, "\" viewBox=\"0 0 ", w, " ", h, "\">\n");
        return;
    }
    // One page of the view's size; the content stream's length follows it.
    Put("%PDF-1.4\n");
    offsets_.push_back(written_ + pending_.size());
    Put("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets_.push_back(written_ + pending_.size());
    Put("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    offsets_.push_back(written_ + pending_.size());
    Put("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ", w, " ", h,
        "] /Contents 4 0 R /Resources << ", numbers_ ? "/Font << /F1 6 0 R >> " : "",
        ">> >>\nendobj\n");
    offsets_.push_back(written_ + pending_.size());
    Put("4 0 obj\n<< /Length 5 0 R >>\nstream\n");
    streamStart_ = written_ + pending_.size();
    // y downwards, as in the views; lines one unit wide.
    Put("1 0 0 -1 0 ", h, " cm 1 w\n");
}

// Writes nothing: without a call to Finish the end of the document and the bytes still pending
// never reach the sink.
VectorCanvas::~VectorCanvas() = default;

// Runs after each Put. Bytes move from pending_ to written_, so their sum, the position in the
// document, stays the same whether or not a piece goes out.
void VectorCanvas::Flushed() {
    if (pending_.size() >= FlushAt) {
        write_(pending_.data(), pending_.size());
        written_ += pending_.size();
        pending_.clear();
    }
}

// For 0xFF8000 SVG gets "#ff8000"; PDF gets "1.000000 0.501961 0.000000 " and then the operator,
// RG for strokes or rg for fills. SVG ignores `stroke`, as the attribute around the value tells
// the use.
std::string VectorCanvas::Colour(TColor color, bool stroke) const {
    const std::uint32_t rgb = PixelOf(color) & 0xFFFFFF;
    const int r = static_cast<int>(rgb >> 16), g = static_cast<int>(rgb >> 8 & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    if (format_ == Format::Svg) {
        constexpr char Hex[] = "0123456789abcdef";
        std::string text = "#";
        for (const int c : {r, g, b}) {
            text += Hex[c >> 4];
            text += Hex[c & 0xF];
        }
        return text;
    }
    // Each component to six places, as "0.650980".
    std::string text;
    for (const int c : {r, g, b}) {
        char digits[16];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, c / 255.0,
                                          std::chars_format::fixed, 6)
                                .ptr);
        text += ' ';
    }
    text += stroke ? "RG " : "rg ";
    return text;
}

void VectorCanvas::EndLines() {
    chained_ = false;
    if (!inLines_) return;
    inLines_ = false;
    if (format_ == Format::Svg) {
        Put("\"/>\n");
    } else {
        Put("S Q\n");
    }
}

void VectorCanvas::Shape(bool ellipse, double x1, double y1, double x2, double y2) {
    EndLines();
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right - left < 1 || bottom - top < 1) return;  // as the pixels: nothing
    const bool fill = brushStyle_ == BrushStyle::Solid;
    // The pen's unit inside the edge: the outline runs half a unit in.
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = (right - left) / 2 - 0.5, ry = (bottom - top) / 2 - 0.5;
    if (ellipse) {
        WriteEllipse(cx, cy, rx, ry, Number);
        return;
    }
    if (format_ == Format::Svg) {
        const std::string fillColour = fill ? Colour(brush_, false) : std::string("none");
        Put("<rect x=\"", Number(left + 0.5), "\" y=\"", Number(top + 0.5), "\" width=\"",
            Number(rx * 2), "\" height=\"", Number(ry * 2), "\" fill=\"", fillColour,
            "\" stroke=\"", Colour(pen_, true), "\"/>\n");
        return;
    }
    std::string path = Colour(pen_, true);
    if (fill) path += Colour(brush_, false);
    for (const double v : {left + 0.5, top + 0.5, rx * 2, ry * 2}) {
        path += Number(v);
        path += ' ';
    }
    path += "re ";
    Put(path, fill ? "B\n" : "S\n");
}

template <typename Writer>
void VectorCanvas::WriteEllipse(double cx, double cy, double rx, double ry, const Writer& number) {
    const bool fill = brushStyle_ == BrushStyle::Solid;
    if (format_ == Format::Svg) {
        const std::string fillColour = fill ? Colour(brush_, false) : std::string("none");
        Put("<ellipse cx=\"", number(cx), "\" cy=\"", number(cy), "\" rx=\"", number(rx),
            "\" ry=\"", number(ry), "\" fill=\"", fillColour, "\" stroke=\"", Colour(pen_, true),
            "\"/>\n");
        return;
    }
    std::string path = Colour(pen_, true);
    if (fill) path += Colour(brush_, false);
    // Four Bezier arcs, as close to the ellipse as a renderer draws it.
    constexpr double K = 0.5522847498307936;
    const auto p = [&](double x, double y) {
        path += number(x);
        path += ' ';
        path += number(y);
        path += ' ';
    };
    p(cx + rx, cy);
    path += "m ";
    p(cx + rx, cy + K * ry), p(cx + K * rx, cy + ry), p(cx, cy + ry);
    path += "c ";
    p(cx - K * rx, cy + ry), p(cx - rx, cy + K * ry), p(cx - rx, cy);
    path += "c ";
    p(cx - rx, cy - K * ry), p(cx - K * rx, cy - ry), p(cx, cy - ry);
    path += "c ";
    p(cx + K * rx, cy - ry), p(cx + rx, cy - K * ry), p(cx + rx, cy);
    path += "c h ";
    Put(path, fill ? "B\n" : "S\n");
}

void VectorCanvas::TrueCircle(double x, double y, double r) {
    EndLines();
    r = std::fabs(r);
    const double width = width_, height = height_;
    // Nothing of it in the view (nor a number): not written.
    if (!(x + r > -1 && x - r < width + 1 && y + r > -1 && y - r < height + 1)) return;
    // A disc whose rim lies wholly beyond the view shows as its fill alone:
    // written so, which keeps the numbers of a view zoomed far into it small.
    const double farX = std::max(std::fabs(x), std::fabs(x - width));
    const double farY = std::max(std::fabs(y), std::fabs(y - height));
    if (std::hypot(farX, farY) < r - CutMargin) {
        if (brushStyle_ != BrushStyle::Solid) return;
        const std::string w = std::to_string(width_), h = std::to_string(height_);
        if (format_ == Format::Svg) {
            Put("<rect x=\"0\" y=\"0\" width=\"", w, "\" height=\"", h, "\" fill=\"",
                Colour(brush_, false), "\"/>\n");
        } else {
            Put(Colour(brush_, false), "0 0 ", w, " ", h, " re f\n");
        }
        return;
    }
    const double rx = std::max(r - 0.5, 0.0);
    if (rx > LargeRadius && WriteLargeCircle(x, y, rx)) return;
    if (!std::isfinite(x - rx) || !std::isfinite(x + rx) || !std::isfinite(y - rx) ||
        !std::isfinite(y + rx)) {
        return;  // beyond what doubles hold: no renderer could draw it
    }
    WriteEllipse(x, y, rx, rx, Exact);
}

// A circle far larger than the view, of which only a nearly straight piece
// shows: renderers draw its four arcs in too few steps (a rim off by many
// pixels) or in fixed point that overflows. Written instead as what lies in
// the view's box: the part of the disc there, filled, and its arcs there,
// each one cubic Bezier curve (over so small an angle exact to far below a
// pixel), all in numbers near the view. False when the crossings found do
// not close up (a rim that grazes the box): the whole circle is written then.
bool VectorCanvas::WriteLargeCircle(double cx, double cy, double r) {
    struct Point {
        double X, Y;
    };
    const double left = -CutMargin, top = -CutMargin;
    const double right = width_ + CutMargin, bottom = height_ + CutMargin;
    const Point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const auto inside = [&](Point p) { return std::hypot(p.X - cx, p.Y - cy) < r; };
    // The box's outline round from its top left corner, with the rim's
    // crossings in their order on it; after an exit the outline is outside.
    struct Vertex {
        Point At;
        bool Crossing, Exit;
    };
    std::vector<Vertex> outline;
    bool in = inside(corners[0]);
    for (int side = 0; side < 4; ++side) {
        const Point from = corners[side], to = corners[(side + 1) % 4];
        if (in) outline.push_back({from, false, false});
        // Where the side's line meets the circle: along it by t from `from`.
        const bool across = from.Y == to.Y;
        const double d =
            across ? from.Y - cy : from.X - cx;  // distance of the line from the centre
        const double along = across ? from.X - cx : from.Y - cy;
        const double direction = across ? (to.X - from.X) : (to.Y - from.Y);
        const double length = std::fabs(direction);
        const double gap = r - std::fabs(d);
        std::vector<double> ts;
        if (gap > 0) {
            const double h = std::sqrt(gap * (r + std::fabs(d)));
            for (const double offset : {-h, h}) {
                const double t = (offset - along) / (direction / length);
                if (t > 0 && t < length) ts.push_back(t);
            }
        }
        std::sort(ts.begin(), ts.end());
        for (const double t : ts) {
            const double step = t * (direction / length);
            const Point p = across ? Point{from.X + step, from.Y} : Point{from.X, from.Y + step};
            in = !in;
            outline.push_back({p, true, !in});
        }
        if (in != inside(to)) return false;
    }
    if (outline.empty()) return true;  // the box lies outside the disc
    const bool fill = brushStyle_ == BrushStyle::Solid;
    // The arc from p to q, the short way: its two control points.
    const auto arc = [&](Point p, Point q) {
        const double chord = std::hypot(q.X - p.X, q.Y - p.Y);
        const double angle = 2 * std::asin(std::min(1.0, chord / (2 * r)));
        const double k = 4.0 / 3 * std::tan(angle / 4) * r;
        const auto tangent = [&](Point at) {
            const double ux = (at.X - cx) / r, uy = (at.Y - cy) / r;
            const double sense = (-uy * (q.X - p.X) + ux * (q.Y - p.Y)) >= 0 ? 1 : -1;
            return Point{-uy * sense, ux * sense};
        };
        const Point tp = tangent(p), tq = tangent(q);
        return std::array<Point, 2>{Point{p.X + k * tp.X, p.Y + k * tp.Y},
                                    Point{q.X - k * tq.X, q.Y - k * tq.Y}};
    };
    const bool svg = format_ == Format::Svg;
    const auto point = [&](std::string& text, Point p) {
        AppendExact(text, p.X);
        text += ' ';
        AppendExact(text, p.Y);
        text += ' ';
    };
    std::string region, rim;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vertex& v = outline[i];
        const Vertex& next = outline[(i + 1) % outline.size()];
        if (i == 0) {
            if (svg) region += 'M';
            point(region, v.At);
            if (!svg) region += "m ";
        }
        if (v.Exit) {
            const std::array<Point, 2> controls = arc(v.At, next.At);
            for (std::string* text : {&region, &rim}) {
                if (text == &rim) {
                    if (svg) rim += 'M';
                    point(rim, v.At);
                    if (!svg) rim += "m ";
                }
                if (svg) *text += 'C';
                point(*text, controls[0]);
                point(*text, controls[1]);
                point(*text, next.At);
                if (!svg) *text += "c ";
            }
        } else if (i + 1 < outline.size()) {
            if (svg) region += 'L';
            point(region, next.At);
            if (!svg) region += "l ";
        }
    }
    if (svg) {
        if (fill) Put("<path d=\"", region, "Z\" fill=\"", Colour(brush_, false), "\"/>\n");
        Put("<path d=\"", rim, "\" fill=\"none\" stroke=\"", Colour(pen_, true), "\"/>\n");
    } else {
        if (fill) Put(Colour(brush_, false), region, "h f\n");
        Put(Colour(pen_, true), rim, "S\n");
    }
    return true;
}

void VectorCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    Shape(false, x1, y1, x2, y2);
}

void VectorCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    Shape(true, x1, y1, x2, y2);
}

void VectorCanvas::WideEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    Shape(true, static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2),
          static_cast<double>(y2));
}

void VectorCanvas::Dot(std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;  // as the pixels: nothing
    EndLines();
    const std::string left = Number(static_cast<double>(x)), top = Number(static_cast<double>(y));
    if (format_ == Format::Svg) {
        Put("<rect x=\"", left, "\" y=\"", top, "\" width=\"1\" height=\"1\" fill=\"",
            Colour(pen_, false), "\"/>\n");
        return;
    }
    Put(Colour(pen_, false), left, " ", top, " 1 1 re f\n");
}

void VectorCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    penX_ = x;
    penY_ = y;
}

// The pen moves even when Segment leaves the line out as a repeat, because the next line starts
// from here.
void VectorCanvas::LineTo(std::int32_t x, std::int32_t y) {
    Segment(penX_, penY_, x, y);
    penX_ = x;
    penY_ = y;
}

void VectorCanvas::WideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    Segment(x0, y0, x1, y1);
    penX_ = x1;
    penY_ = y1;
}

void VectorCanvas::BeginLine() {
    if (inLines_ && (linesColour_ != pen_ || linesInElement_ >= SegmentsPerElement)) EndLines();
    if (!inLines_) {
        inLines_ = true;
        linesColour_ = pen_;
        linesInElement_ = 0;
        // Lines join the centres of the pixels their ends round to: the
        // positions half a unit on.
        if (format_ == Format::Svg) {
            Put("<path transform=\"translate(.5 .5)\" fill=\"none\" stroke=\"", Colour(pen_, true),
                "\" d=\"");
        } else {
            Put("q 1 0 0 1 .5 .5 cm ", Colour(pen_, true));
        }
    }
    ++linesInElement_;
}

void VectorCanvas::Segment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (x0 == x1 && y0 == y1) return;
    std::array<std::int64_t, 4> edge{x0, y0, x1, y1};
    if (std::make_pair(x1, y1) < std::make_pair(x0, y0)) edge = {x1, y1, x0, y0};
    if (!FirstTime(edge)) return;  // written already
    BeginLine();
    chained_ = false;
    std::string& line = line_;
    line.clear();
    const auto number = [&line](std::int64_t v) {
        char digits[24];
        line.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    };
    if (format_ == Format::Svg) {
        line += 'M';
        number(edge[0]);
        line += ' ';
        number(edge[1]);
        line += 'l';
        number(edge[2] - edge[0]);
        line += ' ';
        number(edge[3] - edge[1]);
    } else {
        for (const int k : {0, 1}) {
            number(edge[k]);
            line += ' ';
        }
        line += "m ";
        for (const int k : {2, 3}) {
            number(edge[k]);
            line += ' ';
        }
        line += "l ";
    }
    Put(line);
}

namespace {

// The part of the line from (x0, y0) on towards (x1, y1) that lies in the
// box: false when none does; else `exit`, where it leaves the box (1 for the
// far end itself).
bool PartInBox(double x0, double y0, double x1, double y1, const double (&box)[4], double& exit) {
    const double dx = x1 - x0, dy = y1 - y0;
    double enter = 0;
    exit = 1;
    const auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            enter = std::max(enter, t);
        } else {
            exit = std::min(exit, t);
        }
        return enter <= exit;
    };
    return clip(-dx, x0 - box[0]) && clip(dx, box[2] - x0) && clip(-dy, y0 - box[1]) &&
           clip(dy, box[3] - y0);
}

}  // namespace

void VectorCanvas::TrueLine(double x0, double y0, double x1, double y1) {
    TrueEdge edge{x0 + 0.0, y0 + 0.0, x1 + 0.0, y1 + 0.0};
    if (edge[0] == edge[2] && edge[1] == edge[3]) return;
    const bool backwards = std::make_pair(edge[2], edge[3]) < std::make_pair(edge[0], edge[1]);
    if (backwards) edge = {edge[2], edge[3], edge[0], edge[1]};
    if (!std::isfinite(edge[2] - edge[0]) || !std::isfinite(edge[3] - edge[1])) return;
    // Cut where it leaves the view with some room, each end worked out from
    // the other, so that an end in the view keeps its digits whatever lies
    // beyond the other.
    const double box[4] = {-CutMargin, -CutMargin, width_ + CutMargin, height_ + CutMargin};
    double toEnd = 1, toStart = 1;
    if (!PartInBox(edge[0], edge[1], edge[2], edge[3], box, toEnd) ||
        !PartInBox(edge[2], edge[3], edge[0], edge[1], box, toStart)) {
        return;
    }
    if (!FirstTrueTime(edge)) return;  // written already
    double ends[4] = {edge[0], edge[1], edge[2], edge[3]};
    if (toEnd < 1) {
        ends[2] = edge[0] + toEnd * (edge[2] - edge[0]);
        ends[3] = edge[1] + toEnd * (edge[3] - edge[1]);
    }
    if (toStart < 1) {
        ends[0] = edge[2] + toStart * (edge[0] - edge[2]);
        ends[1] = edge[3] + toStart * (edge[1] - edge[3]);
    }
    // As drawn, so that a triangle's sides go on from one another, each
    // corner written once.
    if (backwards) {
        std::swap(ends[0], ends[2]);
        std::swap(ends[1], ends[3]);
    }
    const bool wasChained = chained_ && inLines_;
    BeginLine();
    const bool goesOn =
        wasChained && inLines_ && linesInElement_ > 1 && ends[0] == chainX_ && ends[1] == chainY_;
    chained_ = true;
    chainX_ = ends[2];
    chainY_ = ends[3];
    std::string& line = line_;
    line.clear();
    const bool svg = format_ == Format::Svg;
    if (!goesOn) {
        if (svg) line += 'M';
        AppendExact(line, ends[0]);
        line += ' ';
        AppendExact(line, ends[1]);
        line += svg ? "L" : " m ";
    } else if (svg) {
        line += 'L';
    }
    AppendExact(line, ends[2]);
    line += ' ';
    AppendExact(line, ends[3]);
    if (!svg) line += " l ";
    Put(line);
}

void VectorCanvas::Numbers(std::span<const NumberText> numbers, TColor color) {
    EndLines();
    if (numbers.empty() || (format_ == Format::Pdf && !numbers_)) return;
    // Each at the left end of its baseline, the bottom of its digits' box.
    std::string text;
    const auto number = [&text](std::int64_t v) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    };
    if (format_ == Format::Svg) {
        text = "<g font-family=\"Liberation Sans, Arial, Helvetica, sans-serif\" font-size=\"";
        number(LabelPixelSize);
        text += "\" fill=\"" + Colour(color, false) + "\">\n";
        for (const NumberText& t : numbers) {
            const ClearBox box = ClearBoxOf(t);
            text += "<rect x=\"";
            number(box.Left);
            text += "\" y=\"";
            number(box.Top);
            text += "\" width=\"";
            number(box.Width);
            text += "\" height=\"";
            number(box.Height);
            text += "\" fill=\"#ffffff\"/>";
            text += "<text x=\"";
            number(t.Left);
            text += "\" y=\"";
            number(std::int64_t{t.Top} + LabelDigitHeight);
            text += "\">";
            // Only digits and perhaps a minus sign come out, so the text needs no escaping here or
            // in the PDF string below.
            number(t.Number);
            text += "</text>\n";
            Put(text);
            text.clear();
        }
        Put("</g>\n");
        return;
    }
    // The boxes cleared first, then the numbers, upright in the page's
    // downward y: each placed by a text matrix that turns y up again.
    text = "q " + Colour(clWhite, false);
    for (const NumberText& t : numbers) {
        const ClearBox box = ClearBoxOf(t);
        number(box.Left);
        text += ' ';
        number(box.Top);
        text += ' ';
        number(box.Width);
        text += ' ';
        number(box.Height);
        text += " re\n";
        Put(text);
        text.clear();
    }
    // One f fills all the boxes as a single path, so the text's colour may be set only after it.
    text += "f " + Colour(color, false) + "BT /F1 ";
    number(LabelPixelSize);
    text += " Tf\n";
    for (const NumberText& t : numbers) {
        // Tm replaces the text matrix instead of adding to it, so each number's position stands
        // alone.
        text += "1 0 0 -1 ";
        number(t.Left);
        text += ' ';
        number(std::int64_t{t.Top} + LabelDigitHeight);
        text += " Tm (";
        number(t.Number);
        text += ") Tj\n";
        Put(text);
        text.clear();
    }
    Put("ET Q\n");
}

void VectorCanvas::Text(std::int32_t left, std::int32_t baseline, std::string_view text,
                        TColor color) {
    EndLines();
    if (text.empty() || (format_ == Format::Pdf && !numbers_)) return;
    std::string piece;
    const auto number = [&piece](std::int64_t v) {
        char digits[24];
        piece.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    };
    if (format_ == Format::Svg) {
        piece = "<text x=\"";
        number(left);
        piece += "\" y=\"";
        number(baseline);
        piece += "\" font-family=\"Liberation Sans, Arial, Helvetica, sans-serif\" font-size=\"";
        number(LabelPixelSize);
        piece += "\" fill=\"" + Colour(color, false) + "\">";
        for (const char c : text) {
            piece += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        }
        Put(piece, "</text>\n");
        return;
    }
    piece = "q " + Colour(color, false) + "BT /F1 ";
    number(LabelPixelSize);
    piece += " Tf 1 0 0 -1 ";
    number(left);
    piece += ' ';
    number(baseline);
    piece += " Tm (";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') piece += '\\';
        piece += c;
    }
    Put(piece, ") Tj ET Q\n");
}

void VectorCanvas::Finish() {
    if (finished_) return;
    finished_ = true;
    EndLines();
    ends_.reset();
    packed_.reset();
    packedSize_ = packedCount_ = 0;
    wide_ = {};
    trueEnds_.reset();
    trueEdges_.reset();
    trueSize_ = trueCount_ = 0;
    if (format_ == Format::Svg) {
        Put("</svg>\n");
    } else {
        const std::uint64_t length = written_ + pending_.size() - streamStart_;
        Put("endstream\nendobj\n");
        offsets_.push_back(written_ + pending_.size());
        Put("5 0 obj\n", std::to_string(length), "\nendobj\n");
        if (numbers_) {
            offsets_.push_back(written_ + pending_.size());
            Put("6 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                "/Encoding /WinAnsiEncoding >>\nendobj\n");
        }
        const std::uint64_t xref = written_ + pending_.size();
        const std::string objects = std::to_string(offsets_.size() + 1);
        std::string table = "xref\n0 " + objects + "\n0000000000 65535 f \n";
        for (const std::uint64_t offset : offsets_) {
            AppendInteger(table, offset, 10);
            table += " 00000 n \n";
        }
        Put(table, "trailer\n<< /Size ", objects, " /Root 1 0 R >>\nstartxref\n",
            std::to_string(xref), "\n%%EOF\n");
    }
    write_(pending_.data(), pending_.size());
    written_ += pending_.size();
    pending_.clear();
}

}  // namespace plotting
