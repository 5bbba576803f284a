// The note on standard error for a run that ends without a community: why there is none, so
// that empty community files and status 0 are not taken for a result. Reads the store as the
// last report left it (degrees, adjacency lists, member counts) and changes nothing; the
// base file is read again only when it gave no pair.
#include <cstdio>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "store/store.h"

namespace telvo {

namespace {

bool anyCommunity() {
    for (ComId c = 1; c <= numCOM; ++c) {
        if (n_ComID[c] > 0) return true;
    }
    return false;
}

std::uint64_t edgeCount() {
    std::uint64_t ends = 0;
    for (NodeId u = 1; u <= N; ++u) ends += degree[u];
    return ends / 2;
}

// Why the form stops telvo at its first characters; null for no form telvo-prep would read.
const char* formReason(BaseFileForm form) {
    switch (form) {
        case BaseFileForm::HashComments:
            return "it starts with comment lines, as a SNAP edge list does";
        case BaseFileForm::PercentComments:
            return "it starts with comment lines, as Matrix Market and KONECT files do";
        case BaseFileForm::Commas:
            return "its fields are separated by commas, as in a CSV file";
        case BaseFileForm::Words:
            return "its first line holds words, such as a header or labels that are not node ids";
        case BaseFileForm::ByteOrderMark:
            return "it starts with a byte-order mark";
        default:
            return nullptr;
    }
}

// The prefix to suggest to telvo-prep: the name less the extension of its last component, so
// that PREFIX_0.txt is never the file itself.
std::string prepPrefix(const std::string& baseFile) {
    const std::size_t slash = baseFile.rfind('/');
    const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = baseFile.rfind('.');
    if (dot == std::string::npos || dot <= leaf) return baseFile;
    return baseFile.substr(0, dot);
}

// The word as a shell takes it back: as it is when it holds only safe characters, otherwise
// in single quotes.
std::string shellWord(const std::string& word) {
    constexpr std::string_view SAFE =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+:=@%,-";
    if (!word.empty() && word.find_first_not_of(SAFE) == std::string::npos) return word;
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool isLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

BaseFileForm sniffBaseFile(const char* fileName) {
    char head[4096];
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return BaseFileForm::Unknown;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const std::string_view text(head, got);
    if (text.starts_with("\xEF\xBB\xBF")) return BaseFileForm::ByteOrderMark;
    const std::size_t start = text.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string_view::npos) return BaseFileForm::Unknown;
    const std::string_view line = text.substr(start, text.find('\n', start) - start);
    if (line.front() == '#') return BaseFileForm::HashComments;
    if (line.front() == '%') return BaseFileForm::PercentComments;
    bool words = false;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters other than tab and carriage return: no text file.
        if (byte < 0x20 && byte != '\t' && byte != '\r') return BaseFileForm::Unknown;
        words = words || isLetter(byte) || byte >= 0x80 || byte == '"';
    }
    if (line.find(',') != std::string_view::npos) return BaseFileForm::Commas;
    return words ? BaseFileForm::Words : BaseFileForm::Unknown;
}

bool hasTriangle() {
    // Each edge is kept at its lower end only, ranked by degree and then by id: a triangle is
    // found from its lowest corner, and no node keeps more than about sqrt(2m) higher
    // neighbours, so the walk costs O(m sqrt(m)) at worst.
    const auto above = [](NodeId a, NodeId b) {
        return degree[a] != degree[b] ? degree[a] > degree[b] : a > b;
    };
    List start(N + 2, 0);  // the higher neighbours of u: higher[start[u] .. start[u + 1])
    for (NodeId u = 1; u <= N; ++u) {
        start[u + 1] = start[u];
        for (std::uint32_t i = 0; i < degree[u]; ++i) start[u + 1] += above(adjList[u][i], u);
    }
    List higher(start[N + 1]);
    for (NodeId u = 1, at = 0; u <= N; ++u) {
        for (std::uint32_t i = 0; i < degree[u]; ++i) {
            if (above(adjList[u][i], u)) higher[at++] = adjList[u][i];
        }
    }
    List markedBy(N + 1, 0);  // markedBy[w] = u: w is a higher neighbour of u
    for (NodeId u = 1; u <= N; ++u) {
        for (std::uint32_t i = start[u]; i < start[u + 1]; ++i) markedBy[higher[i]] = u;
        for (std::uint32_t i = start[u]; i < start[u + 1]; ++i) {
            const NodeId v = higher[i];
            for (std::uint32_t j = start[v]; j < start[v + 1]; ++j) {
                if (markedBy[higher[j]] == u) return true;
            }
        }
    }
    return false;
}

std::string noCommunityNote(const std::string& baseFile, BaseFileForm form) {
    if (anyCommunity()) return "";
    const std::string lead = "Note: no community found: ";
    if (const char* why = formReason(form)) {
        const std::string prefix = prepPrefix(baseFile);
        return lead + "telvo read no edge from " + baseFile + " (" + why +
               "); `telvo-prep static " + shellWord(baseFile) + " " + shellWord(prefix) +
               "` converts it to " + prefix + "_0.txt";
    }
    const std::uint64_t edges = edgeCount();
    if (edges == 0) return lead + "the graph has no edge at the end of the run";
    if (hasTriangle()) return "";
    return lead + "the graph has no triangle (" + std::to_string(edges) +
           " edges at the end of the run), and telvo founds every community on one; a "
           "bipartite graph or a tree has none";
}

}  // namespace telvo
