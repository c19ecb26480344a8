#pragma once

#include "payroll/input/byte_source.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// Input that is not text in its encoding: the line (1 first) the byte is on
// and the byte.
struct DecodeError {
    std::string encoding;
    long line;
    unsigned char byte;
};

// What a message says of input that is not text in `encoding`: "not UTF-8
// text (byte 0xFF); name the file's encoding with --encoding".
std::string notTextMessage(std::string_view encoding, unsigned char byte);

// Whether a name is one of UTF-8's ("UTF-8", "utf8").
bool isUtf8Name(std::string_view name);
// Whether text can be converted from the encoding NAME to UTF-8 and back.
bool knownEncoding(const std::string &name);

// What the start of an input says it is: "UTF-16LE" or "UTF-16BE" after a
// byte-order mark, or without one when its zero bytes (an eighth of the
// bytes or more) lie on the odd or the even bytes; "UTF-8" when it is UTF-8 (a mark or not), or
// when its first line is UTF-8 and not only ASCII; else "GB18030" when it is that; else "UTF-8" all
// the same, to be told byte by byte. `whole`: the start is all of the input, else it may end inside
// a character.
std::string guessEncoding(std::string_view start, bool whole);

// The input as UTF-8, for the record splitter: UTF-8 handed over as read,
// any other encoding converted with iconv. start() finds the encoding, when
// none is given, from the first block.
class DecodingSource : public ByteSource {
  public:
    // The bytes looked at to guess the encoding.
    static constexpr std::size_t kGuessBytes = std::size_t{64} << 10;

    // encoding empty: guessed. The source must outlive this one.
    DecodingSource(ByteSource &source, std::string encoding);
    ~DecodingSource() override;
    DecodingSource(const DecodingSource &) = delete;
    DecodingSource &operator=(const DecodingSource &) = delete;

    // Reads the first block and settles the encoding. Throws ReadError.
    void start();
    // The input's encoding, as start() settled it.
    const std::string &encoding() const { return encoding_; }
    // After start(): the input is UTF-8 and starts with a byte-order mark,
    // which the record splitter skips.
    bool utf8Mark() const { return utf8Mark_; }
    // After start(), before any read: the first bytes of the input, as read.
    std::string_view firstBytes() const { return std::string_view(held_).substr(heldFrom_); }
    // Throws ReadError and DecodeError; the text before a bad byte is
    // handed over first.
    std::size_t read(char *into, std::size_t most) override;

  private:
    bool fill(); // more bytes in held_; false at the end of the input
    std::size_t convert(char *into, std::size_t most);

    ByteSource &source_;
    std::string encoding_;
    void *iconv_ = nullptr; // iconv_t; null: handed over as read
    std::string held_;      // bytes read, not yet handed over or converted
    std::size_t heldFrom_ = 0;
    std::string decoded_; // converted, not yet handed over from decodedFrom_
    std::size_t decodedFrom_ = 0;
    bool atEnd_ = false;
    bool utf8Mark_ = false;
    bool failed_ = false; // a DecodeError is due once the text before it is out
    DecodeError failure_{};
    long line_ = 1; // of the text handed over, where it has got to
};

} // namespace tovanic::payroll
