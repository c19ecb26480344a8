#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/input/workbook/cell_texts.h"
#include "payroll/input/workbook/sheet_places.h"
#include "payroll/input/workbook/workbook_parts.h"
#include "payroll/input/workbook/xml_part.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll::workbook {

// The handler of a sheet's XML, which turns its rows and cells into records
// as the part is parsed: the first row with a cell that is not empty is the
// header, every row after it is padded with empty cells to the header's
// width, and a cell that cannot be taken is an error of its record. The
// parser pauses once the rows not yet handed out hold enough. A number keeps
// the number format of its cell's style, an index of the styles' formats; one
// shown as a date or a time is a Date cell.
class SheetRows : public XmlHandler {
  public:
    // The names, the strings and the styles stay the caller's.
    SheetRows(const std::string &inputName, const std::string &sheetName,
              const SharedStrings &sharedStrings, const NumberStyles &styles);

    void start(Element element, const XML_Char **attributes) override;
    void end(Element element) override;
    void text(std::string_view data) override;

    // Appends the rows parsed and not yet handed out to `into`, counting
    // them in `handed`; true once `handed` reaches mostRecords or `into`
    // holds mostBytes.
    bool handOut(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes,
                 std::size_t &handed);
    // Drops the records handed out; the cells of a row still open, which a
    // block of the part may end inside of, move to the front.
    void dropHanded();
    // While the header is looked for, rows are not padded; once it is
    // found, those after it are padded to its width (and so are those read
    // ahead, as they are handed out).
    void beginHeaderSearch();
    void headerFound(std::size_t width);

  private:
    void fail(const std::string &place, std::string_view what);

    // What a cell's t says it holds.
    enum class CellType : unsigned char {
        Number, // none, or n
        Shared,
        Text, // str
        Date, // d: a date as text
        Truth,
        Error,
        Inline,
        Unknown,
    };
    static CellType cellTypeOf(std::string_view type);

    void startRow(const XML_Char **attributes);
    void endRow();
    void startCell(const XML_Char **attributes);
    void endCell();
    void addValue();
    void addSharedString();

    void addCell(CellKind kind, std::string_view text = {}, double number = 0,
                 std::uint32_t format = 0);
    void padTo(std::size_t end);
    void addFault(std::string what);
    void tooLong();

    const std::string &inputName_;
    const std::string &sheetName_;
    const SharedStrings &sharedStrings_;
    const NumberStyles &styles_;

    // Rows parsed and not yet handed out, from `nextRecord_` on.
    SourceRows pending_;
    std::size_t nextRecord_ = 0;
    std::size_t nextFault_ = 0;

    // The sheet's rows.
    bool inSheetData_ = false;
    bool headerSeen_ = false;
    bool searchingHeader_ = false; // the header's width is not yet known
    bool cellsSeen_ = false;       // a row with a cell has been read
    std::size_t width_ = 0;        // of the header
    long lastRow_ = 0;
    // The row open.
    bool inRow_ = false;
    bool rowHidden_ = false; // the row open is hidden
    long row_ = 0;
    std::size_t fields_ = 0;            // cells of the row in `pending_`
    std::size_t lastColumn_ = kColumns; // of the row's last cell; kColumns: none yet
    std::size_t rowCellsBegin_ = 0, rowBytesBegin_ = 0; // where the row starts in `pending_`
    std::size_t rowBytes_ = 0;                     // the row's texts and a separator between cells
    std::vector<SourceRows::CellError> rowFaults_; // `record` not yet set
    std::size_t tooLongAt_ = kNoColumn;
    // The cell open.
    bool inCell_ = false;
    std::size_t column_ = 0;
    CellType type_ = CellType::Number;
    std::string unknownType_; // its t, when that is no type
    std::size_t style_ = 0;   // its s: the cell format of the workbook's styles
    bool hasValue_ = false, hasFormula_ = false, inValue_ = false, inInline_ = false;
    bool cellTooLong_ = false;
    std::string value_;
    StringItem inlineText_;
};

} // namespace tovanic::payroll::workbook
