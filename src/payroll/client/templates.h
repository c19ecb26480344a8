#pragma once

#include "payroll/client/year_so_far.h"
#include "payroll/output/plan_output.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tovanic::payroll::client {

// A person's plan as a template and a reconciliation need it.
struct PlannedPerson {
    std::string idType, idNumber;
    Cents wage = 0;         // each month's wage
    int centMoreMonths = 0; // the first that many months are paid a cent more
    Cents bonus = 0;
    // What each month of the year withholds; none for the months before
    // those planned.
    std::array<std::optional<Cents>, 12> withholding{};
};

// An output that keeps what templates need of each row planned, in the
// order planned.
class PlanCollector : public PlanOutput {
  public:
    Form form() const override { return Form::Cells; }
    void begin(const PlanLayout &layout) override;
    void write(const PlannedRows &rows) override;

    const std::vector<PlannedPerson> &planned() const { return planned_; }

  private:
    std::size_t width_ = 0, planWidth_ = 0;
    std::size_t type_ = 0, number_ = 0;
    std::size_t wage_ = 0, centMore_ = 0, bonus_ = 0, january_ = 0;
    std::vector<PlannedPerson> planned_;
};

enum class TemplateKind { Wages, Bonus };

// What a template writes, and what it could not.
struct TemplateResult {
    long long rows = 0;
    std::vector<std::string> bad; // messages, "FILE:PLACE: ..."
};

// Writes the wage template of each person's next month (its first planned),
// or the bonus template of the plan's bonuses (a person without one left
// out), in `layout` (a wage template's, or the bonus template's), as a
// workbook into the file fd, which must be seekable. `planned` follows
// `persons`, a row each. A wage template carries the person's deductions:
// the special and other ones of a month, the cumulative ones to the end of
// the month written; an item its layout has no column for is a bad row.
// Throws WriteError.
TemplateResult writeTemplate(int fd, TemplateKind kind, const Layout &layout,
                             const std::vector<PersonYear> &persons, const ClientTable &client,
                             const std::vector<PlannedPerson> &planned);

// A person's withholding of a month, the client's against the plan's.
struct Difference {
    std::string jobNumber, name, idType, idNumber;
    int year = 0, month = 0;
    Cents withheld = 0, planned = 0;
    Cents difference() const { return withheld - planned; } // 个税差额
};
struct Reconciliation {
    std::vector<Difference> persons;
    long long differing = 0;
    std::vector<std::string> bad;
};

// Compares the client's list export of one month with the plan of that
// month, person by person (by type and number): a person of the export
// without a plan of that month, or of the plan missing from the export, is
// a bad row.
Reconciliation reconcile(const ClientTable &withheld, const std::vector<PlannedPerson> &planned);

// The reconciliation as CSV: a header and a line a person.
std::string reconciliationText(const Reconciliation &reconciliation);

} // namespace tovanic::payroll::client
