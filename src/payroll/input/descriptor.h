#pragma once

#include <unistd.h>

namespace tovanic::payroll {

// A file descriptor closed as the scope ends; -1 holds none.
struct Descriptor {
    int fd = -1;

    Descriptor() = default;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace tovanic::payroll
