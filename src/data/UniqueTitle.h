#pragma once

#include "utils/Converter.h"
#include "utils/kastr.h"

#include <algorithm>

/// `name` when no item in `items` has it as its title (`titleOf(item)`), else the first of
/// name_1, name_2, ... that none has. The registries' `testTitle` operations share this rule.
template <typename Items, typename TitleOf>
kastr uniqueTitle(const kastr& name, const Items& items, TitleOf titleOf) {
    auto taken = [&](const kastr& candidate) {
        return std::any_of(items.begin(), items.end(),
                           [&](const auto& item) { return titleOf(item) == candidate; });
    };
    kastr candidate = name;
    for (int n = 1; taken(candidate); ++n)
        candidate = name + u"_" + Converter::int2kastr(n);
    return candidate;
}
