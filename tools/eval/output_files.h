// The files of one run of a verb, written as a set: each under a temporary name beside its
// own ("<name>.tmp<process id>", created exclusively, so that it never follows or replaces
// an existing path), closed with every error checked, and all renamed onto their names only
// when every one is complete. A failed write (a full disk) removes the temporary files and
// leaves every file of an earlier run as it was; a reader of the folder meets complete files
// only. A replaced file's permission bits carry over to the new one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace telvo::eval {

class OutputFiles {
public:
    void add(std::string path, std::string text);
    // Throws InputError "cannot write PATH: why" at the first failure.
    void commit();

private:
    std::vector<std::pair<std::string, std::string>> files_;
};

// Removes the files "<N>.txt" of folder, N written as telvo-eval writes numbers (no leading
// zero), for every N above last: what an earlier, longer run left there. Other names stay.
// Returns the paths removed, in ascending N.
std::vector<std::string> removeNumberedAbove(const std::string& folder, std::uint64_t last);

}  // namespace telvo::eval
