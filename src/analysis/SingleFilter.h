#pragma once

#include "analysis/FilterBase.h"
#include "data/DocumentRegistryObserver.h"
#include "utils/ObserverRegistration.h"

/// The filter of the text view: at most one text, the one its editor shows. The newest text of
/// a selection wins; a selection without a text empties it; deleting the held text empties it
/// (announced while the text still exists). Announces every change with FILTER_CHANGED only.
/// Registers with the text, group and AI dialog filter-manager controllers and the document
/// registry while it lives. GUI thread only.
class SingleFilter : public FilterBase<FilterData, FilterState>,
                     public FilterDataInterface,
                     public TextFilterActionObserveable,
                     public TextFilterDataInterface,
                     public GroupFilterActionObserveable,
                     public GroupFilterDataInterface,
                     public AIDialogFilterDataInterface,
                     public DocumentRegistryObserver {
public:
    SingleFilter();
    ~SingleFilter() override;

    void initControllers() override {}
    void connectComponents() override {}
    void createComponents() override {}

    /// The one place where the content changes: only the texts of the record count.
    void setData(FilterData data) override;
    void setTextFilterData(TextFilterData data) override;
    TextFilterData getTextFilterData() const override;
    /// Groups or AI dialogs hold no text: a held text leaves, otherwise nothing happens.
    void setGroupFilterData(GroupFilterData data) override;
    GroupFilterData getGroupFilterData() const override;
    void setAIDialogFilterData(AIDialogFilterData data) override;
    AIDialogFilterData getAIDialogFilterData() const override;
    void setFilterData(FilterData data) override { setData(std::move(data)); }
    FilterData getFilterData() const override { return data; }
    void beforeDeleteDocument(Document* document) override;

    void clear() { setData(FilterData()); }

private:
    ObserverRegistration documentRegistration_;
};
