// SPDX-License-Identifier: MIT
// The cost of one second of recording: a tick that writes a sample on a curve that is
// measured from end to end (so the write pulls the rest of the curve and both passes
// and the alignment do their full work), and a tick that writes nothing.

#include "core/clock_arithmetic.h"
#include "core/profile_store.h"
#include "core/sample_recorder.h"
#include "core/status_monitor.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/profile_store_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace voltrace;

namespace {

struct Snapshot {
    double value[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::int32_t state[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::int32_t writePos[CURVE_COUNT];
    std::int32_t startTime[CURVE_COUNT];
    std::int32_t active[CURVE_COUNT];
};

Snapshot Take(const CProfileStore& store)
{
    Snapshot s;
    std::memcpy(s.value, store.Values(), sizeof s.value);
    std::memcpy(s.state, store.States(), sizeof s.state);
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        s.writePos[curve] = store.WritePos(curve);
        s.startTime[curve] = store.StartTime(curve);
        s.active[curve] = store.Active(curve);
    }
    return s;
}

void Restore(CProfileStore& store, const Snapshot& s)
{
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        const CProfileStore::CurveWriter writer = store.WriteCurve(curve);
        std::memcpy(writer.Values(), s.value[curve], sizeof s.value[curve]);
        std::memcpy(writer.States(), s.state[curve], sizeof s.state[curve]);
        writer.WritePos() = s.writePos[curve];
        writer.StartTime() = s.startTime[curve];
        writer.Active() = s.active[curve];
    }
}

// The charge curve measured everywhere on a rising line, active, with the minute of
// sample 120 just begun and sample 120 still holding an older measurement.
void PrepareFullCurve(CProfileStore& store, const FakeClock& clock)
{
    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        store.SetValue(CURVE_CHARGE, i, 0.4 * i);
        store.SetState(CURVE_CHARGE, i, SAMPLE_OLDER);
    }
    store.SetActive(CURVE_CHARGE, 1);
    store.SetWritePos(CURVE_CHARGE, 120);
    store.SetStartTime(CURVE_CHARGE, ToStartTime(clock.Now() - 120 * 60));
}

void BM_TickWritingOnAFullCurve(benchmark::State& state)
{
    TestProfileStore profiles;
    CProfileStore& store = *profiles;
    FakeClock& clock = profiles.Clock();
    CSampleRecorder recorder(store, clock);
    recorder.RecordTick(1, 0, 50);  // the first call: no activation from here on
    PrepareFullCurve(store, clock);
    const Snapshot prepared = Take(store);
    for (auto _ : state) {
        state.PauseTiming();
        Restore(store, prepared);
        state.ResumeTiming();
        benchmark::DoNotOptimize(recorder.RecordTick(1, 0, 49));
    }
    if (store.WritePos(CURVE_CHARGE) != 121) {
        state.SkipWithError("the tick did not write sample 120");
    }
}
BENCHMARK(BM_TickWritingOnAFullCurve);

void BM_TickWritingNothing(benchmark::State& state)
{
    TestProfileStore profiles;
    CProfileStore& store = *profiles;
    FakeClock& clock = profiles.Clock();
    CSampleRecorder recorder(store, clock);
    recorder.RecordTick(1, 1, 50);  // both curves active, this minute written
    for (auto _ : state) {
        benchmark::DoNotOptimize(recorder.RecordTick(1, 1, 50));
    }
    if (recorder.RecordTick(1, 1, 50)) {
        state.SkipWithError("the idle tick changed the curves");
    }
}
BENCHMARK(BM_TickWritingNothing);

// The whole 1-second tick around an idle recorder: read, decode, the value for the window.
void BM_StatusTickWritingNothing(benchmark::State& state)
{
    TestProfileStore profiles;
    CProfileStore& store = *profiles;
    FakeClock& clock = profiles.Clock();
    CSampleRecorder recorder(store, clock);
    ScriptedPowerSource source(Reading(0, 1, 80, 5400, 7200));
    RecordingKeepAwake keepAwake;
    CStatusMonitor monitor(source, keepAwake, recorder);
    monitor.OnSecondTick();
    for (auto _ : state) {
        benchmark::DoNotOptimize(monitor.OnSecondTick().percent.data());
    }
}
BENCHMARK(BM_StatusTickWritingNothing);

}  // namespace

BENCHMARK_MAIN();
