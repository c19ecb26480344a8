/*
 * Picks one reader by the input's kind, builds it inside the caller's PayrollRecords and returns
 * it as a RecordSource. The reference points into that object, so the object must outlive its use.
 * A workbook that is no regular file goes through a PipeCopy first; a text goes through a decoder,
 * whose first bytes are looked at before the CSV reader is put on top of it.
 */
#include "payroll/input/payroll_records.h"

#include "payroll/input/file_kinds.h"
#include "payroll/input/xls/compound_file.h"
#include "payroll/text/errors.h"

namespace tovanic::payroll {

RecordSource &openPayrollRecords(PayrollRecords &records, const RecordsToOpen &input) {
    using Kind = RecordsToOpen::Kind;
    if (input.kind == Kind::Workbook && !input.regularFile) {
        records.copy.emplace(records.file, input.name);
        return records.workbook.emplace(records.copy->fd(), input.name, input.sheet);
    }
    if (input.kind == Kind::Workbook)
        return records.workbook.emplace(input.fd, input.name, input.sheet);
    if (input.kind == Kind::Xls)
        return records.xls.emplace(input.fd, input.name, input.sheet);
    records.decoding.emplace(input.textBytes ? *input.textBytes : records.file,
                             input.encoding.value_or(""));
    records.decoding->start();
    // A workbook given under another name, by its first bytes.
    const std::string_view start = records.decoding->firstBytes();
    // An encoding given by the caller turns off the three checks below, whatever bytes the text
    // begins with.
    const bool guessed = !input.encoding;
    if (guessed && xls::isCompoundFile(start))
        throw DataError{xlsUnderAnotherName(input.name)};
    if (guessed && startsAsOpenDocument(start))
        throw DataError{openDocumentMessage(input.name)};
    if (guessed && startsAsZip(start))
        throw DataError{input.name +
                        ": a zip archive, as a workbook is, not text (a workbook is read "
                        "from a FILE whose name ends in .xlsx)"};
    return records.text.emplace(*records.decoding);
}

} // namespace tovanic::payroll
