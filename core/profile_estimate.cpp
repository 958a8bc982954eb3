// SPDX-License-Identifier: MIT
#include "core/profile_estimate.h"

#include "core/safe_convert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace voltrace {

namespace {

constexpr double SECONDS_PER_MINUTE = 60.0;

struct Point {
    double t;      // minutes: the sample index
    double v;      // stored value, rising to PROFILE_END_LEVEL
    bool current;  // measured by the present recording
};
using Path = std::vector<Point>;

bool IsMeasured(std::int32_t state)
{
    return state == SAMPLE_OLDER || state == SAMPLE_CURRENT;
}

// Whether b can follow a on one discharge: no rise steeper than a battery runs down,
// no fall larger than a fuel gauge's correction.
bool Follows(const Point& a, const Point& b)
{
    const double rise = b.v - a.v;
    return rise <= PROFILE_MAX_RISE_PER_MINUTE * (b.t - a.t) && rise >= -PROFILE_MAX_DROP;
}

std::vector<Path> SplitIntoPaths(const std::vector<Point>& points)
{
    std::vector<Path> paths;
    for (const Point& point : points) {
        if (paths.empty() || !Follows(paths.back().back(), point)) {
            paths.emplace_back();
        }
        paths.back().push_back(point);
    }
    return paths;
}

// Whether a value lies where a failed read holds the curve: at an empty battery.
bool AtHeldLevel(double v, ProfileKind kind)
{
    return kind == ProfileKind::ToEmpty ? v >= PROFILE_END_LEVEL - PROFILE_HELD_MARGIN
                                        : v <= PROFILE_HELD_MARGIN;
}

// The measured samples in paths, without the ones a failed read held at an empty battery.
std::vector<Path> MeasuredPaths(std::span<const double> values, std::span<const std::int32_t> states,
                                ProfileKind kind)
{
    const std::size_t n = std::min(values.size(), states.size());
    std::vector<Point> points;
    for (std::size_t i = 0; i < n; ++i) {
        if (IsMeasured(states[i]) && std::isfinite(values[i])) {
            points.push_back({static_cast<double>(i), values[i], states[i] == SAMPLE_CURRENT});
        }
    }
    std::vector<Point> kept;
    for (const Path& path : SplitIntoPaths(points)) {
        auto first = path.begin();
        while (first != path.end() && AtHeldLevel(first->v, kind)) {
            ++first;
        }
        kept.insert(kept.end(), first, path.end());
    }
    // Split again, so that the runs either side of a dropped hold join when they fit.
    return SplitIntoPaths(kept);
}

struct Crossing {
    std::size_t index;  // first point at or above the level
    double t;           // when the level was reached, interpolated from the point before
};

// The first time, from point `from` on, that the path reaches level.
std::optional<Crossing> FirstCrossing(const Path& path, std::size_t from, double level)
{
    for (std::size_t i = from; i < path.size(); ++i) {
        if (path[i].v < level) {
            continue;
        }
        if (i == 0 || path[i - 1].v >= level) {
            return Crossing{i, path[i].t};
        }
        const Point& a = path[i - 1];
        const Point& b = path[i];
        return Crossing{i, a.t + (level - a.v) / (b.v - a.v) * (b.t - a.t)};
    }
    return std::nullopt;
}

// A straight line through (t, v) with slope points per minute.
struct Line {
    double t;
    double v;
    double slope;

    double TimeAt(double level) const { return t + (level - v) / slope; }
};

// The slope from where the path first reached fromLevel to (toTime, toLevel).
std::optional<double> SlopeTo(const Path& path, double fromLevel, double toTime, double toLevel)
{
    const std::optional<Crossing> from = FirstCrossing(path, 0, fromLevel);
    if (!from || !(toTime > from->t)) {
        return std::nullopt;
    }
    const double slope = (toLevel - fromLevel) / (toTime - from->t);
    if (!(slope >= PROFILE_MIN_SLOPE)) {
        return std::nullopt;
    }
    return slope;
}

// The slope between two levels of the path, timed where the path first reached each.
std::optional<double> SlopeBetween(const Path& path, double fromLevel, double toLevel)
{
    const std::optional<Crossing> to = FirstCrossing(path, 0, toLevel);
    if (!to) {
        return std::nullopt;
    }
    return SlopeTo(path, fromLevel, to->t, toLevel);
}

// The path's value at the last sample PROFILE_SLOPE_MINUTES or more before time (its
// first sample when there is none).
double LevelAnHourBefore(const Path& path, double time)
{
    double level = path.front().v;
    for (const Point& point : path) {
        if (point.t <= time - PROFILE_SLOPE_MINUTES) {
            level = point.v;
        }
    }
    return level;
}

// Where the path's last plateau begins: the time of the first of the samples at its end
// that are not below its last value.
double LastPlateauStart(const Path& path)
{
    std::size_t plateau = path.size() - 1;
    while (plateau > 0 && path[plateau - 1].v >= path.back().v) {
        --plateau;
    }
    return path[plateau].t;
}

// The line with the given slope from the path's last value: from the start of its last
// plateau, unless that plateau has already lasted longer than one point takes at that
// slope; then from the last sample.
Line LineFromLastPlateau(const Path& path, double slope)
{
    const Point& last = path.back();
    const double anchorTime = LastPlateauStart(path);
    return Line{anchorTime + 1.0 / slope >= last.t ? anchorTime : last.t, last.v, slope};
}

// The line that continues the path past its end along the slope of the hour before its
// last plateau, slowed by the scale. When that plateau has already lasted longer than
// one point takes on that line, the pace has slowed: the line then starts at the last
// sample, with the slope of the hour before it.
std::optional<Line> LineAfterEnd(const Path& path, double scale)
{
    const Point& last = path.back();
    const double anchorTime = LastPlateauStart(path);
    const std::optional<double> slope = SlopeBetween(path, LevelAnHourBefore(path, anchorTime), last.v);
    if (slope && anchorTime + scale / *slope >= last.t) {
        return Line{anchorTime, last.v, *slope / scale};
    }
    const std::optional<double> slowed = SlopeTo(path, LevelAnHourBefore(path, last.t), last.t, last.v);
    if (!slowed) {
        return std::nullopt;
    }
    return Line{last.t, last.v, *slowed / scale};
}

// The line that continues the path before its start, along its first PROFILE_SLOPE_MINUTES.
std::optional<Line> LineBeforeStart(const Path& path)
{
    const Point& first = path.front();
    std::size_t ref = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i].t <= first.t + PROFILE_SLOPE_MINUTES) {
            ref = i;
        }
    }
    const std::optional<double> slope = SlopeBetween(path, first.v, path[ref].v);
    if (!slope) {
        return std::nullopt;
    }
    return Line{first.t, first.v, *slope};
}

// A pace in points a minute, with the minutes it was measured over.
struct Pace {
    double slope;
    double minutes;
};

// A rise over a span of minutes as a pace; none when the span is shorter than
// PROFILE_SCALE_MIN_MINUTES or the rise is too slow to tell.
std::optional<Pace> PaceOver(double rise, double span)
{
    if (!(span >= PROFILE_SCALE_MIN_MINUTES) || !(rise / span >= PROFILE_MIN_SLOPE)) {
        return std::nullopt;
    }
    return Pace{rise / span, span};
}

// The pace of the stretch of the path that ends at point `last` and reaches back up to
// `minutes` but not before point `first`: from where the path first reached the
// stretch's first value to where it first reached its last one.
std::optional<Pace> PaceBackFrom(const Path& path, std::size_t first, std::size_t last, double minutes)
{
    const std::optional<Crossing> to = FirstCrossing(path, first, path[last].v);
    if (!to) {
        return std::nullopt;
    }
    // The stretch's first value and where the path first reached it, `minutes` before end.
    const auto stretchFrom = [&](double end) -> std::optional<Pace> {
        std::size_t from = first;
        for (std::size_t i = first; i <= last; ++i) {
            if (path[i].t <= end - minutes) {
                from = i;
            }
        }
        const std::optional<Crossing> start = FirstCrossing(path, first, path[from].v);
        if (!start) {
            return std::nullopt;
        }
        return PaceOver(path[last].v - path[from].v, end - start->t);
    };
    const std::optional<Pace> pace = stretchFrom(to->t);
    // A last plateau that has lasted longer than one point takes at that pace: the pace
    // has slowed, and the stretch ends at the last sample instead.
    if (pace && to->t + 1.0 / pace->slope < path[last].t) {
        return stretchFrom(path[last].t);
    }
    return pace;
}

// The pace of the path from (t, level) on, over up to `minutes` ahead, and not past
// PROFILE_END_LEVEL.
std::optional<Pace> PaceAheadFrom(const Path& path, std::size_t from, double t, double level, double minutes)
{
    std::size_t to = from;
    for (std::size_t i = from; i < path.size(); ++i) {
        if (path[i].v > PROFILE_END_LEVEL) {
            break;
        }
        to = i;
        if (path[i].t >= t + minutes) {
            break;
        }
    }
    const std::optional<Crossing> end = FirstCrossing(path, from, path[to].v);
    if (!end) {
        return std::nullopt;
    }
    return PaceOver(path[to].v - level, end->t - t);
}

// The last sample of the present recording at or before time t, when the samples from
// there back to the recording's start are all current: that run is today's.
struct TodayRun {
    std::size_t first;
    std::size_t last;
};

std::optional<TodayRun> TodayUpTo(const Path& path, double t)
{
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < path.size() && path[i].t <= t; ++i) {
        if (path[i].current) {
            last = i;
        }
    }
    if (!last) {
        return std::nullopt;
    }
    std::size_t first = *last;
    while (first > 0 && path[first - 1].current) {
        --first;
    }
    return TodayRun{first, *last};
}

// The factor for the learned stretch: the learned pace ahead over today's pace, less the
// dead zone, weighed and limited by the minutes today's pace rests on.
double ScaleFor(const Pace& today, const Pace& learned)
{
    const double m = today.minutes;
    const double weight = m / (m + PROFILE_SCALE_HALF_MINUTES);
    const double bound = std::min(std::log(PROFILE_SCALE_LIMIT), PROFILE_SCALE_RATE * m);
    const double measured = std::log(learned.slope / today.slope);
    const double beyondNoise = measured > 0.0 ? std::max(0.0, measured - PROFILE_SCALE_DEAD_ZONE)
                                              : std::min(0.0, measured + PROFILE_SCALE_DEAD_ZONE);
    const double logRatio = std::clamp(weight * beyondNoise, -bound, bound);
    return std::exp(logRatio);
}

// How much of the tail's distance is energy: the energy left over the percent left, where
// the platform tells the energy and both are believable; else 1.
double TailEnergyFactor(ProfileKind kind, double percent, std::optional<double> energyPercent)
{
    if (kind != ProfileKind::ToEmpty || !energyPercent || !(percent > 0.0) || !(*energyPercent >= 0.0)) {
        return 1.0;
    }
    const double factor = *energyPercent / percent;
    return factor >= PROFILE_MIN_ENERGY_FACTOR && factor <= PROFILE_MAX_ENERGY_FACTOR ? factor : 1.0;
}

}  // namespace

ProfileEstimate EstimateFromProfile(std::span<const double> values, std::span<const std::int32_t> states,
                                    double percent, ProfileKind kind, std::optional<double> energyPercent)
{
    ProfileEstimate out;
    if (!(percent >= 0.0 && percent <= 100.0)) {
        return out;
    }
    const double u = kind == ProfileKind::ToEmpty ? PROFILE_END_LEVEL - percent : percent;
    const std::vector<Path> paths = MeasuredPaths(values, states, kind);
    if (paths.empty()) {
        return out;
    }
    // The earliest path that reaches the current value; else the latest one, which the
    // figure continues.
    const Path* chosen = &paths.back();
    for (const Path& path : paths) {
        if (FirstCrossing(path, 0, u)) {
            chosen = &path;
            break;
        }
    }
    const Path& path = *chosen;
    // An unknown figure carries no extrapolation, only what the confidence rule counted.
    const auto unknown = [&out] {
        out.extrapolated = false;
        out.extrapolatedShare = 0.0;
        out.extrapolatedMinutes = 0.0;
        out.scale = 1.0;
        return out;
    };

    // The pace so far: the path's average slope from its start up to now (up to its end
    // when now lies beyond it), given also when the figure itself is unknown.
    const double paceLevel = std::min(u, path.back().v);
    const std::optional<double> pace = SlopeBetween(path, path.front().v, paceLevel);
    if (pace) {
        // Beyond the path's end the rest of the way is measured in energy, as the tail is.
        const double energyFactor = u > path.back().v ? TailEnergyFactor(kind, percent, energyPercent) : 1.0;
        const double paceSeconds = (PROFILE_END_LEVEL - u) / *pace * SECONDS_PER_MINUTE * energyFactor;
        if (paceSeconds <= PROFILE_MAX_SECONDS) {
            out.paceSeconds = RoundToInt(paceSeconds);
            out.paceMinutes = (paceLevel - path.front().v) / *pace;
        }
    }

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (const Point& point : path) {
        if (point.v >= u - PROFILE_AROUND_POINTS) {
            ++out.supportMinutes;
            lowest = std::min(lowest, point.v);
            highest = std::max(highest, point.v);
        }
    }
    out.supportSpan = out.supportMinutes > 0 ? highest - lowest : 0.0;
    if (out.supportMinutes < PROFILE_MIN_MINUTES || out.supportSpan < PROFILE_MIN_SPAN) {
        return out;
    }

    const std::optional<Crossing> atNow = FirstCrossing(path, 0, u);
    const double nowTime = atNow ? atNow->t : path.back().t;

    // Today's pace, over its last minutes up to now, and the scale it puts on the
    // learned stretch ahead.
    const std::optional<TodayRun> today = TodayUpTo(path, nowTime);
    std::optional<Pace> todayPace;
    std::optional<Pace> todayRecent;
    if (today) {
        todayPace = PaceBackFrom(path, today->first, today->last, PROFILE_SCALE_MINUTES);
        todayRecent = PaceBackFrom(path, today->first, today->last, PROFILE_TAIL_MINUTES);
    }
    // Where the present recording already went on past now, the stretch ahead is its own.
    bool wentPast = false;
    for (const Point& point : path) {
        wentPast = wentPast || (point.t > nowTime && point.current && point.v > u);
    }
    // A charge's pace is set by the charger and slows in its constant-voltage end, not by
    // a load: its learned stretch is taken as it stands.
    double scale = 1.0;
    if (kind == ProfileKind::ToEmpty && atNow && !wentPast && todayPace) {
        if (const std::optional<Pace> learned =
                PaceAheadFrom(path, atNow->index, atNow->t, u, PROFILE_SCALE_AHEAD_MINUTES)) {
            scale = ScaleFor(*todayPace, *learned);
            out.todayMinutes = todayPace->minutes;
        }
    }
    out.scale = scale;

    double learnedMinutes = 0.0;  // along measured paths, before scaling
    double beyondMinutes = 0.0;   // beyond every measured path
    double reached = u;           // the level the measured paths have carried the figure to
    if (atNow) {
        double start = atNow->t;
        if (atNow->index == 0 && path.front().v > u) {
            // Higher than the path's first sample: the line before it leads there.
            const std::optional<Line> line = LineBeforeStart(path);
            if (!line) {
                return unknown();
            }
            beyondMinutes += path.front().t - line->TimeAt(u);
            start = path.front().t;
        }
        const std::optional<Crossing> atEnd = FirstCrossing(path, atNow->index, PROFILE_END_LEVEL);
        if (atEnd) {
            learnedMinutes += std::max(0.0, atEnd->t - start);
            reached = PROFILE_END_LEVEL;
        } else {
            learnedMinutes += std::max(0.0, path.back().t - start);
            reached = std::max(u, path.back().v);
        }
    }
    // Where an earlier recording went further, its shape carries the figure on.
    const Path* last = &path;
    bool progressed = atNow.has_value();
    while (reached < PROFILE_END_LEVEL && progressed) {
        progressed = false;
        for (const Path& other : paths) {
            if (&other == last || &other == chosen || !(other.back().v > reached)) {
                continue;
            }
            const std::optional<Crossing> from = FirstCrossing(other, 0, reached);
            if (!from || (from->index == 0 && other.front().v > reached)) {
                continue;
            }
            const std::optional<Crossing> atEnd = FirstCrossing(other, from->index, PROFILE_END_LEVEL);
            learnedMinutes += std::max(0.0, (atEnd ? atEnd->t : other.back().t) - from->t);
            reached = atEnd ? PROFILE_END_LEVEL : other.back().v;
            last = &other;
            progressed = true;
            break;
        }
    }
    if (reached < PROFILE_END_LEVEL) {
        // Beyond every path: at today's own recent pace, else along the last hour's slope.
        const std::optional<Line> line =
            todayRecent ? LineFromLastPlateau(*last, todayRecent->slope) : LineAfterEnd(*last, scale);
        if (!line) {
            return unknown();
        }
        const double tail = atNow ? std::max(line->TimeAt(PROFILE_END_LEVEL), last->back().t) - last->back().t
                                  // Lower than the path ever went: both ends lie on the line past it.
                                  : line->TimeAt(PROFILE_END_LEVEL) - line->TimeAt(u);
        beyondMinutes += tail * TailEnergyFactor(kind, percent, energyPercent);
    }

    const double total = scale * learnedMinutes + beyondMinutes;
    const double seconds = std::max(0.0, total) * SECONDS_PER_MINUTE;
    if (!(seconds <= PROFILE_MAX_SECONDS)) {
        return unknown();
    }
    out.seconds = RoundToInt(seconds);
    out.extrapolatedMinutes = beyondMinutes;
    out.extrapolatedShare = total > 0.0 ? std::clamp(beyondMinutes / total, 0.0, 1.0) : 0.0;
    out.extrapolated = out.extrapolatedShare > 0.5;
    return out;
}

ProfileEstimate EstimateFromProfile(const CProfileStore& store, double percent, ProfileKind kind,
                                    std::optional<double> energyPercent)
{
    const int curve = kind == ProfileKind::ToEmpty ? CURVE_DISCHARGE : CURVE_CHARGE;
    return EstimateFromProfile(store.Values()[curve], store.States()[curve], percent, kind, energyPercent);
}

}  // namespace voltrace
