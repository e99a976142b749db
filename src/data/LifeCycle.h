#pragma once

#include <chrono>

/// Creation and modification time of a model object, in UTC microseconds (the exchange format
/// needs the microseconds; the project file stores whole seconds). Both are "now" at creation.
class LifeCycle {
public:
    using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

    LifeCycle() : creation_(now()), modification_(creation_) {}

    TimePoint getCreationTime() const { return creation_; }
    TimePoint getModificationTime() const { return modification_; }
    void setCreationTime(TimePoint t) { creation_ = t; }
    void setModificationTime(TimePoint t) { modification_ = t; }
    /// Stamps the modification time with the current time.
    void touch() { modification_ = now(); }

    static TimePoint now() {
        return std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
    }

private:
    TimePoint creation_;
    TimePoint modification_;
};
