#pragma once

#include <cstdint>
#include <string_view>

namespace tovanic::payroll {

// The data of a zip entry deflated already: the pieces of one raw deflate
// stream in order (`head`, the first `bodySize` bytes of the file `bodyFd`,
// `tail`), and the CRC-32 and the size of what they inflate to.
struct DeflatedData {
    std::string_view head;
    int bodyFd = -1;
    std::uint64_t bodySize = 0;
    std::string_view tail;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Writes the zip archive of the file archiveFd to the empty file outFd with
// the entry `name` (which it has) holding `data`, which libzip copies as it
// is, without inflating or deflating it again; the other entries as they
// were. ZIP64 where the entry needs it. Throws WriteError (ENOMEM when
// memory runs out).
void writeWithDeflatedEntry(int archiveFd, int outFd, const char *name, const DeflatedData &data);

} // namespace tovanic::payroll
