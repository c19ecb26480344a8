#include "payroll/input/csv_fields.h"

#include "payroll/input/encodings.h"
#include "payroll/text/shown.h"
#include "payroll/text/size_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovanic::payroll {

namespace {

// Bytes that end a run of plain text in a field that is not quoted, for
// each separator.
using Stops = std::array<bool, 256>;
constexpr Stops stopsWith(unsigned char separator) {
    Stops stops{};
    for (unsigned char c : {separator, static_cast<unsigned char>('"'),
                            static_cast<unsigned char>('\n'), static_cast<unsigned char>('\r')})
        stops[c] = true;
    return stops;
}
constexpr Stops kStopsComma = stopsWith(','), kStopsSemicolon = stopsWith(';'),
                kStopsTab = stopsWith('\t'), kStopsBar = stopsWith('|');

} // namespace

bool isSeparator(char c) {
    return c == ',' || c == ';' || c == '\t' || c == '|';
}

void CsvFields::setSeparator(char separator) {
    separator_ = separator;
    switch (separator) {
    case ';':
        stops_ = kStopsSemicolon.data();
        break;
    case '\t':
        stops_ = kStopsTab.data();
        break;
    case '|':
        stops_ = kStopsBar.data();
        break;
    default:
        separator_ = ',';
        stops_ = kStopsComma.data();
    }
}

void CsvFields::fail(CsvError::Kind kind, std::string_view text, unsigned char byte) const {
    throw CsvError{kind, line_, count_, std::string(text), byte};
}

// Room for `more` fields after the first `count`: the vector only grows,
// so that the records of a batch after its longest are not allocated for.
std::string_view *CsvFields::roomFor(std::size_t count, std::size_t more) {
    if (fields_.size() < count + more) [[unlikely]]
        grow(count + more);
    return fields_.data();
}

void CsvFields::grow(std::size_t size) {
    fields_.resize(std::max(2 * fields_.size(), size));
}

// Most records hold neither quotes nor carriage returns but the one of their
// line end: their fields are the bytes between the separators, as they are. False
// when the record needs parseQuoted.
bool CsvFields::parsePlain(std::string_view bytes) {
    std::string_view content = bytes;
    if (!content.empty() && content.back() == '\n') {
        content.remove_suffix(1);
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
    }
    const char *const begin = content.data();
    const char *const end = begin + content.size();
    const char *fieldBegin = begin;
    const char *p = begin;
    std::size_t count = 0;
    std::string_view *fields = roomFor(0, 17);
    bool ascii = true; // no byte with its high bit set
#if defined(__SSE2__)
    // Sixteen bytes at a look, the stops among them found at once, and
    // whether any is not ASCII: a record's bytes are most of what a row
    // costs to read.
    const __m128i separator = _mm_set1_epi8(separator_);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    __m128i high = _mm_setzero_si128();
    // The bytes from `at`, but for the first `seen` of them.
    const auto look = [&](const char *at, unsigned seen) {
        const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const unsigned unseen = 0xFFFFu << seen;
        const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(bytes16, quote),
                                            _mm_or_si128(_mm_cmpeq_epi8(bytes16, lineFeed),
                                                         _mm_cmpeq_epi8(bytes16, carriageReturn)));
        high = _mm_or_si128(high, bytes16); // bytes seen before are or'ed again: no matter
        if ((static_cast<unsigned>(_mm_movemask_epi8(others)) & unseen) != 0)
            return false;
        fields = roomFor(count, 17);
        for (auto found =
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes16, separator))) &
                 unseen;
             found != 0; found &= found - 1) {
            const char *const stop = at + std::countr_zero(found);
            fields[count++] =
                std::string_view(fieldBegin, static_cast<std::size_t>(stop - fieldBegin));
            fieldBegin = stop + 1;
        }
        return true;
    };
    for (; end - p >= 16; p += 16)
        if (!look(p, 0))
            return false;
    // The last bytes in one look that ends with the record, those looked at
    // already left out.
    if (p != end && content.size() >= 16) {
        if (!look(end - 16, static_cast<unsigned>(16 - (end - p))))
            return false;
        p = end;
    }
    ascii = _mm_movemask_epi8(high) == 0;
#endif
    for (; p < end; ++p) {
        ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
        if (!stops_[static_cast<unsigned char>(*p)])
            continue;
        if (*p != separator_)
            return false;
        fields = roomFor(count, 2);
        fields[count++] = std::string_view(fieldBegin, static_cast<std::size_t>(p - fieldBegin));
        fieldBegin = p + 1;
    }
    // Room for it was made with the field before.
    fields[count++] = std::string_view(fieldBegin, static_cast<std::size_t>(end - fieldBegin));
    count_ = count;
    joined_ = content;

    if (content.size() > kMaxRecordBytes) {
        // Where parseQuoted would stop, which looks after each run of plain
        // bytes: at the first field, not empty, that ends past the limit.
        for (std::size_t i = 0; i < count_; ++i) {
            const std::string_view field = fields_[i];
            if (!field.empty() &&
                static_cast<std::size_t>(field.data() + field.size() - begin) > kMaxRecordBytes) {
                count_ = i;
                fail(CsvError::RecordTooLong, field);
            }
        }
    }
    // Checked per field, as a sequence must not run from one field into the
    // next; most records are ASCII and need nothing more.
    if (!ascii)
        checkUtf8();
    return true;
}

// The first field that is not UTF-8, if any, refused.
void CsvFields::checkUtf8() {
    if (firstInvalidUtf8(joined_) == std::string_view::npos)
        return;
    for (std::size_t i = 0; i < count_; ++i) {
        const std::string_view field = fields_[i];
        const std::size_t bad = firstInvalidUtf8(field);
        if (bad != std::string_view::npos) {
            count_ = i;
            fail(CsvError::NotUtf8, field, static_cast<unsigned char>(field[bad]));
        }
    }
}

// In parseQuoted: the field open is the one in trouble, as far as read.
void CsvFields::failHere(CsvError::Kind kind) const {
    fail(kind, std::string_view(text_).substr(ends_.empty() ? 0 : ends_.back() + 1));
}

void CsvFields::checkLength() const {
    if (text_.size() > kMaxRecordBytes)
        failHere(CsvError::RecordTooLong);
}

void CsvFields::endField() {
    ends_.push_back(text_.size());
    ++count_; // a place for the field, pointed at in endRecord
}

void CsvFields::endRecord() {
    endField();
    std::string_view *const fields = roomFor(0, count_);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        fields[i] = std::string_view(text_).substr(begin, ends_[i] - begin);
        begin = ends_[i] + 1;
    }
    joined_ = text_;
    checkUtf8();
}

// The whole parse, a byte at a time where bytes mean something: quoted
// fields are decoded into text_.
void CsvFields::parseQuoted(std::string_view bytes, bool cut) {
    text_.clear();
    ends_.clear();
    count_ = 0;
    State state = State::FieldStart;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    for (;;) {
        p = takeRun(state, p, end);
        if (p == end)
            return endInput(state, cut);
        if (takeByte(state, *p++))
            return;
    }
}

// The run of bytes up to the next one that means something in the state:
// plain bytes outside quotes, anything but a quote inside them. Returns
// where it stops.
const char *CsvFields::takeRun(State &state, const char *p, const char *end) {
    const char *stop = p;
    if (state == State::Unquoted || state == State::FieldStart) {
        const bool *const stops = stops_;
        while (stop < end && !stops[static_cast<unsigned char>(*stop)])
            ++stop;
        if (stop > p)
            state = State::Unquoted;
    } else if (state == State::Quoted) {
        const void *quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
        stop = quote ? static_cast<const char *>(quote) : end;
    }
    if (stop > p) {
        text_.append(p, static_cast<std::size_t>(stop - p));
        checkLength();
    }
    return stop;
}

// One byte that means something in the state; true when it ends the record.
bool CsvFields::takeByte(State &state, char c) {
    switch (state) {
    case State::FieldStart:
    case State::Unquoted:
        if (c == separator_) {
            endField();
            text_.push_back(separator_);
            state = State::FieldStart;
        } else if (c == '\n') {
            endRecord();
            return true;
        } else if (c == '\r') {
            state = State::CarriageReturn;
        } else if (c == '"') {
            if (state == State::Unquoted)
                failHere(CsvError::QuoteInUnquotedField);
            quoted_ = true;
            state = State::Quoted;
        }
        return false;
    case State::Quoted: // c is the quote that stopped the run
        state = State::QuoteInQuoted;
        return false;
    case State::QuoteInQuoted:
        if (c == '"') {
            text_.push_back('"');
            state = State::Quoted;
            return false;
        }
        if (c == '\r') {
            state = State::CarriageReturn;
            return false;
        }
        if (c != separator_ && c != '\n')
            failHere(CsvError::TextAfterClosingQuote);
        state = State::Unquoted;
        return takeByte(state, c); // after a closing quote as after plain text
    case State::CarriageReturn:
        if (c != '\n')
            failHere(CsvError::BareCarriageReturn);
        endRecord();
        return true;
    }
    return false;
}

// The input ends in the state.
void CsvFields::endInput(State state, bool cut) {
    if (cut)
        failHere(CsvError::RecordTooLong);
    if (state == State::Quoted)
        failHere(CsvError::UnclosedQuote);
    if (state == State::CarriageReturn)
        failHere(CsvError::BareCarriageReturn);
    endRecord();
}

std::string csvErrorText(const CsvError &error, std::string_view columnName) {
    std::string text(columnName);
    text += ": ";
    switch (error.kind) {
    case CsvError::UnclosedQuote:
        return text + "a quoted field has no closing quote before the end of the input";
    case CsvError::QuoteInUnquotedField:
        return text + "a quote inside a field that is not quoted, after " + shown(error.text) +
               " (quote the field and double the quote)";
    case CsvError::TextAfterClosingQuote:
        return text + shown(error.text) + " is followed by text after its closing quote";
    case CsvError::BareCarriageReturn:
        return text + "a carriage return that is not followed by a line feed";
    case CsvError::RecordTooLong:
        return text + "a record longer than " + sizeText(CsvFields::kMaxRecordBytes) +
               " (a quote left open?)";
    case CsvError::NotUtf8:
        break;
    }
    return text + notTextMessage("UTF-8", error.byte);
}

} // namespace tovanic::payroll
