#include "payroll/input/workbook/sheet_places.h"

#include "payroll/input/sheet_choice.h"
#include "payroll/input/source_rows.h"
#include "payroll/text/ascii.h"

#include <charconv>

namespace tovanic::payroll::workbook {

std::string columnLetters(std::size_t column) {
    std::string letters;
    for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

Reference parseReference(std::string_view text, std::size_t &column, long &row) {
    std::size_t letters = 0;
    std::size_t value = 0;
    for (; letters < text.size(); ++letters) {
        char c = text[letters];
        c = lowerAscii(c);
        if (c < 'a' || c > 'z')
            break;
        if (value <= kColumns)
            value = value * 26 + static_cast<std::size_t>(c - 'a' + 1);
    }
    const std::string_view digits = text.substr(letters);
    long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (letters == 0 || digits.empty() || digits.front() < '1' || digits.front() > '9' ||
        error != std::errc() || end != digits.data() + digits.size() || number > kRows)
        return Reference::Malformed;
    if (value > kColumns)
        return Reference::BeyondColumns;
    column = value - 1;
    row = number;
    return Reference::Good;
}

std::string sheetPlace(std::string_view sheet, long line, std::size_t column) {
    std::string place = sheetNameInPlace(sheet);
    place += '!';
    if (column == kNoColumn) {
        place += std::to_string(line) + ':' + std::to_string(line);
    } else {
        place += columnLetters(column);
        place += std::to_string(line);
    }
    return place;
}

} // namespace tovanic::payroll::workbook
