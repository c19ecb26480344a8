#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct z_stream_s;

namespace tovanic::payroll {

// Deflates text into a raw deflate stream (no zlib header, as a zip entry
// holds it) appended to `out`, and keeps the CRC-32 and the size of the
// text. A piece ended by end(false) stops at a byte with an empty stored
// block and no final one, so that pieces deflated apart, one after another
// and the last ended by end(true), are one stream that inflates to their
// texts one after another.
class Deflater {
  public:
    // level: zlib's, 1 (fastest) to 9. Throws std::bad_alloc.
    Deflater(int level, std::string &out);
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Starts a piece anew into `out`, with the memory of the one before.
    void restart(std::string &out);
    void add(std::string_view text);
    // Ends the piece; last: the stream, with its final block.
    void end(bool last);

    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }

  private:
    void run(int flush);

    z_stream_s *stream_;
    std::string *out_;
    std::uint32_t crc_;
    std::uint64_t size_ = 0;
};

// The CRC-32 of two texts one after the other, from theirs and the second's
// size.
std::uint32_t combinedCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);

} // namespace tovanic::payroll
