#pragma once

#include <string>

namespace tovanic::payroll {

// The output as a new file beside OUT that replaces OUT only when committed.
// It is made unnamed (O_TMPFILE) where the file system allows, so that a run
// killed outright leaves nothing behind, and given a name only at the end;
// elsewhere it is a hidden file beside OUT, removed on every exit the
// program sees: when discarded or destroyed, and on SIGINT, SIGTERM, SIGHUP
// and SIGPIPE. OUT a symbolic link: the file it leads to is replaced. One at
// a time in a process.
//
// OUT with more than one hard link is not replaced but written through:
// the new file's bytes are copied into it once complete, so that the links
// stay one file.
class ReplacingOutput {
  public:
    explicit ReplacingOutput(const std::string &target);
    ReplacingOutput(const ReplacingOutput &) = delete;
    ReplacingOutput &operator=(const ReplacingOutput &) = delete;
    ~ReplacingOutput() { discard(); }

    // Makes the new file; false (errno set) when it cannot be made.
    bool open();

    int fd() const { return fd_; }

    // Gives the new file the owner, group and mode OUT has (its set-id bits
    // dropped) and its extended attributes, its ACL among them, or the mode
    // a new file would get, and puts it in place of OUT; or writes it into
    // OUT where OUT has more links than one. False (errno set) on failure.
    bool commit();

    // Closes and removes the new file; OUT stays as it was.
    void discard();

  private:
    bool name();
    bool writeThrough();

    std::string target_;
    std::string pattern_;
    std::string path_; // the new file's name, while it has one
    int fd_ = -1;
    bool unnamed_ = false;
};

} // namespace tovanic::payroll
