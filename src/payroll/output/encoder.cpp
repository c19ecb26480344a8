/*
 * Converts UTF-8 text through iconv, keeping two conversions apart. iconv_ carries the output from
 * piece to piece, with pending_ holding the bytes of a character cut at a piece's end. checking_
 * is opened at the first check and reset before each, so that checking a text leaves the output's
 * state alone.
 */
#include "payroll/output/encoder.h"

#include "payroll/text/ascii.h"

#include <cerrno>
#include <iconv.h>
#include <new>
#include <stdexcept>
#include <string_view>

namespace tovanic::payroll {

namespace {

iconv_t handle(void *cd) {
    return static_cast<iconv_t>(cd);
}

void *openConversion(const std::string &to, const std::string &from) {
    const iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    // iconv_open reports failure as -1, turned into null here so that callers can test the
    // pointer.
    return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void *>(cd);
}

} // namespace

bool holdsEveryCharacter(std::string_view encoding) {
    const std::string name = lowerAsciiCopy(encoding);
    // Any other name gives false, even an alias of one of these.
    return name.starts_with("utf") || name.starts_with("ucs") || name == "gb18030";
}

Encoder::Encoder(const std::string &encoding)
    : encoding_(encoding), iconv_(openConversion(encoding, "UTF-8")) {
    if (!iconv_)
        throw std::invalid_argument("unknown encoding " + encoding);
}

Encoder::~Encoder() {
    ::iconv_close(handle(iconv_));
    if (checking_)
        ::iconv_close(handle(checking_));
}

std::size_t Encoder::firstNotHeld(std::string_view text) {
    if (!checking_) {
        checking_ = openConversion(encoding_, "UTF-8");
        if (!checking_)
            throw std::bad_alloc();
    }
    ::iconv(handle(checking_), nullptr, nullptr, nullptr, nullptr); // a fresh start
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    char scratch[256];
    while (inLeft > 0) {
        char *out = scratch;
        std::size_t outLeft = sizeof scratch;
        // E2BIG only means that scratch is full: what it holds is dropped and the loop goes on
        // from in. At any other error in stands at the character that failed, so its distance from
        // the start is the answer.
        if (::iconv(handle(checking_), &in, &inLeft, &out, &outLeft) ==
                static_cast<std::size_t>(-1) &&
            errno != E2BIG)
            return static_cast<std::size_t>(in - text.data());
    }
    return std::string_view::npos;
}

bool Encoder::convert(std::string_view text, std::string &out) {
    std::string joined;
    if (!pending_.empty()) {
        // The kept bytes go before the new ones: C3 kept, then A9 41, is converted as C3 A9 41.
        joined = pending_;
        joined += text;
        text = joined;
        pending_.clear();
    }
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        const std::size_t before = out.size();
        // A first guess, not a limit: 10 bytes left get 36, and E2BIG brings another round with
        // new room.
        const std::size_t room = inLeft * 2 + 16;
        out.resize(before + room);
        char *at = out.data() + before;
        std::size_t outLeft = room;
        const std::size_t result = ::iconv(handle(iconv_), &in, &inLeft, &at, &outLeft);
        out.resize(before + (room - outLeft));
        if (result == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            if (errno == EINVAL) {
                // The input ends inside a character, and in stands at its first byte.
                pending_.assign(in, inLeft);
                return true;
            }
            return false;
        }
    }
    return true;
}

} // namespace tovanic::payroll
