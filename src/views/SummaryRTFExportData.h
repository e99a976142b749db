#pragma once

#include "views/ViewRTFExportable.h"

/// The summary view's export record: the common record and which kinds of content the summary
/// filter showed when the record was made.
class SummaryRTFExportData : public RTFExportData {
public:
    bool codingsShown = false;
    bool commentsShown = false;
    bool memosShown = false;
};
