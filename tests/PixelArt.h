// Pictures as rows of characters, for tests that compare them whole.
#pragma once

#include <cstdint>

namespace testing_support {

// '.' white, '#' black, 'r' red, 'b' sky blue, '?' anything else.
inline char PixelChar(std::uint32_t pixel) {
    switch (pixel & 0xFFFFFF) {
        case 0xFFFFFF:
            return '.';
        case 0x000000:
            return '#';
        case 0xFF0000:
            return 'r';
        case 0xA6CAF0:
            return 'b';
        default:
            return '?';
    }
}

}  // namespace testing_support
