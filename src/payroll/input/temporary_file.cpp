/*
 * Opens a private file without a name and, when that fails for whatever reason, tries again under
 * a unique name made from the pattern.
 */
#include "payroll/input/temporary_file.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tovanic::payroll {

TemporaryFile openTemporaryFile(const std::string &directory, std::string_view pattern,
                                char *name) {
    const int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return {fd, false};
    // A file system without unnamed files.
    std::memcpy(name, pattern.data(), pattern.size());
    name[pattern.size()] = '\0';
    const int named = ::mkostemp(name, O_CLOEXEC);
    // Emptied so that the buffer does not keep the name of a file that was never made.
    if (named < 0)
        name[0] = '\0';
    return {named, named >= 0};
}

} // namespace tovanic::payroll
