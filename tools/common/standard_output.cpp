#include "common/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

namespace telvo::common {

namespace {

// Standard output through a pass-through buffer that keeps the reason of the first write
// that failed. A verb may write its table long before the run ends, and by the final flush
// the stream has long stopped trying (a failed stream writes nothing more) and errno holds
// whatever the work since then left in it: drift's "cannot write the standard output" came
// without a reason, or could have come with another call's.
class RecordingBuffer : public std::streambuf {
public:
    RecordingBuffer() : inner_(std::cout.rdbuf(this)) {}
    ~RecordingBuffer() override {
        // The library flushes standard output at exit, after this object has gone.
        std::cout.flush();
        std::cout.rdbuf(inner_);
    }
    RecordingBuffer(const RecordingBuffer&) = delete;
    RecordingBuffer& operator=(const RecordingBuffer&) = delete;

    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        errno = 0;
        const int_type put = inner_->sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(put, traits_type::eof())) record();
        return put;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        errno = 0;
        const std::streamsize put = inner_->sputn(text, count);
        if (put < count) record();
        return put;
    }
    int sync() override {
        errno = 0;
        const int status = inner_->pubsync();
        if (status != 0) record();
        return status;
    }

private:
    void record() {
        if (error_ == 0) error_ = errno;
    }

    std::streambuf* inner_;
    int error_ = 0;
};

// Made before main runs, so that every write of a tool goes through it; this file's own
// <iostream> makes standard output exist first.
RecordingBuffer recording;

}  // namespace

int flushedOutput(const char* tool, int status) {
    errno = 0;
    std::cout.flush();
    if (std::cout) return status;
    const int error = recording.error() != 0 ? recording.error() : errno;
    std::cerr << tool << ": cannot write the standard output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return 1;
}

}  // namespace telvo::common
