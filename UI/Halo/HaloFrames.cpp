/*
 * Samples a halo plan at chosen plan times and stores one value per time for the shapes, opacities
 * and positions to draw. The constructor first asks the plan when the words have room, because
 * that fade adds a dense window to sampleTimes; the resulting times then drive the loops that fill
 * the value lists. Those lists run parallel to `times`, so an index from key() fits them, while
 * reachChanges holds transitions and has its own length.
 */
#include "UI/Halo/HaloFrames.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::halo {

namespace {

constexpr double denseStep = 1.0 / 120;

// Rises linearly from 0 to 1 over `d` seconds from `a`: ramp(0.2, 0.16, 0.08) is 0.5. A length of
// zero or less becomes a step at `a`.
double ramp(double t, double a, double d) {
    if (d <= 0) {
        return t >= a ? 1 : 0;
    }
    return std::clamp((t - a) / d, 0.0, 1.0);
}

/// Adds `from`, `from` + step, … while below `to`.
void addEvery(std::vector<double>& times, double from, double to, double step) {
    // Multiplying by the index keeps rounding errors from piling up; the step must be positive for
    // the loop to end.
    for (int i = 0; from + i * step < to; ++i) {
        times.push_back(from + i * step);
    }
}

std::vector<HaloReach> reachAt(const HaloPlan& plan, const std::vector<double>& times) {
    std::vector<HaloReach> reaches;
    const double end = plan.end();
    for (const double t : times) {
        HaloReach reach;
        if (t < end) {
            if (plan.openness(t) >= 0.9) {
                reach.insert(HaloReach::bar);
            }
            // 90 % of the chin's 26 points.
            if (plan.setup.line && plan.chinDepth(t) >= 23.4) {
                reach.insert(HaloReach::chin);
            }
        }
        reaches.push_back(reach);
    }
    return reaches;
}

/// Each reduced-motion page's start and length, pages following one another.
struct PageTimes {
    std::vector<double> starts;
    std::vector<double> lengths;
};

PageTimes pageTimes(const std::vector<int>& pages) {
    PageTimes result;
    const double share = pages.size() > 1 ? 0.8 : 1;
    // Starts and lengths follow the same sum as HaloPlan::lineDuration, so the last page ends at
    // that duration; change both together.
    double start = 0.26 * 4 / 3;
    for (const int characters : pages) {
        const double length = 4.0 / 3 * share * std::clamp(0.6 + 0.046 * characters, 1.6, 4.2);
        result.starts.push_back(start);
        result.lengths.push_back(length);
        start += length;
    }
    return result;
}

}  // namespace

std::vector<double> HaloFrames::sampleTimes(const HaloPlan& plan, double from,
                                            const std::vector<HaloPlan::Window>& also) {
    const auto& setup = plan.setup;
    const double end = plan.end();
    std::vector<double> times;

    auto windows = plan.motionWindows();
    windows.insert(windows.end(), also.begin(), also.end());
    for (const auto& window : windows) {
        const double s = std::max(window.lo, from);
        // A window that ended before `from` is skipped. Its end is added by hand because addEvery
        // stops short of it.
        if (window.hi >= s) {
            addEvery(times, s, window.hi, denseStep);
            times.push_back(window.hi);
        }
    }

    if (setup.growth) {
        // The width spring runs on t + elapsed, so its settling time is moved back into plan time:
        // with elapsed −2 and a settling time of 0.5 it settles at 2.5.
        const double settled = setup.barSpring.settle() - setup.growth->elapsed;
        addEvery(times, std::max(from, -setup.growth->elapsed), std::min(end, settled), denseStep);
        if (settled > from && end > settled) {
            times.push_back(settled);
        }
    }

    if (setup.line) {
        // Reduced motion needs the finer step because its pages fade in and out during the hold,
        // outside the motion windows.
        addEvery(times, from, plan.out, setup.reduceMotion ? 1.0 / 30 : 0.25);
        // The glide's corners must be samples themselves, or linear interpolation would round them
        // off.
        const auto turns = plan.glideTurns();
        times.insert(times.end(), turns.begin(), turns.end());
    }

    times.push_back(from);
    times.push_back(end);
    // When `from` lies past the end, this leaves no times at all. Sorting must precede unique, and
    // the strictly ascending result keeps key() from dividing by zero.
    std::erase_if(times, [&](double t) { return t < from || t > end; });
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

HaloFrames::HaloFrames(const HaloPlan& plan, double from, const Sizes& sizes)
    : start(from), end(plan.end()) {
    const auto& setup = plan.setup;
    const bool reduced = setup.reduceMotion;
    const double k = plan.k();

    const double wordsFrom = plan.wordsRoom(sizes.left, sizes.right);
    const double labelFade = reduced ? 0.213 : 0.267 * k;
    times = sampleTimes(plan, from, {{wordsFrom, wordsFrom + labelFade}});

    const auto reaches = reachAt(plan, times);
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (reachChanges.empty() || reachChanges.back().reach != reaches[i]) {
            reachChanges.push_back({times[i], reaches[i]});
        }
    }

    const auto resting =
        HaloOutline::body(setup.centreX, setup.restWidth / 2, setup.barHeight, true).path;
    // The heads are 4 points long on the first outline.
    double headLength = 4;
    // The fraction is fixed once, from the first outline: a length of 400 gives 0.01. The clamps
    // below keep the heads within the outline.
    if (!times.empty()) {
        const double length = plan.outline(times.front(), false).length();
        headLength = length >= 1 ? 4 / length : 4;
    }
    for (const double t : times) {
        auto outline = plan.outline(t, false);

        // Passing the outline saves building it again. Its path is moved into `open` further down,
        // so the light and the closed copy must be taken first.
        const auto light = plan.lit(t, &outline);
        litStart.push_back(light.start);
        litEnd.push_back(light.end);
        litAlpha.push_back(static_cast<float>(light.alpha));
        headAEnd.push_back(std::min(light.start + headLength, 1.0));
        headBStart.push_back(std::max(light.end - headLength, 0.0));
        headAlpha.push_back(light.moving ? static_cast<float>(light.alpha) : 0.0F);

        closed.push_back(outline.path.closedCopy());
        // The inner bar stays 2 points inside the narrower of the current and resting half-widths;
        // even-odd filling makes it a hole in the closed outline.
        const double innerHalf = std::min(plan.barWidth(t) / 2, setup.restWidth / 2) - 2;
        auto outsidePath = closed.back();
        outsidePath.append(
            HaloOutline::body(setup.centreX, innerHalf, setup.barHeight - 2, true).path);
        outside.push_back(std::move(outsidePath));
        open.push_back(std::move(outline.path));

        auto restPath = resting;
        // Unopened marks still add a capsule, of zero size, so the path keeps its structure and
        // can be interpolated when they open.
        for (const auto& pill : setup.pills) {
            restPath.append(capsule(pill, plan.pillOpening(t)));
        }
        rest.push_back(std::move(restPath));
        restOpacity.push_back(static_cast<float>(
            reduced ? ramp(t, 0, 0.16) * (1 - ramp(t, plan.out + 0.333, 0.213))
                    : ramp(t, 0, 0.16 * k) * (1 - ramp(t, plan.out + 0.533 * k, 0.267 * k))));

        // The words settle 3 points downwards while they fade in.
        const double drop = reduced ? 0 : -3 * std::pow(1 - ramp(t, wordsFrom, 0.267 * k), 3);
        const double half = plan.halfWidth(t);
        const double wordsY = setup.barHeight / 2 + drop;
        leftPosition.push_back({setup.centreX - half + 16 + sizes.left / 2, wordsY});
        rightPosition.push_back({setup.centreX + half - 16 - sizes.right / 2, wordsY});
        wordsAlpha.push_back(static_cast<float>(plan.labelAlpha(t, wordsFrom)));
    }

    if (setup.line) {
        const double boxWidth = setup.gap + 300 - 32;
        lineBox =
            Rect{setup.centreX - (setup.gap / 2 + 150) + 16, setup.barHeight + 6, boxWidth, 22};
        const double room = setup.gap + 300 - 56;
        // A line that fits is centred; a wider one starts 12 points inside the
        // box and glides until its right edge is 12 points inside.
        const bool glides = !reduced && sizes.line > room;
        // With a gap of 200 the box is 468 wide and the room 444. A 504-point line overflows by
        // 60, starts centred at 264 and glides to 204, where its right edge is at 456.
        const double restX = sizes.line <= room ? boxWidth / 2 : sizes.line / 2 + 12;
        const double c = 4.0 / 3 * k;
        const double overflow = sizes.line - room;
        for (const double t : times) {
            const double glide = glides ? ramp(t, 0.96 * c, overflow / 60 * c) * overflow : 0;
            linePosition.push_back({restX - glide, 11});
            lineAlpha.push_back(static_cast<float>(plan.lineAlpha(t)));
        }

        if (sizes.pages >= 2) {
            const auto& pages = setup.line->pages;
            const auto paging = pageTimes(pages);
            for (int i = 0; i < sizes.pages; ++i) {
                std::vector<float> values(times.size(), 0.0F);
                // Without reduced motion the pages stay at 0. So does an image beyond the plan's
                // page list, which keeps the index into `paging` in range.
                if (reduced && static_cast<std::size_t>(i) < pages.size()) {
                    const double pageStart = paging.starts[i];
                    const double pageEnd = pageStart + paging.lengths[i];
                    for (std::size_t j = 0; j < times.size(); ++j) {
                        const double t = times[j];
                        // The page waits for the later of its own start and the line's first time,
                        // and also fades before `out` when the plan was cut short.
                        values[j] =
                            static_cast<float>((1 - ramp(t, plan.out - 0.16, 0.16)) *
                                               ramp(t, std::max(pageStart, plan.lineFrom), 0.213) *
                                               (1 - ramp(t, pageEnd - 0.213, 0.213)));
                    }
                }
                pageAlpha.push_back(std::move(values));
            }
        }
    }

    // Equals the fade-in length of restOpacity above; the two must change together.
    covered = reduced ? 0.16 : 0.16 * k;
}

std::optional<HaloFrames::Key> HaloFrames::key(double t) const {
    if (times.empty()) {
        return std::nullopt;
    }
    if (t <= times.front()) {
        return Key{0, 0};
    }
    if (t >= times.back()) {
        return Key{times.size() - 1, 0};
    }
    // `t` lies strictly between the first and last times here, so both neighbours exist: for times
    // 0, 0.1 and 0.3, t = 0.2 gives index 1 and fraction 0.5.
    const auto after = std::upper_bound(times.begin(), times.end(), t);
    const auto index = static_cast<std::size_t>(after - times.begin()) - 1;
    return Key{index, (t - times[index]) / (times[index + 1] - times[index])};
}

HaloPath HaloFrames::capsule(const Rect& rect, double scale) {
    const double sw = std::max(scale * rect.width, 0.0);
    const double sh = std::max(scale * rect.height, 0.0);
    const double x0 = rect.midX() - sw / 2;
    const double y0 = rect.midY() - sh / 2;
    const double r = std::min(sw, sh) / 2;
    HaloPath path;
    path.move({x0 + r, y0});
    path.line({x0 + sw - r, y0});
    path.quad({x0 + sw, y0 + r}, {x0 + sw, y0});
    path.quad({x0 + sw - r, y0 + sh}, {x0 + sw, y0 + sh});
    path.line({x0 + r, y0 + sh});
    path.quad({x0, y0 + r}, {x0, y0 + sh});
    path.quad({x0 + r, y0}, {x0, y0});
    path.close();
    return path;
}

}  // namespace brimlatch::halo
