#pragma once

#include "analysis/FilterBase.h"

struct AIDialogActionData;

/// The filter of the AI dialog view: at most one AI dialog. The first new dialog of a selection
/// replaces the held one; a selection without new dialogs that lacks the held one empties it;
/// deleting the held dialog of the active project empties it while the dialog still exists.
/// Texts, groups and codes never change it. Announces FILTER_CHANGED only. Registers with the
/// four filter-manager controllers and the AI dialog registry while it lives. GUI thread only.
class AIDialogFilter : public FilterBase<FilterData, FilterState>,
                       public FilterDataInterface,
                       public AIDialogFilterActionObserveable,
                       public AIDialogFilterDataInterface,
                       public TextFilterDataInterface,
                       public GroupFilterDataInterface,
                       public CodeFilterDataInterface {
public:
    AIDialogFilter();
    ~AIDialogFilter() override;

    FilterData getData() const override { return data; }
    void setData(FilterData incoming) override;
    void setFilterData(FilterData incoming) override { setData(std::move(incoming)); }
    FilterData getFilterData() const override { return data; }
    void setAIDialogFilterData(AIDialogFilterData dialogs) override;
    AIDialogFilterData getAIDialogFilterData() const override;
    void setCodeFilterData(CodeFilterData codes) override;
    CodeFilterData getCodeFilterData() const override;
    void setGroupFilterData(GroupFilterData groups) override;
    GroupFilterData getGroupFilterData() const override;
    void setTextFilterData(TextFilterData texts) override;
    TextFilterData getTextFilterData() const override;
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}

    void clear() { setData(FilterData()); }
    /// Slot of BEFORE_DELETE of the AI dialog registry; always NEXT_SLOT.
    SlotResult beforeDeleteAIDialog(AIDialogActionData action);

private:
    ScopedConnections registryConnections_;
};
