/*
 * Copies a source into a temporary file block by block and leaves the descriptor at offset 0 for
 * its reader. The constructor does all the work: it opens the file, takes away its name if it has
 * one, then copies. A failure to open, write or rewind becomes a CopyError with errno and the
 * directory.
 */
#include "payroll/input/pipe_copy.h"

#include "payroll/input/temporary_file.h"
#include "payroll/text/errors.h"
#include "payroll/text/size_text.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tovanic::payroll {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20; // copied at a time

// A TMPDIR that is set but empty counts as not set.
std::string copyDirectory() {
    const char *const directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

void writeWhole(int fd, const char *bytes, std::size_t size, const std::string &directory) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        // write may take fewer bytes than asked, and the loop goes on after them. A write of 0
        // sets no errno, so it is reported as EIO instead of being tried for ever.
        if (put <= 0)
            throw CopyError{put < 0 ? errno : EIO, directory};
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

} // namespace

PipeCopy::PipeCopy(ByteSource &from, std::string_view inputName) {
    const std::string directory = copyDirectory();
    // Where the file has to be named: unlinked at once.
    const std::string pattern = directory + "/.tovanic-input-XXXXXX";
    std::vector<char> name(pattern.size() + 1);
    const TemporaryFile file = openTemporaryFile(directory, pattern, name.data());
    if (file.fd < 0)
        throw CopyError{errno, directory};
    fd_ = file.fd;
    if (file.named)
        ::unlink(name.data());
    // The destructor does not run for an object whose constructor throws, so the descriptor has to
    // be closed here.
    try {
        copy(from, inputName, directory);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

void PipeCopy::copy(ByteSource &from, std::string_view inputName, const std::string &directory) {
    const std::unique_ptr<char[]> block(new char[kBlockBytes]);
    std::size_t copied = 0;
    while (const std::size_t got = from.read(block.get(), kBlockBytes)) {
        // `copied` never passes the limit, so the subtraction cannot wrap. The test comes before
        // the write: exactly 1 GiB is taken, and one byte more is refused without being written.
        if (got > kMostPipedWorkbookBytes - copied)
            throw DataError{std::string(inputName) + ": a workbook larger than " +
                            sizeText(kMostPipedWorkbookBytes) +
                            " through a pipe (save it to a file)"};
        writeWhole(fd_, block.get(), got, directory);
        copied += got;
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        throw CopyError{errno, directory};
}

PipeCopy::~PipeCopy() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tovanic::payroll
