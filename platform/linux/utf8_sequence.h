#pragma once
// Well-formed UTF-8, as Windows' own decoder takes it: an overlong form, a surrogate or a code
// point past U+10FFFF is no character. Decoded anyway, an overlong form would give a path
// separator or a NUL that the bytes never spelled.
#include <cstddef>
#include <string_view>

namespace kr::winsim {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
inline size_t utf8_sequence_length(std::string_view text, size_t at) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    // The range the second byte must lie in; the later ones are always 0x80..0xBF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // below: overlong
        if (lead == 0xED) high = 0x9F;  // above: a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // below: overlong
        if (lead == 0xF4) high = 0x8F;  // above: past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    return length;
}

// Whether the whole text is well-formed UTF-8.
inline bool well_formed_utf8(std::string_view text) {
    for (size_t i = 0, n; i < text.size(); i += n)
        if ((n = utf8_sequence_length(text, i)) == 0) return false;
    return true;
}

}  // namespace kr::winsim
