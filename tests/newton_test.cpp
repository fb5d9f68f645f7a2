#include "Newton.h"
#include "Paths.h"
#include "Picture.h"
#include "PlainDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

bool Equal(Color a, Color b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult IsColor(Color got, int r, int g, int b, int a = 255)
{
    if (Equal(got, Color(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", "
                                         << int(got.b) << ", " << int(got.a) << ")";
}

TEST(Newton, PixelsMapOntoThePlane)
{
    const double h = 0.004166666666666667;
    struct Case {
        int x, y;
        double re, im;
    };
    const std::vector<Case> cases = {
        {640, 360, 0, 0},
        {0, 0, -640 * h, -1.5},  // the top of the picture has negative imaginary parts
        {1279, 719, 0x1.54ccccccccccdp+1, 0x1.7eeeeeeeeeeefp+0},  // 639 h and 359 h
        // A multiplication by the step, not a division by 240: they differ in the last bit.
        {663, 361, 0x1.8888888888888p-4, 0x1.1111111111111p-8},
    };
    for (const Case& c : cases) {
        const Complex z = PlanePoint(c.x, c.y);
        EXPECT_EQ(z.re, c.re) << "column " << c.x;
        EXPECT_EQ(z.im, c.im) << "row " << c.y;
    }
    EXPECT_NE(PlanePoint(663, 360).re, 23 / 240.0);
}

TEST(Newton, PolynomialAndDerivative)
{
    EXPECT_EQ(f(Complex(1, 0)).re, 0);
    EXPECT_EQ(f(Complex(0, 0)).re, -16);
    EXPECT_EQ(f(Complex(0, 2)).re, 256 + 240 - 16);
    EXPECT_EQ(df(Complex(1, 0)).re, 68);
    EXPECT_EQ(df(Complex(0, 1)).im, -8 - 60);
    EXPECT_EQ(df(Complex(0, 0)).re, 0);
}

TEST(Newton, ShadeDarkensByTheLogarithmOfTheSteps)
{
    struct Case {
        int steps;
        int from255, from128;
    };
    const std::vector<Case> cases = {
        {1, 255, 128},
        {2, 232, 116},
        {10, 181, 91},
        {1000, 34, 17},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(IsColor(Shade(Color(255, 128, 0, 255), c.steps), c.from255, c.from128, 0))
            << c.steps << " steps";
    }
}

TEST(Newton, EachTableEntryTakesItsOwnColourAfterOneStep)
{
    struct Case {
        Complex z;
        int r, g, b;
    };
    const double s = 1.4142;
    const std::vector<Case> cases = {
        {{-1, 0}, 255, 0, 128}, {{1, 0}, 0, 255, 0},  {{0, -1}, 255, 128, 0},
        {{0, 1}, 0, 0, 255},    {{s, s}, 0, 128, 255}, {{-s, s}, 128, 0, 255},
        {{s, -s}, 255, 255, 0}, {{-s, -s}, 255, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(IsColor(NewtonColor(c.z), c.r, c.g, c.b)) << c.z.re << " " << c.z.im;
}

TEST(Newton, AMatchAfterTheSecondStepIsShadedForTwoSteps)
{
    // One step from here lands 0.0013 from -1, outside the tolerance; the next lands inside.
    EXPECT_TRUE(IsColor(NewtonColor(Complex(-1.05, 0)), 232, 0, 116));
}

TEST(Newton, TheOriginNeverSettles)
{
    EXPECT_TRUE(IsColor(NewtonColor(PlanePoint(640, 360)), 0, 0, 0));
    EXPECT_TRUE(IsColor(palette[rootCount], 0, 0, 0));
}

// Where the iterate lies near neither ring, the roots are not tested: so every point that a
// root test accepts must lie near a ring, here points all round each root, just inside the
// distance that the tolerance allows. Between the rings and beyond them, at the origin, where
// an idle lane waits, and at NaN or infinity, nothing is near.
TEST(Newton, EveryIterateThatARootTestAcceptsLiesNearARing)
{
    const double turn = 2 * std::acos(-1.0);
    for (const Complex& root : roots) {
        for (int direction = 0; direction < 64; ++direction) {
            for (const double distance : {0.0009, 0.00099, 0.000999, 0.0009999}) {
                const double re = root.re + distance * std::cos(direction * turn / 64);
                const double im = root.im + distance * std::sin(direction * turn / 64);
                EXPECT_TRUE(Arithmetic::SquaredDistanceBelow(re, im, root.re, root.im, tolerance))
                    << re << " " << im;
                EXPECT_TRUE(NearARing(re, im)) << re << " " << im;
            }
        }
    }
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Complex far[] = {{0, 0}, {0.5, 0.5}, {1.25, 0}, {0, -1.5}, {1.5, 0.5}, {2.5, 0},
                           {1e300, 0}, {infinity, 0}, {0, nan}};
    for (const Complex& z : far)
        EXPECT_FALSE(NearARing(z.re, z.im)) << z.re << " " << z.im;
}

class PathTest : public ::testing::TestWithParam<int> {};

// The rows where the picture is most fragile: those in which it differs from the reference
// when drawn in plain double arithmetic (28 pixels), or in plain double with the fused
// multiply-adds that GCC makes of it with -mfma -ffp-contract=fast (36 pixels). A drift of
// the arithmetic shows there first.
const std::vector<int> fragileRows = {49,  60,  117, 139, 170, 176, 222, 256, 284, 350,
                                      370, 436, 464, 498, 544, 550, 581, 603, 660, 671};

bool IsFragile(int y)
{
    return std::find(fragileRows.begin(), fragileRows.end(), y) != fragileRows.end();
}

// Where a whole picture takes an emulator many minutes of a core, the tests draw some of its
// rows (QUORVEX_SAMPLED_PICTURE): every eighth, spread over the whole plane, and the fragile
// ones. Other architectures draw the whole picture with the same code.
std::vector<int> PictureRows()
{
    std::vector<int> rows;
    for (int y = 0; y < pictureHeight; ++y) {
        if (!QUORVEX_SAMPLED_PICTURE || y % 8 == 0 || IsFragile(y))
            rows.push_back(y);
    }
    return rows;
}

// Every path, whatever the program would choose here: the whole picture, each pixel given
// exactly once, in its own row. The last path is NewtonColor's, one pixel at a time.
TEST_P(PathTest, DrawsTheReferencePicture)
{
    const Path& path = paths[GetParam()];
    if (!path.runsHere())
        GTEST_SKIP() << "this processor cannot run the " << path.name << " path";
    KeepNone(pictureWidth, pictureHeight);
    const std::vector<int> rows = PictureRows();
    for (int y : rows) {
        path.drawRow(y, Keep);
        for (int x = 0; x < pictureWidth; ++x)
            ASSERT_EQ(kept.Times(x, y), 1)
                << "pixel (" << x << ", " << y << ") on the " << path.name << " path";
    }
    const Picture want = LoadPng(QUORVEX_TEST_DATA "/expected.png");
    ASSERT_EQ(want.width, pictureWidth);
    ASSERT_EQ(want.height, pictureHeight);
    if (rows.size() == size_t(pictureHeight)) {
        EXPECT_EQ(Differences(kept.picture, want), "") << path.name;
    } else {
        for (int y : rows)
            EXPECT_TRUE(RowMatches(kept.picture, want, y)) << "row " << y << ", " << path.name;
    }
}

INSTANTIATE_TEST_SUITE_P(, PathTest, ::testing::Range(0, pathCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(paths[info.param].name);
                         });

#ifdef __x86_64__
// That the reference tells the precision rule from plain doubles, and where: the fragile rows
// hold each pixel that they get wrong. Plain doubles are the same on every architecture; here
// they are quick.
TEST(Newton, PlainDoublesGoWrongInTheFragileRowsAlone)
{
    const Picture want = LoadPng(QUORVEX_TEST_DATA "/expected.png");
    int wrong = 0;
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            const Complex z = PlanePoint(x, y);
            const Color got = NewtonColor(BasicComplex<PlainDoubles>(z.re, z.im));
            if (Equal(got, want.pixels[size_t(y) * pictureWidth + x]))
                continue;
            ++wrong;
            EXPECT_TRUE(IsFragile(y)) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(wrong, 28);
}
#endif

TEST(Paths, TheFastestIsOneThatRunsHereAndTheLastRunsAnywhere)
{
    EXPECT_TRUE(FastestPath().runsHere());
    EXPECT_TRUE(paths[pathCount - 1].runsHere());
    for (int i = 0; &paths[i] != &FastestPath(); ++i)
        EXPECT_FALSE(paths[i].runsHere()) << paths[i].name << " is faster and runs here";
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
Picture WholePicture()
{
    Picture picture;
    picture.width = pictureWidth;
    picture.height = pictureHeight;
    picture.pixels.reserve(size_t(pictureWidth) * pictureHeight);
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x)
            picture.pixels.push_back(NewtonColor(PlanePoint(x, y)));
    }
    return picture;
}

unsigned short X87ControlWord()
{
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void SetX87ControlWord(unsigned short word)
{
    __asm__ volatile("fldcw %0" : : "m"(word));
}

// As Windows starts a program, and as a graphics driver may leave the x87 between two rows:
// at 53 bits, which the picture must not see, and which its caller gets back.
TEST(Newton, WholePictureMatchesTheReferenceWithTheX87At53Bits)
{
    if (!std::is_same<Arithmetic, X87Arithmetic>::value)
        GTEST_SKIP() << "the software arithmetic uses no x87";
    const unsigned short found = X87ControlWord();
    const unsigned short doublePrecision = (found & ~0x300) | 0x200;
    SetX87ControlWord(doublePrecision);
    const Picture got = WholePicture();
    const unsigned short after = X87ControlWord();
    SetX87ControlWord(found);
    EXPECT_EQ(after, doublePrecision);
    EXPECT_EQ(Differences(got, LoadPng(QUORVEX_TEST_DATA "/expected.png")), "");
}
#endif

}  // namespace
