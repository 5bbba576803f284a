// File names: the change-file prefix, change files and community files.
#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace telvo
