#pragma once

#include <cstddef>
#include <cstdint>

// A hash of the first rows of a picture, for comparing what was presented with the reference.
inline uint64_t RowHash(const uint32_t* pixels, size_t count)
{
    uint64_t hash = 1469598103934665603u;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ pixels[i]) * 1099511628211u;
    return hash;
}
