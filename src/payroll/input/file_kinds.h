#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

// What an input is by its first bytes, where they say that it is no text,
// and the messages that say so and what to do. An .xls is a compound file,
// as a workbook encrypted with a password is; an .xlsx and an .ods are zip
// archives, an .ods with its first entry `mimetype` stored as it is.

bool startsAsZip(std::string_view start);
// A zip archive whose first entry is `mimetype`, as an OpenDocument file's is.
bool startsAsOpenDocument(std::string_view start);
// The text of an OpenDocument file's `mimetype`, as a spreadsheet's is.
bool isSpreadsheetMimeType(std::string_view mimeType);

// "pay.csv: an Excel 97–2003 workbook (.xls): ..."
std::string xlsUnderAnotherName(std::string_view inputName);
// "pay.csv: an OpenDocument spreadsheet (.ods), which cannot be read: ..."
std::string openDocumentMessage(std::string_view inputName);
// "pay.xlsx: an encrypted workbook, ..."
std::string encryptedMessage(std::string_view inputName);

} // namespace tovanic::payroll
