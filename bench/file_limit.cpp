// The file work of one run alone, timed: every pass the tool makes over the base file (four),
// one pass over each change file, and writing community files of the sizes the tool wrote.
// It links the tool's own scanner, so the ratio of the tool's time to this one shows how far
// the algorithm is above what reading and writing alone would cost.
//
// Usage: telvo-file-limit <the_first_snapshot> <number_of_snapshots> <results_folder>
// The results folder holds the community files of the tool's run (their sizes are taken);
// the copies written here go to a scratch folder beside it and are removed.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "store/reader.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::uint64_t scanBase(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr) throw std::runtime_error("cannot open " + name);
    telvo::ScanFile scan;
    telvo::openScan(scan, file);
    // Two numbers a pair, whatever their size: the node ids of telvo --grow lie beyond the
    // default mode's, at which the tool's pair scan would stop.
    std::uint64_t magnitude = 0;
    bool negative = false;
    std::uint64_t numbers = 0;
    while (telvo::scanNumber(scan, magnitude, negative) == telvo::NumberScan::Number) ++numbers;
    std::fclose(file);
    return numbers / 2;
}

std::uint64_t scanChanges(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr) throw std::runtime_error("cannot open " + name);
    telvo::ScanFile scan;
    telvo::openScan(scan, file);
    std::int32_t u = 0;
    std::uint32_t v = 0;
    std::uint64_t records = 0;
    while (telvo::scanRecord(scan, u, v) == telvo::RecordScan::Record) ++records;
    std::fclose(file);
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: telvo-file-limit <the_first_snapshot> <number_of_snapshots> "
                     "<results_folder>\n";
        return 2;
    }
    const std::string base = argv[1];
    const std::uint32_t count = static_cast<std::uint32_t>(std::stoul(argv[2]));
    const fs::path results = argv[3];
    std::vector<std::uintmax_t> sizes;
    for (const auto& entry : fs::directory_iterator(results)) {
        if (entry.path().filename().string().find("_CID_TELVO_") != std::string::npos) {
            sizes.push_back(entry.file_size());
        }
    }
    const fs::path scratch = results / "file-limit-scratch";
    fs::create_directories(scratch);

    const auto start = Clock::now();
    std::uint64_t items = 0;
    for (int pass = 0; pass < 4; ++pass) items += scanBase(base);
    const std::string prefix = telvo::changeFilePrefix(base);
    for (std::uint32_t i = 1; i <= count; ++i)
        items += scanChanges(telvo::changeFileName(prefix, i));
    // community files: one formatted member per number, as the tool writes them
    std::string line;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        std::FILE* out = std::fopen((scratch / ("c" + std::to_string(k))).c_str(), "w");
        std::string text;
        text.reserve(sizes[k]);
        std::uint32_t member = 1;
        while (text.size() + 7 <= sizes[k]) {
            text += std::to_string(10000 + member++ % 50000);
            text += (member % 20 == 0) ? " \n" : " ";
        }
        text.append(sizes[k] - text.size(), '\n');
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(scratch);
    std::cout << "file_limit_seconds " << seconds << "\n";
    std::cout << "items " << items << "\n";
    return 0;
}
