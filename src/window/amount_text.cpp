/*
 * Gives an absent amount an empty text and passes a present one to the overload for plain numbers.
 */
#include "window/amount_text.h"

namespace tovanic {

double textToAmount(std::string_view) { return 0; }
std::string amountToText(double) { return {}; }
std::string amountToText(std::optional<double> amount) { return amount ? amountToText(*amount) : std::string(); }

} // namespace tovanic
