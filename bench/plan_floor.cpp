// The floor that scripts/bench_plan_csv.sh times tovanic-plan against: the
// least a program does that reads the generated payroll and writes a plan of
// it, with nothing of the project's. It splits each line at its commas,
// reads the pay (the second field) in cents and the months left (the third),
// works out one tax, that of the month's wage under the schedule of
// September 2011 in whole cents, and writes the line with ten amounts of two
// decimals after it, as many as the plan's columns. One thread, the C
// library's read and write, no check beyond what the reading needs: a line
// it cannot read gets zeros.
//
//   plan_floor FILE > OUT
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The monthly schedule of 2011-09: above 3500 a month, the bound of each
// bracket, its rate in percent and its quick deduction, in cents.
struct Bracket {
    std::int64_t upTo;
    std::int64_t percent;
    std::int64_t deduction;
};
constexpr Bracket kBrackets[] = {
    {150000, 3, 0},        {450000, 10, 10500},   {900000, 20, 55500},      {3500000, 25, 100500},
    {5500000, 30, 275500}, {8000000, 35, 550500}, {INT64_MAX, 45, 1350500},
};
constexpr std::int64_t kAllowance = 350000;

// The tax of a month's wage, rounded half up to the cent.
std::int64_t wageTax(std::int64_t wage) {
    const std::int64_t taxable = wage - kAllowance;
    if (taxable <= 0)
        return 0;
    for (const Bracket &bracket : kBrackets)
        if (taxable <= bracket.upTo)
            return (taxable * bracket.percent - bracket.deduction * 100 + 50) / 100;
    return 0;
}

// Digits, optionally a point and up to two more, as cents.
std::int64_t readCents(const char *p, const char *end) {
    std::int64_t cents = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        cents = cents * 10 + (*p - '0');
    int decimals = 0;
    if (p != end && *p == '.')
        for (++p; p != end && decimals < 2 && *p >= '0' && *p <= '9'; ++p, ++decimals)
            cents = cents * 10 + (*p - '0');
    for (; decimals < 2; ++decimals)
        cents *= 10;
    return cents;
}

// Writes cents with two decimals after a comma.
char *putCents(char *at, std::int64_t cents) {
    *at++ = ',';
    if (cents < 0) {
        *at++ = '-';
        cents = -cents;
    }
    char digits[24];
    char *p = digits + sizeof digits;
    *--p = static_cast<char>('0' + cents % 10);
    *--p = static_cast<char>('0' + cents / 10 % 10);
    *--p = '.';
    std::int64_t yuan = cents / 100;
    do {
        *--p = static_cast<char>('0' + yuan % 10);
        yuan /= 10;
    } while (yuan > 0);
    const auto size = static_cast<std::size_t>(digits + sizeof digits - p);
    std::memcpy(at, p, size);
    return at + size;
}

class Output {
  public:
    ~Output() { flush(); }
    char *room(std::size_t bytes) {
        if (used_ + bytes > sizeof buffer_)
            flush();
        return buffer_ + used_;
    }
    void wrote(const char *end) { used_ = static_cast<std::size_t>(end - buffer_); }
    void flush() {
        for (std::size_t done = 0; done < used_;) {
            const ssize_t written = ::write(STDOUT_FILENO, buffer_ + done, used_ - done);
            if (written <= 0)
                return;
            done += static_cast<std::size_t>(written);
        }
        used_ = 0;
    }

  private:
    char buffer_[1 << 20];
    std::size_t used_ = 0;
};

Output output;

// One line without its line feed, and its plan.
void planLine(const char *line, const char *end, bool header) {
    char *at = output.room(static_cast<std::size_t>(end - line) + 10 * 24 + 1);
    std::memcpy(at, line, static_cast<std::size_t>(end - line));
    at += end - line;
    if (header) {
        static const char kNames[] = ",月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,"
                                     "已扣税,全按月薪总税,节税";
        std::memcpy(at, kNames, sizeof kNames - 1);
        at += sizeof kNames - 1;
    } else {
        // The fields between the first three commas: the pay and the months.
        const char *fields[4] = {line, end, end, end};
        int found = 1;
        for (const char *p = line; found < 4 && p != end; ++p)
            if (*p == ',')
                fields[found++] = p + 1;
        const std::int64_t pay = found > 2 ? readCents(fields[1], end) : 0;
        const std::int64_t months = found > 3 ? readCents(fields[2], end) / 100 : 0;
        const std::int64_t wage = months > 0 ? pay / months : 0;
        const std::int64_t tax = wageTax(wage);
        const std::int64_t total = tax * months;
        for (const std::int64_t amount :
             {wage, std::int64_t{0}, tax, tax, pay - wage * months, std::int64_t{0}, total,
              std::int64_t{0}, total, std::int64_t{0}})
            at = putCents(at, amount);
    }
    *at++ = '\n';
    output.wrote(at);
}

} // namespace

int main(int argc, char **argv) {
    const int input = argc > 1 ? ::open(argv[1], O_RDONLY) : STDIN_FILENO;
    if (input < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::string block(1 << 20, '\0');
    std::string rest; // the start of a line that a block ends inside of
    bool header = true;
    for (;;) {
        const ssize_t got = ::read(input, block.data(), block.size());
        if (got <= 0)
            break;
        const char *p = block.data();
        const char *const end = p + got;
        while (const char *newline = static_cast<const char *>(
                   std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
            if (rest.empty()) {
                planLine(p, newline, header);
            } else {
                rest.append(p, newline);
                planLine(rest.data(), rest.data() + rest.size(), header);
                rest.clear();
            }
            header = false;
            p = newline + 1;
        }
        rest.append(p, end);
    }
    if (!rest.empty())
        planLine(rest.data(), rest.data() + rest.size(), header);
    return 0;
}
