#pragma once

#include <cstdint>

// One ARGB8888 pixel. The fields lie in memory as blue, green, red, alpha, so on a
// little-endian machine the four bytes read as the packed word with alpha on top, and a
// buffer of them goes to the texture without conversion.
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
};

static_assert(sizeof(Color) == 4, "a Color is one 32-bit pixel");
