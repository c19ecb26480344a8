#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <utility>
#include <zip.h>

// The parts of a zip archive, each its name and its bytes, in order.
using ZipParts = QList<std::pair<QByteArray, QByteArray>>;

// The parts as a zip archive (deflated, or as `compression` says), in
// memory.
inline QByteArray zipOf(const ZipParts &parts, zip_int32_t compression = ZIP_CM_DEFAULT) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        qFatal("cannot make a zip archive: %s", zip_error_strerror(&error));
    zip_source_keep(buffer); // for reading back once the archive is closed
    for (const auto &[name, content] : parts) {
        zip_source_t *source = zip_source_buffer(archive, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0 ||
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), compression, 0) < 0)
            qFatal("cannot add %s", name.constData());
    }
    if (zip_close(archive) < 0)
        qFatal("cannot close the zip archive");
    QByteArray bytes;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    bytes.resize(static_cast<qsizetype>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

inline const QByteArray kSpreadsheetNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const QByteArray kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A tab of a workbook made here: its name, its part's XML, its state
// (empty for visible, hidden, veryHidden) and the last word of its
// relationship's type (worksheet, chartsheet, dialogsheet, xlMacrosheet).
struct SheetPart {
    QByteArray name;
    QByteArray xml;
    QByteArray state = {};
    QByteArray type = "worksheet";
};

// No <bookViews> in the workbook part; a view without activeTab.
inline constexpr int kNoView = -1, kViewWithoutActiveTab = -2;

// The workbook part that lists these sheets, in order, their relationships
// rId1, rId2, ..., and opens on the tab `activeTab` (or kNoView, ...).
inline QByteArray workbookXmlOfTabs(const QList<SheetPart> &sheets, int activeTab = kNoView) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<workbook xmlns=\"" +
                     kSpreadsheetNamespace + "\" xmlns:r=\"" + kRelationshipsNamespace + "\">";
    if (activeTab != kNoView)
        xml += "<bookViews><workbookView xWindow=\"0\" yWindow=\"0\"" +
               (activeTab == kViewWithoutActiveTab
                    ? QByteArray()
                    : " activeTab=\"" + QByteArray::number(activeTab) + "\"") +
               "/><workbookView activeTab=\"0\"/></bookViews>";
    xml += "<sheets>";
    for (qsizetype i = 0; i < sheets.size(); ++i)
        xml += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + QByteArray::number(i + 1) +
               "\"" + (sheets[i].state.isEmpty() ? "" : " state=\"" + sheets[i].state + "\"") +
               " r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
    return xml + "</sheets></workbook>";
}

// The workbook part that lists the worksheets of these names, in order.
inline QByteArray workbookXml(const QList<QByteArray> &sheetNames) {
    QList<SheetPart> sheets;
    for (const QByteArray &name : sheetNames)
        sheets.push_back({name, {}});
    return workbookXmlOfTabs(sheets);
}

// A workbook's parts around its sheets, as a spreadsheet stores them: the
// sheets in order, each in the folder of its type, the workbook opening on
// `activeTab`, the shared strings' XML if any, and the styles' XML if any,
// at `stylesPart`.
inline ZipParts workbookPartsOfTabs(const QList<SheetPart> &sheets, int activeTab,
                                    const QByteArray &sharedStrings = {},
                                    const QByteArray &styles = {},
                                    const QByteArray &stylesPart = "xl/styles.xml") {
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                       "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                       "ContentType=\"application/xml\"/>";
    QByteArray links = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\">";
    ZipParts parts;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        const QByteArray &type = sheets[i].type;
        const bool macro = type == "xlMacrosheet";
        const QByteArray folder = macro ? "macrosheets" : type + "s";
        const QByteArray typeUri =
            macro ? "http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet"
                  : kRelationshipsNamespace + "/" + type;
        const QByteArray contentType =
            macro ? "application/vnd.ms-excel.macrosheet+xml"
                  : "application/vnd.openxmlformats-officedocument.spreadsheetml." + type + "+xml";
        links += "<Relationship Id=\"rId" + number + "\" Type=\"" + typeUri + "\" Target=\"" +
                 folder + "/sheet" + number + ".xml\"/>";
        types += "<Override PartName=\"/xl/" + folder + "/sheet" + number +
                 ".xml\" ContentType=\"" + contentType + "\"/>";
        parts.emplace_back("xl/" + folder + "/sheet" + number + ".xml", sheets[i].xml);
    }
    if (!sharedStrings.isEmpty()) {
        links += "<Relationship Id=\"rIdStrings\" Type=\"" + kRelationshipsNamespace +
                 "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
    }
    if (!styles.isEmpty()) {
        links += "<Relationship Id=\"rIdStyles\" Type=\"" + kRelationshipsNamespace +
                 "/styles\" Target=\"/" + stylesPart + "\"/>";
        types += "<Override PartName=\"/" + stylesPart +
                 "\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        parts.emplace_back(stylesPart, styles);
    }
    types += "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    links += "</Relationships>";
    const QByteArray packageLinks =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        kRelationshipsNamespace + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const ZipParts around{{"[Content_Types].xml", types},
                          {"_rels/.rels", packageLinks},
                          {"xl/workbook.xml", workbookXmlOfTabs(sheets, activeTab)},
                          {"xl/_rels/workbook.xml.rels", links}};
    return around + parts;
}

// The same for worksheets (name, XML), visible, in a workbook without views.
inline ZipParts workbookParts(const ZipParts &sheets, const QByteArray &sharedStrings = {},
                              const QByteArray &styles = {},
                              const QByteArray &stylesPart = "xl/styles.xml") {
    QList<SheetPart> parts;
    for (const auto &[name, xml] : sheets)
        parts.push_back({name, xml});
    return workbookPartsOfTabs(parts, kNoView, sharedStrings, styles, stylesPart);
}
