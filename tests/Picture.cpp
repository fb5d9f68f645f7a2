/*
 * Loads, saves and compares pictures for the tests, and records what a drawing hands to its sink.
 * The comparisons work on one row-major array, where pixel (x, y) has index x + y · width, and
 * check sizes before they compare pixels. A recording lives in the global kept: KeepNone sizes and
 * empties it, then Keep is passed as the sink and fills it pixel by pixel.
 */
#include "Picture.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <sstream>

Picture LoadPng(const std::string& path)
{
    Picture picture;
    int channels = 0;
    // The final 4 makes the decoder return four bytes per pixel whatever the file holds; channels
    // receives the file's own count and is not used.
    unsigned char* rgba = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (rgba == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << stbi_failure_reason();
        return picture;
    }
    // A picture without alpha reads as opaque.
    const size_t count = size_t(picture.width) * picture.height;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = rgba + 4 * i;
        picture.pixels.push_back(Color(p[0], p[1], p[2], p[3]));
    }
    stbi_image_free(rgba);
    return picture;
}

void SavePng(const std::string& path, const Picture& picture)
{
    // Only three bytes per pixel are written, so alpha is lost, and a saved picture loads again as
    // opaque.
    std::vector<unsigned char> rgb;
    for (const Color& c : picture.pixels) {
        rgb.push_back(c.r);
        rgb.push_back(c.g);
        rgb.push_back(c.b);
    }
    if (!stbi_write_png(path.c_str(), picture.width, picture.height, 3, rgb.data(),
                        picture.width * 3))
        ADD_FAILURE() << "cannot write " << path;
}

static std::string Show(Color c)
{
    std::ostringstream text;
    text << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
    return text.str();
}

std::string Differences(const Picture& got, const Picture& want)
{
    std::ostringstream text;
    if (got.width != want.width || got.height != want.height) {
        text << "size " << got.width << "x" << got.height << ", want " << want.width << "x"
             << want.height;
        return text.str();
    }
    // The sizes are equal from here on, so one index serves both pictures. With width 4, index 6
    // is reported as pixel (2, 1).
    size_t count = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        if (memcmp(&got.pixels[i], &want.pixels[i], sizeof(Color)) == 0)
            continue;
        // Counting goes on after the tenth difference, so the last line gives the full total.
        if (++count <= 10) {
            text << "pixel (" << i % size_t(got.width) << ", " << i / size_t(got.width)
                 << ") is " << Show(got.pixels[i]) << ", want " << Show(want.pixels[i]) << "\n";
        }
    }
    if (count > 0)
        text << count << " of " << got.pixels.size() << " pixels differ";
    return text.str();
}

bool RowMatches(const Picture& shot, const Picture& reference, int row)
{
    const size_t start = size_t(reference.width) * size_t(row);
    // The sizes are compared first, because the row's offset is valid in the shot only when both
    // pictures have the same dimensions.
    return shot.width == reference.width && shot.height == reference.height &&
           memcmp(&shot.pixels[start], &reference.pixels[start],
                  size_t(reference.width) * sizeof(Color)) == 0;
}

int RowsMatchingFromTheTop(const Picture& shot, const Picture& reference)
{
    int rows = 0;
    // Stops at the first row that differs; matching rows below it do not count.
    while (rows < reference.height && RowMatches(shot, reference, rows))
        ++rows;
    return rows;
}

bool BlackFromRow(const Picture& shot, int row)
{
    // Alpha is ignored, and a row at or below the bottom edge leaves nothing to check, which gives
    // true.
    for (size_t i = size_t(shot.width) * size_t(row); i < shot.pixels.size(); ++i) {
        const Color& pixel = shot.pixels[i];
        if (pixel.r != 0 || pixel.g != 0 || pixel.b != 0)
            return false;
    }
    return true;
}

Picture TopLeft(const Picture& picture, int width, int height)
{
    Picture corner;
    corner.width = std::min(width, picture.width);
    corner.height = std::min(height, picture.height);
    for (int y = 0; y < corner.height; ++y) {
        // Steps by the full picture's width but copies only the corner's: from a picture 5 wide, a
        // corner 2 wide takes indices 5 and 6 for y = 1.
        const auto row = picture.pixels.begin() + ptrdiff_t(y) * picture.width;
        corner.pixels.insert(corner.pixels.end(), row, row + corner.width);
    }
    return corner;
}

Kept kept;

void KeepNone(int width, int height)
{
    const size_t count = size_t(width) * height;
    kept = Kept{Picture{width, height, std::vector<Color>(count, Color(0, 0, 0, 0))},
                std::vector<int>(count, 0)};
}

void Keep(int x, int y, Color color)
{
    // The index depends on the width that KeepNone set, so that must run first. A pixel given
    // twice keeps its last colour and counts 2.
    const size_t i = kept.Index(x, y);
    kept.picture.pixels[i] = color;
    ++kept.times[i];
}
