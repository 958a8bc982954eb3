// SPDX-License-Identifier: MIT
// How well each way of telling the time left matches the truth on a simulated battery.
//
// A 50 Wh battery runs a base load with +-10 % noise each second, and bursts of 2 to 4
// times the base load lasting 1 to 10 minutes whose starts are a Poisson process with a
// mean gap of 20 minutes (a burst that starts while another runs takes over). Every
// second the battery is read as the platform layer reads it: a PowerReading, the
// platform's CBatteryTimeEstimator and the mapping into a status record, whose figures go
// to the real recorder on a clock the simulation moves. At every minute of an evaluated
// discharge each method's figure is compared with the true time left.
//
// The cases, each with fixed parameters:
// - same load: 10 seeds, each 7 days of discharges from 100 % to 0 % at an 8 W base load,
//   each followed by a 90-minute charge at a constant rate; every discharge is evaluated.
// - heavier and lighter: 60 seeds, each 3 discharges recorded at the 8 W base load (each
//   followed by a full charge as in the charge case), then one evaluated discharge at 1.5x
//   or 0.67x that load.
// - load changes half-way: the same, with the evaluated discharge at 1x down to 50 %,
//   then at 1.5x.
// - longer than the curve: a 6 W base load (a discharge lasts well past four hours),
//   and a gauge whose percent falls twice as fast per Wh below 15 % as above it; 60
//   seeds, 2 recorded discharges, then 2 evaluated ones. The band at or below 10 % is
//   reported apart.
// - charge: a constant 45 W up to 80 % of the energy, then a constant-voltage phase whose
//   power falls in proportion to the energy still missing; 60 seeds, each 2 discharges to
//   0 % with their charges recorded, then 4 evaluated charges from a level drawn between
//   5 % and 60 %. The time to full is compared with the truth up to the full state.
//
// Prints a table; it asserts nothing and times nothing.

#include "core/estimate_blend.h"
#include "core/profile_estimate.h"
#include "core/profile_store.h"
#include "core/sample_recorder.h"
#include "linux/platform/power_mapping.h"
#include "tests/support/fake_clock.h"
#include "tests/support/profile_store_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace voltrace;

namespace {

constexpr double CAPACITY_WH = 50.0;
constexpr double BASE_LOAD_W = 8.0;
constexpr double LONG_BASE_LOAD_W = 6.0;
constexpr double LOAD_NOISE = 0.10;
constexpr double BURST_MIN_FACTOR = 2.0;
constexpr double BURST_MAX_FACTOR = 4.0;
constexpr double BURST_MIN_SECONDS = 60.0;
constexpr double BURST_MAX_SECONDS = 600.0;
constexpr double BURST_MEAN_GAP_SECONDS = 20.0 * 60.0;
constexpr double HEAVY_FACTOR = 1.5;
constexpr double LIGHT_FACTOR = 0.67;
constexpr double CHANGE_AT_PERCENT = 50.0;
// The gauge: below this percent it falls GAUGE_FAST_FACTOR times as fast per Wh.
constexpr double GAUGE_KNEE_PERCENT = 15.0;
constexpr double GAUGE_FAST_FACTOR = 2.0;
// The charger: constant power up to CV_START of the energy, then power falling in
// proportion to the energy still missing; full when FULL_AT of the energy is reached.
constexpr double CHARGE_POWER_W = 45.0;
constexpr double CV_START = 0.80;
constexpr double FULL_AT = 0.995;
constexpr double PARTIAL_MIN_PERCENT = 5.0;
constexpr double PARTIAL_MAX_PERCENT = 60.0;
constexpr std::int64_t LINEAR_CHARGE_SECONDS = 90 * 60;
constexpr std::int64_t SAME_LOAD_SECONDS = 7 * 24 * 3600;
constexpr int SAME_LOAD_SEEDS = 10;
constexpr int CASE_SEEDS = 60;
constexpr int RECORDED_DISCHARGES = 3;
constexpr int LONG_RECORDED = 2;
constexpr int LONG_EVALUATED = 2;
constexpr int CHARGE_RECORDED = 2;
constexpr int CHARGE_EVALUATED = 4;
constexpr double LOW_BAND_PERCENT = 10.0;
constexpr std::int64_t START_TIME = 1'700'000'000;

enum Method { Instant, Smoothed, Shown, Reference, MethodCount };
constexpr std::array<const char*, MethodCount> METHOD_NAMES = {
    "instantaneous", "smoothed (platform)", "shown (learned; else platform)", "energy / true mean load"};

// The load: base with noise, times the factor of the burst in progress.
class CLoad {
public:
    CLoad(unsigned seed, double baseW) : m_rng(seed), m_baseW(baseW) { m_nextBurst = Gap(); }

    double NextSecond(double now)
    {
        while (now >= m_nextBurst) {
            m_factor = std::uniform_real_distribution<double>(BURST_MIN_FACTOR, BURST_MAX_FACTOR)(m_rng);
            m_burstEnd = m_nextBurst +
                         std::uniform_real_distribution<double>(BURST_MIN_SECONDS, BURST_MAX_SECONDS)(m_rng);
            m_nextBurst += Gap();
        }
        const double factor = now < m_burstEnd ? m_factor : 1.0;
        const double noise = std::uniform_real_distribution<double>(-LOAD_NOISE, LOAD_NOISE)(m_rng);
        return m_baseW * (1.0 + noise) * factor;
    }
    std::mt19937_64& Rng() { return m_rng; }

private:
    double Gap() { return std::exponential_distribution<double>(1.0 / BURST_MEAN_GAP_SECONDS)(m_rng); }

    std::mt19937_64 m_rng;
    double m_baseW;
    double m_nextBurst = 0.0;
    double m_burstEnd = -1.0;
    double m_factor = 1.0;
};

// The load's long-run mean, from a month of another seed: what no estimate can know, so
// the reference row shows the error that the load's own variation leaves.
double LongRunMeanLoad(double baseW)
{
    CLoad load(1'000'000, baseW);
    constexpr std::int64_t seconds = 30 * 24 * 3600;
    double sum = 0.0;
    for (std::int64_t s = 1; s <= seconds; ++s) {
        sum += load.NextSecond(static_cast<double>(s));
    }
    return sum / static_cast<double>(seconds);
}

// The percent a gauge shows for the energy: linear, or with the knee.
double GaugePercent(double energyWh, bool knee)
{
    const double fraction = energyWh / CAPACITY_WH;
    if (!knee) {
        return fraction * 100.0;
    }
    // Slope above the knee s, below it GAUGE_FAST_FACTOR * s; 100 % at full.
    const double kneeFraction =
        GAUGE_KNEE_PERCENT / (GAUGE_KNEE_PERCENT + GAUGE_FAST_FACTOR * (100.0 - GAUGE_KNEE_PERCENT));
    if (fraction >= kneeFraction) {
        return GAUGE_KNEE_PERCENT +
               (fraction - kneeFraction) / (1.0 - kneeFraction) * (100.0 - GAUGE_KNEE_PERCENT);
    }
    return fraction / kneeFraction * GAUGE_KNEE_PERCENT;
}

// One minute's figures in seconds (none when a method says unknown), kept until the
// phase ends and the truth is known.
struct Evaluation {
    std::int64_t time;
    double percent;
    std::array<std::optional<double>, MethodCount> seconds;
};

struct Errors {
    std::array<std::vector<double>, MethodCount> minutes;  // absolute errors of known figures
    std::array<std::vector<double>, MethodCount> lowBand;  // the same at or below LOW_BAND_PERCENT
    std::array<double, MethodCount> signedSum{};           // figure minus truth, for the bias
    std::array<long, MethodCount> unknown{};
    long evaluations = 0;
};

void Settle(std::vector<Evaluation>& pending, std::int64_t end, Errors& errors)
{
    for (const Evaluation& e : pending) {
        const double truth = static_cast<double>(end - e.time);
        ++errors.evaluations;
        for (int m = 0; m < MethodCount; ++m) {
            if (!e.seconds[m]) {
                ++errors.unknown[m];
                continue;
            }
            const double error = std::fabs(*e.seconds[m] - truth) / 60.0;
            errors.signedSum[m] += (*e.seconds[m] - truth) / 60.0;
            errors.minutes[m].push_back(error);
            if (e.percent <= LOW_BAND_PERCENT) {
                errors.lowBand[m].push_back(error);
            }
        }
    }
    pending.clear();
}

// One simulated machine: the battery, the platform layer and the recorder.
class CMachine {
public:
    CMachine(unsigned seed, double baseW, bool knee)
        : m_recorder(m_store, m_clock), m_estimator(m_clock), m_load(seed, baseW), m_knee(knee)
    {
    }

    // Discharges down to stopPercent (0: empty) with the load times factor(percent);
    // evaluated against meanLoad when errors is given.
    void Discharge(const std::function<double(double)>& factor, double stopPercent, double meanLoad,
                   Errors* errors)
    {
        std::vector<Evaluation> pending;
        std::int64_t second = 0;
        while (m_energy > 0.0 && GaugePercent(m_energy, m_knee) > stopPercent) {
            const double f = factor(GaugePercent(m_energy, m_knee));
            const double rate = m_load.NextSecond(static_cast<double>(m_loadTime++)) * f;
            m_energy = std::max(0.0, m_energy - rate / 3600.0);
            const PowerStatusRecord status = Tick(rate, true);
            if (errors != nullptr && second++ % 60 == 0 && m_energy > 0.0) {
                Evaluation e{m_clock.Now(), GaugePercent(m_energy, m_knee), {}};
                e.seconds[Instant] = m_energy / rate * 3600.0;
                if (status.BatteryLifeTime != LIFE_TIME_UNKNOWN) {
                    e.seconds[Smoothed] = status.BatteryLifeTime;
                }
                const BlendedEstimate shown = EstimateTimeLeft(
                    m_store, status.BatteryLifePercent, status.BatteryLifeTime, status.BatteryFullLifeTime);
                if (shown.Known()) {
                    e.seconds[Shown] = shown.seconds;
                }
                e.seconds[Reference] = m_energy / (meanLoad * f) * 3600.0;
                pending.push_back(e);
            }
        }
        if (errors != nullptr && m_energy <= 0.0) {
            Settle(pending, m_clock.Now(), *errors);
        }
    }

    // A charge at a constant rate for a fixed time, to full.
    void LinearCharge()
    {
        const double rate = CAPACITY_WH / static_cast<double>(LINEAR_CHARGE_SECONDS) * 3600.0;
        for (std::int64_t s = 0; s < LINEAR_CHARGE_SECONDS; ++s) {
            m_energy = std::min(CAPACITY_WH, m_energy + rate / 3600.0);
            Tick(rate, false);
        }
        m_energy = CAPACITY_WH;
    }

    // A charge at constant power, then constant voltage, until full; evaluated when errors
    // is given.
    void CcCvCharge(Errors* errors)
    {
        std::vector<Evaluation> pending;
        std::int64_t second = 0;
        while (m_energy < FULL_AT * CAPACITY_WH) {
            const double fraction = m_energy / CAPACITY_WH;
            const double rate =
                fraction < CV_START ? CHARGE_POWER_W : CHARGE_POWER_W * (1.0 - fraction) / (1.0 - CV_START);
            m_energy = std::min(CAPACITY_WH, m_energy + rate / 3600.0);
            const PowerStatusRecord status = Tick(rate, false);
            if (errors != nullptr && second++ % 60 == 0 && m_energy < FULL_AT * CAPACITY_WH) {
                Evaluation e{m_clock.Now(), GaugePercent(m_energy, m_knee), {}};
                e.seconds[Instant] = (CAPACITY_WH - m_energy) / rate * 3600.0;
                if (m_times.toFullTime != LIFE_TIME_UNKNOWN) {
                    e.seconds[Smoothed] = m_times.toFullTime;
                }
                const BlendedEstimate shown =
                    EstimateTimeToFull(m_store, status.BatteryLifePercent, m_times.toFullTime);
                if (shown.Known()) {
                    e.seconds[Shown] = shown.seconds;
                }
                pending.push_back(e);
            }
        }
        m_energy = CAPACITY_WH;
        // A minute at full, so that the recorder sees the charge end.
        for (int s = 0; s < 60; ++s) {
            Tick(0.0, false);
        }
        if (errors != nullptr) {
            Settle(pending, m_clock.Now(), *errors);
        }
    }

    std::mt19937_64& Rng() { return m_load.Rng(); }

private:
    PowerStatusRecord Tick(double rate, bool discharging)
    {
        m_clock.Advance(1);
        PowerReading reading;
        reading.battery = BatteryPresence::Present;
        reading.line = discharging ? LineState::Offline : LineState::Online;
        reading.state = discharging
                            ? (m_energy > 0.0 ? ChargeState::Discharging : ChargeState::Empty)
                            : (m_energy < FULL_AT * CAPACITY_WH ? ChargeState::Charging : ChargeState::Full);
        reading.percent = GaugePercent(m_energy, m_knee);
        reading.energyWh = m_energy;
        reading.energyFullWh = CAPACITY_WH;
        reading.rateW = rate;
        m_times = m_estimator.Update(reading);
        const PowerStatusRecord status = MapPowerStatus(reading, m_times);
        if (status.BatteryLifePercent != PERCENT_UNKNOWN && status.BatteryFlag != BATTERY_FLAGS_UNKNOWN) {
            m_recorder.RecordTick((status.BatteryFlag & BATTERY_BIT_CHARGING) != 0 ? 1 : 0,
                                  status.ACLineStatus == POWER_LINE_OFFLINE ? 1 : 0,
                                  status.BatteryLifePercent);
        } else {
            m_recorder.HoldTick();
        }
        return status;
    }

    TestProfileStore m_profiles{START_TIME};
    FakeClock& m_clock = m_profiles.Clock();
    CProfileStore& m_store = *m_profiles;
    CSampleRecorder m_recorder;
    CBatteryTimeEstimator m_estimator;
    BatteryTimes m_times;
    CLoad m_load;
    bool m_knee;
    double m_energy = CAPACITY_WH;
    std::int64_t m_loadTime = 1;
};

double Mean(const std::vector<double>& xs)
{
    double sum = 0.0;
    for (double x : xs) {
        sum += x;
    }
    return xs.empty() ? NAN : sum / static_cast<double>(xs.size());
}

double Percentile90(std::vector<double> xs)
{
    if (xs.empty()) {
        return NAN;
    }
    std::sort(xs.begin(), xs.end());
    const std::size_t index = (xs.size() * 9 + 9) / 10 - 1;  // nearest rank
    return xs[std::min(index, xs.size() - 1)];
}

const auto CONSTANT = [](double) { return 1.0; };

struct Case {
    const char* name;
    Errors errors;
};

void PrintCase(const Case& c)
{
    std::printf("\n%s: %ld minutes evaluated\n", c.name, c.errors.evaluations);
    std::printf("  %-34s %9s %9s %9s %9s %9s\n", "method", "mean min", "p90 min", "bias", "unknown",
                "<=10 %");
    for (int m = 0; m < MethodCount; ++m) {
        // A method the case does not have (no reference for a charge) is left out.
        if (c.errors.minutes[m].empty() && (c.errors.unknown[m] == 0 || m == Reference)) {
            continue;
        }
        const double unknownShare = 100.0 * static_cast<double>(c.errors.unknown[m]) /
                                    static_cast<double>(std::max(1L, c.errors.evaluations));
        const double bias =
            c.errors.signedSum[m] / static_cast<double>(std::max<std::size_t>(1, c.errors.minutes[m].size()));
        std::printf("  %-34s %9.1f %9.1f %+9.1f %8.1f%% %9.1f\n", METHOD_NAMES[m], Mean(c.errors.minutes[m]),
                    Percentile90(c.errors.minutes[m]), bias, unknownShare, Mean(c.errors.lowBand[m]));
    }
}

// The shown figure's mean error over the instantaneous one's, overall or in the low band.
double Ratio(const Errors& e, bool lowBand)
{
    const auto& rows = lowBand ? e.lowBand : e.minutes;
    return Mean(rows[Shown]) / Mean(rows[Instant]);
}

}  // namespace

int main()
{
    const double meanLoad = LongRunMeanLoad(BASE_LOAD_W);
    const double longMeanLoad = LongRunMeanLoad(LONG_BASE_LOAD_W);
    const auto run = [&](unsigned seed, double baseW, bool knee, const std::function<void(CMachine&)>& body) {
        CMachine machine(seed, baseW, knee);
        body(machine);
    };

    Case same{"same load (1x recorded, 1x now)", {}};
    for (unsigned seed = 1; seed <= SAME_LOAD_SEEDS; ++seed) {
        run(seed, BASE_LOAD_W, false, [&](CMachine& m) {
            // Whole discharges and their charges until the week is over.
            for (int cycle = 0; cycle < 7 * 24 * 3600 / ((4 * 60 + 90) * 60); ++cycle) {
                m.Discharge(CONSTANT, 0.0, meanLoad, &same.errors);
                m.LinearCharge();
            }
        });
    }
    (void)SAME_LOAD_SECONDS;

    const auto recordedThen = [&](const char* name, const std::function<double(double)>& factor) {
        Case c{name, {}};
        for (unsigned seed = 1; seed <= CASE_SEEDS; ++seed) {
            run(100 + seed, BASE_LOAD_W, false, [&](CMachine& m) {
                for (int i = 0; i < RECORDED_DISCHARGES; ++i) {
                    m.Discharge(CONSTANT, 0.0, meanLoad, nullptr);
                    m.CcCvCharge(nullptr);
                }
                m.Discharge(factor, 0.0, meanLoad, &c.errors);
            });
        }
        return c;
    };
    const Case heavy = recordedThen("heavier (1x recorded, 1.5x now)", [](double) { return HEAVY_FACTOR; });
    const Case light = recordedThen("lighter (1x recorded, 0.67x now)", [](double) { return LIGHT_FACTOR; });
    const Case change = recordedThen("load changes half-way (1x, then 1.5x below 50 %)",
                                     [](double p) { return p > CHANGE_AT_PERCENT ? 1.0 : HEAVY_FACTOR; });

    Case longer{"longer than the curve, gauge falls faster below 15 %", {}};
    for (unsigned seed = 1; seed <= CASE_SEEDS; ++seed) {
        run(200 + seed, LONG_BASE_LOAD_W, true, [&](CMachine& m) {
            for (int i = 0; i < LONG_RECORDED + LONG_EVALUATED; ++i) {
                m.Discharge(CONSTANT, 0.0, longMeanLoad, i < LONG_RECORDED ? nullptr : &longer.errors);
                m.CcCvCharge(nullptr);
            }
        });
    }

    Case charge{"charge (constant power, then constant voltage above 80 %)", {}};
    for (unsigned seed = 1; seed <= CASE_SEEDS; ++seed) {
        run(300 + seed, BASE_LOAD_W, false, [&](CMachine& m) {
            for (int i = 0; i < CHARGE_RECORDED + CHARGE_EVALUATED; ++i) {
                const bool evaluated = i >= CHARGE_RECORDED;
                const double stop = evaluated ? std::uniform_real_distribution<double>(
                                                    PARTIAL_MIN_PERCENT, PARTIAL_MAX_PERCENT)(m.Rng())
                                              : 0.0;
                m.Discharge(CONSTANT, stop, meanLoad, nullptr);
                m.CcCvCharge(evaluated ? &charge.errors : nullptr);
            }
        });
    }

    std::printf("Time to empty and time to full on a simulated battery; errors in minutes\n");
    for (const Case* c : std::initializer_list<const Case*>{&same, &heavy, &light, &change, &longer}) {
        PrintCase(*c);
    }
    PrintCase(charge);

    std::printf("\nGoals (the shown figure's mean error over the instantaneous one's)\n");
    std::printf("  %-52s %7s %s\n", "case", "ratio", "goal");
    std::printf("  %-52s %7.2f %s\n", same.name, Ratio(same.errors, false),
                "at most 0.6, and no worse than before");
    for (const Case* c : std::initializer_list<const Case*>{&heavy, &light, &change, &longer}) {
        std::printf("  %-52s %7.2f %s\n", c->name, Ratio(c->errors, false), "at most 0.6");
    }
    std::printf("  %-52s %7.2f %s\n", "longer than the curve, at or below 10 %", Ratio(longer.errors, true),
                "at most 0.5");
    std::printf("  %-52s %7.2f %s\n", "same load, at or below 10 %", Ratio(same.errors, true), "(shown)");
    std::printf("  %-52s %7.2f %s\n", "charge: time to full over the platform's (smoothed)",
                Mean(charge.errors.minutes[Shown]) / Mean(charge.errors.minutes[Smoothed]), "at most 0.6");
    return 0;
}
