// The change-file loop: grouping with one record of look-ahead, dispatch and merge points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "support/test_store.h"

namespace telvo {
namespace {

std::vector<std::string> calls;

std::string listText(const std::uint32_t* list, std::uint32_t count) {
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(list[i]);
    return text;
}

const ChangeHandlers recorder = {
    [](std::uint32_t u, std::uint32_t v) {
        calls.push_back("newEdge(" + std::to_string(u) + "," + std::to_string(v) + ")");
    },
    [](std::uint32_t u, const std::uint32_t* list, std::uint32_t count) {
        calls.push_back("newNode(" + std::to_string(u) + ",[" + listText(list, count) + "])");
    },
    [](std::uint32_t u, std::uint32_t v) {
        calls.push_back("removeEdge(" + std::to_string(u) + "," + std::to_string(v) + ")");
    },
    [](std::uint32_t u) { calls.push_back("removeNode(" + std::to_string(u) + ")"); },
    [](bool dynamicMode) { calls.push_back(dynamicMode ? "merge" : "merge(static)"); },
};

class ChangeLoop : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }

    ChangesEnd apply(const std::string& text, std::uint32_t& arrivals) {
        std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        const ChangesEnd end = applyChanges(file, recorder, arrivals);
        std::fclose(file);
        return end;
    }

    std::vector<std::string> dispatch(const std::string& text) {
        std::uint32_t arrivals = 0;
        apply(text, arrivals);
        return calls;
    }
};

using Calls = std::vector<std::string>;

TEST_F(ChangeLoop, GroupsAndDispatch) {
    struct Case {
        const char* text;
        Calls calls;
    };
    const Case cases[] = {
        {"5 1\n5 2\n5 3\n", {"newNode(5,[1,2,3])"}},
        {"5 1\n6 2\n5 3\n", {"newEdge(5,1)", "newEdge(6,2)", "newEdge(5,3)"}},
        {"-5 3\n-5 4\n", {"removeEdge(5,3)", "merge", "removeEdge(5,4)", "merge"}},
        {"-5 0\n", {"removeNode(5)", "merge"}},
        {"5 1\n0 9\n6 2\n", {"newEdge(5,1)"}},
        {"7 1 7 2 -7 0 7 3", {"newNode(7,[1,2])", "removeNode(7)", "merge", "newEdge(7,3)"}},
        {"", {}},
        {"0", {}},
        {"-2147483648 1", {"removeEdge(2147483648,1)", "merge"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(dispatch(c.text), c.calls) << c.text;
    }
}

TEST_F(ChangeLoop, RecordsAreTakenWholeOrNotAtAll) {
    struct Case {
        const char* text;
        Calls calls;
        std::uint64_t records;
    };
    // a record whose neighbour does not scan ends the changes: no phantom edge with the
    // previous record's neighbour
    const Case cases[] = {
        {"5 1\n5 x\n", {"newEdge(5,1)"}, 1},          {"5 1\n6\n", {"newEdge(5,1)"}, 1},
        {"5 1\n6 -\n", {"newEdge(5,1)"}, 1},          {"5 1\n- 6 2\n", {"newEdge(5,1)"}, 1},
        {"4 1 4 2 letters", {"newNode(4,[1,2])"}, 2},
    };
    for (const Case& c : cases) {
        calls.clear();
        std::uint32_t arrivals = 0;
        const ChangesEnd end = apply(c.text, arrivals);
        EXPECT_EQ(calls, c.calls) << c.text;
        EXPECT_TRUE(end.endedByText) << c.text;
        EXPECT_EQ(end.records, c.records) << c.text;
    }
    std::uint32_t arrivals = 0;
    EXPECT_FALSE(apply("5 1\n0\n", arrivals).endedByText);
    EXPECT_FALSE(apply("5 1\n", arrivals).endedByText);
}

std::string groupOf(std::uint32_t node, std::uint32_t records) {
    std::string text;
    for (std::uint32_t i = 1; i <= records; ++i) {
        text += std::to_string(node) + " " + std::to_string(i) + "\n";
    }
    return text;
}

TEST_F(ChangeLoop, GroupLimit) {
    const Calls got = dispatch(groupOf(7, DEFAULT_DEG));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("newNode(7,[1,2,", 0), 0u);
    EXPECT_NE(got[0].find(",2500])"), std::string::npos);
    EXPECT_FATAL(dispatch(groupOf(7, DEFAULT_DEG + 1)), "Error: n_link >= DEFAULT_DEG in TELVO()");
}

TEST_F(ChangeLoop, PeriodicMergeCountsArrivalsAcrossFiles) {
    // 60 arrivals in one file, 40 in the next: the merge follows the 40th of the second
    std::string first;
    std::string second;
    for (std::uint32_t i = 0; i < 60; ++i) first += std::to_string(i % 2 + 1) + " 9\n";
    for (std::uint32_t i = 0; i < 40; ++i) second += std::to_string(i % 2 + 1) + " 9\n";
    second += "3 9\n";
    std::uint32_t arrivals = 0;
    apply(first, arrivals);
    EXPECT_EQ(arrivals, 60u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "merge"), 0);
    calls.clear();
    apply(second, arrivals);
    ASSERT_EQ(calls.size(), 42u);
    EXPECT_EQ(calls[40], "merge");
    EXPECT_EQ(calls[41], "newEdge(3,9)");
    EXPECT_EQ(arrivals, 1u);
    // removals do not count as arrivals
    calls.clear();
    arrivals = 0;
    apply("-1 2\n-1 0\n", arrivals);
    EXPECT_EQ(arrivals, 0u);
}

TEST_F(ChangeLoop, NumbersTooLargeForTheirFieldEndTheRunAtOnce) {
    // the group of 5 is still waiting for its end and is never dispatched
    EXPECT_FATAL(
        {
            dispatch("5 1\n5 2\n2147483648 1\n");
            std::printf("dispatched %zu\n", calls.size());
        },
        "Error: node id outside the signed 32-bit range in TELVO()");
    EXPECT_FATAL(dispatch("5 1\n6 4294967296\n"),
                 "Error: neighbour id outside the unsigned 32-bit range in TELVO()");
    EXPECT_FATAL(dispatch("-5 -3\n"),
                 "Error: neighbour id outside the unsigned 32-bit range in TELVO()");
}

}  // namespace
}  // namespace telvo
