// File names: the change-file prefix, change files and community files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/driver.h"

namespace telvo {
namespace {

TEST(Names, ChangeFilePrefixIsUpToTheLastUnderscore) {
    EXPECT_EQ(changeFilePrefix("facebook_0.txt"), "facebook_");
    EXPECT_EQ(changeFilePrefix("a_b_c0.txt"), "a_b_");
    EXPECT_EQ(changeFilePrefix("graph0.txt"), "");
    EXPECT_EQ(changeFilePrefix("run_7/graph0.txt"), "run_");
    EXPECT_EQ(changeFileName("facebook_", 1), "facebook_1.txt");
    EXPECT_EQ(changeFileName("", 25), "25.txt");
    EXPECT_EQ(changeFileName("x_", 9999), "x_9999.txt");
}

TEST(Names, CommunityFileNames) {
    struct Case {
        double threshold;
        const char* name;
    };
    // 0.29 and 0.57 times 100 fall just below the whole number in double precision
    const Case cases[] = {
        {0.7, "facebook_0_CID_TELVO_70.txt"},  {0.75, "facebook_0_CID_TELVO_75.txt"},
        {0.29, "facebook_0_CID_TELVO_28.txt"}, {0.57, "facebook_0_CID_TELVO_56.txt"},
        {1.0, "facebook_0_CID_TELVO_100.txt"}, {-0.05, "facebook_0_CID_TELVO_-5.txt"},
        {0.0, "facebook_0_CID_TELVO_0.txt"},   {-0.0, "facebook_0_CID_TELVO_0.txt"}};
    for (const Case& c : cases) {
        EXPECT_EQ(communityFileName("facebook_0.txt", c.threshold), c.name) << c.threshold;
    }
    EXPECT_EQ(communityFileName("facebook_3.txt", 0.7), "facebook_3_CID_TELVO_70.txt");
    // the last four characters go, whatever they are
    EXPECT_EQ(communityFileName("graph.data", 0.7), "graph._CID_TELVO_70.txt");
    EXPECT_EQ(communityFileName("run_7/g_0.txt", 0.7), "run_7/g_0_CID_TELVO_70.txt");
    // the cut may reach into the folder part: d/xyz writes d_CID_TELVO_70.txt beside d
    EXPECT_EQ(communityFileName("d/xyz", 0.7), "d_CID_TELVO_70.txt");
}

// A whole decimal number reads as strtod reads it; anything else is refused rather than read
// as its leading number (or as 0, which merges every community into one).
TEST(Names, ThresholdTextMustBeOneDecimalNumber) {
    for (const char* text : {"0.7", "+0.7", "-0.05", ".7", "7.", "0", "-0", "70e-2", "7E-1",
                             "0.7e+0", "1e-400", "1e400", "000.700", "50"}) {
        double got = -42.0;
        EXPECT_TRUE(readThreshold(text, got)) << text;
        EXPECT_EQ(got, std::strtod(text, nullptr)) << text;
    }
    for (const char* text :
         {"",       "0,7",  "abc", "0.7abc",    " 0.7", "0.7 ",  "\t0.7", "0.7\n",
          "+",      "-",    ".",   "+.",        "e1",   ".e1",   "7e",    "7e+",
          "0x1p-1", "0x.b", "inf", "-infinity", "nan",  "1.2.3", "--1",   "7f"}) {
        double got = -42.0;
        EXPECT_FALSE(readThreshold(text, got)) << text;
        EXPECT_EQ(got, -42.0) << text;
    }
}

// A number too small for a double (1e-400) came out of strtod as 0, which merges every
// community into one, and one in the subnormal range lost its digits: both are refused, while
// a zero written with any exponent is 0 as written.
TEST(Names, ThresholdThatUnderflowsIsRefused) {
    for (const char* text : {"0.7", "-0.99", "99.99", "0", "-0", "0e-400", "000.000e-999",
                             "2.2250738585072014e-308", "-2.2250738585072014e-308", "1e-307"}) {
        double got = -42.0;
        EXPECT_TRUE(acceptThreshold(text, got)) << text;
        EXPECT_EQ(got, std::strtod(text, nullptr)) << text;
    }
    for (const char* text :
         {"1e-400", "-1e-400", "0.0001e-400", "1e-310", "-1e-310", "4.9406564584124654e-324",
          "2.2250738585072011e-308", "1e400", "-1", "100", "0.7abc"}) {
        double got = -42.0;
        EXPECT_FALSE(acceptThreshold(text, got)) << text;
    }
}

TEST(Names, PercentNamesTheThresholdOrNot) {
    for (const double t : {0.7, 0.75, 0.28, 1.0, 0.0, -0.0, -0.05, 50.0, 0.01, 99.99}) {
        EXPECT_TRUE(percentNamesThreshold(t)) << t;
    }
    // 0.709 is named 70 like 0.7; 0.29 and 0.57 fall to 28 and 56 (like 0.28 and 0.56)
    for (const double t : {0.709, 0.7000001, 0.29, 0.57, 0.705, -0.051, 0.001}) {
        EXPECT_FALSE(percentNamesThreshold(t)) << t;
    }
}

}  // namespace
}  // namespace telvo
