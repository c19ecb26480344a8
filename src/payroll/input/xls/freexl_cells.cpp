#include "payroll/input/xls/freexl_cells.h"

#include "payroll/text/errors.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Where the program runs under a sanitizer: what it calls on a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace tovanic::payroll::xls {

namespace {

// What the process sends, in the machine's own byte order: libfreexl's
// status (int); when it is FREEXL_OK, each row as its number (uint32), its
// count of cells (uint16) and each cell as its column (uint16), its type
// (byte) and its value, a double or a text's length (uint32) and bytes; then
// kEndOfRows.
constexpr std::uint32_t kEndOfRows = 0xFFFFFFFF;
// The most of a text that is sent: a cell holds 32767 characters at most,
// 96 KiB of UTF-8, and a longer text is damage cut short.
constexpr std::uint32_t kMostTextBytes = std::uint32_t{1} << 20;
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

bool isText(unsigned char type) {
    return type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT || type == FREEXL_CELL_DATE ||
           type == FREEXL_CELL_DATETIME || type == FREEXL_CELL_TIME;
}

// What libfreexl's failure to open a workbook means to its user.
std::string openFailure(int code) {
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return "more than libfreexl can hold (it refuses a sheet of more than 256 MB of cells)";
    case FREEXL_INVALID_CHARACTER:
        return "a text that is not in the workbook's encoding";
    case FREEXL_UNSUPPORTED_CHARSET:
        return "an encoding (code page) that libfreexl does not know";
    case FREEXL_FILE_NOT_FOUND:
        return "libfreexl cannot open it through /proc/self/fd";
    default:
        return "damaged, which libfreexl cannot read (its error " + std::to_string(code) + ")";
    }
}

// The writing end, buffered.
class Sender {
  public:
    explicit Sender(int fd) : fd_(fd) {}
    void put(const void *bytes, std::size_t count) {
        const auto *at = static_cast<const char *>(bytes);
        while (count > 0) {
            const std::size_t piece = std::min(count, sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, at, piece);
            used_ += piece, at += piece, count -= piece;
            if (used_ == sizeof buffer_)
                flush();
        }
    }
    template <typename T> void put(T value) { put(&value, sizeof value); }
    void flush() {
        for (std::size_t done = 0; done < used_;) {
            const ssize_t put = ::write(fd_, buffer_ + done, used_ - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                ::_exit(1); // the reader has gone
            done += static_cast<std::size_t>(put);
        }
        used_ = 0;
    }

  private:
    int fd_;
    char buffer_[kBufferBytes];
    std::size_t used_ = 0;
};

// Not the handlers of the program, which remove its output's file, nor any
// that report a crash: this process ends as a signal says, without a core,
// or when its reader has gone, or after kFreexlSeconds of work.
void standAlone() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
    // A sanitizer's report of libfreexl ends this process alone, not taken
    // for one of the program's (a fuzzer's callback would).
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(nullptr);
    const rlimit seconds{kFreexlSeconds, kFreexlSeconds}, noCore{0, 0};
    ::setrlimit(RLIMIT_CPU, &seconds);
    ::setrlimit(RLIMIT_CORE, &noCore);
}

// libfreexl opens the workbook and selects the sheet: its status, and the
// sheet's rows and columns when it is FREEXL_OK.
int openSheet(int fd, std::uint16_t sheet, const void *&handle, std::uint32_t &height,
              std::uint16_t &width) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    int status = freexl_open(path.c_str(), &handle);
    if (status == FREEXL_OK && freexl_select_active_worksheet(handle, sheet) != FREEXL_OK)
        status = FREEXL_BIFF_ILLEGAL_SHEET_INDEX;
    if (status == FREEXL_OK && freexl_worksheet_dimensions(handle, &height, &width) != FREEXL_OK)
        status = FREEXL_BIFF_UNSELECTED_SHEET;
    return status;
}

struct HeldCell {
    std::uint16_t column;
    FreeXL_CellValue value;
};

void sendCell(Sender &sender, const HeldCell &cell) {
    sender.put(cell.column);
    sender.put(cell.value.type);
    if (isText(cell.value.type)) {
        const char *text = cell.value.value.text_value ? cell.value.value.text_value : "";
        const std::uint32_t length =
            static_cast<std::uint32_t>(std::min<std::size_t>(std::strlen(text), kMostTextBytes));
        sender.put(length);
        sender.put(text, length);
    } else if (cell.value.type == FREEXL_CELL_INT) {
        sender.put(cell.value.value.int_value);
    } else {
        sender.put(cell.value.value.double_value);
    }
}

// Sends the row's cells that are not empty; `held` is room for them.
void sendRow(Sender &sender, const void *handle, std::uint32_t row, std::uint32_t height,
             std::uint16_t width, std::vector<HeldCell> &held) {
    held.clear();
    for (std::uint32_t column = 0; row < height && column < width; ++column) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle, row, static_cast<std::uint16_t>(column), &value) ==
                FREEXL_OK &&
            value.type != FREEXL_CELL_NULL)
            held.push_back({static_cast<std::uint16_t>(column), value});
    }
    sender.put(row);
    sender.put(static_cast<std::uint16_t>(held.size()));
    for (const HeldCell &cell : held)
        sendCell(sender, cell);
}

// The process's whole work: libfreexl opens the workbook, and the rows go
// through the pipe.
[[noreturn]] void sendCells(int fd, int out, std::uint16_t sheet, const std::vector<bool> &rows) {
    standAlone();
    Sender sender(out);
    const void *handle = nullptr;
    std::uint32_t height = 0;
    std::uint16_t width = 0;
    const int status = openSheet(fd, sheet, handle, height, width);
    sender.put(status);
    if (status != FREEXL_OK) {
        sender.flush();
        ::_exit(0);
    }
    std::vector<HeldCell> held;
    for (std::uint32_t row = 0; row < rows.size(); ++row)
        if (rows[row])
            sendRow(sender, handle, row, height, width, held);
    sender.put(kEndOfRows);
    sender.flush();
    ::_exit(0); // libfreexl's memory goes with the process, unfreed
}

} // namespace

FreexlCells::FreexlCells(int fd, std::uint16_t sheet, const std::vector<bool> &rows)
    : buffer_(kBufferBytes) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw ReadError{errno};
    child_ = ::fork();
    if (child_ < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw ReadError{error};
    }
    if (child_ == 0) {
        ::close(ends[0]);
        sendCells(fd, ends[1], sheet, rows);
    }
    ::close(ends[1]);
    pipe_ = ends[0];
    int status = FREEXL_OK;
    readExactly(&status, sizeof status);
    if (status != FREEXL_OK) {
        ::close(pipe_);
        pipe_ = -1;
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
        throw Failure{openFailure(status)};
    }
}

FreexlCells::~FreexlCells() {
    stop();
    if (pipe_ >= 0)
        ::close(pipe_);
}

// Ends the process, which may be sending or running on.
void FreexlCells::stop() {
    if (child_ <= 0)
        return;
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
}

void FreexlCells::readExactly(void *into, std::size_t count) {
    auto *at = static_cast<char *>(into);
    while (count > 0) {
        if (from_ == to_) {
            const ssize_t got = ::read(pipe_, buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw ReadError{errno};
            if (got == 0)
                failed();
            from_ = 0;
            to_ = static_cast<std::size_t>(got);
        }
        const std::size_t piece = std::min(count, to_ - from_);
        std::memcpy(at, buffer_.data() + from_, piece);
        from_ += piece, at += piece, count -= piece;
    }
}

// The process ended before it had sent all: how.
void FreexlCells::failed() {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        throw Failure{"damaged, which libfreexl took more than " + std::to_string(kFreexlSeconds) +
                      " s to read"};
    if (WIFSIGNALED(status))
        throw Failure{std::string("damaged, which libfreexl failed on (") +
                      ::strsignal(WTERMSIG(status)) + ")"};
    throw Failure{"damaged, which libfreexl stopped reading"};
}

bool FreexlCells::next(std::uint32_t &row, std::vector<Cell> &cells) {
    cells.clear();
    texts_.clear();
    readExactly(&row, sizeof row);
    if (row == kEndOfRows) {
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
        return false;
    }
    std::uint16_t count = 0;
    readExactly(&count, sizeof count);
    struct Place {
        std::size_t begin, size;
    };
    std::vector<Place> places;
    for (std::uint16_t i = 0; i < count; ++i) {
        Cell cell{0, 0, 0, {}};
        readExactly(&cell.column, sizeof cell.column);
        readExactly(&cell.type, sizeof cell.type);
        Place place{0, 0};
        if (isText(cell.type)) {
            std::uint32_t length = 0;
            readExactly(&length, sizeof length);
            if (length > kMostTextBytes) {
                stop();
                throw Failure{"damaged, which libfreexl reads a text of " + std::to_string(length) +
                              " bytes from"};
            }
            place = {texts_.size(), length};
            texts_.resize(texts_.size() + length);
            readExactly(texts_.data() + place.begin, length);
        } else if (cell.type == FREEXL_CELL_INT) {
            int value = 0;
            readExactly(&value, sizeof value);
            cell.number = value;
        } else {
            readExactly(&cell.number, sizeof cell.number);
        }
        cells.push_back(cell);
        places.push_back(place);
    }
    // The texts are in place once all have come.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (isText(cells[i].type))
            cells[i].text = std::string_view(texts_).substr(places[i].begin, places[i].size);
    return true;
}

} // namespace tovanic::payroll::xls
