/*
 * Checks how Color lies in memory and how it converts to and from a packed word. LiesInMemoryAs
 * copies out the raw bytes and compares them one by one, so the layout tests do not rely on the
 * machine's byte order.
 */
#include "Color.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Bytes {
    unsigned char b, g, r, a;  // in memory order
};

::testing::AssertionResult LiesInMemoryAs(Color color, Bytes want)
{
    unsigned char got[4];
    memcpy(got, &color, sizeof got);
    if (got[0] == want.b && got[1] == want.g && got[2] == want.r && got[3] == want.a)
        return ::testing::AssertionSuccess();
    // The casts to int make the stream print numbers; an unsigned char would come out as a
    // character.
    return ::testing::AssertionFailure() << std::hex << "bytes " << int(got[0]) << " "
                                         << int(got[1]) << " " << int(got[2]) << " "
                                         << int(got[3]);
}

TEST(Color, OpaqueBlackIsTheDefault)
{
    EXPECT_TRUE(LiesInMemoryAs(Color(), {0, 0, 0, 0xFF}));
    EXPECT_TRUE(LiesInMemoryAs(Color(0, 0, 0, 255), {0, 0, 0, 0xFF}));
}

// The texture's format names these bytes, whatever the machine's byte order; a little-endian
// machine reads them as the ARGB8888 word.
TEST(Color, LiesInMemoryAsBlueGreenRedAlpha)
{
    // Four different values, so that any two channels swapped would show.
    const Color color(0x12, 0x34, 0x56, 0x78);
    EXPECT_TRUE(LiesInMemoryAs(color, {0x56, 0x34, 0x12, 0x78}));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t word;
    memcpy(&word, &color, sizeof word);
    EXPECT_EQ(word, 0x78123456u);
#endif
}

TEST(Color, FromThePackedWord)
{
    // Alpha is the top byte, 0x78, followed by red, green and blue down to 0x56.
    const Color color(0x78123456u);
    EXPECT_EQ(color.r, 0x12);
    EXPECT_EQ(color.g, 0x34);
    EXPECT_EQ(color.b, 0x56);
    EXPECT_EQ(color.a, 0x78);
    EXPECT_EQ(color.Argb(), 0x78123456u);
    EXPECT_TRUE(LiesInMemoryAs(color, {0x56, 0x34, 0x12, 0x78}));
}

}  // namespace
