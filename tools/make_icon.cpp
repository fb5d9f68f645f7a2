// Draws a desktop icon of the given size from the picture: its central square, each icon
// pixel the average of up to three by three points of the plane, and no finer than the
// picture itself, so that the large icons cost no more than the small. With --ico, one
// Windows icon file of every size given, each image a PNG, as Windows takes them.
#include "Newton.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> Draw(int size)
{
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
    return rgb;
}

void Append(std::vector<unsigned char>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back((unsigned char)(value >> (8 * i)));  // little-endian
}

// An icon file: its header, one entry of 16 bytes for each image, and the images, as PNGs.
bool WriteIco(const char* path, const std::vector<int>& sizes)
{
    std::vector<std::vector<unsigned char>> images;
    for (int size : sizes) {
        const std::vector<unsigned char> rgb = Draw(size);
        std::vector<unsigned char> png;
        stbi_write_png_to_func(
            [](void* to, void* data, int count) {
                auto& bytes = *static_cast<std::vector<unsigned char>*>(to);
                bytes.insert(bytes.end(), (unsigned char*)data, (unsigned char*)data + count);
            },
            &png, size, size, 3, rgb.data(), size * 3);
        images.push_back(png);
    }
    std::vector<unsigned char> ico;
    Append(ico, 0, 2);  // reserved
    Append(ico, 1, 2);  // an icon
    Append(ico, uint32_t(sizes.size()), 2);
    uint32_t offset = uint32_t(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        Append(ico, uint32_t(sizes[i] % 256), 1);  // 256 is written as 0
        Append(ico, uint32_t(sizes[i] % 256), 1);
        Append(ico, 0, 2);  // no palette, reserved
        Append(ico, 1, 2);  // colour planes
        Append(ico, 24, 2);  // bits per pixel
        Append(ico, uint32_t(images[i].size()), 4);
        Append(ico, offset, 4);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images)
        ico.insert(ico.end(), image.begin(), image.end());
    FILE* file = fopen(path, "wb");
    const bool written = file != nullptr && fwrite(ico.data(), 1, ico.size(), file) == ico.size();
    return (file == nullptr || fclose(file) == 0) && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "--ico") == 0) {
        std::vector<int> sizes;
        for (int i = 3; i < argc; ++i)
            sizes.push_back(atoi(argv[i]));
        if (std::all_of(sizes.begin(), sizes.end(), [](int s) { return s > 0 && s <= 256; }) &&
            WriteIco(argv[2], sizes))
            return 0;
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    const int size = argc == 3 ? atoi(argv[1]) : 0;
    if (size <= 0) {
        fprintf(stderr, "usage: %s SIZE ICON.png, or %s --ico ICON.ico SIZE...\n", argv[0],
                argv[0]);
        return 2;
    }
    const std::vector<unsigned char> rgb = Draw(size);
    if (!stbi_write_png(argv[2], size, size, 3, rgb.data(), size * 3)) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
