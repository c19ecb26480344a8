#include "payroll/output/replacing_output.h"

#include "payroll/input/temporary_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tovanic::payroll {

namespace {

// The temporary file beside OUT, removed on a signal so that an interrupted
// run leaves nothing behind.
char gTemporaryPath[4096];

extern "C" void removeTemporaryAndDie(int signal) {
    if (gTemporaryPath[0] != '\0')
        ::unlink(gTemporaryPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void installHandlers() {
    for (int signal : kHandledSignals)
        std::signal(signal, removeTemporaryAndDie);
}

// The file a path names once its symbolic links are followed: the path
// itself when it is no link (or is missing).
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0)
            return path;
        const std::string_view link(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (link.starts_with('/') || slash == std::string::npos)
            path = std::string(link);
        else
            path = path.substr(0, slash + 1) + std::string(link);
    }
    return path;
}

// A list of extended attributes' names or an attribute's value into `into`,
// with `read`, which answers as listxattr does (the size, asked for none);
// false (errno set) on failure.
template <typename Read> bool readGrowing(std::vector<char> &into, Read read) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        into.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(into.data(), into.size());
        if (got >= 0) {
            into.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) // grown since it was measured: again
            return false;
    }
}

// Gives the file `to` the extended attributes of the file at `from`, the ACL
// (system.posix_acl_access) among them. Set after the mode, the ACL gives
// back the group's own permissions, for the mode's group bits are the ACL's
// mask. A file system without them is no failure, nor is a security label
// that this user may not give (SELinux's, as others than root).
bool copyAttributes(const char *from, int to) {
    std::vector<char> names, value;
    if (!readGrowing(names,
                     [&](char *list, std::size_t size) { return ::listxattr(from, list, size); }))
        return errno == ENOTSUP;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char *const name = names.data() + at;
        const bool security = std::string_view(name).starts_with("security.");
        if (!readGrowing(value, [&](char *into, std::size_t size) {
                return ::getxattr(from, name, into, size);
            })) {
            if (errno == ENODATA || security) // gone meanwhile, or not ours to read
                continue;
            return false;
        }
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && !security)
            return false;
    }
    return true;
}

// Copies all of `from` into `to`; false (errno set) on failure.
bool copyBytes(int from, int to) {
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        offset += got;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(to, buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR)
                return false;
            written += put > 0 ? put : 0;
        }
    }
}

} // namespace

ReplacingOutput::ReplacingOutput(const std::string &target) : target_(followLinks(target)) {}

bool ReplacingOutput::open() {
    const std::size_t slash = target_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    pattern_ = directory + "." + base + ".tovanic-plan-XXXXXX";
    if (pattern_.size() >= sizeof gTemporaryPath) {
        errno = ENAMETOOLONG;
        return false;
    }
    installHandlers();
    const TemporaryFile file = openTemporaryFile(directory, pattern_, gTemporaryPath);
    fd_ = file.fd;
    unnamed_ = !file.named;
    if (file.named)
        path_ = gTemporaryPath;
    return fd_ >= 0;
}

bool ReplacingOutput::commit() {
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISREG(existing.st_mode) && existing.st_nlink > 1)
        return writeThrough();
    mode_t mode = 0;
    if (exists) {
        // Only root may give the file away; others keep it their own.
        (void)(::fchown(fd_, existing.st_uid, existing.st_gid) == 0 ||
               ::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid) == 0);
        mode = existing.st_mode & 01777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0 || (exists && !copyAttributes(target_.c_str(), fd_)) ||
        ::fsync(fd_) != 0)
        return false;
    if (unnamed_ && !name())
        return false;
    if (::close(std::exchange(fd_, -1)) != 0)
        return false;
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        return false;
    path_.clear();
    gTemporaryPath[0] = '\0';
    return true;
}

// The new file's bytes copied into OUT, which is truncated only now. The
// signals the program handles wait until the copy is done, so that only a
// run killed outright, or a write that fails, leaves OUT half written.
bool ReplacingOutput::writeThrough() {
    sigset_t handled, before;
    sigemptyset(&handled);
    for (int signal : kHandledSignals)
        sigaddset(&handled, signal);
    pthread_sigmask(SIG_BLOCK, &handled, &before);
    const int out = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    bool written = out >= 0 && copyBytes(fd_, out) && ::fsync(out) == 0;
    int error = errno;
    if (out >= 0 && ::close(out) != 0 && written) {
        written = false;
        error = errno;
    }
    discard();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return written;
}

void ReplacingOutput::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
    gTemporaryPath[0] = '\0';
}

// Links the unnamed file in under a hidden name beside OUT, for rename to
// put in place.
bool ReplacingOutput::name() {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::strcpy(gTemporaryPath, pattern_.c_str());
        const int probe = ::mkstemp(gTemporaryPath); // a fresh name
        if (probe < 0)
            return false;
        ::close(probe);
        ::unlink(gTemporaryPath);
        if (::linkat(fd_, "", AT_FDCWD, gTemporaryPath, AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, gTemporaryPath, AT_SYMLINK_FOLLOW) ==
                0) {
            path_ = gTemporaryPath;
            return true;
        }
        if (errno != EEXIST) {
            gTemporaryPath[0] = '\0';
            return false;
        }
    }
    return false;
}

} // namespace tovanic::payroll
