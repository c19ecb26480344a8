/*
 * Keeps rows as packed bytes in large blocks and decodes them on demand. add packs a row into
 * packed_, copies it into the last block or a new one, and records its start in rows_ and its line
 * in lines_, so one row number indexes both. Reading begins at start and walks forward through the
 * cells, then the values, since nothing in a row tells where its columns begin. The unpack
 * functions must therefore consume exactly the bytes their pack counterparts wrote.
 */
#include "payroll/session/row_store.h"

#include <algorithm>
#include <cstring>

namespace tovanic::payroll {

namespace {

constexpr int kOffsetBits = 40;

// Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes AC 02, and a
// value below 128 takes one byte.
void putVarint(std::string &out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Moves `at` past the number. Only a byte below 0x80 ends the loop, so `at` must stand where
// putVarint began writing.
std::uint64_t getVarint(const unsigned char *&at) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *at++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
}

void putDouble(std::string &out, double value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

double getDouble(const unsigned char *&at) {
    double value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Zigzag: cents may be negative, and small either way.
std::uint64_t zigzag(std::int64_t value) {
    // The sign moves to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3, which keeps small negative
    // amounts short as varints.
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

void packCell(std::string &out, const Cell &cell) {
    out += static_cast<char>(cell.kind);
    switch (cell.kind) {
    case CellKind::Empty:
        return;
    case CellKind::Field:
    case CellKind::Text:
        putVarint(out, cell.text.size());
        out += cell.text;
        return;
    case CellKind::Number:
    case CellKind::Date:
    case CellKind::Truth:
        putVarint(out, cell.format);
        putDouble(out, cell.number);
        return;
    }
}

Cell unpackCell(const unsigned char *&at) {
    const auto kind = static_cast<CellKind>(*at++);
    switch (kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Field:
    case CellKind::Text: {
        const std::size_t size = getVarint(at);
        const Cell cell(kind, std::string_view(reinterpret_cast<const char *>(at), size));
        at += size;
        return cell;
    }
    case CellKind::Number:
    case CellKind::Date:
    case CellKind::Truth: {
        // Read in a statement of its own: as arguments of one call, the format and the number
        // could be read in either order.
        const auto format = static_cast<std::uint32_t>(getVarint(at));
        return Cell(kind, {}, getDouble(at), format);
    }
    }
    return {};
}

void skipCell(const unsigned char *&at) {
    (void)unpackCell(at);
}

void packValue(std::string &out, const PlanValue &value) {
    out += static_cast<char>(value.kind);
    // A text's value is its PlanText, a whole number too.
    if (value.kind == PlanValue::Kind::Cents || value.kind == PlanValue::Kind::Count ||
        value.kind == PlanValue::Kind::Text)
        putVarint(out, zigzag(value.whole));
    else if (value.kind == PlanValue::Kind::Amount)
        putDouble(out, value.amount);
}

PlanValue unpackValue(const unsigned char *&at) {
    PlanValue value{};
    value.kind = static_cast<PlanValue::Kind>(*at++);
    if (value.kind == PlanValue::Kind::Cents || value.kind == PlanValue::Kind::Count ||
        value.kind == PlanValue::Kind::Text)
        value.whole = unzigzag(getVarint(at));
    else if (value.kind == PlanValue::Kind::Amount)
        value.amount = getDouble(at);
    return value;
}

} // namespace

// The spans must hold cellsPerRow_ cells and valuesPerRow_ values: no counts are packed, and the
// readers walk by those two numbers.
void RowStore::add(std::span<const Cell> cells, std::span<const PlanValue> values, long line) {
    packed_.clear();
    for (const Cell &cell : cells)
        packCell(packed_, cell);
    for (const PlanValue &value : values)
        packValue(packed_, value);
    // empty() is tested first because back() needs a block. What is left of the old block stays
    // unused.
    if (blocks_.empty() || used_ + packed_.size() > blockSizes_.back()) {
        // A row never straddles two blocks; one longer than a block has its own.
        const std::size_t size = std::max(kBlockBytes, packed_.size());
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
        blockSizes_.push_back(size);
        used_ = 0;
    }
    std::memcpy(blocks_.back().get() + used_, packed_.data(), packed_.size());
    // Block 2, offset 100 is stored as (2 << 40) | 100. used_ must still be the row's start here,
    // so it grows only afterwards.
    rows_.push_back((static_cast<std::uint64_t>(blocks_.size() - 1) << kOffsetBits) | used_);
    lines_.push_back(line);
    used_ += packed_.size();
}

const unsigned char *RowStore::start(std::size_t row) const {
    const std::uint64_t at = rows_[row];
    return blocks_[at >> kOffsetBits].get() + (at & ((std::uint64_t{1} << kOffsetBits) - 1));
}

void RowStore::unpack(std::size_t row, Row &into) const {
    const unsigned char *at = start(row);
    into.cells.resize(cellsPerRow_);
    for (Cell &cell : into.cells)
        cell = unpackCell(at);
    into.values.resize(valuesPerRow_);
    for (PlanValue &value : into.values)
        value = unpackValue(at);
}

Cell RowStore::cell(std::size_t row, std::size_t column) const {
    const unsigned char *at = start(row);
    for (std::size_t k = 0; k < column; ++k)
        skipCell(at);
    return unpackCell(at);
}

PlanValue RowStore::value(std::size_t row, std::size_t k) const {
    const unsigned char *at = start(row);
    // Values lie behind the cells, so every cell is passed first, even for k = 0.
    for (std::size_t i = 0; i < cellsPerRow_; ++i)
        skipCell(at);
    for (std::size_t i = 0; i < k; ++i)
        (void)unpackValue(at);
    return unpackValue(at);
}

// Blocks count at full size and the two vectors by capacity, filled or not; packed_ and the block
// lists are left out.
std::size_t RowStore::heldBytes() const {
    std::size_t bytes = rows_.capacity() * sizeof(std::uint64_t) + lines_.capacity() * sizeof(long);
    for (const std::size_t size : blockSizes_)
        bytes += size;
    return bytes;
}

} // namespace tovanic::payroll
