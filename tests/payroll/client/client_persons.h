#pragma once

// Two persons of the client's list export, January to June, whose years
// and plans the tests work out by hand.

#include "client_fixtures.h"

#include <QChar>
#include <QString>
#include <QStringList>

inline const QStringList kListHeader = {"工号",
                                        "姓名",
                                        "证件类型",
                                        "证件号码",
                                        "所得期间起",
                                        "所得期间止",
                                        "本期收入",
                                        "本期免税收入",
                                        "基本养老保险费",
                                        "基本医疗保险费",
                                        "失业保险费",
                                        "住房公积金",
                                        "累计子女教育",
                                        "累计继续教育",
                                        "累计住房贷款利息",
                                        "累计住房租金",
                                        "累计赡养老人",
                                        "累计3岁以下婴幼儿照护",
                                        "累计个人养老金",
                                        "企业(职业)年金",
                                        "商业健康保险",
                                        "税延养老保险",
                                        "其他",
                                        "准予扣除的捐赠额",
                                        "税前扣除项目合计",
                                        "减免税额",
                                        "协定减免",
                                        "减除费用标准",
                                        "已缴税额",
                                        "备注"};

inline constexpr char kZhang[] = "'11010519491231002X";
inline constexpr char kWang[] = "'440524188001010014";

// A month of 张三: 10000 a month, 800 + 200 + 50 + 950 = 2000 of insurance
// and fund, 2000 a month for a child. Each month's taxable income is
// 10000 - 5000 - 2000 - 2000 = 1000, at 3%: 30 withheld a month.
inline QStringList zhang(int month) {
    const QString m = QString("2024-%1").arg(month, 2, 10, QChar('0'));
    return {"'001",
            "张三",
            "居民身份证",
            kZhang,
            m + "-01",
            m + "-28",
            "10000",
            "0",
            "800",
            "200",
            "50",
            "950",
            QString::number(2000 * month),
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "4000",
            "",
            "",
            "5000",
            "30",
            ""};
}

// A month of 王五: 30000 a month and no deductions; the cumulative taxable
// income is 25000 a month: 750 (25000 at 3%), 2480 - 750 = 1730 (50000 at
// 10% - 2520), 4980 - 2480 = 2500, 7480 - 4980 = 2500, 9980 - 7480 = 2500,
// 13080 - 9980 = 3100 (150000 at 20% - 16920).
inline QStringList wang(int month) {
    static const char *const kWithheld[] = {"750", "1730", "2500", "2500", "2500", "3100"};
    const QString m = QString("2024-%1").arg(month, 2, 10, QChar('0'));
    return {"'002",
            "王五",
            "居民身份证",
            kWang,
            m + "-01",
            m + "-30",
            "30000",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            "5000",
            kWithheld[month - 1],
            ""};
}

// The two persons month by month, as the client lists them.
inline Rows listExport() {
    Rows rows = {kListHeader};
    for (int month = 1; month <= 6; ++month)
        rows << zhang(month) << wang(month);
    return rows;
}
