// Arbitrary field texts through every command of the window, alone and in a
// sequence the input chooses. After each command every field it wrote must
// hold a text the writing rule can give, and every other field must be
// untouched. The annual plan must give every input a plan.
//
// Input: byte 0 gives the length of the sequence (0 to 8), the next bytes the
// commands (index into the command table); the rest is the texts of the 31
// fields in window order, Text1 first, separated by NUL bytes. Fields the
// input leaves out start empty, as at start.

#include "amount_form.h"
#include "core/amount_text.h"
#include "core/form/commands.h"
#include "core/form/fields.h"
#include "support/memory_fields.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using tovanic::Command;
using tovanic::kAllFields;
using tovanic::kCommands;
using tovanic::test::MemoryFields;
using namespace tovanic::fuzz;

namespace {

constexpr std::size_t kFieldCount = kAllFields.size();
constexpr std::size_t kMaxSequence = 8;

// The fields before and after one command.
struct Press {
    const Command &command;
    std::map<int, std::string> before;
    const MemoryFields &after;
    std::map<int, int> writes; // how often the command wrote each field

    std::string old(int field) const { return before.at(field); }
    const std::string &now(int field) const { return after.texts.at(field); }
    int count(int field) const { return writes.at(field); }
    double oldAmount(int field) const { return tovanic::textToAmount(old(field)); }
};

[[noreturn]] void fail(const Press &press, int field, const char *what) {
    std::fprintf(stderr, "%s: Text%d: %s\n", press.command.button, field, what);
    for (int number : kAllFields) {
        const auto now = press.after.texts.find(number);
        std::fprintf(stderr, "  Text%-2d written %d  \"%s\" -> \"%s\"\n", number,
                     press.count(number), press.old(number).c_str(),
                     now == press.after.texts.end() ? "" : now->second.c_str());
    }
    std::abort();
}

void expectWrites(const Press &press, int field, int times) {
    if (press.count(field) != times) {
        char what[80];
        std::snprintf(what, sizeof what, "written %d times, expected %d", press.count(field),
                      times);
        fail(press, field, what);
    }
}

void expectUntouched(const Press &press, int field) {
    expectWrites(press, field, 0);
}

void expectAmount(const Press &press, int field) {
    const AmountText text = parseAmountText(press.now(field));
    if (text.kind == AmountText::Invalid)
        fail(press, field, text.why);
}

void expectText(const Press &press, int field, std::string_view text) {
    if (press.now(field) != text)
        fail(press, field, "holds another text than the one expected");
}

// Written "0" once exactly when its old amount is 0 or less, else untouched.
void expectZeroWhenNotPositive(const Press &press, int field) {
    if (press.oldAmount(field) <= 0) {
        expectWrites(press, field, 1);
        expectText(press, field, "0");
    } else {
        expectUntouched(press, field);
    }
}

bool isMonthCount(double months) {
    for (int m = 1; m <= 12; ++m)
        if (months == m)
            return true;
    return false;
}

void checkAnnualPlan(const Press &press) {
    namespace field = tovanic::field;
    expectUntouched(press, field::kPay);

    const double oldMonths = press.oldAmount(field::kMonthsLeft);
    const int months = isMonthCount(oldMonths) ? static_cast<int>(oldMonths) : 12;
    if (isMonthCount(oldMonths)) {
        expectUntouched(press, field::kMonthsLeft);
    } else {
        expectWrites(press, field::kMonthsLeft, 1);
        expectText(press, field::kMonthsLeft, "12");
    }

    // The sheet of the plan is written once; with no plan the wage fields are
    // set to "0" once and the rest of the sheet is left alone.
    const int plans = press.count(field::kTotalTax);
    if (plans > 1)
        fail(press, field::kTotalTax, "the sheet is written more than once");
    for (int month = 1; month <= 12; ++month) {
        expectWrites(press, field::wage(month), 1);
        expectAmount(press, field::wage(month));
        expectWrites(press, field::monthTax(month), plans);
        if (plans > 0)
            expectAmount(press, field::monthTax(month));
    }
    for (int field : {field::kPlanBonus, field::kPlanBonusTax, field::kTotalTax})
        expectWrites(press, field, plans);

    // The months before the months left carry no wage and no tax; the months
    // left all carry the same wage and the same tax.
    const int firstMonth = 13 - months;
    for (int month = 1; month < firstMonth; ++month) {
        expectText(press, field::wage(month), "0");
        if (plans > 0)
            expectText(press, field::monthTax(month), "0");
    }
    for (int month = firstMonth + 1; month <= 12; ++month) {
        expectText(press, field::wage(month), press.now(field::wage(firstMonth)));
        if (plans > 0)
            expectText(press, field::monthTax(month), press.now(field::monthTax(firstMonth)));
    }

    // Every pay and every sum of bonuses already paid gets a plan: a
    // negative sum counts as none paid, a sum above the fifth bonus bracket
    // is planned in the sixth and seventh, so the plan's bonus always gets a
    // tax and the tax withheld is always shown.
    if (plans == 0)
        fail(press, field::kTotalTax, "no plan for these inputs");
    for (int field : {field::kPlanBonus, field::kPlanBonusTax, field::kTotalTax})
        expectAmount(press, field);
    expectWrites(press, field::kPaidBonusTax, 1);
    expectAmount(press, field::kPaidBonusTax);

    // The tax withheld is worked out from the room left in the bracket; only
    // in the first bracket can that give 0 or less, which resets the paid
    // bonuses to "0".
    double paid = press.oldAmount(field::kPaidBonuses);
    if (paid < 0)
        paid = 0;
    const volatile double firstBound = 18000;
    const bool resetsPaid = paid <= 18000 && firstBound - (firstBound - paid) <= 0;
    if (resetsPaid) {
        expectWrites(press, field::kPaidBonuses, 1);
        expectText(press, field::kPaidBonuses, "0");
    } else {
        expectUntouched(press, field::kPaidBonuses);
    }
}

void checkMonthTax(const Press &press) {
    namespace field = tovanic::field;
    for (int month = 1; month <= 12; ++month) {
        expectZeroWhenNotPositive(press, field::wage(month));
        expectWrites(press, field::monthTax(month), 1);
        expectAmount(press, field::monthTax(month));
    }
    expectWrites(press, field::kTotalTax, 1);
    expectAmount(press, field::kTotalTax);
    for (int field : {field::kPay, field::kPlanBonus, field::kPlanBonusTax, field::kPaidBonusTax,
                      field::kMonthsLeft, field::kPaidBonuses})
        expectUntouched(press, field);
}

void checkBonusTax(const Press &press) {
    namespace field = tovanic::field;
    for (int number : kAllFields) {
        if (number == field::kPaidBonusTax) {
            expectWrites(press, number, 1);
            expectAmount(press, number);
        } else if (number == field::kPaidBonuses) {
            expectZeroWhenNotPositive(press, number);
        } else {
            expectUntouched(press, number);
        }
    }
}

void checkClear(const Press &press) {
    for (int number : kAllFields) {
        expectWrites(press, number, 1);
        expectText(press, number, "0");
    }
}

// Runs one command on the fields and checks what it wrote.
void run(const Command &command, MemoryFields &fields) {
    std::map<int, std::string> before;
    std::map<int, int> writesBefore;
    for (int number : kAllFields) {
        before[number] = fields.text(number);
        writesBefore[number] = fields.writes[number];
    }
    command.work(fields);

    for (const auto &[number, text] : fields.texts)
        if (before.find(number) == before.end()) {
            std::fprintf(stderr, "%s: wrote Text%d, which is no field\n", command.button, number);
            std::abort();
        }
    std::map<int, int> writes;
    for (int number : kAllFields) {
        fields.texts.emplace(number, std::string()); // an unwritten field reads empty
        writes[number] = fields.writes[number] - writesBefore[number];
    }
    const Press press{command, std::move(before), fields, std::move(writes)};
    for (int number : kAllFields)
        if (press.count(number) == 0 && press.now(number) != press.old(number))
            fail(press, number, "changed without being written");

    const std::string_view button = command.button;
    if (button == "Command1")
        checkAnnualPlan(press);
    else if (button == "Command6")
        checkMonthTax(press);
    else if (button == "Command2")
        checkBonusTax(press);
    else if (button == "Command3")
        checkClear(press);
    else {
        std::fprintf(stderr, "a command this check does not know: %s\n", command.button);
        std::abort();
    }
}

MemoryFields startingFields(const std::vector<std::string_view> &texts) {
    MemoryFields fields;
    for (std::size_t i = 0; i < texts.size() && i < kFieldCount; ++i)
        fields.texts[kAllFields[i]] = std::string(texts[i]);
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);

    std::vector<std::size_t> sequence;
    if (!input.empty()) {
        const std::size_t length = static_cast<unsigned char>(input.front()) % (kMaxSequence + 1);
        input.remove_prefix(1);
        while (sequence.size() < length && !input.empty()) {
            sequence.push_back(static_cast<unsigned char>(input.front()) % kCommands.size());
            input.remove_prefix(1);
        }
    }
    std::vector<std::string_view> texts;
    while (!input.empty() && texts.size() < kFieldCount) {
        const std::size_t end = input.find('\0');
        texts.push_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }

    // Each command alone on the texts given; twice, to see it gives the same.
    for (const Command &command : kCommands) {
        MemoryFields fields = startingFields(texts);
        run(command, fields);
        MemoryFields again = startingFields(texts);
        command.work(again);
        for (int number : kAllFields)
            if (again.text(number) != fields.text(number)) {
                std::fprintf(stderr, "%s: Text%d: the same texts give another result again\n",
                             command.button, number);
                std::abort();
            }
    }

    // Then the sequence, each command on what the ones before left.
    MemoryFields fields = startingFields(texts);
    for (std::size_t index : sequence)
        run(kCommands[index], fields);
    return 0;
}
