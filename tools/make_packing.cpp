// velmora-packing: writes a hexagonal packing of tangent circles and its
// triangle mesh as an input file.
//
//   velmora-packing [--rows N] [--cols N] [--radius R] [--mesh-only]
//                   [--circles-only] [-o FILE]
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "Packing.h"

namespace {

// Prints to standard error, because standard output may be carrying the packing itself. The 2 lets
// a caller end with `return Usage()` and keeps a mistyped command apart from the 1 of a failed
// write.
int Usage() {
    std::fputs(
        "usage: velmora-packing [--rows N] [--cols N] [--radius R] [--mesh-only]\n"
        "                       [--circles-only] [-o FILE]\n"
        "Writes a hexagonal packing of mutually tangent circles and its triangle mesh.\n"
        "The radius defaults to the largest that fits the view.\n",
        stderr);
    return 2;
}

// Accepts a whole number from 1 to 1000000 and leaves `value` alone otherwise. from_chars stops at
// the first character that doesn't fit, so "12x" gives 12 with `last` short of `end` and is
// refused.
bool PositiveInt(const char* text, int& value) {
    const char* const end = text + std::strlen(text);
    int v = 0;
    const auto [last, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || last != end || v < 1 || v > 1000000) return false;
    value = v;
    return true;
}

// A real with a decimal point whatever the locale, all of the argument.
bool PositiveReal(const char* text, double& value) {
    const char* const end = text + std::strlen(text);
    double v = 0;
    const auto [last, ec] = std::from_chars(text, end, v);
    // Written as !(v > 0) so that NaN is refused along with 0 and negatives. A Radius of 0, which
    // asks for the fitted one, thus comes only from leaving --radius out.
    if (ec != std::errc() || last != end || !(v > 0)) return false;
    value = v;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    tools::PackingOptions options;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value as the last word matches no branch below and ends in
        // Usage().
        const bool hasValue = i + 1 < argc;
        if (arg == "--rows" && hasValue) {
            if (!PositiveInt(argv[++i], options.Rows)) return Usage();
        } else if (arg == "--cols" && hasValue) {
            if (!PositiveInt(argv[++i], options.Cols)) return Usage();
        } else if (arg == "--radius" && hasValue) {
            if (!PositiveReal(argv[++i], options.Radius)) return Usage();
        } else if (arg == "--mesh-only") {
            options.Circles = false;
        } else if (arg == "--circles-only") {
            options.Mesh = false;
        } else if (arg == "-o" && hasValue) {
            output = argv[++i];
        } else {
            return Usage();
        }
    }
    // Opened only once every argument has been accepted, so a mistyped command doesn't empty an
    // existing file.
    std::FILE* out = output != nullptr ? std::fopen(output, "wb") : stdout;
    if (out == nullptr) {
        std::perror(output);
        return 1;
    }
    const bool written = tools::WritePacking(options, out);
    // Buffered bytes may reach the disk only in fclose, so its result counts as well.
    const bool closed = output == nullptr || std::fclose(out) == 0;
    if (!written || !closed) {
        std::fputs("velmora-packing: could not write the file\n", stderr);
        return 1;
    }
    return 0;
}
