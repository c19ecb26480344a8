#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll::xls {

// The first bytes of every compound file: an .xls workbook, and a workbook
// encrypted with a password, .xlsx or not.
inline constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

inline bool isCompoundFile(std::string_view start) {
    return start.starts_with(kCompoundFileMagic);
}

// A compound file that does not hold together: what is wrong, for a message.
struct BadCompoundFile {
    std::string what;
};

// Where a compound file's bytes are: a file, read where they are needed, or
// bytes in memory.
struct FileBytes {
    int fd = -1;
    std::string_view bytes; // when fd < 0
    std::uint64_t size = 0;

    static FileBytes ofFile(int fd); // throws ReadError
    static FileBytes ofMemory(std::string_view bytes) { return {-1, bytes, bytes.size()}; }
    // Reads `count` bytes at `offset`; false when the file ends before them.
    // Throws ReadError.
    bool readAt(void *into, std::size_t count, std::uint64_t offset) const;
};

// One stream of a compound file, read from the file a sector at a time.
class CompoundStream {
  public:
    std::uint64_t size() const { return size_; }
    std::uint64_t offset() const { return offset_; }
    // Reads `count` bytes from where the stream has got to; false when it
    // ends before them. Throws ReadError and BadCompoundFile.
    bool read(void *into, std::size_t count);
    bool skip(std::size_t count);
    void seek(std::uint64_t offset) { offset_ = offset; }

  private:
    friend class CompoundFile;
    const FileBytes *file_ = nullptr;
    std::vector<std::uint64_t> sectors_; // where each of its sectors is in the file
    std::uint32_t sectorSize_ = 512;
    std::uint64_t size_ = 0, offset_ = 0;
    std::vector<char> buffer_; // the sector last read
    std::uint64_t bufferSector_ = static_cast<std::uint64_t>(-1);
};

// The directory of a compound file (the container of an .xls), whose
// streams are found by name. The file's bytes must outlive it and its
// streams.
class CompoundFile {
  public:
    // Throws BadCompoundFile and ReadError.
    explicit CompoundFile(const FileBytes &file);

    // The stream of that name (as Workbook, not case-sensitive in ASCII);
    // false when the file has none.
    bool open(std::string_view name, CompoundStream &stream) const;

  private:
    struct Entry {
        std::string name; // ASCII, other characters as '?'
        std::uint8_t type;
        std::uint32_t start;
        std::uint64_t size;
    };

    std::vector<std::uint64_t> chain(std::uint32_t start, const std::vector<std::uint32_t> &table,
                                     std::uint64_t most) const;
    std::uint64_t sectorOffset(std::uint32_t sector) const;
    std::vector<std::uint32_t> fatSectors(const unsigned char *header) const;
    void readFat(const unsigned char *header);
    Entry entryAt(const unsigned char *entry) const;
    void readDirectory(std::uint32_t start);
    void readMiniFat(const unsigned char *header);

    const FileBytes &file_;
    std::uint32_t sectorShift_ = 9;
    std::uint32_t miniCutoff_ = 4096;
    std::uint64_t sectors_ = 0; // in the file
    std::vector<std::uint32_t> fat_, miniFat_;
    std::vector<std::uint64_t> miniStream_; // the root's sectors, which hold the small streams
    std::vector<Entry> entries_;
};

} // namespace tovanic::payroll::xls
