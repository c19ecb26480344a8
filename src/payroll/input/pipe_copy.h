#pragma once

#include "payroll/input/byte_source.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// The most of a workbook that comes through a pipe or from a device, where
// the reader cannot go back and forth, that is copied to a file to be read.
inline constexpr std::size_t kMostPipedWorkbookBytes = std::size_t{1} << 30;

// The copy could not be made or written (errno in error) in `directory`.
struct CopyError {
    int error;
    std::string directory;
};

// The bytes of a pipe or a device copied as they come, never held whole, to
// a private file that no name reaches, in TMPDIR (or /tmp), for a reader
// that needs to seek: a zip archive's directory is at its end.
class PipeCopy {
  public:
    // Throws DataError when the bytes pass kMostPipedWorkbookBytes,
    // ReadError, CopyError.
    PipeCopy(ByteSource &from, std::string_view inputName);
    ~PipeCopy();
    PipeCopy(const PipeCopy &) = delete;
    PipeCopy &operator=(const PipeCopy &) = delete;

    // The copy, open for reading from its start.
    int fd() const { return fd_; }

  private:
    void copy(ByteSource &from, std::string_view inputName, const std::string &directory);

    int fd_ = -1;
};

} // namespace tovanic::payroll
