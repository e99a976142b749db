/*
 * Averages the samples' distance from silence window by window, carrying the open window's sum and
 * count across calls of add(), so the input may come in pieces of any length.
 */
#include "media/LoudnessReducer.h"

#include <algorithm>

LoudnessReducer::LoudnessReducer(int rate) : rate_(static_cast<std::uint64_t>(std::max(rate, 1))) {
    windowEnd_ = rate_ / VALUES_PER_SECOND;
    // Rates below 128 would give empty windows: every sample then closes one.
    if (windowEnd_ == 0)
        windowEnd_ = 1;
}

// Needs count_ above 0. At 44100 samples per second the windows end at 344, 689 and so on; the
// lower bound index_ + 1 gives each window at least one sample at low rates.
void LoudnessReducer::closeWindow() {
    values_.push_back(static_cast<std::int8_t>(-static_cast<int>(sum_ / count_)));
    sum_ = 0;
    count_ = 0;
    ++window_;
    windowEnd_ = std::max(index_ + 1, (window_ + 1) * rate_ / VALUES_PER_SECOND);
}

void LoudnessReducer::add(const std::uint8_t* samples, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        // A full window stays open until another sample comes or finish() closes it.
        if (index_ >= windowEnd_ && count_ > 0)
            closeWindow();
        // Sum up to the end of the window in one run.
        const std::size_t run =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - i, windowEnd_ - index_));
        std::uint64_t sum = 0;
        for (std::size_t j = 0; j < run; ++j) {
            const int b = samples[i + j];
            sum += static_cast<std::uint64_t>(b >= 128 ? b - 128 : 128 - b);
        }
        sum_ += sum;
        count_ += run;
        index_ += run;
        i += run;
    }
}

std::vector<std::int8_t> LoudnessReducer::finish() {
    if (count_ > 0)
        closeWindow();
    return std::move(values_);
}

std::vector<std::int8_t> LoudnessReducer::reduce(const std::vector<std::uint8_t>& samples,
                                                 int rate) {
    LoudnessReducer reducer(rate);
    reducer.add(samples.data(), samples.size());
    return reducer.finish();
}
