#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <utility>
#include <zip.h>

// The parts of a zip archive, each its name and its bytes, in order.
using ZipParts = QList<std::pair<QByteArray, QByteArray>>;

// The parts as a zip archive (deflated), in memory.
inline QByteArray zipOf(const ZipParts &parts) {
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
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0)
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

// The workbook part that lists the sheets of these names, in order, their
// relationships rId1, rId2, ...
inline QByteArray workbookXml(const QList<QByteArray> &sheetNames) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<workbook xmlns=\"" +
                     kSpreadsheetNamespace + "\" xmlns:r=\"" + kRelationshipsNamespace +
                     "\"><sheets>";
    for (qsizetype i = 0; i < sheetNames.size(); ++i)
        xml += "<sheet name=\"" + sheetNames[i] + "\" sheetId=\"" + QByteArray::number(i + 1) +
               "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
    return xml + "</sheets></workbook>";
}

// A workbook's parts around its sheets, as a spreadsheet stores them: the
// sheets (name, worksheet XML) in order, the shared strings' XML if any, and
// the styles' XML if any, at `stylesPart`.
inline ZipParts workbookParts(const ZipParts &sheets, const QByteArray &sharedStrings = {},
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
    QList<QByteArray> names;
    ZipParts parts;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        names.push_back(sheets[i].first);
        links += "<Relationship Id=\"rId" + number + "\" Type=\"" + kRelationshipsNamespace +
                 "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
        types += "<Override PartName=\"/xl/worksheets/sheet" + number +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        parts.emplace_back("xl/worksheets/sheet" + number + ".xml", sheets[i].second);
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
                          {"xl/workbook.xml", workbookXml(names)},
                          {"xl/_rels/workbook.xml.rels", links}};
    return around + parts;
}
