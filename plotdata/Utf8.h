// Text that may or may not be UTF-8: file names and tokens of a file, shown
// to a user with the bytes that are no UTF-8 written out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plotdata {

// The UTF-8 character at `at`: its code point and length, or length 0 when
// the bytes there are no UTF-8 (a stray or missing continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF).
inline std::size_t DecodeUtf8(const std::string& text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// `digits` hexadecimal digits of `value`, in capitals.
inline void AppendHex(std::string& text, std::uint32_t value, int digits) {
    constexpr char Hex[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += Hex[value >> shift & 0xF];
}

// Characters that show as nothing, or as a blank where none can be (blanks
// of code 32 and below end a token): controls, spaces other than the plain
// one, joiners, marks of direction, the byte-order mark, selectors of
// variants, tags.
inline bool Invisible(char32_t c) {
    return (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F ||
           c == 0x1160 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 ||
           c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// One character of `text` from `at` on, as a user is shown it, appended to
// `shown`: as it is, or, where the bytes there are no UTF-8, one byte as
// \xNN; with `invisible`, a character that shows as nothing as \uXXXX (or
// \UXXXXXXXX). `at` moves on past it.
inline void AppendShown(std::string& shown, const std::string& text, std::size_t& at,
                        bool invisible) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, at, code);
    if (length == 0) {
        shown += "\\x";
        AppendHex(shown, static_cast<unsigned char>(text[at]), 2);
        ++at;
    } else if (invisible && Invisible(code)) {
        shown += code > 0xFFFF ? "\\U" : "\\u";
        AppendHex(shown, static_cast<std::uint32_t>(code), code > 0xFFFF ? 8 : 4);
        at += length;
    } else {
        shown.append(text, at, length);
        at += length;
    }
}

// `text` as it is where it is UTF-8; each byte that is not, as \xNN.
inline std::string ShownBytes(const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) AppendShown(shown, text, at, false);
    return shown;
}

}  // namespace plotdata
