#pragma once

#include "Color.h"

#include <string>
#include <vector>

// A picture in the layout of the pixel buffer: row-major, no gap between rows.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;
};

// Fails the calling test when the file cannot be read.
Picture LoadPng(const std::string& path);
void SavePng(const std::string& path, const Picture& picture);

// Empty when the two are equal; otherwise names the first differing pixels and the count.
std::string Differences(const Picture& got, const Picture& want);

// Whether the given row of a shot is that row of the reference, the shot being as large.
bool RowMatches(const Picture& shot, const Picture& reference, int row);
// How many rows, from the top, are the reference's.
int RowsMatchingFromTheTop(const Picture& shot, const Picture& reference);
// Whether every pixel from the given row down is black.
bool BlackFromRow(const Picture& shot, int row);
// The picture's top-left corner of the given size.
Picture TopLeft(const Picture& picture, int width, int height);

// What a drawing gives its sink, Keep: each pixel's colour, and how often each was given.
struct Kept {
    Picture picture;
    std::vector<int> times;
    size_t Index(int x, int y) const { return size_t(x) + size_t(y) * picture.width; }
    int Times(int x, int y) const { return times[Index(x, y)]; }
    Color At(int x, int y) const { return picture.pixels[Index(x, y)]; }
};
extern Kept kept;
// Empties kept, for a picture of the given size.
void KeepNone(int width, int height);
void Keep(int x, int y, Color color);
