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

// `text` as it is where it is UTF-8; each byte that is not, as \xNN.
inline std::string ShownBytes(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        if (length == 0) {
            shown += "\\x";
            AppendHex(shown, static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        shown.append(text, i, length);
        i += length;
    }
    return shown;
}

}  // namespace plotdata
