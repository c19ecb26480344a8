#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tovanic::payroll::client {

// The identity documents the withholding client takes, as it names them.
std::span<const std::string_view> idTypes();
inline constexpr std::string_view kResidentIdCard = "居民身份证";

// What is wrong with an identity number of a type, as a message says it
// after the cell ("is not ..."), or empty: none. A 居民身份证 is 18
// characters, 17 digits and a check digit (X for 10) by GB 11643, ISO 7064
// MOD 11-2, and holds a date of birth that is a day of the calendar; a
// number of another type is any text of no blanks. The type must be one of
// idTypes(). `number` is trimmed; an x is taken as X.
std::string identityError(std::string_view type, std::string_view number);

// What is wrong with a type as identityError says it, or empty.
std::string idTypeError(std::string_view type);

// The check character of the first 17 digits of a 居民身份证 number.
char residentIdCheck(std::string_view first17);

} // namespace tovanic::payroll::client
