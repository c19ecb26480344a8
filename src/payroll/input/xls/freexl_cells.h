#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll::xls {

// The most CPU time libfreexl is given to read a workbook: it counts each
// date out a day at a time, and a damaged workbook can hold dates millions
// of years away.
inline constexpr int kFreexlSeconds = 60;

// The cells libfreexl reads from one sheet of an .xls, row by row. libfreexl
// runs in a process of its own, which sends them through a pipe: a damaged
// workbook that makes it crash, run on or lose memory is told as damaged, and
// the memory it takes, the whole workbook parsed, goes with the process.
class FreexlCells {
  public:
    struct Cell {
        std::uint16_t column;
        unsigned char type;    // FREEXL_CELL_...
        double number;         // INT, DOUBLE
        std::string_view text; // TEXT, SST_TEXT, DATE, DATETIME, TIME; until the next row
    };
    // libfreexl failed, or its process did: what to tell.
    struct Failure {
        std::string what;
    };

    // Starts libfreexl on the workbook in fd, which it opens by name, and
    // waits for it to have read it. Sheet `sheet`'s rows of `rows` come,
    // those libfreexl has cells in or not. Throws Failure, and ReadError
    // where no process can be started.
    FreexlCells(int fd, std::uint16_t sheet, const std::vector<bool> &rows);
    ~FreexlCells();
    FreexlCells(const FreexlCells &) = delete;
    FreexlCells &operator=(const FreexlCells &) = delete;

    // The next row and its cells, by column; false after the last. Throws
    // Failure and ReadError.
    bool next(std::uint32_t &row, std::vector<Cell> &cells);

  private:
    void readExactly(void *into, std::size_t count);
    [[noreturn]] void failed();
    void stop();

    pid_t child_ = -1;
    int pipe_ = -1;
    std::vector<char> buffer_;
    std::size_t from_ = 0, to_ = 0;
    std::string texts_; // of the row handed out
};

} // namespace tovanic::payroll::xls
