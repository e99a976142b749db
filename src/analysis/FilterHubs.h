#pragma once

#include "analysis/FilterData.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

// The hubs through which filters announce a change of their content (FILTER_CHANGED), their
// activation, and per kind a change of their selection. A receiver recovers the filter from the
// slot data's sender with a dynamic_cast to the interface it needs.
KA_SIGNAL_HUB(FilterAction);
KA_SIGNAL_HUB(TextFilterAction);
KA_SIGNAL_HUB(CodeFilterAction);
KA_SIGNAL_HUB(GroupFilterAction);
KA_SIGNAL_HUB(AIDialogFilterAction);
KA_SIGNAL_HUB(HideAction);

/// A filter whose content can be hidden (the search filter's result options).
class HideContentProvider : public HideActionObserveable {
public:
    virtual void showContent(bool show) = 0;
    virtual bool isContentShown() const = 0;
};

/// The whole filter record, exchanged with views and controllers.
class FilterDataInterface {
public:
    virtual ~FilterDataInterface() = default;
    virtual void setFilterData(FilterData data) = 0;
    virtual FilterData getFilterData() const = 0;
};

/// The texts of a filter, exchanged with the text manager.
class TextFilterDataInterface {
public:
    virtual ~TextFilterDataInterface() = default;
    virtual void setTextFilterData(TextFilterData data) = 0;
    virtual TextFilterData getTextFilterData() const = 0;
};

/// The codes of a filter, exchanged with the code manager.
class CodeFilterDataInterface {
public:
    virtual ~CodeFilterDataInterface() = default;
    virtual void setCodeFilterData(CodeFilterData data) = 0;
    virtual CodeFilterData getCodeFilterData() const = 0;
};

/// The groups of a filter, exchanged with the group manager.
class GroupFilterDataInterface {
public:
    virtual ~GroupFilterDataInterface() = default;
    virtual void setGroupFilterData(GroupFilterData data) = 0;
    virtual GroupFilterData getGroupFilterData() const = 0;
};

/// The AI dialogs of a filter, exchanged with the AI dialog manager.
class AIDialogFilterDataInterface {
public:
    virtual ~AIDialogFilterDataInterface() = default;
    virtual void setAIDialogFilterData(AIDialogFilterData data) = 0;
    virtual AIDialogFilterData getAIDialogFilterData() const = 0;
};
