/*
 * Formats fields, amounts and counts as CSV and gathers the bytes in one buffer before they go to
 * the descriptor. Each of the three first calls separate(), which places the comma, and then
 * put(), which writes the buffer out when the next piece does not fit. endRecord() ends the line
 * but leaves the bytes buffered until a later put() or flush() writes them.
 */
#include "payroll/csv_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>

namespace tovanic::payroll {

namespace {
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

bool needsQuotes(std::string_view text) {
    for (char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

// write() may take only part of the data, so the loop goes on from the first byte not yet taken.
void writeAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError{errno};
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}
} // namespace

CsvWriter::CsvWriter(int fd) : fd_(fd), buffer_(new char[kBufferBytes]) {}

void CsvWriter::put(const char *bytes, std::size_t size) {
    if (used_ + size > kBufferBytes) {
        // Emptying the buffer first keeps the output in order, even when the new bytes then bypass
        // it.
        flush();
        if (size > kBufferBytes) {
            writeAll(fd_, bytes, size); // a long field: straight through
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes, size);
    used_ += size;
}

void CsvWriter::flush() {
    writeAll(fd_, buffer_.get(), used_);
    used_ = 0;
}

// Leaves recordStarted_ alone, so a field that follows gets a comma only if one came before in the
// record.
void CsvWriter::raw(std::string_view bytes) {
    put(bytes.data(), bytes.size());
}

void CsvWriter::separate() {
    if (recordStarted_)
        put(",", 1);
    // Set for an empty field too: an empty field followed by b gives ",b".
    recordStarted_ = true;
}

void CsvWriter::field(std::string_view text) {
    separate();
    if (!needsQuotes(text)) {
        put(text.data(), text.size());
        return;
    }
    put("\"", 1);
    std::size_t start = 0;
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
         quote = text.find('"', start)) {
        // Copies up to and including the quote, then adds its double: a"b goes out as a", another
        // quote, and b.
        put(text.data() + start, quote + 1 - start);
        put("\"", 1); // the quote doubled
        start = quote + 1;
    }
    put(text.data() + start, text.size() - start);
    put("\"", 1);
}

void CsvWriter::cents(Cents amount) {
    separate();
    char text[32];
    char *end = text;
    // Negating as unsigned also holds for the most negative amount. The sign is written apart
    // because -5 cents has 0 whole units: -0.05.
    std::uint64_t magnitude = static_cast<std::uint64_t>(amount);
    if (amount < 0) {
        *end++ = '-';
        magnitude = 0 - magnitude;
    }
    end = std::to_chars(end, text + sizeof text, magnitude / 100).ptr;
    const auto hundredths = static_cast<unsigned>(magnitude % 100);
    *end++ = '.';
    *end++ = static_cast<char>('0' + hundredths / 10);
    *end++ = static_cast<char>('0' + hundredths % 10);
    put(text, static_cast<std::size_t>(end - text));
}

void CsvWriter::count(int number) {
    separate();
    char text[16];
    const char *end = std::to_chars(text, text + sizeof text, number).ptr;
    put(text, static_cast<std::size_t>(end - text));
}

void CsvWriter::endRecord() {
    put("\n", 1);
    recordStarted_ = false;
}

} // namespace tovanic::payroll
