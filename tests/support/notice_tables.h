#pragma once

// The tax tables as the notices print them, in yuan, for the tests' own
// oracles: kept apart from the program's tables so that a slip in either
// shows. A taxable monthly amount, or one twelfth of a bonus, picks its row.
#include <span>

namespace tovanic::test::notice {

struct Row {
    long long upper; // yuan; -1: no bound
    int percent;
    long long deduction; // yuan
};

// clang-format off
inline constexpr Row kMarch2008[] = {
    {500, 5, 0}, {2000, 10, 25}, {5000, 15, 125}, {20000, 20, 375}, {40000, 25, 1375},
    {60000, 30, 3375}, {80000, 35, 6375}, {100000, 40, 10375}, {-1, 45, 15375}};
inline constexpr Row kSeptember2011[] = {
    {1500, 3, 0}, {4500, 10, 105}, {9000, 20, 555}, {35000, 25, 1005},
    {55000, 30, 2755}, {80000, 35, 5505}, {-1, 45, 13505}};
inline constexpr Row kOctober2018[] = {
    {3000, 3, 0}, {12000, 10, 210}, {25000, 20, 1410}, {35000, 25, 2660},
    {55000, 30, 4410}, {80000, 35, 7160}, {-1, 45, 15160}};
inline constexpr Row kYear2019[] = {
    {36000, 3, 0}, {144000, 10, 2520}, {300000, 20, 16920}, {420000, 25, 31920},
    {660000, 30, 52920}, {960000, 35, 85920}, {-1, 45, 181920}};
// clang-format on

// Hundredths of a cent to cents, half up (never below 0 here).
inline long long cents(long long hundredths) {
    return (hundredths + 50) / 100;
}

// The exact tax in hundredths of a cent of `amount` cents, the row chosen by
// amount <= bound x scale (12 for a bonus); nothing on 0 or less.
inline long long exactTax(std::span<const Row> rows, long long amount, long long scale) {
    if (amount <= 0)
        return 0;
    for (const Row &row : rows)
        if (row.upper < 0 || amount <= row.upper * 100 * scale)
            return amount * row.percent - row.deduction * 10000;
    return -1;
}

} // namespace tovanic::test::notice
