// SPDX-License-Identifier: MIT
// How well each way of telling the time left matches the truth on a simulated battery.
//
// A 50 Wh battery runs a base load of 8 W with +-10 % noise each second, and bursts of
// 2 to 4 times the base load lasting 1 to 10 minutes whose starts are a Poisson process
// with a mean gap of 20 minutes (a burst that starts while another runs takes over).
// Each seed starts from the default curves and simulates 7 days of discharges from
// 100 % to 0 %, each followed by a charge of 90 minutes. Every second the battery is
// read as the platform layer reads it: a PowerReading, the platform's
// CBatteryTimeEstimator and the mapping into a status record, whose figures go to the
// real recorder on a clock the simulation moves. At every minute of discharge each
// method's figure is compared with the true time left.
//
// Prints a table; it asserts nothing and times nothing.

#include "tests/support/fake_clock.h"
#include "linux/platform/power_mapping.h"
#include "core/estimate_blend.h"
#include "core/profile_estimate.h"
#include "core/profile_store.h"
#include "core/sample_recorder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace voltrace;

namespace {

constexpr double CAPACITY_WH = 50.0;
constexpr double BASE_LOAD_W = 8.0;
constexpr double LOAD_NOISE = 0.10;
constexpr double BURST_MIN_FACTOR = 2.0;
constexpr double BURST_MAX_FACTOR = 4.0;
constexpr double BURST_MIN_SECONDS = 60.0;
constexpr double BURST_MAX_SECONDS = 600.0;
constexpr double BURST_MEAN_GAP_SECONDS = 20.0 * 60.0;
constexpr int SEEDS = 10;
constexpr std::int64_t SIMULATED_SECONDS = 7 * 24 * 3600;
constexpr std::int64_t CHARGE_SECONDS = 90 * 60;
constexpr std::int64_t START_TIME = 1'700'000'000;

enum Method { INSTANT, SMOOTHED, PROFILE, BLEND, REFERENCE, METHOD_COUNT };
constexpr std::array<const char*, METHOD_COUNT> METHOD_NAMES = {
    "(a) instantaneous energy/power", "(b) smoothed (CBatteryTimeEstimator)", "(c) profile",
    "(d) blend (profile, pace; else platform)", "reference: energy / true mean load"};

// The load: base with noise, times the factor of the burst in progress.
class CLoad {
public:
    explicit CLoad(unsigned seed) : m_rng(seed) { m_nextBurst = Gap(); }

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
        return BASE_LOAD_W * (1.0 + noise) * factor;
    }

private:
    double Gap() { return std::exponential_distribution<double>(1.0 / BURST_MEAN_GAP_SECONDS)(m_rng); }

    std::mt19937_64 m_rng;
    double m_nextBurst = 0.0;
    double m_burstEnd = -1.0;
    double m_factor = 1.0;
};

// One minute's figures in seconds (none when a method says unknown), kept until the
// discharge ends and the truth is known.
struct Evaluation {
    std::int64_t time;
    std::array<std::optional<double>, METHOD_COUNT> seconds;
};

struct Errors {
    std::array<std::vector<double>, METHOD_COUNT> minutes;  // absolute errors of known figures
    std::array<long, METHOD_COUNT> unknown{};
    long evaluations = 0;
    std::vector<std::array<double, METHOD_COUNT>> whereAllKnown;
    long profileMeasured = 0;
    long profileExtrapolated = 0;
};

PowerReading Reading(double energyWh, double rateW, bool discharging)
{
    PowerReading reading;
    reading.battery = BatteryPresence::Present;
    reading.line = discharging ? LineState::Offline : LineState::Online;
    reading.state = discharging ? (energyWh > 0.0 ? ChargeState::Discharging : ChargeState::Empty)
                                : (energyWh < CAPACITY_WH ? ChargeState::Charging : ChargeState::Full);
    reading.percent = energyWh / CAPACITY_WH * 100.0;
    reading.energyWh = energyWh;
    reading.energyFullWh = CAPACITY_WH;
    reading.rateW = rateW;
    return reading;
}

// The load's long-run mean, from a month of another seed: what no estimate can know, so
// the reference row shows the error that the load's own variation leaves.
double LongRunMeanLoad()
{
    CLoad load(1'000'000);
    constexpr std::int64_t seconds = 30 * 24 * 3600;
    double sum = 0.0;
    for (std::int64_t s = 1; s <= seconds; ++s) {
        sum += load.NextSecond(static_cast<double>(s));
    }
    return sum / static_cast<double>(seconds);
}

void RunSeed(unsigned seed, const std::string& dataPath, double meanLoad, Errors& errors)
{
    FakeClock clock(START_TIME);
    CProfileStore store(clock, dataPath);
    CSampleRecorder recorder(store, clock);
    CBatteryTimeEstimator estimator(clock);
    CLoad load(seed);

    double energy = CAPACITY_WH;
    bool discharging = true;
    std::int64_t phaseStart = 0;
    std::vector<Evaluation> pending;

    for (std::int64_t second = 1; second <= SIMULATED_SECONDS; ++second) {
        clock.Advance(1);
        const std::int64_t now = clock.Now();
        double rate = 0.0;
        if (discharging) {
            rate = load.NextSecond(static_cast<double>(second));
            energy = std::max(0.0, energy - rate / 3600.0);
        } else {
            rate = CAPACITY_WH / static_cast<double>(CHARGE_SECONDS) * 3600.0;
            energy = std::min(CAPACITY_WH, energy + rate / 3600.0);
        }
        const PowerReading reading = Reading(energy, rate, discharging);
        const PowerStatusRecord status = MapPowerStatus(reading, estimator.Update(reading));
        if (status.BatteryLifePercent != PERCENT_UNKNOWN && status.BatteryFlag != BATTERY_FLAGS_UNKNOWN) {
            recorder.RecordTick((status.BatteryFlag & BATTERY_BIT_CHARGING) != 0 ? 1 : 0,
                                status.ACLineStatus == POWER_LINE_OFFLINE ? 1 : 0, status.BatteryLifePercent);
        } else {
            recorder.HoldTick();
        }

        if (discharging && (second - phaseStart) % 60 == 1 && energy > 0.0) {
            Evaluation e{now, {}};
            e.seconds[INSTANT] = energy / rate * 3600.0;
            if (status.BatteryLifeTime != LIFE_TIME_UNKNOWN) {
                e.seconds[SMOOTHED] = status.BatteryLifeTime;
            }
            const ProfileEstimate profile = EstimateFromProfile(store, status.BatteryLifePercent);
            if (profile.Known()) {
                e.seconds[PROFILE] = profile.seconds;
                ++(profile.extrapolated ? errors.profileExtrapolated : errors.profileMeasured);
            }
            const BlendedEstimate blend = BlendEstimates(profile, status.BatteryLifeTime);
            if (blend.Known()) {
                e.seconds[BLEND] = blend.seconds;
            }
            e.seconds[REFERENCE] = energy / meanLoad * 3600.0;
            pending.push_back(e);
        }

        if (discharging && energy <= 0.0) {
            for (const Evaluation& e : pending) {
                const double truth = static_cast<double>(now - e.time);
                ++errors.evaluations;
                bool allKnown = true;
                std::array<double, METHOD_COUNT> row{};
                for (int m = 0; m < METHOD_COUNT; ++m) {
                    if (!e.seconds[m]) {
                        ++errors.unknown[m];
                        allKnown = false;
                        continue;
                    }
                    row[m] = std::fabs(*e.seconds[m] - truth) / 60.0;
                    errors.minutes[m].push_back(row[m]);
                }
                if (allKnown) {
                    errors.whereAllKnown.push_back(row);
                }
            }
            pending.clear();
            discharging = false;
            phaseStart = second;
        } else if (!discharging && second - phaseStart >= CHARGE_SECONDS) {
            energy = CAPACITY_WH;
            discharging = true;
            phaseStart = second;
        }
    }
    // The discharge cut off by the end of the week has no truth; its minutes are left out.
}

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

}  // namespace

int main()
{
    const std::string dataPath = (std::filesystem::temp_directory_path() /
                                  ("voltrace-estimate-bench-" + std::to_string(::getpid()) + ".dat"))
                                     .string();
    Errors errors;
    const double meanLoad = LongRunMeanLoad();
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        RunSeed(seed, dataPath, meanLoad, errors);
        std::filesystem::remove(dataPath);
    }

    std::printf("Time to empty, %d seeds x 7 days, %ld minutes of discharge evaluated\n", SEEDS,
                errors.evaluations);
    std::printf("%-40s %10s %10s %10s\n", "method", "mean min", "p90 min", "unknown");
    for (int m = 0; m < METHOD_COUNT; ++m) {
        const double unknownShare = 100.0 * static_cast<double>(errors.unknown[m]) /
                                    static_cast<double>(std::max(1L, errors.evaluations));
        std::printf("%-40s %10.1f %10.1f %9.1f%%\n", METHOD_NAMES[m], Mean(errors.minutes[m]),
                    Percentile90(errors.minutes[m]), unknownShare);
    }
    std::printf("(c) known figures that are extrapolated: %.1f%%; long-run mean load %.2f W\n",
                100.0 * static_cast<double>(errors.profileExtrapolated) /
                    static_cast<double>(std::max(1L, errors.profileMeasured + errors.profileExtrapolated)),
                meanLoad);
    for (const int m : {PROFILE, BLEND}) {
        const double mean = Mean(errors.minutes[m]);
        std::printf("%s: %.2f x the instantaneous mean error (goal at most 0.5), %.2f x the smoothed one's "
                    "(goal at most 0.8)\n",
                    METHOD_NAMES[m], mean / Mean(errors.minutes[INSTANT]),
                    mean / Mean(errors.minutes[SMOOTHED]));
    }
    std::printf("\nOn the %zu minutes where every method knows a figure\n", errors.whereAllKnown.size());
    std::printf("%-40s %10s %10s\n", "method", "mean min", "p90 min");
    for (int m = 0; m < METHOD_COUNT; ++m) {
        std::vector<double> column;
        for (const auto& row : errors.whereAllKnown) {
            column.push_back(row[m]);
        }
        std::printf("%-40s %10.1f %10.1f\n", METHOD_NAMES[m], Mean(column), Percentile90(column));
    }
    return 0;
}
