#include "support/test_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/speed.h"

namespace telvo::test {

std::string literalRegex(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void freshStore() {
    resetStore();
    N = MAX_N;
    initDegree();
    initAdjList();
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
}

void addEdge(NodeId u, NodeId v) {
    appendNeighbour(u, v, "test: adjacency full");
    appendNeighbour(v, u, "test: adjacency full");
}

void addEdges(const Edges& edges) {
    for (const auto& [u, v] : edges) addEdge(u, v);
}

ComId addCommunity(const Members& members, std::uint32_t edges) {
    const ComId c = ++numCOM;
    ensureSlot(c);
    ComID[c] = List(members.begin(), members.end());
    n_ComID[c] = static_cast<std::uint32_t>(members.size());
    numEdgeList[c] = edges;
    for (const NodeId x : members) appendCid(x, c, "test: Cid full");
    return c;
}

ComId addCommunity(const Members& members) {
    return addCommunity(members,
                        numEdgesInside(members.data(), static_cast<std::uint32_t>(members.size())));
}

Members membersOf(ComId c) { return Members(ComID[c].begin(), ComID[c].begin() + n_ComID[c]); }
Members cidOf(NodeId u) { return Members(Cid[u].begin(), Cid[u].begin() + numCid[u]); }
Members neighboursOf(NodeId u) {
    return Members(adjList[u].begin(), adjList[u].begin() + degree[u]);
}

std::string tempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("telvo_test_" + std::to_string(getpid())) / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string writeTempFile(const std::string& name, const std::string& text) {
    const std::string path = tempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string edgeText(const Edges& edges) {
    std::string text;
    for (const auto& [u, v] : edges) text += std::to_string(u) + " " + std::to_string(v) + "\n";
    return text;
}

std::string loadBase(const std::string& text) {
    resetStore();
    std::uint64_t pairs = 0;
    const std::string path = writeTempFile("base_0.txt", text);
    readFromFile(path.c_str(), pairs);
    return path;
}

}  // namespace telvo::test
