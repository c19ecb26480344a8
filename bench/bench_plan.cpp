#include "core/form/annual_plan_command.h"
#include "core/window_engine/plan/plan_ranges.h"
#include "support/memory_fields.h"

#include <benchmark/benchmark.h>

#include <array>

using namespace tovanic;

namespace {

struct Input {
    const char *label;
    const char *pay, *months, *paid; // as typed
    double S, m, P;
};

// One input for each kind of plan: low, on an overlap, on a seam, high, and
// with bonuses already paid in the upper brackets.
const std::array<Input, 6> kInputs = {{
    {"range 4", "100000", "12", "", 100000, 12, 0},
    {"ranges 6 and 8", "30500.05", "1", "0", 30500.05, 1, 0},
    {"range 23 seam", "561000.1", "12", "0", 561000.1, 12, 0},
    {"range 41", "2000000", "12", "0", 2000000, 12, 0},
    {"range 39, paid 500000", "400000", "3", "500000", 400000, 3, 500000},
    {"range 44, paid 700000", "1500000", "12", "700000", 1500000, 12, 700000},
}};

// Placing the paid bonuses and testing all 46 ranges, without fields.
void choosePlan(benchmark::State &state) {
    const Input &input = kInputs[state.range(0)];
    state.SetLabel(input.label);
    for (auto _ : state) {
        double S = input.S;
        benchmark::DoNotOptimize(S);
        const PlanCase planCase{S, input.m, placeBonuses(input.P)};
        PlanValues shown{};
        forEachHoldingRange(planCase, [&](int, const PlanValues &values) { shown = values; });
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(choosePlan)->DenseRange(0, int(kInputs.size()) - 1);

// A whole press of the button on in-memory fields: reading the inputs,
// writing every plan that holds and the tax already withheld.
void press(benchmark::State &state) {
    const Input &input = kInputs[state.range(0)];
    state.SetLabel(input.label);
    test::MemoryFields fields;
    for (auto _ : state) {
        fields.texts[field::kPay] = input.pay;
        fields.texts[field::kMonthsLeft] = input.months;
        fields.texts[field::kPaidBonuses] = input.paid;
        annualPlanCommand(fields);
        benchmark::DoNotOptimize(fields.texts);
    }
}
BENCHMARK(press)->DenseRange(0, int(kInputs.size()) - 1);

} // namespace

BENCHMARK_MAIN();
