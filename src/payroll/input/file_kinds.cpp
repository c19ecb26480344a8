/*
 * Tells zip archives and OpenDocument files by fixed bytes at the start of an input, and words the
 * messages for workbooks that cannot be taken as they are; a start too short to decide is no
 * match.
 */
#include "payroll/input/file_kinds.h"

#include <cstddef>

namespace tovanic::payroll {

namespace {

// A zip entry's local header: the name's length at 26, the extra field's
// at 28, the name at 30.
constexpr std::size_t kNameAt = 30;
constexpr std::string_view kMimeTypeEntry = "mimetype";

// Low byte first, as zip stores numbers: 08 00 gives 8. The caller ensures that at + 1 is inside.
std::size_t u16At(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

} // namespace

bool startsAsZip(std::string_view start) {
    return start.starts_with("PK\x03\x04");
}

bool startsAsOpenDocument(std::string_view start) {
    // The size check, 30 + 8 = 38 bytes, must precede the reads after it. Comparing the length too
    // keeps out longer names such as "mimetypes".
    return startsAsZip(start) && start.size() >= kNameAt + kMimeTypeEntry.size() &&
           u16At(start, 26) == kMimeTypeEntry.size() &&
           start.substr(kNameAt, kMimeTypeEntry.size()) == kMimeTypeEntry;
}

bool isSpreadsheetMimeType(std::string_view mimeType) {
    // Only the beginning is compared, so a template's type, which adds "-template", passes too.
    return mimeType.starts_with("application/vnd.oasis.opendocument.spreadsheet");
}

std::string xlsUnderAnotherName(std::string_view inputName) {
    return std::string(inputName) +
           ": an Excel 97–2003 workbook (.xls): name it with the ending .xls, or save it as .xlsx";
}

std::string openDocumentMessage(std::string_view inputName) {
    return std::string(inputName) + ": an OpenDocument spreadsheet (.ods), which cannot be read: "
                                    "save it as .xlsx or CSV";
}

std::string encryptedMessage(std::string_view inputName) {
    return std::string(inputName) +
           ": an encrypted workbook, which cannot be read (save it without a password)";
}

} // namespace tovanic::payroll
