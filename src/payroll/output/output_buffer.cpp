/*
 * Gathers small writes in one buffer and sends large ones past it, both through emit, which
 * converts them if there is an encoder. used_ counts the bytes waiting. Destroying the buffer does
 * not write them, so flush must be the last call.
 */
#include "payroll/output/output_buffer.h"

#include "payroll/output/encoder.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tovanic::payroll {

void writeAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError{errno};
        }
        // After 3 of 10 bytes, the next round writes 7 from data + 3.
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

OutputBuffer::OutputBuffer(int fd, Encoder *encoder)
    : fd_(fd), encoder_(encoder), buffer_(new char[kBufferBytes]) {}

void OutputBuffer::emit(std::string_view bytes) {
    if (!encoder_) {
        writeAll(fd_, bytes.data(), bytes.size());
        return;
    }
    converted_.clear();
    if (!encoder_->convert(bytes, converted_))
        throw WriteError{errno};
    writeAll(fd_, converted_.data(), converted_.size());
}

void OutputBuffer::write(std::string_view bytes) {
    // Large pieces flush too, so that bytes already waiting go out before them. With 1048000 bytes
    // used, 576 are free and a piece of 1000 flushes first.
    if (bytes.size() > kBufferBytes - used_ || bytes.size() >= kThroughBytes)
        flush();
    if (bytes.size() >= kThroughBytes) {
        emit(bytes); // as large as a write need be: straight through, not copied
        return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void OutputBuffer::flush() {
    if (used_ == 0)
        return;
    emit(std::string_view(buffer_.get(), used_));
    used_ = 0;
}

} // namespace tovanic::payroll
