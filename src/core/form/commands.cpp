/*
 * Clears the form by writing zero to the fields of kAllFields.
 */
#include "core/form/commands.h"

namespace tovanic {

void clearFields(Fields &fields) {
    for (int number : kAllFields)
        writeAmount(fields, number, 0.0);
}

} // namespace tovanic
