// Test support: a fixture with a fresh store, small-graph builders and fatal-exit checks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "store/store.h"

namespace telvo::test {

using Edges = std::vector<std::pair<NodeId, NodeId>>;
using Members = std::vector<NodeId>;

// Escapes a literal for the death-test regular expression.
std::string literalRegex(const std::string& text);

// The statement must end the process with exit status 1 and the message as the last thing
// written to standard output (which is redirected onto standard error for the check).
#define EXPECT_FATAL(statement, message) \
    EXPECT_EXIT(                         \
        {                                \
            std::fflush(stdout);         \
            dup2(2, 1);                  \
            statement;                   \
        },                               \
        ::testing::ExitedWithCode(1), ::telvo::test::literalRegex(message) + "\n$")

// A store as it stands after the base file has been read and the community arrays exist,
// but holding no graph: N = MAX_N, every count 0.
void freshStore();

// Adds an undirected edge straight into both adjacency lists (no community bookkeeping).
void addEdge(NodeId u, NodeId v);
void addEdges(const Edges& edges);

// Creates community numCOM + 1 with these members, in this order, listing it in each
// member's Cid; its edge count is recounted from the graph unless given.
ComId addCommunity(const Members& members);
ComId addCommunity(const Members& members, std::uint32_t edges);

Members membersOf(ComId c);
Members cidOf(NodeId u);
Members neighboursOf(NodeId u);

// Writes text to a new file in a per-test temporary folder and returns its path.
std::string writeTempFile(const std::string& name, const std::string& text);
std::string tempDir();
std::string readFile(const std::string& path);

// The edges as base-file text, one pair per line.
std::string edgeText(const Edges& edges);

// Loads a base file holding text through readFromFile; returns its path.
std::string loadBase(const std::string& text);

// Runs the statement and returns what it wrote to standard output.
#define CAPTURE_STDOUT(statement)                        \
    [&] {                                                \
        ::testing::internal::CaptureStdout();            \
        statement;                                       \
        return ::testing::internal::GetCapturedStdout(); \
    }()

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { freshStore(); }
    void TearDown() override { resetStore(); }
};

}  // namespace telvo::test
