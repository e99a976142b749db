#pragma once

#include "utils/SignalHub.h"

#include <string_view>

/// What the analysis table announces: a value cell was clicked and handed over.
enum class TableAction { CLICKED_ON_CELL };
inline constexpr char TableActionString[] = "CLICKED_ON_CELL";
constexpr std::string_view enumNamesOf(TableAction) {
    return TableActionString;
}

KA_SIGNAL_HUB(TableAction);
