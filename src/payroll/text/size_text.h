#pragma once

#include <cstddef>
#include <string>

namespace tovanic::payroll {

// A limit in bytes as messages say it: "1 GiB", "1 MiB", "64 KiB", "1000
// bytes".
inline std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024, kMiB = kKiB * kKiB, kGiB = kKiB * kMiB;
    if (bytes >= kGiB && bytes % kGiB == 0)
        return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace tovanic::payroll
