#pragma once

#include "core/cents_engine/cents.h"

#include <cstdint>
#include <string>

namespace tovanic::payroll {

using cents::Cents;
using cents::kMaxCents;

// A sum of amounts in cents that stays exact where Cents would overflow: a
// whole payroll may pass 2^63 cents. It holds 128 bits.
class CentsSum {
  public:
    void add(Cents amount);
    void add(const CentsSum &other);
    // With two decimals, as a row's amounts are written: -1234 as -12.34.
    std::string text() const;

    friend bool operator==(const CentsSum &, const CentsSum &) = default;

  private:
    std::uint64_t low_ = 0; // the low 64 bits of the two's complement
    std::int64_t high_ = 0; // the high 64 bits, with the sign
};

} // namespace tovanic::payroll
