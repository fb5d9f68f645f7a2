#pragma once

#include <cstdint>

// One pixel, its bytes in memory blue, green, red, alpha. A little-endian machine reads them
// as the packed ARGB8888 word, alpha on top; a big-endian one reads the word the other way
// round, so the texture is given SDL's name for this byte order on either (BGRA32), and a
// buffer of them goes to it without conversion.
struct Color {
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;

    constexpr Color() : Color(0, 0, 0, 255) {}
    constexpr Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : b(b), g(g), r(r), a(a) {}
    constexpr explicit Color(uint32_t argb)
        : b(uint8_t(argb)), g(uint8_t(argb >> 8)), r(uint8_t(argb >> 16)), a(uint8_t(argb >> 24))
    {
    }

    // The packed value, alpha in the top byte, whatever the byte order.
    constexpr uint32_t Argb() const
    {
        return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
};

static_assert(sizeof(Color) == 4, "a Color is one 32-bit pixel");
