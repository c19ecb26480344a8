#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <xlsxwriter.h>
#include <zip.h>

namespace tovanic::test {

// A small payroll with its plans worked by hand (those of
// tst_payroll_cents): 张三 and 钱七 plain, 李四's name quoted, 王五's pay no
// amount (a row with its cells, no plan), 赵六 short of a field (no row).
inline const QByteArray kSmallPayroll = "姓名,待发薪金,剩余月份数,已发一次性奖金总和\n"
                                        "张三,100000,12,0\n"
                                        "\"李, 四\",5000.17,1,\n"
                                        "王五,abc,12,0\n"
                                        "赵六,1,2\n"
                                        "钱七,60000.05,12,0\n";

// The same without its two bad rows, as tovanic-plan plans it whole.
inline const QByteArray kGoodPayroll = "姓名,待发薪金,剩余月份数,已发一次性奖金总和\n"
                                       "张三,100000,12,0\n"
                                       "\"李, 四\",5000.17,1,\n"
                                       "钱七,60000.05,12,0\n";

inline const QStringList kMonthlyPlanColumns = {
    "月薪",   "多一分月数", "多一分月税", "月税",         "一次性奖金",
    "奖金税", "总税",       "已扣税",     "全按月薪总税", "节税"};

// A payroll of `rows` people, one line each, for a plan long enough to stop.
inline QByteArray longPayroll(int rows) {
    QByteArray text = "工号,待发薪金,剩余月份数,已发一次性奖金总和\n";
    text.reserve(rows * 32 + text.size());
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number(50000 + i % 90000) + ".25," +
                QByteArray::number(1 + i % 12) + ",0\n";
    return text;
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The good payroll as a workbook of typed cells, on sheet 工资 below a title.
inline bool writeGoodWorkbook(const QString &path) {
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "工资");
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(sheet, 0, 0, "十二月工资", nullptr);
    const char *header[] = {"姓名", "入职", "待发薪金", "剩余月份数", "已发一次性奖金总和"};
    for (lxw_col_t column = 0; column < 5; ++column)
        worksheet_write_string(sheet, 1, column, header[column], nullptr);
    const char *names[] = {"张三", "李, 四", "钱七"};
    const double pays[] = {100000, 5000.17, 60000.05};
    const double months[] = {12, 1, 12};
    for (lxw_row_t row = 0; row < 3; ++row) {
        worksheet_write_string(sheet, row + 2, 0, names[row], nullptr);
        worksheet_write_number(sheet, row + 2, 1, 42005 + row, date); // 2015-01-01 on
        worksheet_write_number(sheet, row + 2, 2, pays[row], nullptr);
        worksheet_write_number(sheet, row + 2, 3, months[row], nullptr);
        if (row != 1)
            worksheet_write_number(sheet, row + 2, 4, 0, nullptr);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The parts of a zip archive, by name and bytes, in order; empty when it
// cannot be read.
inline QList<std::pair<QByteArray, QByteArray>> zipPartsOf(const QString &path) {
    QList<std::pair<QByteArray, QByteArray>> parts;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return parts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            break;
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file ||
            zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
            bytes.clear();
        if (file)
            zip_fclose(file);
        parts.emplace_back(QByteArray(stat.name), bytes);
    }
    zip_discard(archive);
    return parts;
}

// A workbook's parts but for its properties, which hold the time it was made.
inline QList<std::pair<QByteArray, QByteArray>> workbookContent(const QString &path) {
    QList<std::pair<QByteArray, QByteArray>> parts = zipPartsOf(path);
    parts.removeIf([](const auto &part) { return part.first == "docProps/core.xml"; });
    return parts;
}

} // namespace tovanic::test
