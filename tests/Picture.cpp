#include "Picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <sstream>

Picture LoadPng(const std::string& path)
{
    Picture picture;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return picture;
    }
    // BGRA is the byte order of Color; a picture without alpha reads as opaque.
    image.format = PNG_FORMAT_BGRA;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.resize(size_t(picture.width) * picture.height);
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
        ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    return picture;
}

void SavePng(const std::string& path, const Picture& picture)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr))
        ADD_FAILURE() << "cannot write " << path << ": " << image.message;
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
    size_t count = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        if (memcmp(&got.pixels[i], &want.pixels[i], sizeof(Color)) == 0)
            continue;
        if (++count <= 10) {
            text << "pixel (" << i % size_t(got.width) << ", " << i / size_t(got.width)
                 << ") is " << Show(got.pixels[i]) << ", want " << Show(want.pixels[i]) << "\n";
        }
    }
    if (count > 0)
        text << count << " of " << got.pixels.size() << " pixels differ";
    return text.str();
}
