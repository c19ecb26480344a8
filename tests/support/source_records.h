#pragma once

#include "payroll/input/source_rows.h"

#include <QByteArray>

#include <charconv>

// The records of a source that knows its cells, as a test compares them.

// A record's cells as a line of CSV: texts quoted where they hold a comma,
// a quote or a line break; numbers as the shortest decimal that gives them
// back, a date's and a number's other than General followed by its format
// ("42064 [yyyy-mm-dd]", "[#14]" for a built-in one); truth values as TRUE
// and FALSE.
inline QByteArray recordCellsText(const tovanic::payroll::SourceRows &records, std::size_t i) {
    using tovanic::payroll::CellKind;
    QByteArray line;
    bool first = true;
    for (const tovanic::payroll::StoredCell &stored : records.cellsOf(i)) {
        if (!first)
            line += ',';
        first = false;
        const tovanic::payroll::Cell cell = records.cell(stored);
        if (cell.kind == CellKind::Number || cell.kind == CellKind::Date) {
            char digits[400];
            const char *end =
                std::to_chars(digits, digits + sizeof digits, cell.number, std::chars_format::fixed)
                    .ptr;
            line += QByteArray(digits, end - digits);
            if (cell.kind == CellKind::Date || cell.format != 0) {
                if (cell.format >= records.formats.size())
                    return "a number's format beyond the records' formats";
                const tovanic::payroll::NumberFormat &format = records.formats[cell.format];
                line += " [" +
                        (format.builtIn() ? "#" + QByteArray::number(format.id)
                                          : QByteArray::fromStdString(format.code)) +
                        "]";
            }
        } else if (cell.kind == CellKind::Truth) {
            line += cell.number != 0 ? "TRUE" : "FALSE";
        } else {
            const QByteArray text(cell.text.data(), static_cast<qsizetype>(cell.text.size()));
            const bool quoted = text.contains(',') || text.contains('"') || text.contains('\n') ||
                                text.contains('\r');
            line += quoted ? '"' + QByteArray(text).replace("\"", "\"\"") + '"' : text;
        }
    }
    return line + '\n';
}

// The letter of each cell's kind: . empty, t text, n number, b truth value,
// d date.
inline QByteArray recordKindLetters(const tovanic::payroll::SourceRows &records, std::size_t i) {
    using tovanic::payroll::CellKind;
    QByteArray letters;
    for (const tovanic::payroll::StoredCell &cell : records.cellsOf(i))
        letters += cell.kind == CellKind::Empty    ? '.'
                   : cell.kind == CellKind::Number ? 'n'
                   : cell.kind == CellKind::Truth  ? 'b'
                   : cell.kind == CellKind::Text   ? 't'
                   : cell.kind == CellKind::Date   ? 'd'
                                                   : '?';
    return letters;
}

// The records from the first on, each as "LINE [KINDS] CELLS", then its
// errors as "  COLUMN: WHAT\n".
inline QByteArray describedRecords(const tovanic::payroll::SourceRows &records,
                                   std::size_t first = 0) {
    QByteArray text;
    for (std::size_t i = first; i < records.size(); ++i) {
        text += QByteArray::number(records.line(i)) + " [" + recordKindLetters(records, i) + "] " +
                recordCellsText(records, i);
        for (const tovanic::payroll::SourceRows::CellError &error : records.errors)
            if (error.record == i)
                text += "  " + QByteArray::number(qulonglong(error.column)) + ": " +
                        QByteArray::fromStdString(error.what) + '\n';
    }
    return text;
}

// Every record of the source, read `batch` at a time; `keep`: into the same
// records, which keep the batches before.
inline QByteArray readAllRecords(tovanic::payroll::RecordSource &source, std::size_t batch,
                                 bool keep) {
    tovanic::payroll::SourceRows records;
    QByteArray text;
    for (bool more = true; more;) {
        const std::size_t before = keep ? records.size() : 0;
        if (!keep)
            records.clear();
        more = source.read(records, batch, std::size_t{1} << 20);
        if (records.size() - before > batch)
            return "more records in a batch than asked for";
        text += describedRecords(records, before);
    }
    return text;
}
