/*
 * Writes a copy of a zip archive in which one entry's data is replaced by a deflate stream made
 * beforehand. libzip does the archive work and calls back for the bytes: archiveCommand serves the
 * old archive from one descriptor and takes the new one into another, while entryCommand feeds the
 * new entry. The copying happens inside zip_close, so both state structs must live until the
 * archive is closed or discarded. They also keep the errno of a failed read or write, which
 * errnoOf prefers for the WriteError thrown.
 */
#include "payroll/output/zip_entry.h"

#include "payroll/text/errors.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace tovanic::payroll {

namespace {

// Reads all it can of size bytes at offset: what it read, or -1 (errno set).
ssize_t readAt(int fd, void *into, std::size_t size, std::uint64_t offset) {
    // Only a read broken off by a signal is tried again. One pread may return fewer bytes than
    // asked, or 0 at the end, so callers move on by the count returned.
    for (;;) {
        const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// The archive for libzip, read from one file and written to another: libzip
// reads the entries it keeps while it writes them anew.
struct ArchiveFiles {
    int readFd;
    int writeFd;
    std::uint64_t readAt = 0;
    std::uint64_t writeAt = 0;
    std::uint64_t written = 0; // the end of what is written
    int failure = 0;           // the errno of the first read or write that failed
    zip_error_t error{};

    zip_int64_t fail(int zipError) {
        // The first errno stays, as later failures may only follow from it and would hide the
        // cause.
        if (failure == 0)
            failure = errno;
        zip_error_set(&error, zipError, errno);
        return -1;
    }
    zip_int64_t write(const void *data, std::uint64_t length) {
        // pwrite may take only part: of 100 bytes with 60 taken, the next call writes 40 at
        // writeAt + 60. writeAt moves only once all is written.
        for (std::uint64_t done = 0; done < length;) {
            const ssize_t put = ::pwrite(writeFd, static_cast<const char *>(data) + done,
                                         length - done, static_cast<off_t>(writeAt + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return fail(ZIP_ER_WRITE);
            done += static_cast<std::uint64_t>(put);
        }
        writeAt += length;
        // A write after a seek back must not shorten the end: with 100 bytes written, 10 more at
        // offset 20 leave writeAt at 30 and written at 100.
        written = std::max(written, writeAt);
        return static_cast<zip_int64_t>(length);
    }
};

// Answers libzip's requests, with state pointing to the ArchiveFiles. After a -1 libzip asks for
// the details with ZIP_SOURCE_ERROR, so files.error must be filled before -1 is returned.
zip_int64_t archiveCommand(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command) {
    ArchiveFiles &files = *static_cast<ArchiveFiles *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        files.readAt = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const ssize_t got = readAt(files.readFd, data, length, files.readAt);
        if (got < 0)
            return files.fail(ZIP_ER_READ);
        files.readAt += static_cast<std::uint64_t>(got);
        return got;
    }
    // The descriptors are the caller's and state is on the stack, so nothing is closed or freed.
    // Bytes went straight to writeFd: a rollback does not take them back.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_COMMIT_WRITE: // the file written is the caller's to keep
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *const stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &files.error);
        struct stat file {};
        if (!stat)
            return -1;
        if (::fstat(files.readFd, &file) != 0)
            return files.fail(ZIP_ER_READ);
        zip_stat_init(stat);
        stat->size = static_cast<zip_uint64_t>(file.st_size);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&files.error, data, length);
    case ZIP_SOURCE_SEEK: {
        struct stat file {};
        if (::fstat(files.readFd, &file) != 0)
            return files.fail(ZIP_ER_SEEK);
        const zip_int64_t to = zip_source_seek_compute_offset(
            files.readAt, static_cast<zip_uint64_t>(file.st_size), data, length, &files.error);
        if (to < 0)
            return -1;
        files.readAt = static_cast<std::uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(files.readAt);
    case ZIP_SOURCE_BEGIN_WRITE:
        files.writeAt = files.written = 0;
        return 0;
    case ZIP_SOURCE_WRITE:
        return files.write(data, length);
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to = zip_source_seek_compute_offset(files.writeAt, files.written, data,
                                                              length, &files.error);
        if (to < 0)
            return -1;
        files.writeAt = static_cast<std::uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(files.writeAt);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    default:
        zip_error_set(&files.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The deflated entry for libzip, which takes it as compressed when its
// method, compressed size and CRC are told.
struct EntryReading {
    const DeflatedData &data;
    std::time_t modified;
    std::uint64_t at = 0;
    int failure = 0;
    zip_error_t error{};

    std::uint64_t compressedSize() const {
        return data.head.size() + data.bodySize + data.tail.size();
    }
    zip_int64_t read(char *into, std::uint64_t length) {
        const std::uint64_t begin = at;
        // The position runs over the three pieces as if they were one. With a head of 10 bytes, a
        // body of 100 and a tail of 5, bodyEnd is 110 and the whole 115: position 50 reads the
        // body file at offset 40, and 112 is byte 2 of the tail.
        const std::uint64_t bodyEnd = data.head.size() + data.bodySize;
        // Goes on across pieces and short reads, so fewer bytes than asked come back only at the
        // end of the stream.
        while (length > 0 && at < compressedSize()) {
            std::uint64_t got = 0;
            if (at < data.head.size()) {
                got = std::min<std::uint64_t>(length, data.head.size() - at);
                std::copy_n(data.head.data() + at, got, into);
            } else if (at < bodyEnd) {
                const ssize_t read =
                    readAt(data.bodyFd, into, std::min<std::uint64_t>(length, bodyEnd - at),
                           at - data.head.size());
                if (read <= 0) {
                    if (read == 0)
                        errno = EIO; // the file is shorter than its pieces
                    failure = errno;
                    zip_error_set(&error, ZIP_ER_READ, errno);
                    return -1;
                }
                got = static_cast<std::uint64_t>(read);
            } else {
                got = std::min<std::uint64_t>(length, compressedSize() - at);
                std::copy_n(data.tail.data() + (at - bodyEnd), got, into);
            }
            into += got;
            at += got;
            length -= got;
        }
        return static_cast<zip_int64_t>(at - begin);
    }
};

zip_int64_t entryCommand(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command) {
    EntryReading &entry = *static_cast<EntryReading *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        entry.at = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return entry.read(static_cast<char *>(data), length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *const stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry.error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        // The size and CRC are those of the inflated data, while comp_size counts the deflated
        // pieces. They must match the stream, as libzip does not inflate it to find them.
        stat->size = entry.data.size;
        stat->comp_size = entry.compressedSize();
        stat->crc = entry.data.crc;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->mtime = entry.modified;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                       ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&entry.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The errno of libzip's error: a file's own, memory, or EIO for the rest.
int errnoOf(const zip_error_t *error, int failure) {
    // A failure noted by the callbacks comes first, as libzip may know it only as a read or write
    // error.
    if (failure != 0)
        return failure;
    if (zip_error_code_zip(error) == ZIP_ER_MEMORY)
        return ENOMEM;
    return zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0
               ? zip_error_code_system(error)
               : EIO;
}

} // namespace

void writeWithDeflatedEntry(int archiveFd, int outFd, const char *name, const DeflatedData &data) {
    ArchiveFiles files{archiveFd, outFd};
    EntryReading entry{data, 0};
    zip_error_t error{};
    zip_error_init(&files.error);
    zip_error_init(&entry.error);
    zip_error_init(&error);
    // Frees what the three errors hold on each way out, throws included; failure() has taken the
    // errno from them by then.
    const struct Errors {
        zip_error_t *errors[3];
        ~Errors() {
            for (zip_error_t *made : errors)
                zip_error_fini(made);
        }
    } errors{{&files.error, &entry.error, &error}};
    const auto failure = [&](const zip_error_t *with) {
        return WriteError{errnoOf(with, files.failure != 0 ? files.failure : entry.failure)};
    };

    zip_source_t *const archiveSource = zip_source_function_create(archiveCommand, &files, &error);
    if (!archiveSource)
        throw failure(&error);
    // On success the archive owns the source and frees it; on failure it is still to be freed
    // here.
    zip_t *const archive = zip_open_from_source(archiveSource, 0, &error);
    if (!archive) {
        zip_source_free(archiveSource);
        throw failure(&error);
    }
    zip_stat_t was;
    zip_source_t *entrySource = nullptr;
    // Without such an entry entrySource stays null, which leads to the failure at the end with
    // libzip's own error.
    if (zip_stat(archive, name, 0, &was) == 0) {
        // As old as the other entries, which the workbook library dates alike.
        entry.modified = was.valid & ZIP_STAT_MTIME ? was.mtime : std::time(nullptr);
        entrySource = zip_source_function(archive, entryCommand, &entry);
    }
    // The archive takes over entrySource only when this succeeds.
    if (entrySource && zip_file_replace(archive, was.index, entrySource, 0) != 0) {
        zip_source_free(entrySource);
        entrySource = nullptr;
    }
    // Here libzip runs the callbacks and writes the new archive. zip_close frees the archive only
    // on success; otherwise it must be discarded.
    if (entrySource && zip_close(archive) == 0)
        return;
    // Taken before zip_discard, which frees the archive and the error in it.
    const WriteError failed = failure(zip_get_error(archive));
    zip_discard(archive);
    throw failed;
}

} // namespace tovanic::payroll
