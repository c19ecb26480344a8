// The reader finds whole records in blocks of any size and hands them over;
// the fields of each are parsed from its bytes. Inputs are read in memory,
// in blocks and pieces small enough that records and line ends fall across
// them, and in batches of two records.
#include "payroll/input/csv_fields.h"
#include "payroll/input/csv_reader.h"
#include "payroll/input/encodings.h"
#include "payroll/text/shown.h"

#include <QByteArray>
#include <QtTest>

#include <string>

using namespace tovanic::payroll;

// QtTest runs a slot once for each row that the slot of the same name ending in _data has added.
// The two slots without such a table, for batches and for bad text, hold their input themselves.
// The first two tests share readAll, which turns everything the reader and the field parser give
// into one text to compare.
class TestCsvReader : public QObject {
    Q_OBJECT

  private slots:
    void recordsAndErrorsInAnyBlocks_data();
    void recordsAndErrorsInAnyBlocks();
    void longRecords_data();
    void longRecords();
    void batchesAreCutByRowsAndBytes();
    void encodingsAreGuessed_data();
    void encodingsAreGuessed();
    void decodingInAnyPieces_data();
    void decodingInAnyPieces();
    void cellsInMessagesStayOnOneLine_data();
    void cellsInMessagesStayOnOneLine();
    void badTextIsToldWithItsLine();
};

namespace {

// These words are part of the texts expected in the tables below, so a change here must be made
// there too. NotUtf8 leaves the switch for the last return, which gives the function a value on
// every path.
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
    // The records of a batch are written out before `more` is looked at again, so records that
    // arrive together with the last answer are not lost.
    for (bool more = true; more;) {
        // A new object for each batch, so nothing of the batch before is left in it and no clear()
        // is needed.
        SourceRows records;
        // At most two records at a time, so an input of three already needs a second batch. The
        // line numbers must carry on across the two.
        more = reader.read(records, 2, 1 << 20);
        for (std::size_t i = 0; i < records.size(); ++i) {
            try {
                fields.parse(records.record(i), records.line(i), records.cut(i));
            } catch (const CsvError &error) {
                text += QByteArray::number(error.line) + ": error " + kindName(error.kind) +
                        " in field " + QByteArray::number(qulonglong(error.field));
                // A bad byte is shown as a number, as in "at 0xC3", because the byte itself would
                // make the expected text hard to read. The other kinds show the field as far as it
                // was read.
                if (error.kind == CsvError::NotUtf8)
                    text += " at 0x" + QByteArray::number(error.byte, 16).toUpper();
                else if (!error.text.empty() && !sizes)
                    text += " after \"" + QByteArray::fromStdString(error.text) + '"';
                // Records before the bad one are already in the text and stay there; later ones
                // are not parsed, even those of the same batch.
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
            // The mark belongs to the batch, not to a record, and goes to the last record in it. A
            // value of 0 means that no empty line came before.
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
    // Inside quotes a comma is text and two quotes make one, so the first field is x,"y with a
    // single quote. The second record is a pair of quotes alone, which gives one empty field.
    QTest::newRow("quoted comma and doubled quote")
        << QByteArray("\"x,\"\"y\",z\n\"\"\n") << QByteArray("1:x,\"y|z\n2:\n");
    QTest::newRow("line feed inside quotes") << QByteArray("\"a\nb\",c\r\nd\n\"\n\n\"\ne\n")
                                             << QByteArray("1:a\\nb|c\n3:d\n4:\\n\\n\n7:e\n");
    // Only the line feed is rewritten by readAll; the carriage return stands in the expected text
    // as the byte itself.
    QTest::newRow("CRLF inside quotes kept")
        << QByteArray("\"a\r\nb\"\n") << QByteArray("1:a\r\\nb\n");
    // The literal is split after the mark because a hexadecimal escape takes every hexadecimal
    // digit that follows, and the letter a is one.
    QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF"
                                                           "a\nb\n")
                                             << QByteArray("1:a\n2:b\n");
    QTest::newRow("nothing but a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray();
    QTest::newRow("a byte-order mark later is text")
        << QByteArray("a\n\xEF\xBB\xBF\n") << QByteArray("1:a\n2:\xEF\xBB\xBF\n");
    // An empty first line is a record with one empty field. Empty lines after a record are treated
    // differently, as the next two rows show.
    QTest::newRow("first record empty") << QByteArray("\na\n") << QByteArray("1:\n2:a\n");
    QTest::newRow("empty last lines left out")
        << QByteArray("a\nb\n\n\r\n\n") << QByteArray("1:a\n2:b\n");
    QTest::newRow("a record after empty lines is the last")
        << QByteArray("a\n\r\n\nb\nc\n") << QByteArray("1:a\n4:b (after empty line 2)\n");
    QTest::newRow("UTF-8 text") << QByteArray("张三,\"李,四\"\n") << QByteArray("1:张三|李,四\n");

    // Records longer than sixteen bytes, which are looked at sixteen at a time.
    QTest::newRow("long record, fields across sixteen bytes")
        << QByteArray("abcdefghijklmno,p,,qrstuvwxyz0123456789,\n")
        << QByteArray("1:abcdefghijklmno|p||qrstuvwxyz0123456789|\n");
    QTest::newRow("long record, separators in its last bytes")
        << QByteArray("abcdefghijklmnop,q,r\n") << QByteArray("1:abcdefghijklmnop|q|r\n");
    // The comma is at offset 5 of 21 bytes, so it lies both in the first sixteen and in the last
    // sixteen. Counted twice, it would add a field.
    QTest::newRow("long record, a separator in bytes looked at twice")
        << QByteArray("abcde,ghijklmnopqrst\n") << QByteArray("1:abcde|ghijklmnopqrst\n");
    // The carriage return is at offset 17, past the first sixteen bytes, and no line feed follows
    // it, so it is not part of a line end.
    QTest::newRow("long record, a carriage return in its last bytes")
        << QByteArray("abcdefghijklmnopq\rr\n")
        << QByteArray("1: error bare carriage return in field 0 after \"abcdefghijklmnopq\"");
    // 39 commas make 40 fields. The record of one field after it shows that none of the 40 is left
    // over when the same CsvFields is used again.
    QTest::newRow("forty empty fields, then a record of one")
        << QByteArray(39, ',') + "\nx\n"
        << "1:" + QByteArray(39, '|') + "\n2:x\n";
    QTest::newRow("not UTF-8 in the 16th byte")
        << QByteArray("abcdefghijklmno\xFF\n")
        << QByteArray("1: error not UTF-8 in field 0 at 0xFF");
    QTest::newRow("not UTF-8 in the 8th byte")
        << QByteArray("abcdefg\xFF\n") << QByteArray("1: error not UTF-8 in field 0 at 0xFF");
    QTest::newRow("not UTF-8 in the last bytes of a long record")
        << QByteArray("abcdefghijklmnopqrs,\xE9\n")
        << QByteArray("1: error not UTF-8 in field 1 at 0xE9");
    QTest::newRow("UTF-8 in the last bytes of a long record")
        << QByteArray("abcdefghijklmnopq,张三\n") << QByteArray("1:abcdefghijklmnopq|张三\n");
    QTest::newRow("long record, a quoted field after sixteen bytes")
        << QByteArray("abcdefghijklmnopq,\"r,s\",t\n") << QByteArray("1:abcdefghijklmnopq|r,s|t\n");
    QTest::newRow("long record, a quote inside a field after sixteen bytes")
        << QByteArray("abcdefghijklmnopq,ab\"c\n")
        << QByteArray("1: error quote in unquoted field in field 1 after \"ab\"");
    QTest::newRow("quote inside an unquoted field")
        << QByteArray("x\nab\"c\"\n")
        << QByteArray("1:x\n2: error quote in unquoted field in field 0 after \"ab\"");
    // The text in the error is the field with its quotes undone: the doubled quote has become one,
    // and the c after the closing quote is not in it.
    QTest::newRow("text after the closing quote")
        << QByteArray("x,\"a\"\"b\"c\n")
        << QByteArray("1: error text after closing quote in field 1 after \"a\"b\"");
    QTest::newRow("carriage return alone")
        << QByteArray("a\rb\n")
        << QByteArray("1: error bare carriage return in field 0 after \"a\"");
    // At the end of a block a carriage return may still be the first half of a line end, so the
    // reader has to wait for the next byte. Here the input has no next byte, and it is an error.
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
    // A comma separates fields even in the middle of a sequence, since no byte of a longer UTF-8
    // sequence equals an ASCII one. Field 0 is thus E5 BC without its third byte, and the error
    // names its first byte.
    QTest::newRow("sequence cut by a comma")
        << QByteArray("\xE5\xBC,\xA0\n") << QByteArray("1: error not UTF-8 in field 0 at 0xE5");
    QTest::newRow("not UTF-8 inside quotes")
        << QByteArray("a\n\"x,\xFF\"\n")
        << QByteArray("1:a\n2: error not UTF-8 in field 0 at 0xFF");
    // Only the whole mark of three bytes is skipped. EF BB followed by x stays in the field and is
    // refused there.
    QTest::newRow("part of a byte-order mark is text")
        << QByteArray("\xEF\xBBx\n") << QByteArray("1: error not UTF-8 in field 0 at 0xEF");
    QTest::newRow("bad record after empty lines")
        << QByteArray("a\n\n\"b\n")
        << QByteArray("1:a\n3: error unclosed quote in field 0 after \"b\n\"");
}

void TestCsvReader::recordsAndErrorsInAnyBlocks() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, records);
    // The largest value of the type, more than any input here holds, so a piece of this size is
    // the whole input.
    const std::size_t whole = static_cast<std::size_t>(-1);
    // Blocks of 4 bytes and more, read whole or in pieces of 1 to 3 bytes.
    for (const std::size_t block : {std::size_t{4}, std::size_t{5}, std::size_t{7}, std::size_t{16},
                                    CsvReader::kBlockBytes}) {
        // Fifteen pairs of sizes for each row. The result must be the same for all of them,
        // wherever a quote, a line end or a byte-order mark is cut.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, whole}) {
            const QByteArray read = readAll(input, block, piece);
            // The comparison shows only the two texts and leaves the slot at the first difference,
            // so the sizes that led to it are told before.
            if (read != records)
                qWarning("blocks of %zu bytes, pieces of %zu", block, piece);
            QCOMPARE(read, records);
        }
    }
}

// The limit is 1048576 bytes, and the rows lie close to either side of it. In the row of doubled
// quotes, 2 * 1048568 bytes between the outer quotes make a field of 1048568, which is still
// within it.
void TestCsvReader::longRecords_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("records"); // as readAll gives them, the long field as its size
    const int most = int(CsvFields::kMaxRecordBytes);
    const QByteArray tooLong = QByteArray(most + 1, 'x');

    // The x's, the comma and the y come to exactly the limit. The line feed is one byte more and
    // the record is still accepted, so the line end is not counted.
    QTest::newRow("just at the limit") << QByteArray(most - 2, 'x') + ",y\nz\n"
                                       << QByteArray("1:<1048574>|y\n2:z\n");
    QTest::newRow("one byte more") << "a\n" + tooLong + "\n"
                                   << QByteArray("1:a\n2: error too long in field 0");
    // There is no line end after the long field: the error must come from the length alone. Fields
    // are counted from 0, so the third is field 2.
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
    // Sizes are asked for in place of the fields, as a failed comparison would otherwise print a
    // megabyte of x's.
    for (const std::size_t block : {std::size_t{1000}, CsvReader::kBlockBytes})
        QCOMPARE(readAll(input, block, static_cast<std::size_t>(-1), true), records);
}

// A batch ends after as many records as asked, or once it holds as many bytes
// as asked; the records follow on in the next.
void TestCsvReader::batchesAreCutByRowsAndBytes() {
    const QByteArray input = "ab\ncd\nef\ngh\nij\n";
    MemorySource source(std::string_view(input.constData(), input.size()), 5);
    CsvReader reader(source, 4);
    SourceRows records;
    // Three records make 9 bytes, far from the 100 allowed, so here the number of records ends the
    // batch.
    QVERIFY(reader.read(records, 3, 100));
    QCOMPARE(records.size(), std::size_t{3});
    QCOMPARE(QByteArray::fromStdString(records.bytes), QByteArray("ab\ncd\nef\n"));
    // The same object takes the next batch; emptied first, it holds that batch alone when its size
    // is compared.
    records.clear();
    QVERIFY(reader.read(records, 100, 4)); // "gh\n" holds 3 bytes, "ij\n" makes 6
    QCOMPARE(records.size(), std::size_t{2});
    QCOMPARE(records.record(1), std::string_view("ij\n"));
    QCOMPARE(records.line(1), 5L);
    records.clear();
    // The batch before took the last record and still returned true. The end is told only by this
    // further call, which brings no records.
    QVERIFY(!reader.read(records, 100, 100));
    QCOMPARE(records.size(), std::size_t{0});
}

// 张三 in GBK is D5 C5 C8 FD, 李四 C0 EE CB C4; in UTF-8 张 is E5 BC A0.
void TestCsvReader::encodingsAreGuessed_data() {
    QTest::addColumn<QByteArray>("start");
    // Whether `start` is the whole input. If it is not, a character cut off at its end does not
    // speak against an encoding.
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("ASCII") << QByteArray("pay,months\n1,2\n") << true << QByteArray("UTF-8");
    QTest::newRow("UTF-8") << QByteArray("名,pay\n张三,1\n") << true << QByteArray("UTF-8");
    QTest::newRow("UTF-8 cut inside a character")
        << QByteArray("名,pay\n张三,1\n\xE5\xBC") << false << QByteArray("UTF-8");
    QTest::newRow("GBK") << QByteArray("name,pay\n\xD5\xC5\xC8\xFD,1\n\xC0\xEE\xCB\xC4,2\n") << true
                         << QByteArray("GB18030");
    QTest::newRow("GBK cut inside a character")
        << QByteArray("name,pay\n\xD5\xC5\xC8\xFD,1\n\xC0") << false << QByteArray("GB18030");
    // Valid in neither encoding as a whole: the row is not UTF-8, and in the header the last byte
    // of 名, 8D, would need a second byte in GBK, which a comma cannot be. UTF-8 is the answer when
    // nothing fits.
    QTest::newRow("a UTF-8 header with a GBK row")
        << QByteArray("名,pay\n\xD5\xC5\xC8\xFD,1\n") << true << QByteArray("UTF-8");
    QTest::newRow("neither") << QByteArray("name,pay\n\xFF,1\n") << true << QByteArray("UTF-8");
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFEp\0") << true << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF\0p") << true << QByteArray("UTF-16BE");
    // 张 is U+5F20: 20 5F in UTF-16LE; the ASCII bytes have a zero beside them.
    QTest::newRow("UTF-16LE without a mark")
        << QByteArray("p\0,\0 \x5F\n\0", 8) << true << QByteArray("UTF-16LE");
    // The length is given because the text starts with a zero byte, where the constructor would
    // otherwise stop. The zeros are at offsets 0, 2 and 6, all even, which is where the high bytes
    // of UTF-16BE stand.
    QTest::newRow("UTF-16BE without a mark")
        << QByteArray("\0p\0,\x5F \0\n", 8) << true << QByteArray("UTF-16BE");
    // Zeros at offset 1 and at offset 2, so neither byte order fits, and the guess falls back to
    // UTF-8.
    QTest::newRow("zero bytes on both sides: none of them")
        << QByteArray("p\0\0,ab\n", 8) << true << QByteArray("UTF-8");
    // The mark decides before the text is looked at: D5 C5 after it is not valid UTF-8, and the
    // answer is UTF-8 all the same.
    QTest::newRow("UTF-8 mark before GBK")
        << QByteArray("\xEF\xBB\xBF\xD5\xC5\n") << true << QByteArray("UTF-8");
}

void TestCsvReader::encodingsAreGuessed() {
    QFETCH(QByteArray, start);
    QFETCH(bool, whole);
    QFETCH(QByteArray, encoding);
    QCOMPARE(QByteArray::fromStdString(
                 guessEncoding(std::string_view(start.constData(), start.size()), whole)),
             encoding);
}

// The Chinese characters take two bytes in GBK and three in UTF-8. Pieces of one byte cut each of
// them on the way in, and taking one byte at a time cuts each on the way out.
void TestCsvReader::decodingInAnyPieces_data() {
    QTest::addColumn<int>("piece"); // the bytes the input gives at a time
    QTest::addColumn<int>("most");  // the bytes taken from the decoder at a time
    QTest::newRow("a byte at a time") << 1 << 1000;
    QTest::newRow("three bytes, taken five at a time") << 3 << 5;
    QTest::newRow("all at once, taken a byte at a time") << 100000 << 1;
    QTest::newRow("all at once") << 100000 << 100000;
}

// GBK through the decoder in pieces that cut its characters: UTF-8 as
// written by hand, whatever the pieces.
void TestCsvReader::decodingInAnyPieces() {
    QFETCH(int, piece);
    QFETCH(int, most);
    QByteArray gbk, utf8;
    // The 300 rounds make 4690 bytes of GBK, so a piece of 100000 holds everything at once.
    for (int i = 0; i < 300; ++i) {
        gbk += "\xD5\xC5\xC8\xFD," + QByteArray::number(i) + "\n\xC0\xEE\xCB\xC4,1\n";
        utf8 += "张三," + QByteArray::number(i) + "\n李四,1\n";
    }
    MemorySource memory(std::string_view(gbk.constData(), gbk.size()),
                        static_cast<std::size_t>(piece));
    DecodingSource decoding(memory, "");
    decoding.start();
    QCOMPARE(QByteArray::fromStdString(decoding.encoding()), QByteArray("GB18030"));
    QByteArray out;
    std::string buffer(static_cast<std::size_t>(most), '\0');
    // A read may give fewer bytes than the buffer has room for, so only the n bytes it reports are
    // added; 0 means the end.
    for (std::size_t n; (n = decoding.read(buffer.data(), buffer.size())) > 0;)
        out.append(buffer.data(), static_cast<qsizetype>(n));
    QCOMPARE(out, utf8);
}

// The text before a bad byte comes out first; then the byte and its line.
void TestCsvReader::badTextIsToldWithItsLine() {
    const QByteArray gbk = "a\n\xD5\xC5\nb,\xFF\n";
    MemorySource memory(std::string_view(gbk.constData(), gbk.size()), 2);
    DecodingSource decoding(memory, "GBK");
    decoding.start();
    QByteArray out;
    char buffer[64];
    try {
        // `out` is declared outside the try block, so what earlier reads gave is still there after
        // the throw. A decoder that threw in the same call that had decoded the text would lose
        // it, and the last comparison would fail.
        for (std::size_t n; (n = decoding.read(buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<qsizetype>(n));
        QFAIL("no error");
    } catch (const DecodeError &error) {
        QCOMPARE(error.line, 3L);
        QCOMPARE(int(error.byte), 0xFF);
        QCOMPARE(QByteArray::fromStdString(error.encoding), QByteArray("GBK"));
    }
    QCOMPARE(out, QByteArray("a\n张\nb,"));
}

// A cell as a message shows it: characters that do not show, and bytes that
// start no whole UTF-8 sequence, as escapes, never a line break.
void TestCsvReader::cellsInMessagesStayOnOneLine_data() {
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("Chinese") << QByteArray("税") << QByteArray("\"税\"");
    QTest::newRow("line breaks") << QByteArray("a\r\nb") << QByteArray("\"a\\r\\nb\"");
    // C2 A0 is valid UTF-8 for U+00A0, but looks like an ordinary space, so it is shown by its
    // code point and not byte by byte.
    QTest::newRow("no-break space") << QByteArray("\xC2\xA0") << QByteArray("\"\\u00A0\"");
    QTest::newRow("lead byte of four, then a carriage return")
        << QByteArray("a\xFF\xFF\xFF\xBF\r") << QByteArray("\"a\\xFF\\xFF\\xFF\\xBF\\r\"");
    // C3 announces a second byte, but the line feed is not one. It must not be swallowed with C3
    // or copied as it is; both get an escape of their own.
    QTest::newRow("lead byte of two, then a line feed")
        << QByteArray("\xC3\n") << QByteArray("\"\\xC3\\n\"");
    QTest::newRow("sequence cut at the end")
        << QByteArray("a\xE7\xA8") << QByteArray("\"a\\xE7\\xA8\"");
    // Only the stray byte is escaped; the z after it is shown unchanged.
    QTest::newRow("lone continuation byte") << QByteArray("\x80z") << QByteArray("\"\\x80z\"");
}

void TestCsvReader::cellsInMessagesStayOnOneLine() {
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, shown);
    // The full name is needed here, because the fetched column `shown` hides the function of that
    // name.
    QCOMPARE(QByteArray::fromStdString(tovanic::payroll::shown(cell.toStdString())), shown);
}

// No application object is made, as nothing here needs an event loop. The include after it brings
// in the meta-object code for the class, which is declared in this source and not in a header.
QTEST_APPLESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
