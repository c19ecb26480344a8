/*
 * Converts between field text and amounts through textToAmount and amountToText, keeping no state.
 */
#include "core/form/fields.h"

#include "core/amount_text.h"

namespace tovanic {

double readAmount(const Fields &fields, int field) {
    return textToAmount(fields.text(field));
}

void writeAmount(Fields &fields, int field, std::optional<double> amount) {
    fields.setText(field, amountToText(amount));
}

} // namespace tovanic
