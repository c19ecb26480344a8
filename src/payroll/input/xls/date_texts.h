#pragma once

#include <optional>
#include <string_view>

namespace tovanic::payroll::xls {

// libfreexl gives a number shown as a date or a time as a text: "2015-03-01"
// (the day, the serial's fraction dropped), "2015-03-01 09:30:00" (to the
// second) or "09:30:00" (the fraction alone). Its serial day as a workbook
// of the 1900 date system holds it (42064 for 2015-03-01, 0.395833... for
// 09:30), from a workbook of either system: libfreexl counts its days with
// every fourth year a leap year, 1900 too, as spreadsheets count up to 2100,
// and this undoes its count. None when the text is not of these forms.
std::optional<double> serialOfDateText(std::string_view text, bool dates1904);

} // namespace tovanic::payroll::xls
