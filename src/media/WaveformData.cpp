/*
 * Turns a file's raw loudness samples into a series for drawing. normalizeTo rebuilds a
 * logarithmic series from the samples, and scale averages that series into blocks, which
 * getScaledData slices. After normalizeTo the averaged series keeps its old heights until scale
 * runs again.
 */
#include "media/WaveformData.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

WaveformData::WaveformData(std::vector<std::int8_t> samples, int baseResolution)
    : samples_(std::move(samples)), baseResolution_(baseResolution) {}

void WaveformData::normalizeTo(int target) {
    // ln(target) must be positive and the result must fit a signed byte.
    target = std::clamp(target, 2, 127);
    int peak = 0;
    // Widened to int, -128 has the magnitude 128, which a signed byte cannot hold.
    for (std::int8_t v : samples_)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    normalized_.assign(samples_.size(), 0);
    if (peak == 0)
        return;
    const double factor = static_cast<double>(target) / peak;
    const double logTarget = std::log(static_cast<double>(target));
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        const int v = samples_[i];
        const double e = std::abs(v) * factor;
        int magnitude = 0;
        // With target 100 and peak 50, the value -1 gives e = 2 and ln 2 / ln 100 * 100 = 15,
        // stored as -15. Up to e = 1 the logarithm is not positive, so a nonzero value gets height
        // 1 instead.
        if (e > 1)
            magnitude = static_cast<int>(std::log(e) / logTarget * target);
        else
            magnitude = e > 0 ? 1 : 0;
        normalized_[i] = static_cast<std::int8_t>(v < 0 ? -magnitude : magnitude);
    }
}

void WaveformData::scale(int resolution) {
    if (resolution < 1) {
        wxLogMessage("WaveformData: resolution %d ignored", resolution);
        return;
    }
    resolution_ = resolution;
    scaled_.clear();
    const double ratio = static_cast<double>(baseResolution_) / resolution;
    if (ratio <= 1) {
        scaled_ = normalized_;
        return;
    }
    scaled_.reserve(static_cast<std::size_t>(normalized_.size() / ratio) + 1);
    int sum = 0;
    int count = 0;
    // At a ratio of 4 the values 1, 2, 3, 4, 9 give 10 / 4 = 2, then 9 from the short last block.
    for (std::int8_t v : normalized_) {
        if (count >= ratio) {
            scaled_.push_back(static_cast<std::int8_t>(sum / count));
            sum = 0;
            count = 0;
        }
        sum += v;
        ++count;
    }
    if (count > 0)
        scaled_.push_back(static_cast<std::int8_t>(sum / count));
}

std::vector<std::int8_t> WaveformData::getScaledData(int from, int to) const {
    const int count = static_cast<int>(scaled_.size());
    const int begin = (from < 1 || from >= count) ? 0 : from;
    const int end = (to <= std::max(from, 0) || to >= count) ? count : to;
    // True only when there are no scaled values.
    if (begin >= end)
        return {};
    return {scaled_.begin() + begin, scaled_.begin() + end};
}
