// The error of every reader in telvo_common. One type, so that a reader two tools share fails
// the way each tool's own readers fail and is caught where theirs are.
#pragma once

#include <stdexcept>

namespace telvo::common {

// A file that cannot be used as asked. what() is one line naming the file (and the line, when
// there is one): "FILE:LINE: message".
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A call whose files cannot go together (an output that is one of its inputs): one line, and
// the status of a usage error, since the call and not a file is at fault.
struct ConflictError : InputError {
    using InputError::InputError;
};

}  // namespace telvo::common

namespace telvo::tools {

using common::InputError;

}  // namespace telvo::tools
