/*
 * Turns a calculation value into a new object of the class that computes it, chosen by a plain
 * switch.
 */
#include "analysis/TableDataFactory.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/IntersectionData.h"
#include "analysis/OccurencePerTextData.h"
#include "analysis/PercentagesData.h"

std::unique_ptr<TableData> TableDataFactory::create(Calculation calculation) {
    switch (calculation) {
    case Calculation::FREQUENCY_ABSOLUTE:
        return std::make_unique<FrequenceAbsoluteData>();
    case Calculation::PERCENTAGES_PER_TEXT:
        return std::make_unique<PercentagesPerTextData>();
    case Calculation::PERCENTAGES_PER_CODE:
        return std::make_unique<PercentagesPerCodeData>();
    case Calculation::OCCURRENCE_PER_TEXT:
        return std::make_unique<OccurencePerTextData>();
    case Calculation::INTERSECTIONS:
        return std::make_unique<IntersectionData>();
    // NONE leaves the switch for the shared null return, as does a number cast to the enum that
    // matches no case; TableModel's constructor skips such a null.
    case Calculation::NONE:
        break;
    }
    return nullptr;
}
