// The reader finds whole records in blocks of any size and hands them over;
// the fields of each are parsed from its bytes. Inputs are read in memory,
// in blocks and pieces small enough that records and line ends fall across
// them, and in batches of two records.
#include "payroll/csv_fields.h"
#include "payroll/csv_reader.h"

#include <QByteArray>
#include <QtTest>

#include <string>

using namespace tovanic::payroll;

class TestCsvReader : public QObject {
    Q_OBJECT

  private slots:
    void recordsAndErrorsInAnyBlocks_data();
    void recordsAndErrorsInAnyBlocks();
    void longRecords_data();
    void longRecords();
    void batchesAreCutByRowsAndBytes();
};

namespace {

const char *kindName(CsvError::Kind kind) {
    switch (kind) {
    case CsvError::UnclosedQuote:
        return "unclosed quote";
    case CsvError::QuoteInUnquotedField:
        return "quote in unquoted field";
    case CsvError::TextAfterClosingQuote:
        return "text after closing quote";
    case CsvError::BareCarriageReturn:
        return "bare carriage return";
    case CsvError::RecordTooLong:
        return "too long";
    case CsvError::NotUtf8:
        break;
    }
    return "not UTF-8";
}

// Every record as "LINE:FIELD|FIELD|...\n" (a line feed inside a field as
// "\n"), a record after empty lines marked "(after empty line N)", up to the
// first error, which ends the text as "LINE: error KIND in field N" and the
// field as far as read, or the byte that is not UTF-8.
// With `sizes`, a field longer than 1000 bytes is given as "<SIZE>", and an
// error without the text.
QByteArray readAll(const QByteArray &input, std::size_t blockBytes, std::size_t piece,
                   bool sizes = false) {
    MemorySource source(std::string_view(input.constData(), input.size()), piece);
    CsvReader reader(source, blockBytes);
    CsvFields fields;
    QByteArray text;
    for (bool more = true; more;) {
        RawRecords records;
        more = reader.read(records, 2, 1 << 20);
        for (std::size_t i = 0; i < records.size(); ++i) {
            try {
                fields.parse(records.record(i), records.line(i), records.cut(i));
            } catch (const CsvError &error) {
                text += QByteArray::number(error.line) + ": error " + kindName(error.kind) +
                        " in field " + QByteArray::number(qulonglong(error.field));
                if (error.kind == CsvError::NotUtf8)
                    text += " at 0x" + QByteArray::number(error.byte, 16).toUpper();
                else if (!error.text.empty() && !sizes)
                    text += " after \"" + QByteArray::fromStdString(error.text) + '"';
                return text;
            }
            text += QByteArray::number(fields.line()) + ':';
            for (std::size_t k = 0; k < fields.fieldCount(); ++k) {
                if (k > 0)
                    text += '|';
                const std::string_view field = fields.field(k);
                if (sizes && field.size() > 1000)
                    text += '<' + QByteArray::number(qulonglong(field.size())) + '>';
                else
                    text += QByteArray(field.data(), qsizetype(field.size())).replace('\n', "\\n");
            }
            if (records.emptyLineBefore != 0 && i + 1 == records.size())
                text += " (after empty line " + QByteArray::number(records.emptyLineBefore) + ')';
            text += '\n';
        }
    }
    return text;
}

} // namespace

void TestCsvReader::recordsAndErrorsInAnyBlocks_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("records");

    QTest::newRow("empty input") << QByteArray() << QByteArray();
    QTest::newRow("two records") << QByteArray("a,b\nc,d\n") << QByteArray("1:a|b\n2:c|d\n");
    QTest::newRow("no line end at the end") << QByteArray("a,b\nc") << QByteArray("1:a|b\n2:c\n");
    QTest::newRow("CRLF") << QByteArray("a,b\r\nc\r\n") << QByteArray("1:a|b\n2:c\n");
    QTest::newRow("empty fields") << QByteArray(",\n,,x\n") << QByteArray("1:|\n2:||x\n");
    QTest::newRow("quoted comma and doubled quote")
        << QByteArray("\"x,\"\"y\",z\n\"\"\n") << QByteArray("1:x,\"y|z\n2:\n");
    QTest::newRow("line feed inside quotes") << QByteArray("\"a\nb\",c\r\nd\n\"\n\n\"\ne\n")
                                             << QByteArray("1:a\\nb|c\n3:d\n4:\\n\\n\n7:e\n");
    QTest::newRow("CRLF inside quotes kept")
        << QByteArray("\"a\r\nb\"\n") << QByteArray("1:a\r\\nb\n");
    QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF"
                                                           "a\nb\n")
                                             << QByteArray("1:a\n2:b\n");
    QTest::newRow("nothing but a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray();
    QTest::newRow("a byte-order mark later is text")
        << QByteArray("a\n\xEF\xBB\xBF\n") << QByteArray("1:a\n2:\xEF\xBB\xBF\n");
    QTest::newRow("first record empty") << QByteArray("\na\n") << QByteArray("1:\n2:a\n");
    QTest::newRow("empty last lines left out")
        << QByteArray("a\nb\n\n\r\n\n") << QByteArray("1:a\n2:b\n");
    QTest::newRow("a record after empty lines is the last")
        << QByteArray("a\n\r\n\nb\nc\n") << QByteArray("1:a\n4:b (after empty line 2)\n");
    QTest::newRow("UTF-8 text") << QByteArray("张三,\"李,四\"\n") << QByteArray("1:张三|李,四\n");

    QTest::newRow("quote inside an unquoted field")
        << QByteArray("x\nab\"c\"\n")
        << QByteArray("1:x\n2: error quote in unquoted field in field 0 after \"ab\"");
    QTest::newRow("text after the closing quote")
        << QByteArray("x,\"a\"\"b\"c\n")
        << QByteArray("1: error text after closing quote in field 1 after \"a\"b\"");
    QTest::newRow("carriage return alone")
        << QByteArray("a\rb\n")
        << QByteArray("1: error bare carriage return in field 0 after \"a\"");
    QTest::newRow("carriage return at the end of the input")
        << QByteArray("x\na,b\r")
        << QByteArray("1:x\n2: error bare carriage return in field 1 after \"b\"");
    QTest::newRow("quote left open")
        << QByteArray("a\n\"b\nc,d\n")
        << QByteArray("1:a\n2: error unclosed quote in field 0 after \"b\nc,d\n\"");
    QTest::newRow("not UTF-8 in the second field")
        << QByteArray("ab,c\xC3(\n") << QByteArray("1: error not UTF-8 in field 1 at 0xC3");
    QTest::newRow("overlong form")
        << QByteArray("\xC0\xAF\n") << QByteArray("1: error not UTF-8 in field 0 at 0xC0");
    QTest::newRow("sequence cut by a comma")
        << QByteArray("\xE5\xBC,\xA0\n") << QByteArray("1: error not UTF-8 in field 0 at 0xE5");
    QTest::newRow("not UTF-8 inside quotes")
        << QByteArray("a\n\"x,\xFF\"\n")
        << QByteArray("1:a\n2: error not UTF-8 in field 0 at 0xFF");
    QTest::newRow("part of a byte-order mark is text")
        << QByteArray("\xEF\xBBx\n") << QByteArray("1: error not UTF-8 in field 0 at 0xEF");
    QTest::newRow("bad record after empty lines")
        << QByteArray("a\n\n\"b\n")
        << QByteArray("1:a\n3: error unclosed quote in field 0 after \"b\n\"");
}

void TestCsvReader::recordsAndErrorsInAnyBlocks() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, records);
    const std::size_t whole = static_cast<std::size_t>(-1);
    // Blocks of 4 bytes and more, read whole or in pieces of 1 to 3 bytes.
    for (const std::size_t block : {std::size_t{4}, std::size_t{5}, std::size_t{7}, std::size_t{16},
                                    CsvReader::kBlockBytes}) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, whole}) {
            const QByteArray read = readAll(input, block, piece);
            if (read != records)
                qWarning("blocks of %zu bytes, pieces of %zu", block, piece);
            QCOMPARE(read, records);
        }
    }
}

void TestCsvReader::longRecords_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("records"); // as readAll gives them, the long field as its size
    const int most = int(CsvFields::kMaxRecordBytes);
    const QByteArray tooLong = QByteArray(most + 1, 'x');

    QTest::newRow("just at the limit") << QByteArray(most - 2, 'x') + ",y\nz\n"
                                       << QByteArray("1:<1048574>|y\n2:z\n");
    QTest::newRow("one byte more") << "a\n" + tooLong + "\n"
                                   << QByteArray("1:a\n2: error too long in field 0");
    QTest::newRow("past the limit in the third field")
        << "a,b," + tooLong << QByteArray("1: error too long in field 2");
    // Doubled quotes take twice the bytes of the field they make.
    QTest::newRow("bytes past the limit, the field not")
        << '"' + QByteArray(2 * (most - 8), '"') + "\"\nz\n"
        << QByteArray("1:<1048568>\n2:z\n");
    // The reader holds no more than the start of the record.
    QTest::newRow("quote left open before 5 MiB") << "a,\"" + QByteArray(5 << 20, 'y') + '\n'
                                                  << QByteArray("1: error too long in field 1");
}

void TestCsvReader::longRecords() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, records);
    for (const std::size_t block : {std::size_t{1000}, CsvReader::kBlockBytes})
        QCOMPARE(readAll(input, block, static_cast<std::size_t>(-1), true), records);
}

// A batch ends after as many records as asked, or once it holds as many bytes
// as asked; the records follow on in the next.
void TestCsvReader::batchesAreCutByRowsAndBytes() {
    const QByteArray input = "ab\ncd\nef\ngh\nij\n";
    MemorySource source(std::string_view(input.constData(), input.size()), 5);
    CsvReader reader(source, 4);
    RawRecords records;
    QVERIFY(reader.read(records, 3, 100));
    QCOMPARE(records.size(), std::size_t{3});
    QCOMPARE(QByteArray::fromStdString(records.bytes), QByteArray("ab\ncd\nef\n"));
    records.clear();
    QVERIFY(reader.read(records, 100, 4)); // "gh\n" holds 3 bytes, "ij\n" makes 6
    QCOMPARE(records.size(), std::size_t{2});
    QCOMPARE(records.record(1), std::string_view("ij\n"));
    QCOMPARE(records.line(1), 5L);
    records.clear();
    QVERIFY(!reader.read(records, 100, 100));
    QCOMPARE(records.size(), std::size_t{0});
}

QTEST_APPLESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
