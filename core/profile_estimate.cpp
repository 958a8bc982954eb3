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
// A path that starts this close to empty starts with a held sample.
constexpr double HELD_MARGIN = 0.5;

struct Point {
    double t;  // minutes: the sample index
    double v;  // stored value, 100 minus the charge percentage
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

// The measured samples in paths, without the ones a failed read held at empty.
std::vector<Path> MeasuredPaths(std::span<const double> values, std::span<const std::int32_t> states)
{
    const std::size_t n = std::min(values.size(), states.size());
    std::vector<Point> points;
    for (std::size_t i = 0; i < n; ++i) {
        if (IsMeasured(states[i]) && std::isfinite(values[i])) {
            points.push_back({static_cast<double>(i), values[i]});
        }
    }
    std::vector<Point> kept;
    for (const Path& path : SplitIntoPaths(points)) {
        if (path.front().v < PROFILE_EMPTY_LEVEL - HELD_MARGIN) {
            kept.insert(kept.end(), path.begin(), path.end());
        }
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

// The line that continues the path past its end: from the start of its last plateau,
// along the slope of the hour before. When that plateau has already lasted longer than
// one point takes on that line, the pace has slowed: the line then starts at the last
// sample, with the slope of the hour before it.
std::optional<Line> LineAfterEnd(const Path& path)
{
    const Point& last = path.back();
    std::size_t plateau = path.size() - 1;
    while (plateau > 0 && path[plateau - 1].v >= last.v) {
        --plateau;
    }
    const double anchorTime = path[plateau].t;
    const std::optional<double> slope = SlopeBetween(path, LevelAnHourBefore(path, anchorTime), last.v);
    if (slope && anchorTime + 1.0 / *slope >= last.t) {
        return Line{anchorTime, last.v, *slope};
    }
    const std::optional<double> slowed = SlopeTo(path, LevelAnHourBefore(path, last.t), last.t, last.v);
    if (!slowed) {
        return std::nullopt;
    }
    return Line{last.t, last.v, *slowed};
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

}  // namespace

ProfileEstimate EstimateFromProfile(std::span<const double> values, std::span<const std::int32_t> states,
                                    double percent)
{
    ProfileEstimate out;
    if (!(percent >= 0.0 && percent <= 100.0)) {
        return out;
    }
    const double u = PROFILE_EMPTY_LEVEL - percent;
    const std::vector<Path> paths = MeasuredPaths(values, states);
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
        out.extrapolatedMinutes = 0.0;
        return out;
    };

    // The pace so far: the path's average slope from its start up to now (up to its end
    // when now lies beyond it), given also when the figure itself is unknown.
    const double paceLevel = std::min(u, path.back().v);
    const std::optional<double> pace = SlopeBetween(path, path.front().v, paceLevel);
    if (pace) {
        const double paceSeconds = (PROFILE_EMPTY_LEVEL - u) / *pace * SECONDS_PER_MINUTE;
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

    double start = 0.0;
    double end = 0.0;
    const std::optional<Crossing> atNow = FirstCrossing(path, 0, u);
    if (!atNow) {
        // Lower than the path ever went: both ends lie on the line past it.
        const std::optional<Line> line = LineAfterEnd(path);
        if (!line) {
            return unknown();
        }
        start = line->TimeAt(u);
        end = line->TimeAt(PROFILE_EMPTY_LEVEL);
        out.extrapolated = true;
        out.extrapolatedMinutes = end - start;
    } else {
        start = atNow->t;
        if (atNow->index == 0 && path.front().v > u) {
            // Higher than the path's first sample: the line before it leads there.
            const std::optional<Line> line = LineBeforeStart(path);
            if (!line) {
                return unknown();
            }
            start = line->TimeAt(u);
            out.extrapolated = true;
            out.extrapolatedMinutes += path.front().t - start;
        }
        const std::optional<Crossing> atEmpty = FirstCrossing(path, atNow->index, PROFILE_EMPTY_LEVEL);
        if (atEmpty) {
            end = atEmpty->t;
        } else {
            const std::optional<Line> line = LineAfterEnd(path);
            if (!line) {
                return unknown();
            }
            // The battery lasted at least as long as the path shows it not empty.
            const double lastTime = path.back().t;
            end = std::max(line->TimeAt(PROFILE_EMPTY_LEVEL), lastTime);
            out.extrapolated = true;
            out.extrapolatedMinutes += end - std::max(start, lastTime);
        }
    }

    const double seconds = std::max(0.0, end - start) * SECONDS_PER_MINUTE;
    if (!(seconds <= PROFILE_MAX_SECONDS)) {
        return unknown();
    }
    out.seconds = RoundToInt(seconds);
    return out;
}

ProfileEstimate EstimateFromProfile(const CProfileStore& store, double percent)
{
    return EstimateFromProfile(store.m_value[CURVE_DISCHARGE], store.m_state[CURVE_DISCHARGE], percent);
}

}  // namespace voltrace
