#pragma once

#include "core/cents_engine/cents.h"

#include <string_view>

namespace tovanic::payroll {

using cents::Cents;
using cents::kMaxCents;

// Why a cell is not what its column needs; nullptr when it is.
using Problem = const char *;

// A plain decimal amount with at most two decimals: digits, optionally a
// point and one or two more digits, blanks (spaces, tabs) around it; zero
// may have a minus sign.
Problem readCents(std::string_view cell, Cents &cents);

// A plain decimal amount with any number of decimals, read as the double
// nearest to it.
Problem readExactAmount(std::string_view cell, double &amount);

// A whole number of months from 1 to 12, blanks around it and zeros before
// it allowed.
Problem readMonths(std::string_view cell, int &months);

// A whole number of months from 0 to 12, as readMonths reads them.
Problem readMonthCount(std::string_view cell, int &months);

// The cell without the blanks around it.
std::string_view trimBlanks(std::string_view cell);

} // namespace tovanic::payroll
