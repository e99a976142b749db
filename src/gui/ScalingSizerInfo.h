#pragma once

#include "gui/scaling/BaseSize.h"

#include <wx/object.h>

#include <vector>

class wxSizerItem;

/// The user data the density support attaches to a toolkit sizer item whose spacer size or
/// border follows the screen density: the unscaled size, and for a spacer the orientation of
/// the box sizer holding it (0 when that sizer is not a box sizer). The item owns the info; when
/// the item goes, the info takes the item out of the density support's list, unless
/// prepareDestroy was called first.
class ScalingSizerInfo : public wxObject {
public:
    /// A spacer's info.
    ScalingSizerInfo(wxSizerItem* item, const BaseSize<int>& size, int orientation,
                     std::vector<wxSizerItem*>* registry)
        : orientation(orientation), size(size), item(item), registry(registry) {}
    /// A border's info.
    ScalingSizerInfo(wxSizerItem* item, const BaseSize<int>& size,
                     std::vector<wxSizerItem*>* registry)
        : size(size), item(item), registry(registry) {}
    ~ScalingSizerInfo() override;

    const BaseSize<int>& getSize() const { return size; }
    void setSize(const BaseSize<int>& value) { size = value; }
    int getOrientation() const { return orientation; }
    /// Forgets the item and the list, so that destruction leaves the list alone.
    void prepareDestroy() {
        item = nullptr;
        registry = nullptr;
    }

private:
    int orientation = 0;
    BaseSize<int> size;
    wxSizerItem* item;
    std::vector<wxSizerItem*>* registry;
};
