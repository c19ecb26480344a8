#include "payroll/output/encoder.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace tovanic::payroll {

namespace {

iconv_t handle(void *cd) {
    return static_cast<iconv_t>(cd);
}

void *openConversion(const std::string &to, const std::string &from) {
    const iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void *>(cd);
}

} // namespace

Encoder::Encoder(const std::string &encoding) : iconv_(openConversion(encoding, "UTF-8")) {
    if (!iconv_)
        throw std::invalid_argument("unknown encoding " + encoding);
}

Encoder::~Encoder() {
    ::iconv_close(handle(iconv_));
}

bool Encoder::convert(std::string_view text, std::string &out) {
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_;
        joined += text;
        text = joined;
        pending_.clear();
    }
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        const std::size_t before = out.size();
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
                pending_.assign(in, inLeft);
                return true;
            }
            return false;
        }
    }
    return true;
}

} // namespace tovanic::payroll
