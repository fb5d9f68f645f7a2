#include "Color.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t Packed(Color color)
{
    uint32_t word;
    memcpy(&word, &color, sizeof word);
    return word;
}

TEST(Color, OpaqueBlackIsTheDefault)
{
    EXPECT_EQ(Packed(Color()), 0xFF000000u);
    EXPECT_EQ(Packed(Color(0, 0, 0, 255)), 0xFF000000u);
}

TEST(Color, LiesInMemoryAsTheArgb8888Word)
{
    const Color color(0x12, 0x34, 0x56, 0x78);
    unsigned char bytes[4];
    memcpy(bytes, &color, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[3], 0x78);
    EXPECT_EQ(Packed(color), 0x78123456u);
}

TEST(Color, FromThePackedWord)
{
    const Color color(0x78123456u);
    EXPECT_EQ(color.r, 0x12);
    EXPECT_EQ(color.g, 0x34);
    EXPECT_EQ(color.b, 0x56);
    EXPECT_EQ(color.a, 0x78);
}

}  // namespace
