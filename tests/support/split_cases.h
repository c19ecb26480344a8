#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace tovanic::test {

// A pay S still due, the months m left and the bonuses P already paid, in
// cents, for a planner to split.
struct SplitCase {
    long long S;
    int m;
    long long P;
};

// Where a schedule's seams are, in cents, for cases to cluster around.
struct SplitSeams {
    std::span<const long long> wageBounds;  // a month's wage meets a bracket bound
    std::span<const long long> paidBounds;  // P near these
    std::span<const long long> bonusBounds; // P + S near these
    long long mostPaidAnywhere;             // P anywhere below this
};

// `count` cases, from the seed: pays to `most` cents anywhere, small, near
// where a wage of the months meets a bound, or where P + S meets a bonus
// bound; paid bonuses none, anywhere, or near a bonus bound; 1 to
// mostMonths months.
inline std::vector<SplitCase> generatedSplitCases(const SplitSeams &seams, std::uint64_t seed,
                                                  int count, long long most, int mostMonths = 12) {
    std::mt19937_64 random(seed);
    const auto below = [&](long long n) { return static_cast<long long>(random() % n); };
    const auto pick = [&](std::span<const long long> from) {
        return from[static_cast<std::size_t>(below(static_cast<long long>(from.size())))];
    };
    std::vector<SplitCase> cases;
    while (static_cast<int>(cases.size()) < count) {
        SplitCase c;
        c.m = 1 + static_cast<int>(below(mostMonths));
        switch (below(4)) {
        case 0:
            c.P = 0;
            break;
        case 1:
            c.P = below(seams.mostPaidAnywhere);
            break;
        default:
            c.P = std::max(0LL, pick(seams.paidBounds) + below(7) - 3);
        }
        switch (below(5)) {
        case 0:
            c.S = below(most + 1);
            break;
        case 1:
            c.S = below(100000);
            break;
        case 2:
        case 3:
            c.S = pick(seams.wageBounds) * c.m + below(2 * c.m + 1) - c.m;
            break;
        default:
            c.S = pick(seams.bonusBounds) - c.P + below(41) - 20;
        }
        if (c.S >= 0 && c.S <= most)
            cases.push_back(c);
    }
    return cases;
}

} // namespace tovanic::test
