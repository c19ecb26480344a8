#include "payroll/output/replacing_output.h"

#include "payroll/input/temporary_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

void installHandlers() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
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
    mode_t mode = 0;
    if (::stat(target_.c_str(), &existing) == 0) {
        // Only root may give the file away; others keep it their own.
        (void)(::fchown(fd_, existing.st_uid, existing.st_gid) == 0 ||
               ::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid) == 0);
        mode = existing.st_mode & 01777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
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
