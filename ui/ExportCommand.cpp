/*
 * Exports a file's data in VTK form, and tells from the bare arguments whether a command line is
 * such an export. PlainExport fills the two names that ExportData takes; ErrorLines turns what
 * ExportData throws into text for standard error.
 */
#include "ExportCommand.h"

#include <cctype>
#include <cwctype>
#include <string_view>

#include "platform/WholeFile.h"
#include "plotdata/LocatedError.h"
#include "plotting/VtkFile.h"

void ExportData(const std::string& file, const std::string& out) {
    plotting::PlotState state;
    if (platform::WrittenAsItComes(out)) {
        // Nothing goes out before the whole file has been read.
        plotting::ReadAsARun(file, state);
        platform::WriteWholeFile(out, "data", [&](const platform::ByteWriter& write) {
            plotting::WriteVtkFile(state, write);
        });
        return;
    }
    // A big mesh is written as it is read; a file that turns out broken
    // leaves nothing.
    platform::WriteWholeFile(out, "data", [&](const platform::ByteWriter& write) {
        // Finish comes after the whole read: if the read throws, it is skipped and the exception
        // leaves through WriteWholeFile.
        plotting::VtkFileWriter writer(state, write);
        plotting::ReadAsARun(file, state, 0, 0, &writer);
        writer.Finish();
    });
}

namespace {

// The last character of UTF-8 text, or 0 for none.
char32_t LastCharacter(std::string_view text) {
    // Steps back over the continuation bytes (10xxxxxx) to the lead byte. For C3 A9, start goes
    // from 2 to 1, then to 0 at C3; the prefix is 2, C3 & 1F gives 3, and (3 << 6) | 29 is E9, the
    // letter é.
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return 0;
    --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = text.size() - start;
    const int prefix = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (static_cast<std::size_t>(prefix) != length) return 0xFFFD;
    char32_t c = prefix == 1 ? lead : lead & (0x7F >> prefix);
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (text[start + i] & 0x3F);
    return c;
}

}  // namespace

std::string ErrorLines(const std::exception& error) {
    // A message that ends in a letter or a digit ends its sentence, as in
    // the error box.
    std::string lines = error.what();
    const char32_t last = LastCharacter(lines);
    // An empty message gives 0 here, which is no letter, so no full stop is added. Beyond ASCII
    // the answer follows the locale set with setlocale.
    const bool word = last < 0x80 ? std::isalnum(static_cast<int>(last)) != 0
                                  : std::iswalnum(static_cast<std::wint_t>(last)) != 0;
    if (word) lines += '.';
    lines += '\n';
    if (const auto* located = dynamic_cast<const plotdata::LocatedError*>(&error)) {
        if (!located->Where().empty()) lines += located->Where() + '\n';
    }
    return lines;
}

bool PlainExport(int argc, const char* const* argv, std::string& file, std::string& out) {
    // Five are the program's name, --export, FILE, the output option and OUT.
    if (argc != 5) return false;
    bool exportSeen = false, fileSeen = false, outSeen = false;
    const auto name = [](std::string_view arg) { return !arg.empty() && arg.front() != '-'; };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--export") {
            if (exportSeen) return false;
            exportSeen = true;
        } else if (arg == "-o" || arg == "--output") {
            if (outSeen || i + 1 >= argc || !name(argv[i + 1])) return false;
            outSeen = true;
            // The names are stored during the scan, so they may have changed even when the result
            // is false.
            out = argv[++i];
        } else if (name(arg) && !fileSeen) {
            fileSeen = true;
            file = arg;
        } else {
            return false;
        }
    }
    return exportSeen && fileSeen && outSeen;
}
