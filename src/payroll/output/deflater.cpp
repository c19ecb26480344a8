#include "payroll/output/deflater.h"

#include <algorithm>
#include <new>
#include <zlib.h>

namespace tovanic::payroll {

namespace {

// What deflate is handed at a time: zlib counts in 32 bits.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
// The room made in `out` before each call of deflate.
constexpr std::size_t kRoom = std::size_t{64} << 10;

} // namespace

Deflater::Deflater(int level, std::string &out)
    : stream_(new z_stream{}), out_(&out), crc_(static_cast<std::uint32_t>(crc32(0, nullptr, 0))) {
    // -15: a raw stream with the largest window; 8: zlib's default memory.
    if (deflateInit2(stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete stream_;
        throw std::bad_alloc();
    }
}

Deflater::~Deflater() {
    deflateEnd(stream_);
    delete stream_;
}

void Deflater::restart(std::string &out) {
    deflateReset(stream_);
    out_ = &out;
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    size_ = 0;
}

void Deflater::add(std::string_view text) {
    while (!text.empty()) {
        const std::size_t size = std::min(text.size(), kMostAtOnce);
        const auto *bytes = reinterpret_cast<const Bytef *>(text.data());
        crc_ = static_cast<std::uint32_t>(crc32(crc_, bytes, static_cast<uInt>(size)));
        size_ += size;
        stream_->next_in = const_cast<Bytef *>(bytes);
        stream_->avail_in = static_cast<uInt>(size);
        run(Z_NO_FLUSH);
        text.remove_prefix(size);
    }
}

void Deflater::end(bool last) {
    stream_->next_in = nullptr;
    stream_->avail_in = 0;
    run(last ? Z_FINISH : Z_SYNC_FLUSH);
}

void Deflater::run(int flush) {
    for (;;) {
        const std::size_t used = out_->size();
        out_->resize(used + kRoom);
        stream_->next_out = reinterpret_cast<Bytef *>(out_->data() + used);
        stream_->avail_out = static_cast<uInt>(kRoom);
        const int status = deflate(stream_, flush);
        out_->resize(out_->size() - stream_->avail_out);
        if (status == Z_STREAM_ERROR)
            throw std::bad_alloc(); // no other error is possible on a stream that was made
        // Done once deflate leaves room: all is taken in and, flushing, out;
        // the stream's end is told.
        if (flush == Z_FINISH ? status == Z_STREAM_END
                              : stream_->avail_out != 0 && stream_->avail_in == 0)
            return;
    }
}

std::uint32_t combinedCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) {
    return static_cast<std::uint32_t>(
        crc32_combine64(first, second, static_cast<z_off64_t>(secondSize)));
}

} // namespace tovanic::payroll
