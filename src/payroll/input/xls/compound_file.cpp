/*
 * Finds the named streams inside a compound file and serves their bytes in order, whether the file
 * is on disk or in memory. The constructor goes from the header to the allocation table, then the
 * directory, then the table of small streams; that order matters, as the later steps follow chains
 * through the table loaded first. open() turns a directory entry into a list of file offsets, one
 * per sector. From then on a CompoundStream needs just that list and the FileBytes, and keeps its
 * own position and one sector in memory.
 */
#include "payroll/input/xls/compound_file.h"

#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tovanic::payroll::xls {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Numbers above this are marks and not sectors, kEndOfChain among them.
constexpr std::uint32_t kMostRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kHeaderFatSectors = 109;
constexpr std::size_t kEntryBytes = 128;
constexpr std::uint8_t kStreamEntry = 2;

std::uint16_t u16At(const unsigned char *bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
// The bytes are widened to unsigned before the shift, since a top byte of 0x80 or more shifted by
// 24 would not fit an int. Low byte first, whatever the machine's own order.
std::uint32_t u32At(const unsigned char *bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

FileBytes FileBytes::ofFile(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0)
        throw ReadError{errno};
    return {fd, {}, static_cast<std::uint64_t>(status.st_size)};
}

bool FileBytes::readAt(void *into, std::size_t count, std::uint64_t offset) const {
    // Compared by subtraction, so that a huge offset or count from a damaged file cannot wrap
    // round and seem to fit.
    if (offset > size || count > size - offset)
        return false;
    if (fd < 0) {
        std::memcpy(into, bytes.data() + offset, count);
        return true;
    }
    auto *at = static_cast<char *>(into);
    while (count > 0) {
        // pread leaves the descriptor's own position alone, so several streams can read from one
        // fd in turn. It may return less than was asked for, hence the loop.
        const ssize_t got = ::pread(fd, at, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ReadError{errno};
        if (got == 0)
            return false; // shorter than it was
        at += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// A request that goes past the stream's size fails before anything is copied and leaves the
// position where it was. Otherwise it is served in pieces that stop at sector borders: with
// 64-byte sectors, 60 bytes at offset 100 are 28 bytes from sector 1 (from byte 36 of it) and 32
// from sector 2.
bool CompoundStream::read(void *into, std::size_t count) {
    if (offset_ > size_ || count > size_ - offset_)
        return false;
    auto *at = static_cast<char *>(into);
    while (count > 0) {
        const std::uint64_t sector = offset_ / sectorSize_;
        const std::uint32_t within = static_cast<std::uint32_t>(offset_ % sectorSize_);
        const std::size_t piece = std::min<std::size_t>(count, sectorSize_ - within);
        if (sector != bufferSector_) {
            buffer_.resize(sectorSize_);
            // The last sector of a file may be cut short.
            const std::uint64_t from = sectors_[sector];
            // When the sector starts past the end of the file, this subtraction wraps to a large
            // number and the minimum becomes the sector size; the test of `from` below then
            // refuses it before any read.
            const std::size_t whole =
                static_cast<std::size_t>(std::min<std::uint64_t>(sectorSize_, file_->size - from));
            if (from > file_->size || !file_->readAt(buffer_.data(), whole, from) ||
                whole < within + piece)
                throw BadCompoundFile{"the file ends inside a stream"};
            bufferSector_ = sector;
        }
        std::memcpy(at, buffer_.data() + within, piece);
        at += piece;
        offset_ += piece;
        count -= piece;
    }
    return true;
}

bool CompoundStream::skip(std::size_t count) {
    if (offset_ > size_ || count > size_ - offset_)
        return false;
    offset_ += count;
    return true;
}

CompoundFile::CompoundFile(const FileBytes &file) : file_(file) {
    unsigned char header[kHeaderBytes];
    if (!file.readAt(header, sizeof header, 0) ||
        !isCompoundFile(std::string_view(reinterpret_cast<char *>(header), 8)))
        throw BadCompoundFile{"not a compound file"};
    sectorShift_ = u16At(header + 0x1E);
    if (sectorShift_ != 9 && sectorShift_ != 12)
        throw BadCompoundFile{"a sector size that is neither 512 nor 4096 bytes"};
    const std::uint32_t sectorSize = 1u << sectorShift_;
    miniCutoff_ = u32At(header + 0x38);
    // The header takes the place of one sector and is not counted, while a last sector cut short
    // is. With 512-byte sectors a file of 10000 bytes has 19 whole ones and 272 bytes over: 20
    // less the header is 19. The count later bounds the chains, so that a loop in one comes to an
    // end.
    sectors_ = file.size / sectorSize + (file.size % sectorSize != 0) - 1;
    readFat(header);
    readDirectory(u32At(header + 0x30));
    readMiniFat(header);
}

// The sectors of the allocation table: the first 109 in the header, the
// rest listed in sectors of their own, each ending with the next one.
std::vector<std::uint32_t> CompoundFile::fatSectors(const unsigned char *header) const {
    const std::uint32_t sectorSize = 1u << sectorShift_;
    const std::uint32_t fatSectors = u32At(header + 0x2C);
    // Checked before the list is built, so that a damaged count cannot make it grow beyond what
    // the file could hold.
    if (fatSectors > sectors_)
        throw BadCompoundFile{"more sectors of its table than the file has"};
    std::vector<std::uint32_t> fatAt;
    for (std::size_t i = 0; i < kHeaderFatSectors && fatAt.size() < fatSectors; ++i)
        fatAt.push_back(u32At(header + 0x4C + 4 * i));
    std::vector<unsigned char> sector(sectorSize);
    std::uint32_t next = u32At(header + 0x44);
    for (std::uint64_t steps = 0; fatAt.size() < fatSectors; ++steps) {
        if (next > kMostRegularSector || steps > sectors_ ||
            !file_.readAt(sector.data(), sectorSize, sectorOffset(next)))
            throw BadCompoundFile{"its table is cut short"};
        // The last four bytes are the number of the next listing sector, so a 512-byte sector
        // lists 127 sectors and not 128.
        for (std::size_t i = 0; i + 1 < sectorSize / 4 && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(u32At(sector.data() + 4 * i));
        next = u32At(sector.data() + sectorSize - 4);
    }
    return fatAt;
}

void CompoundFile::readFat(const unsigned char *header) {
    const std::vector<std::uint32_t> fatAt = fatSectors(header);
    const std::uint32_t sectorSize = 1u << sectorShift_;
    std::vector<unsigned char> sector(sectorSize);
    fat_.reserve(fatAt.size() * (sectorSize / 4));
    for (const std::uint32_t at : fatAt) {
        if (at > kMostRegularSector || !file_.readAt(sector.data(), sectorSize, sectorOffset(at)))
            throw BadCompoundFile{"a sector of its table beyond the file"};
        for (std::size_t i = 0; i < sectorSize / 4; ++i)
            fat_.push_back(u32At(sector.data() + 4 * i));
    }
}

// An entry of the directory, 128 bytes.
CompoundFile::Entry CompoundFile::entryAt(const unsigned char *entry) const {
    // The length at byte 64 is in bytes and is capped at the 64 that the name field has.
    // "Workbook" is stored with 18: nine units, the last a zero that ends the loop below.
    const std::size_t units = std::min<std::size_t>(u16At(entry + 64), 64) / 2;
    Entry read{{}, entry[66], u32At(entry + 116), u32At(entry + 120)};
    // The upper half of the size counts only with 4096-byte sectors; with 512-byte ones it is
    // ignored.
    if (sectorShift_ == 12)
        read.size |= std::uint64_t{u32At(entry + 124)} << 32;
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint16_t unit = u16At(entry + 2 * k);
        if (unit == 0)
            break;
        read.name += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return read;
}

// The directory, from its first sector: the root first.
void CompoundFile::readDirectory(std::uint32_t start) {
    const std::uint32_t sectorSize = 1u << sectorShift_;
    std::vector<unsigned char> sector(sectorSize);
    for (const std::uint64_t at : chain(start, fat_, sectors_)) {
        if (!file_.readAt(sector.data(), sectorSize, at))
            throw BadCompoundFile{"the file ends inside its directory"};
        for (std::size_t i = 0; i + kEntryBytes <= sectorSize; i += kEntryBytes)
            entries_.push_back(entryAt(sector.data() + i));
    }
    if (entries_.empty())
        throw BadCompoundFile{"an empty directory"};
}

// The small streams, in sectors of 64 bytes within the root's stream.
void CompoundFile::readMiniFat(const unsigned char *header) {
    const std::uint32_t sectorSize = 1u << sectorShift_;
    const Entry &root = entries_.front();
    // Taken even when there is no small table. A root that starts at kEndOfChain gives an empty
    // list.
    miniStream_ = chain(root.start, fat_, sectors_);
    const std::uint32_t miniFatSectors = u32At(header + 0x40);
    if (miniFatSectors == 0)
        return;
    std::vector<unsigned char> sector(sectorSize);
    for (const std::uint64_t at : chain(u32At(header + 0x3C), fat_, miniFatSectors)) {
        if (!file_.readAt(sector.data(), sectorSize, at))
            throw BadCompoundFile{"the file ends inside its table of small streams"};
        for (std::size_t i = 0; i < sectorSize / 4; ++i)
            miniFat_.push_back(u32At(sector.data() + 4 * i));
    }
}

std::uint64_t CompoundFile::sectorOffset(std::uint32_t sector) const {
    // Sector 0 follows the header, so with 512-byte sectors sector 3 is at 2048. Widened first,
    // because the offset can exceed 32 bits.
    return (std::uint64_t{sector} + 1) << sectorShift_;
}

// The file offsets of the sectors of a chain in `table`; a chain that leaves
// the table, or goes on past `most` sectors (round in a loop), is bad.
std::vector<std::uint64_t> CompoundFile::chain(std::uint32_t start,
                                               const std::vector<std::uint32_t> &table,
                                               std::uint64_t most) const {
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t at = start; at != kEndOfChain; at = table[at]) {
        // Tested before the loop's step looks up table[at], which keeps that lookup inside the
        // table.
        if (at >= table.size() || offsets.size() >= most)
            throw BadCompoundFile{"a chain of sectors that leaves its table"};
        offsets.push_back(sectorOffset(at));
    }
    return offsets;
}

bool CompoundFile::open(std::string_view name, CompoundStream &stream) const {
    // The search starts after the root, which is not a stream; readDirectory has made sure that
    // there is a first entry to step over.
    const auto found = std::find_if(entries_.begin() + 1, entries_.end(), [&](const Entry &entry) {
        return entry.type == kStreamEntry && equalsIgnoringAsciiCase(entry.name, name);
    });
    if (found == entries_.end())
        return false;
    // A stream used before must lose its position and its buffered sector, or read() could take
    // the old sector for one of the new stream's.
    stream = CompoundStream();
    stream.file_ = &file_;
    stream.size_ = found->size;
    if (found->size < miniCutoff_) {
        // Mini sector k is at 64 k in the root's stream.
        const std::uint32_t sectorSize = 1u << sectorShift_;
        // A 512-byte sector holds 8 small ones, so a chain longer than this must be going round.
        const std::uint64_t most = miniStream_.size() * (sectorSize / kMiniSectorSize);
        for (std::uint32_t at = found->start; at != kEndOfChain; at = miniFat_[at]) {
            const std::uint64_t within = std::uint64_t{at} * kMiniSectorSize;
            if (at >= miniFat_.size() || stream.sectors_.size() >= most ||
                within / sectorSize >= miniStream_.size())
                throw BadCompoundFile{"a chain of small sectors that leaves its table"};
            // With 512-byte sectors, small sector 10 is at byte 640 of the root's stream: 128
            // bytes into its sector 1.
            stream.sectors_.push_back(miniStream_[within / sectorSize] + within % sectorSize);
        }
        stream.sectorSize_ = kMiniSectorSize;
    } else {
        stream.sectors_ = chain(found->start, fat_, sectors_);
        stream.sectorSize_ = 1u << sectorShift_;
    }
    // read() indexes sectors_ by offset without a check of its own, and relies on the list
    // covering the whole size.
    if (stream.sectors_.size() * stream.sectorSize_ < stream.size_)
        throw BadCompoundFile{"a stream shorter than its size"};
    return true;
}

} // namespace tovanic::payroll::xls
