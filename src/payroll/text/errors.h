#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

// An input that cannot be planned: the message line, "FILE:PLACE: ..." (no
// program name, no line end).
struct DataError {
    std::string message;
};

// The input could not be read (errno in error).
struct ReadError {
    int error;
};

// The output could not be written (errno in error).
struct WriteError {
    int error;
};

// The error of `what` at a place of the input named inputName: a line ("7"),
// a cell ("Sheet1!C7").
inline DataError dataError(std::string_view inputName, std::string_view place,
                           std::string_view what) {
    std::string message(inputName);
    message += ':';
    message += place;
    message += ": ";
    message += what;
    return DataError{std::move(message)};
}
inline DataError dataError(std::string_view inputName, long line, std::string_view what) {
    return dataError(inputName, std::to_string(line), what);
}

} // namespace tovanic::payroll
