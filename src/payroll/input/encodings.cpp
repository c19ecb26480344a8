/*
 * Tells which encoding a stretch of input is in and hands the input on as UTF-8, converted by
 * iconv. DecodingSource::start has to run before read: it fills held_ with enough bytes to guess
 * from, settles the encoding and opens a conversion unless that is UTF-8. From then on a null
 * iconv_ makes read pass the bytes through as they are, while otherwise convert turns held_ into
 * decoded_, from which read serves its caller.
 */
#include "payroll/input/encodings.h"

#include "payroll/text/ascii.h"
#include "payroll/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace tovanic::payroll {

namespace {

constexpr std::size_t kReadBytes = std::size_t{64} << 10;

iconv_t handle(void *cd) {
    return static_cast<iconv_t>(cd);
}

void *openConversion(const std::string &to, const std::string &from) {
    const iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    // iconv_open reports failure as -1 cast to a handle, not as null; callers here test for null.
    return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void *>(cd);
}

// Whether all of `text` converts from `encoding`; `whole`: a character may
// not be cut short at its end.
bool converts(std::string_view text, const char *encoding, bool whole) {
    void *cd = openConversion("UTF-8", encoding);
    if (!cd)
        return false;
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    char scratch[4096];
    bool good = true;
    while (inLeft > 0) {
        char *out = scratch;
        std::size_t outLeft = sizeof scratch;
        if (::iconv(handle(cd), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            // The scratch buffer is full: iconv has moved `in` on, so the next turn goes on from
            // there and overwrites output nobody needs.
            if (errno == E2BIG)
                continue;
            // EINVAL is a character cut off by the end of the text; any other error means the
            // bytes do not belong to the encoding.
            good = errno == EINVAL && !whole;
            break;
        }
    }
    ::iconv_close(handle(cd));
    return good;
}

} // namespace

std::string notTextMessage(std::string_view encoding, unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return "not " + std::string(encoding) + " text (byte " + hex +
           "); name the file's encoding with --encoding";
}

bool isUtf8Name(std::string_view name) {
    std::string letters;
    for (const char c : name)
        if (c != '-' && c != '_')
            letters += lowerAscii(c);
    return letters == "utf8";
}

bool knownEncoding(const std::string &name) {
    void *from = openConversion("UTF-8", name);
    void *to = openConversion(name, "UTF-8");
    // Both are opened before either is tested, so that a name that works in one direction only
    // still has its handle closed.
    if (from)
        ::iconv_close(handle(from));
    if (to)
        ::iconv_close(handle(to));
    return from && to;
}

std::string guessEncoding(std::string_view start, bool whole) {
    if (start.starts_with("\xEF\xBB\xBF"))
        return "UTF-8";
    if (start.starts_with("\xFF\xFE"))
        return "UTF-16LE";
    if (start.starts_with("\xFE\xFF"))
        return "UTF-16BE";
    // Without a mark, UTF-16 shows in its zero bytes, which text in UTF-8 or
    // GB18030 does not hold: the high byte of every ASCII character (digits,
    // separators, line ends), on the odd bytes for little-endian.
    std::size_t zerosEven = 0, zerosOdd = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (start[i] == '\0')
            ++(i % 2 == 0 ? zerosEven : zerosOdd);
    const std::size_t zeros = zerosEven + zerosOdd;
    // "1,2" and a line feed in UTF-16LE are 8 bytes with 4 zeros, all odd: 4 >= 8 / 8 and 4 >= 4 -
    // 0. Without zeros > 0, a text under 8 bytes with no zeros would pass as UTF-16LE.
    if (zeros >= start.size() / 8 && zeros > 0) {
        if (zerosOdd >= zeros - zeros / 10)
            return "UTF-16LE";
        if (zerosEven >= zeros - zeros / 10)
            return "UTF-16BE";
    }
    // Up to the last line end, which no character of either holds.
    std::string_view lines = start;
    if (!whole) {
        const std::size_t lastEnd = start.rfind('\n');
        if (lastEnd != std::string_view::npos)
            lines = start.substr(0, lastEnd + 1);
    }
    if (firstInvalidUtf8(lines) == std::string_view::npos)
        return "UTF-8";
    const std::string_view first = lines.substr(0, lines.find('\n'));
    const bool ascii = std::all_of(first.begin(), first.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // A first line with valid characters beyond ASCII settles on UTF-8 even though a later line is
    // invalid; a first line of plain ASCII proves nothing.
    if (!ascii && firstInvalidUtf8(first) == std::string_view::npos)
        return "UTF-8";
    // A cut character is forgiven only where `lines` runs to the end of an unfinished start.
    if (converts(lines, "GB18030", whole || lines.size() < start.size()))
        return "GB18030";
    return "UTF-8";
}

DecodingSource::DecodingSource(ByteSource &source, std::string encoding)
    : source_(source), encoding_(std::move(encoding)) {}

DecodingSource::~DecodingSource() {
    if (iconv_)
        ::iconv_close(handle(iconv_));
}

bool DecodingSource::fill() {
    if (atEnd_)
        return false;
    // Bytes already taken are dropped before reading on, so an unfinished character moves to the
    // front and its remaining bytes land right behind it.
    if (heldFrom_ > 0) {
        held_.erase(0, heldFrom_);
        heldFrom_ = 0;
    }
    const std::size_t before = held_.size();
    held_.resize(before + kReadBytes);
    const std::size_t got = source_.read(held_.data() + before, kReadBytes);
    held_.resize(before + got);
    if (got == 0)
        atEnd_ = true;
    return got > 0;
}

void DecodingSource::start() {
    // One read may bring only a few bytes, so this goes on until there is enough to guess from or
    // the input ends.
    while (held_.size() < kGuessBytes && fill()) {
    }
    if (encoding_.empty()) {
        encoding_ = guessEncoding(held_, atEnd_);
        // The mark of UTF-16 says all it has to say.
        if (encoding_.starts_with("UTF-16") &&
            (held_.starts_with("\xFF\xFE") || held_.starts_with("\xFE\xFF")))
            heldFrom_ = 2;
    }
    // The mark is only noted; it stays in held_ and read hands it out.
    utf8Mark_ = isUtf8Name(encoding_) && held_.starts_with("\xEF\xBB\xBF");
    if (isUtf8Name(encoding_))
        return;
    iconv_ = openConversion("UTF-8", encoding_);
    if (!iconv_)
        throw std::invalid_argument("unknown encoding " + encoding_);
}

std::size_t DecodingSource::read(char *into, std::size_t most) {
    if (!iconv_) {
        if (heldFrom_ < held_.size()) {
            const std::size_t count = std::min(most, held_.size() - heldFrom_);
            std::memcpy(into, held_.data() + heldFrom_, count);
            heldFrom_ += count;
            return count;
        }
        // Once held_ is used up, the source writes straight into the caller's buffer.
        return atEnd_ ? 0 : source_.read(into, most);
    }
    // Converted into a buffer of its own and handed out from there, so that
    // a character never has to fit into what is asked for.
    while (decodedFrom_ == decoded_.size()) {
        // Thrown only when decoded_ is used up, so the text before the bad byte reaches the caller
        // first.
        if (failed_)
            throw failure_;
        decoded_.resize(kReadBytes);
        decodedFrom_ = 0;
        const std::size_t count = convert(decoded_.data(), decoded_.size());
        decoded_.resize(count);
        // Must follow convert, which adds the line feeds of this batch to the old line_ itself:
        // with line_ at 5 and two before the bad byte, it reports 7.
        line_ += static_cast<long>(std::count(decoded_.begin(), decoded_.end(), '\n'));
        if (count > 0 || failed_)
            continue;
        if (heldFrom_ == held_.size() && atEnd_)
            return 0;
        // Nothing came out, so held_ is empty or holds part of a character, and more bytes are
        // needed.
        if (!fill() && heldFrom_ < held_.size()) {
            // The input ends inside a character.
            failed_ = true;
            failure_ = {encoding_, line_, static_cast<unsigned char>(held_[heldFrom_])};
        }
    }
    const std::size_t count = std::min(most, decoded_.size() - decodedFrom_);
    std::memcpy(into, decoded_.data() + decodedFrom_, count);
    decodedFrom_ += count;
    return count;
}

// As much of held_ as fits into `into`; 0 when it needs more bytes first.
std::size_t DecodingSource::convert(char *into, std::size_t most) {
    char *in = held_.data() + heldFrom_;
    std::size_t inLeft = held_.size() - heldFrom_;
    char *out = into;
    std::size_t outLeft = most;
    // Only EILSEQ is a failure: on a full buffer or a cut character iconv stops in front of what
    // it could not take, and heldFrom_ keeps that for the next call.
    if (inLeft > 0 &&
        ::iconv(handle(iconv_), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) &&
        errno == EILSEQ) {
        failed_ = true;
        failure_ = {encoding_, line_ + static_cast<long>(std::count(into, out, '\n')),
                    static_cast<unsigned char>(*in)};
    }
    heldFrom_ = static_cast<std::size_t>(in - held_.data());
    return static_cast<std::size_t>(out - into);
}

} // namespace tovanic::payroll
