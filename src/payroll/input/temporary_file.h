#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

// A file made for the program's own use.
struct TemporaryFile {
    int fd = -1;        // open for reading and writing; -1: none could be made (errno set)
    bool named = false; // made under a name (written to the caller's buffer)
};

// Makes a file in `directory` (empty: the current one) that only its owner
// may read and write. It has no name (O_TMPFILE) where the file system
// allows, so that nothing is left behind however the program ends; elsewhere
// mkostemp makes it from `pattern`, a path in the directory ending in XXXXXX,
// and writes the name made to `name`, which must hold pattern.size() + 1
// bytes and is left alone for a file without a name. `name` may be a buffer
// that a signal handler reads: it holds the name before the file exists.
TemporaryFile openTemporaryFile(const std::string &directory, std::string_view pattern, char *name);

} // namespace tovanic::payroll
