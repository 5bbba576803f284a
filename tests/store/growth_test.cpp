// Node arrays that follow the largest id (--grow) must grow in linear time whatever the order
// in which ids arrive. A file in arrival order names a new largest id on almost every line;
// an array that is copied at each of them costs time and bytes quadratic in the ids. The
// bytes allocated are counted (this executable replaces operator new), so the check is a
// count, not a time. Also: an id whose node arrays could not fit ends the run naming it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "store/speed.h"
#include "store/store.h"
#include "support/test_store.h"

namespace {

std::atomic<std::uint64_t> bytesAllocated{0};

}  // namespace

// g++ pairs the library's inlined allocations with these replacements and warns that free()
// meets memory from operator new; both sides are this file's malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bytesAllocated += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace telvo {
namespace {

constexpr NodeId IDS = 50000;
// Every node array together takes under 100 bytes per id; doubling at most doubles that,
// and the lists of a path take a few entries each. Copying at every new id would take some
// 3 * IDS^2 bytes (7.5 GB here).
constexpr std::uint64_t BYTES_PER_ID = 400;

class Growth : public test::StoreTest {
protected:
    void SetUp() override {
        setGrowMode(true);
        test::StoreTest::SetUp();
    }
    void TearDown() override {
        test::StoreTest::TearDown();
        setGrowMode(false);
    }
};

// The path 1-2, 2-3, ... written as it would arrive: each line names a new largest id.
std::string risingPath(NodeId last) {
    std::string text;
    for (NodeId u = 1; u < last; ++u)
        text += std::to_string(u) + " " + std::to_string(u + 1) + "\n";
    return text;
}

TEST_F(Growth, BaseFileInArrivalOrderAllocatesLinearBytes) {
    const std::string path = test::writeTempFile("rising_0.txt", risingPath(IDS));
    std::uint64_t pairs = 0;
    const std::uint64_t before = bytesAllocated;
    readFromFile(path.c_str(), pairs);
    const std::uint64_t bytes = bytesAllocated - before;
    EXPECT_EQ(N, IDS);
    EXPECT_EQ(M, IDS - 1);
    EXPECT_EQ(degree[IDS], 1u);
    EXPECT_LE(bytes, BYTES_PER_ID * IDS);
}

// New ids one by one in the change files: while tracking, with a hub's bit row kept (a row
// is N bits and grows with N too).
TEST_F(Growth, NewIdsOneByOneAllocateLinearBytes) {
    for (NodeId v = 2; v <= 2 * ROW_DEGREE; ++v) test::addEdge(1, v);
    startRows();
    startTracking();
    ASSERT_TRUE(hasRow(1));
    const NodeId first = N + 1;
    const std::uint64_t before = bytesAllocated;
    for (NodeId u = first; u < first + IDS; ++u) growNodeIds(u);
    const std::uint64_t bytes = bytesAllocated - before;
    EXPECT_EQ(N, first + IDS - 1);
    EXPECT_GE(tracked.memberOf.size(), std::size_t{N} + 1);
    EXPECT_LE(bytes, BYTES_PER_ID * (first + IDS));
    stopTracking();
}

// An id whose node arrays need more than the process may have ends the run with one line that
// names the id and the bytes; one that fits costs nothing here.
TEST(NodeRoom, IdBeyondTheMemoryEndsTheRunNamingItsBytes) {
    const std::uint64_t may = memoryTheProcessMayHave();
    ASSERT_GT(may, 0u);
    checkRoomForNodeId(1000, "readFromFile");
    const NodeId huge = GROW_MAX_N;
    const std::uint64_t needs = (std::uint64_t{huge} + 1) * NODE_ID_BYTES;
    ASSERT_GT(needs, may) << "a machine with more than 382 GB";
    EXPECT_FATAL(checkRoomForNodeId(huge, "growNodeIds"),
                 "Error: node id 4294967294 needs " + std::to_string(needs) +
                     " bytes of node arrays, more than the " + std::to_string(may) +
                     " bytes this process may have, in growNodeIds()");
}

}  // namespace
}  // namespace telvo
