#include "core/form/month_tax_command.h"

#include "core/window_engine/tax/wage_tax.h"

namespace tovanic {

void monthTaxCommand(Fields &fields) {
    double total = 0;
    for (int month = 1; month <= 12; ++month) {
        double wage = readAmount(fields, field::wage(month));
        if (wage <= 0) {
            wage = 0;
            writeAmount(fields, field::wage(month), wage);
        }
        const double tax = yuexinshui(wage).value_or(0); // a wage of 0 or more always has one
        writeAmount(fields, field::monthTax(month), tax);
        total += tax; // 0 + the first tax is that tax exactly
    }
    writeAmount(fields, field::kTotalTax, total);
}

} // namespace tovanic
