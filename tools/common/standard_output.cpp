#include "common/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace telvo::common {

int flushedOutput(const char* tool, int status) {
    errno = 0;
    std::cout.flush();
    if (std::cout) return status;
    const int error = errno;
    std::cerr << tool << ": cannot write the standard output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return 1;
}

}  // namespace telvo::common
