/*
 * Supplies input bytes from a descriptor or from memory through one read() call, where 0 means the
 * end.
 */
#include "payroll/input/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tovanic::payroll {

std::size_t FileSource::read(char *into, std::size_t most) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, most);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw ReadError{errno};
    }
}

std::size_t MemorySource::read(char *into, std::size_t most) {
    // The smallest of the three limits wins: with 10 bytes left and pieces of 4, reads give 4, 4,
    // 2, then 0.
    const std::size_t size = std::min({most, piece_, bytes_.size()});
    std::memcpy(into, bytes_.data(), size);
    bytes_.remove_prefix(size);
    return size;
}

} // namespace tovanic::payroll
