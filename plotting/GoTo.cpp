#include "GoTo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace plotting {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An element's number: digits with an optional sign; numbers too long for
// 64 bits stay at the largest, which no file reaches.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    constexpr std::int64_t Most = std::numeric_limits<std::int64_t>::max();
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        value = value > (Most - digit) / 10 ? Most : value * 10 + digit;
    }
    return negative ? -value : value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What keeps groups of three digits apart in a number as people write it:
// "4,711", "4.711", "4'711", "4 711", and with a no-break space or a narrow
// one, as numbers formatted for some languages are copied.
constexpr std::string_view GroupSeparators[] = {",", ".", "'", " ", "\xC2\xA0", "\xE2\x80\xAF"};

// The digits (and sign) of a whole number written in groups of three,
// "1,234,567", with one separator throughout, a space only when `spaces`;
// nothing when the text is not one.
std::optional<std::string> Ungrouped(std::string_view text, bool spaces) {
    std::string digits;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        digits += text.front();
        text.remove_prefix(1);
    }
    std::size_t lead = 0;
    while (lead < text.size() && IsDigit(text[lead])) ++lead;
    if (lead == 0 || lead > 3 || lead == text.size()) return std::nullopt;
    digits += text.substr(0, lead);
    text.remove_prefix(lead);
    std::string_view separator;
    for (const std::string_view candidate : GroupSeparators) {
        if ((spaces || candidate != " ") && text.starts_with(candidate)) separator = candidate;
    }
    if (separator.empty()) return std::nullopt;
    while (!text.empty()) {
        if (!text.starts_with(separator)) return std::nullopt;
        text.remove_prefix(separator.size());
        if (text.size() < 3 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[2])) {
            return std::nullopt;
        }
        digits += text.substr(0, 3);
        text.remove_prefix(3);
    }
    return digits;
}

// An element's number, its digits grouped or not (a space groups them only
// when `spaces`).
std::optional<std::int64_t> ParseElementNumber(std::string_view text, bool spaces) {
    if (const std::optional<std::int64_t> number = ParseNumber(text)) return number;
    if (const std::optional<std::string> digits = Ungrouped(text, spaces)) {
        return ParseNumber(*digits);
    }
    return std::nullopt;
}

// A world coordinate, with the user's decimal separator or a point.
std::optional<double> ParseCoordinate(std::string_view text, std::string_view separator) {
    text = Trim(text);
    std::string number;
    for (std::size_t i = 0; i < text.size();) {
        if (!separator.empty() && separator != "." &&
            text.substr(i, separator.size()) == separator) {
            number += '.';
            i += separator.size();
        } else {
            number += text[i++];
        }
    }
    // from_chars takes no plus sign.
    if (number.size() > 1 && number[0] == '+' && number[1] != '-' && number[1] != '+') {
        number.erase(0, 1);
    }
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [at, error] = std::from_chars(number.data(), end, value);
    if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<GoToRequest> ParsePoint(std::string_view text, std::string_view separator) {
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = Trim(text.substr(1, text.size() - 2));
    }
    // The coordinates are kept apart by a semicolon, by a comma where that is
    // not the decimal separator, or by spaces alone.
    const bool commaApart = separator.find(',') == std::string_view::npos;
    std::size_t apart = std::string_view::npos;
    int separators = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ';' || (commaApart && text[i] == ',')) {
            apart = i;
            ++separators;
        }
    }
    std::string_view first, second;
    if (separators > 1) return std::nullopt;
    if (separators == 1) {
        first = text.substr(0, apart);
        second = text.substr(apart + 1);
    } else {
        const std::size_t space = text.find_first_of(" \t");
        if (space == std::string_view::npos) return std::nullopt;
        first = text.substr(0, space);
        second = Trim(text.substr(space));
        if (second.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    }
    const std::optional<double> x = ParseCoordinate(first, separator);
    const std::optional<double> y = ParseCoordinate(second, separator);
    if (!x || !y) return std::nullopt;
    GoToRequest request;
    request.IsPoint = true;
    request.X = *x;
    request.Y = *y;
    return request;
}

// "no circles", "1 circle", "12 circles".
std::string Count(std::int64_t count, const std::string& what) {
    if (count == 0) return "no " + what + "s";
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string Capitalised(std::string word) {
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

std::string OutOfRange(std::int64_t count, const std::string& what) {
    return "The file has " + Count(count, what) + ".";
}

// What is not drawn of the `count` elements `of` which `drawn` are (a count
// below 0: the mesh not begun): still to come while the run goes on, not
// after it ended.
std::string NotDrawnYet(bool ended, std::int64_t number, const std::string& what,
                        std::int64_t drawn, std::int64_t count, const std::string& of) {
    if (ended) {
        return "The run stopped " +
               (count < 0 ? std::string("before the mesh")
                          : "after " + std::to_string(drawn) + " of " + Count(count, of)) +
               ": " + what + " " + std::to_string(number) + " is not drawn.";
    }
    std::string text = Capitalised(what) + " " + std::to_string(number) + " is not drawn yet: ";
    if (count < 0) return text + "no " + of + "s are drawn so far.";
    return text + std::to_string(drawn) + " of " + Count(count, of) +
           (drawn == 1 || count == 1 ? " is" : " are") + " drawn so far.";
}

// The scale at which an element `size` world units across is shown: the
// present one when that shows it at least GoToAcross pixels across and whole
// within the margins; else the nearest one that does, GoToAcross winning
// over a view too small for both.
double ScaleFor(double size, double current, double width, double height, double margin) {
    if (!(size > 0) || !std::isfinite(size)) return current;
    double scale = current;
    const double room = std::min(width, height) - 2 * margin;
    if (size * scale < GoToAcross) {
        scale = GoToAcross / size;
    } else if (size * scale > room) {
        scale = std::max(room, GoToAcross) / size;
    }
    return std::clamp(scale, plotdata::MinScale, plotdata::MaxScale);
}

GoToResult Found(double x, double y, double scale, int view, const GoToMark& mark) {
    GoToResult result;
    result.Target = GoToTarget{x, y, scale, view, mark};
    return result;
}

GoToResult Message(std::string text) {
    GoToResult result;
    result.Message = std::move(text);
    return result;
}

// ---- The outline ----

// Lines cut at the edges of a box, joined where they meet.
class Lines {
public:
    Lines(double left, double top, double right, double bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}

    // The line from a to b, as much of it as lies in the box (Liang and
    // Barsky's clipping).
    void Add(ViewXY a, ViewXY b) {
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        double from = 0, to = 1;
        const auto edge = [&](double p, double q) {
            if (p == 0) return q >= 0;
            const double t = q / p;
            if (p < 0) {
                if (t > to) return false;
                from = std::max(from, t);
            } else {
                if (t < from) return false;
                to = std::min(to, t);
            }
            return true;
        };
        if (!edge(-dx, a.X - left_) || !edge(dx, right_ - a.X) || !edge(-dy, a.Y - top_) ||
            !edge(dy, bottom_ - a.Y)) {
            return;
        }
        const ViewXY start = from == 0 ? a : ViewXY{a.X + from * dx, a.Y + from * dy};
        const ViewXY end = to == 1 ? b : ViewXY{a.X + to * dx, a.Y + to * dy};
        if (lines_.empty() || !(lines_.back().back() == start)) lines_.push_back({start});
        lines_.back().push_back(end);
    }

    // A closed outline cut once is one line, from one cut to the other.
    std::vector<std::vector<ViewXY>> Take() {
        if (lines_.size() > 1 && lines_.back().back() == lines_.front().front()) {
            lines_.back().insert(lines_.back().end(), lines_.front().begin() + 1,
                                 lines_.front().end());
            lines_.front() = std::move(lines_.back());
            lines_.pop_back();
        }
        return std::move(lines_);
    }

private:
    double left_, top_, right_, bottom_;
    std::vector<std::vector<ViewXY>> lines_;
};

// Beyond this far from the view, in pixels, doubles no longer place a mark
// to the pixel: nothing is drawn.
constexpr double FarOut = 4503599627370496.0;  // 2^52

// How far beyond the view's edges the lines go on, so that their ends are
// never seen.
constexpr double Beyond = 4;

// The circle about (cx, cy) of radius r, as far as it comes near the view:
// a polygon fine enough to be round to a fifth of a pixel.
void AddCircle(Lines& lines, double cx, double cy, double r, double width, double height) {
    const double mx = width / 2, my = height / 2;
    const double reach = std::hypot(width, height) / 2 + Beyond + 1;
    const double d = std::hypot(mx - cx, my - cy);
    if (!(d < FarOut) || !(r < FarOut) || d - reach > r || d + reach < r) return;
    // The arc within `reach` of the view's centre.
    // By the cosine rule, sin^2(half / 2) = (reach^2 - (r - d)^2) / (4 r d):
    // exact enough still where r and d are 10^14 pixels and half 10^-13.
    double half = std::numbers::pi;
    if (d > 0 && r + d > reach) {
        const double q = (reach - (r - d)) * (reach + (r - d)) / (4 * r * d);
        half = 2 * std::asin(std::sqrt(std::clamp(q, 0.0, 1.0)));
    }
    const double toward = std::atan2(my - cy, mx - cx);
    // Chords that stray at most a fifth of a pixel from the arc: r (1 - cos(step / 2))
    // is about r step^2 / 8.
    const double step =
        r > 0.2 ? std::min(2 * std::sqrt(0.4 / r), std::numbers::pi / 12) : std::numbers::pi / 12;
    const int steps = static_cast<int>(std::clamp(std::ceil(2 * half / step), 24.0, 4096.0));
    const auto at = [&](int i) {
        const double angle = toward - half + 2 * half * i / steps;
        return ViewXY{cx + r * std::cos(angle), cy + r * std::sin(angle)};
    };
    const bool whole = half == std::numbers::pi;
    ViewXY last = at(0);
    for (int i = 1; i <= steps; ++i) {
        const ViewXY next = whole && i == steps ? at(0) : at(i);  // closed exactly
        lines.Add(last, next);
        last = next;
    }
}

}  // namespace

std::optional<GoToRequest> ParseGoTo(std::string_view text, int view,
                                     std::string_view decimalSeparator) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    std::string lower;
    for (const char c : text) lower += Lower(c);
    static constexpr struct {
        std::string_view word;
        Element::Kind kind;
    } words[] = {{"circle", Element::Kind::Circle},
                 {"node", Element::Kind::Node},
                 {"triangle", Element::Kind::Triangle}};
    for (const auto& [word, kind] : words) {
        if (!lower.starts_with(word)) continue;
        const std::optional<std::int64_t> number =
            ParseElementNumber(Trim(text.substr(word.size())), true);
        if (!number) return std::nullopt;
        GoToRequest request;
        request.Target = {kind, *number};
        return request;
    }
    // A whole number, also in groups of three ("4,711"): one number is no
    // point, whatever the decimal separator. Spaces keep a point's
    // coordinates apart instead: "4 711" is a point.
    if (const std::optional<std::int64_t> number = ParseElementNumber(text, false)) {
        GoToRequest request;
        request.Target = {view == 2 ? Element::Kind::Triangle : Element::Kind::Circle, *number};
        return request;
    }
    std::optional<GoToRequest> point = ParsePoint(text, decimalSeparator);
    // Where the user's separator is a comma, a point written with decimal
    // points, "1.5, 0.25", has its coordinates kept apart by the comma.
    if (!point && decimalSeparator.find(',') != std::string_view::npos &&
        text.find('.') != std::string_view::npos) {
        point = ParsePoint(text, ".");
    }
    return point;
}

GoToResult FindGoToTarget(const PlotState& state, const GoToRequest& request, int view,
                          double viewWidth, double viewHeight, double margin) {
    const double current = state.View.Scale;
    // Before any file the views show nothing to go to, not even a point.
    if (!state.Drawn) return Message("No file is drawn yet.");
    if (request.IsPoint) {
        GoToMark mark;
        mark.X[0] = request.X;
        mark.Y[0] = request.Y;
        return Found(request.X, request.Y, current, -1, mark);
    }
    const std::int64_t number = request.Target.Number;
    const auto scale = [&](double size) {
        return ScaleFor(size, current, viewWidth, viewHeight, margin);
    };
    switch (request.Target.Type) {
        case Element::Kind::Circle: {
            const std::int64_t count = std::max(state.CircleCount, 0);
            const auto drawn = static_cast<std::int64_t>(state.Circles.size());
            if (number < 1 || number > count) return Message(OutOfRange(count, "circle"));
            if (number > drawn)
                return Message(
                    NotDrawnYet(state.RunEnded, number, "circle", drawn, count, "circle"));
            const Circle& c = state.Circles[static_cast<std::size_t>(number - 1)];
            GoToMark mark;
            mark.Type = GoToMark::Shape::Circle;
            mark.X[0] = c.X;
            mark.Y[0] = c.Y;
            mark.R = std::fabs(c.R);  // a negative radius draws the disc of its size
            return Found(c.X, c.Y, scale(2 * mark.R), view == 1 ? 1 : 0, mark);
        }
        case Element::Kind::Triangle: {
            if (!state.MeshBegun)
                return Message(NotDrawnYet(state.RunEnded, number, "triangle", 0, -1, "triangle"));
            const auto count = static_cast<std::int64_t>(state.Triangles.size());
            const auto drawn = static_cast<std::int64_t>(state.TrianglesDrawn);
            if (number < 1 || number > count) return Message(OutOfRange(count, "triangle"));
            if (number > drawn) {
                return Message(
                    NotDrawnYet(state.RunEnded, number, "triangle", drawn, count, "triangle"));
            }
            const TriangleRow& row = state.Triangles[static_cast<std::size_t>(number - 1)];
            GoToMark mark;
            mark.Type = GoToMark::Shape::Triangle;
            plotdata::WorldBox box;
            for (int i = 0; i < 3; ++i) {
                const WorldNode& n = MeshNode(state, row[static_cast<std::size_t>(i)]);
                mark.X[i] = n.X;
                mark.Y[i] = n.Y;
                box.Add(n.X, n.Y);
            }
            const double size = std::max(box.MaxX - box.MinX, box.MaxY - box.MinY);
            return Found((box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2, scale(size), 2,
                         mark);
        }
        case Element::Kind::Node: {
            if (!state.MeshBegun)
                return Message(NotDrawnYet(state.RunEnded, number, "node", 0, -1, "triangle"));
            const auto count = static_cast<std::int64_t>(state.Nodes.size());
            if (number < 1 || number > count) return Message(OutOfRange(count, "node"));
            // Its neighbourhood: the drawn triangles it is a corner of.
            const WorldNode& node = state.Nodes[static_cast<std::size_t>(number - 1)];
            double reach = 0;
            bool used = false;
            for (std::size_t t = 0; t < state.TrianglesDrawn; ++t) {
                const TriangleRow& row = state.Triangles[t];
                if (row[0] != number && row[1] != number && row[2] != number) continue;
                used = true;
                for (const std::int32_t corner : row) {
                    const WorldNode& n = MeshNode(state, corner);
                    reach = std::max({reach, std::fabs(n.X - node.X), std::fabs(n.Y - node.Y)});
                }
            }
            const std::size_t total = state.Triangles.size();
            if (!used && state.TrianglesDrawn < total) {
                return Message(NotDrawnYet(state.RunEnded, number, "node",
                                           static_cast<std::int64_t>(state.TrianglesDrawn),
                                           static_cast<std::int64_t>(total), "triangle"));
            }
            // A node in no triangle at all is still found where it lies.
            GoToMark mark;
            mark.X[0] = node.X;
            mark.Y[0] = node.Y;
            return Found(node.X, node.Y, scale(2 * reach), 2, mark);
        }
    }
    return {};
}

std::vector<std::vector<ViewXY>> MarkOutline(const GoToMark& mark,
                                             const plotdata::ViewMapping& view, double width,
                                             double height) {
    Lines lines(-Beyond, -Beyond, width + Beyond, height + Beyond);
    // Where the canvas puts a world point: pixel (X, Y), whose square's
    // corner is (X, Y) here.
    const auto place = [&](double x, double y) {
        return ViewXY{
            static_cast<double>(view.CenterX + view.PanX) + (x - view.WorldX) * view.Scale,
            static_cast<double>(view.CenterY + view.PanY) - (y - view.WorldY) * view.Scale};
    };
    switch (mark.Type) {
        case GoToMark::Shape::Circle:
        case GoToMark::Shape::Ring: {
            // A disc is filled about the corner of its centre pixel.
            const ViewXY c = place(mark.X[0], mark.Y[0]);
            const double r = mark.Type == GoToMark::Shape::Ring
                                 ? RingRadius
                                 : std::max(std::fabs(mark.R) * view.Scale + MarkGap, RingRadius);
            AddCircle(lines, c.X, c.Y, r, width, height);
            break;
        }
        case GoToMark::Shape::Triangle: {
            // Its sides run through the middles of their pixels.
            ViewXY corners[3];
            for (int i = 0; i < 3; ++i) {
                const ViewXY p = place(mark.X[i], mark.Y[i]);
                if (!(std::fabs(p.X) < FarOut) || !(std::fabs(p.Y) < FarOut)) return {};
                corners[i] = {p.X + 0.5, p.Y + 0.5};
            }
            for (int i = 0; i < 3; ++i) lines.Add(corners[i], corners[(i + 1) % 3]);
            break;
        }
    }
    return lines.Take();
}

}  // namespace plotting
