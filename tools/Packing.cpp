/*
 * Writes a hexagonal packing of equal circles as text: a circle table and, if asked, a mesh
 * joining the centres of neighbouring circles. The options yield a radius, the radius a layout
 * centred on (1, 0), and both tables take their positions from that layout. Output gathers in a
 * buffer whose write failures are remembered, so the last flush reports on the whole file.
 */
#include "Packing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tools {

namespace {

// The part of the world a 689 by 657 view shows around (1, 0), less a margin.
constexpr double FitWidth = 4.4;
constexpr double FitHeight = 4.2;
const double Sqrt3 = std::sqrt(3.0);

class Writer {
public:
    explicit Writer(std::FILE* out) : out_(out) {}
    ~Writer() { Flush(); }

    // 32 bytes leave room for a sign, the point, six decimals and 24 digits before the point.
    void Real(double value) {
        Reserve(32);
        const auto [end, ec] =
            std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value,
                          std::chars_format::fixed, 6);
        used_ = static_cast<std::size_t>(end - buffer_.data());
    }
    void Integer(std::int64_t value) {
        Reserve(24);
        const auto [end, ec] =
            std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value);
        used_ = static_cast<std::size_t>(end - buffer_.data());
    }
    void Text(const char* text) {
        for (; *text != '\0'; ++text) {
            Reserve(1);
            buffer_[used_++] = *text;
        }
    }
    // A failure sticks in ok_, and the buffer is emptied even then, so Reserve can rely on finding
    // room afterwards.
    bool Flush() {
        if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, out_) != used_) ok_ = false;
        used_ = 0;
        return ok_;
    }

private:
    void Reserve(std::size_t n) {
        if (used_ + n > buffer_.size()) Flush();
    }
    std::FILE* out_;
    std::string buffer_ = std::string(1 << 16, '\0');
    std::size_t used_ = 0;
    bool ok_ = true;
};

struct Layout {
    double radius, x0, y0;
    double X(int row, int col) const { return x0 + radius * (2 * col + (row % 2)); }
    double Y(int row) const { return y0 + Sqrt3 * radius * row; }
};

// The width spans the centres from an even row's first to an odd row's last, hence the extra r.
Layout MakeLayout(const PackingOptions& o) {
    const double r = PackingRadius(o);
    const double width = 2 * r * (o.Cols - 1) + r;
    const double height = Sqrt3 * r * (o.Rows - 1);
    return {r, 1.0 - width / 2, -height / 2};
}

}  // namespace

// A row spans 2 * Cols + 1 radii with the odd rows' shift. For 12 by 12, 4.4 / 25 = 0.176 is below
// the height's 0.1995, so the width decides.
double PackingRadius(const PackingOptions& o) {
    if (o.Radius > 0) return o.Radius;
    return std::min(FitWidth / (2.0 * o.Cols + 1), FitHeight / (Sqrt3 * (o.Rows - 1) + 2));
}

// Two triangles per cell, as the loops in WritePacking emit them. Without the test, 0 rows and 0
// columns would give 2.
std::int64_t PackingTriangleCount(const PackingOptions& o) {
    return o.Rows < 2 || o.Cols < 2 ? 0 : 2LL * (o.Rows - 1) * (o.Cols - 1);
}

bool WritePacking(const PackingOptions& o, std::FILE* out) {
    Writer w(out);
    const Layout layout = MakeLayout(o);
    const std::int64_t nodes = static_cast<std::int64_t>(o.Rows) * o.Cols;

    // One line per circle centre: "x y", followed by the radius for circles.
    const auto centres = [&](bool withRadius) {
        for (int row = 0; row < o.Rows; ++row) {
            for (int col = 0; col < o.Cols; ++col) {
                w.Real(layout.X(row, col));
                w.Text(" ");
                w.Real(layout.Y(row));
                if (withRadius) {
                    w.Text(" ");
                    w.Real(layout.radius);
                }
                w.Text("\n");
            }
        }
    };

    // The count is written even when it is 0, because the mesh table comes after the circle table.
    w.Integer(o.Circles ? nodes : 0);
    w.Text(" circles\n");
    if (o.Circles) centres(true);
    if (!o.Mesh) return w.Flush();

    w.Integer(nodes);
    w.Text(" ");
    w.Integer(PackingTriangleCount(o));
    w.Text(" nodes and triangles\n");
    centres(false);
    // Nodes count from 1 in the order centres writes them: with 3 columns, row 1, column 0 is node
    // 4.
    const auto node = [&](int row, int col) { return std::int64_t{row} * o.Cols + col + 1; };
    const auto triangle = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
        w.Integer(a);
        w.Text(" ");
        w.Integer(b);
        w.Text(" ");
        w.Integer(c);
        w.Text("\n");
    };
    for (int row = 0; row + 1 < o.Rows; ++row) {
        for (int col = 0; col + 1 < o.Cols; ++col) {
            // Even rows sit half a circle to the left of the odd rows.
            if (row % 2 == 0) {
                // The diagonal changes with the row's parity so that it joins touching circles,
                // which keeps each side two radii long.
                triangle(node(row, col), node(row, col + 1), node(row + 1, col));
                triangle(node(row + 1, col), node(row + 1, col + 1), node(row, col + 1));
            } else {
                triangle(node(row, col), node(row + 1, col), node(row + 1, col + 1));
                triangle(node(row, col), node(row, col + 1), node(row + 1, col + 1));
            }
        }
    }
    return w.Flush();
}

}  // namespace tools
