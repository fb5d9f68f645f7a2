// Draws a desktop icon of the given size from the picture: its central square, each icon
// pixel the average of up to three by three points of the plane, and no finer than the
// picture itself, so that the large icons cost no more than the small.
#include "Newton.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const int size = argc == 3 ? atoi(argv[1]) : 0;
    if (size <= 0) {
        fprintf(stderr, "usage: %s SIZE ICON.png\n", argv[0]);
        return 2;
    }
    const int samples = std::max(1, std::min(3, pictureHeight / size));
    const double left = (pictureWidth - pictureHeight) / 2.0;  // the square's left column
    const double scale = double(pictureHeight) / size;        // picture pixels per icon pixel
    std::vector<unsigned char> rgb;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = left + (column + (sx + 0.5) / samples) * scale;
                    const double y = (row + (sy + 0.5) / samples) * scale;
                    const Color c = NewtonColor(Complex((x - pictureWidth / 2) * pixelStep,
                                                        (y - pictureHeight / 2) * pixelStep));
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            }
            for (int channel : sum)
                rgb.push_back((unsigned char)(channel / (samples * samples)));
        }
    }
    if (!stbi_write_png(argv[2], size, size, 3, rgb.data(), size * 3)) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
