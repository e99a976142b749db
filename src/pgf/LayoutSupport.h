#pragma once

#include "data/TypedObject.h"
#include "gui/InnerScope.h"
#include "gui/Styles.h"
#include "pgf/Boundaries.h"
#include "pgf/LayoutResult.h"
#include "pgf/PGFItemType.h"
#include "pgf/PaintedUserData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class wxDC;
class PaintedSizer;

/// How much a layout pass redoes: Force lays out and rebuilds everything; DirtyOnly lets
/// containers reuse what is not dirty.
enum class LayoutMode : std::uint8_t { Force = 0, DirtyOnly = 1 };

/// The base of everything laid out in a painted scene: painted elements, panels and sizers.
///
/// The public `layout` driver does the bookkeeping in a fixed order and calls the protected
/// hooks whose names begin with "use"; subclasses change behaviour only through the hooks. An
/// element has a process-unique id, a caller's business id, the id of the sizer that holds it,
/// display, enabled, dirty, disposable and drag flags, owned user data and owned inner scopes,
/// some of which are exposed (reported in every layout result and so hit-tested). Sizers and
/// panels own nothing they hold: `dispose` collects disposable elements for the scene's owner
/// to delete. GUI thread only.
class LayoutSupport : public TypedObject<PGFItemType>,
                      public StylesSupport,
                      public Themeable,
                      public Cloneable {
public:
    /// Kind codes of the three families.
    static constexpr int TYPE_PANEL = 1;
    static constexpr int TYPE_PAINTED = 2;
    static constexpr int TYPE_SIZER = 3;

    /// The inner scopes of an element; made on first use.
    struct ScopeStorage {
        /// Recomputed from their base rectangle at every scale.
        std::vector<std::pair<std::unique_ptr<InnerScope>, BaseSize<wxRect>>> scalable;
        /// Set by the element itself.
        std::vector<std::unique_ptr<InnerScope>> plain;
        /// The exposed scopes other than the full scope, in the order they were exposed.
        std::vector<InnerScope*> exposed;
    };

    /// With new default Styles of its own.
    LayoutSupport();
    /// With the given Styles (owned unless marked shared).
    explicit LayoutSupport(Styles* styles);
    /// A fresh id without business or sizer id, user data or drag mark; copies flags, counts,
    /// the full scope and the inner scopes (exposed as in the source, without drag handles or
    /// drop flags), the Styles as StylesSupport copies them, and the source's scaling.
    LayoutSupport(const LayoutSupport& other);
    LayoutSupport& operator=(const LayoutSupport&) = delete;
    ~LayoutSupport() override;

    LayoutSupport* clone() const override = 0;

    /// 1 panel, 2 painted element, 3 sizer.
    virtual int getType() const = 0;

    // Identity and flags.
    int getId() const { return id; }
    int getBusinessId() const { return businessId; }
    /// Stores the id, then calls useSetBusinessId with it.
    void setBusinessId(int value);
    int getSizerId() const { return sizerId; }
    /// Set by sizers only.
    void setSizerId(int value) { sizerId = value; }
    /// The sizer registered under the sizer id; null without one.
    LayoutSupport* getContainingSizerSupport() const;
    /// The sizer that holds the element; null without one.
    PaintedSizer* getContainingSizer() const;

    /// Returns whether the flag changed; a change marks the element dirty.
    bool setDisplay(bool display);
    bool isDisplayed() const { return displayed; }
    /// Stores the flag and calls useEnabled; returns the hook's result or whether it changed.
    bool setEnabled(bool value);
    bool isEnabled() const { return enabled; }
    /// False when disabled or when the scope is not exposed; else useIsActive decides.
    bool isEnabled(ScopeId scopeId);
    virtual void markDirty() { dirty = true; }
    void clearDirty() { dirty = false; }
    bool isDirty() const { return dirty; }

    void setActiveDragElement(bool value) { activeDragElement = value; }
    bool isActiveDragElement() const { return activeDragElement; }
    void setUsePadding(bool value) { usePadding = value; }
    bool isUsePadding() const { return usePadding; }
    void setDisposable(bool value) { disposable = value; }
    bool isDisposable() const { return disposable; }
    bool isScopesDefined() const { return scopesDefined; }
    bool isThemeApplied() const { return themeApplied; }
    /// Re-applies the stored theme the first time only.
    void applyThemeOnce();

    /// An object held before is deleted unless other holders share it.
    void setUserData(std::unique_ptr<PaintedUserData> data);
    /// Shares ownership with the other holders (one object attached to several elements is
    /// deleted once, with its last holder).
    void shareUserData(std::shared_ptr<PaintedUserData> data);
    PaintedUserData* getUserData() const { return userData.get(); }

    // Forwarded to the Styles.
    void setScaledWidth(const BaseSize<int>& width);
    void setScaledHeight(const BaseSize<int>& height);
    void setScaledSize(const BaseSize<wxSize>& size);

    // Inner scopes. Unknown ids give null, false or NO_HANDLE and change nothing.
    InnerScope* addInnerScope(ScopeId scopeId, bool expose);
    InnerScope* addScalableInnerScope(ScopeId scopeId, const BaseSize<wxRect>& base, bool expose);
    void exposeInnerScope(InnerScope* scope);
    void exposeInnerScope(ScopeId scopeId);
    void conceilInnerScope(ScopeId scopeId);
    void removeInnerScope(ScopeId scopeId);
    /// For -10 the full scope whether exposed or not; else the first plain, then the first
    /// scalable scope of that id.
    InnerScope* findScope(ScopeId scopeId) const;
    InnerScope* findExposedScope(ScopeId scopeId) const;
    bool isExposedScope(ScopeId scopeId) const;
    /// The full scope (when it exists and is exposed), then the exposed list in order.
    void forEachExposedScope(const std::function<void(InnerScope*)>& visit) const;
    ScopeDragHandleType getDragHandleType(ScopeId scopeId) const;
    bool isDropCopyAllowed(ScopeId scopeId) const;
    bool isDropMoveAllowed(ScopeId scopeId) const;
    std::optional<wxSize> getFullScopeSize() const;
    ScopeStorage& ensureScopeStorage();
    ScopeStorage* getScopeStorage() const { return scopeStorage.get(); }

    // Exposed-scope counts: they size reservations only.
    int getMaxExposedScopeCount() const { return maxExposedScopeCount; }
    /// Clamped to 0..255; the difference goes to the recursive count.
    void setMaxExposedScopeCount(int count);
    std::uint32_t getRecursiveMaxExposedScopeCount() const { return recursiveMaxExposedScopeCount; }
    /// Clamps the recursive count to 0..2^32-1 and hands the delta to the containing sizer.
    void addRecursiveMaxExposedScopeCountDelta(std::int64_t delta);
    bool isExposeFullScope() const { return exposeFullScope; }
    void setExposeFullScope(bool value);

    /// The layout driver with NULL_BOUNDARIES as available and minimum Boundaries.
    virtual LayoutResult layout(double scale, ElementStyle style, wxDC* dc, LayoutMode mode);
    /// The layout driver: counts the call, skips hidden elements, defines scopes once, applies
    /// the theme once, scales, moves both Boundaries to the origin, transforms them, runs
    /// useLayout, places the result, exposes scopes, transforms the result and clears the
    /// dirty mark.
    LayoutResult layout(double scale, ElementStyle style, wxDC* dc, Boundaries available,
                        Boundaries minimum, LayoutMode mode);
    /// Margins, paddings and the fixed size of the Styles applied to the Boundaries a layout
    /// receives.
    void applyBoxLayout(Boundaries& available, Boundaries& minimum) const;
    /// Margins and paddings applied to a finished result (the inner box moves inside the outer).
    void applyBoxLayout(LayoutResult& result) const;

    /// Rescales the Styles (unless shared) and the scalable scopes.
    void scale(double factor, ElementStyle style) override;
    /// Appends the element to the list when it is disposable; the caller deletes the list.
    virtual void dispose(std::vector<LayoutSupport*>& garbage);

    static std::uint64_t getLayoutCallCount() { return layoutCallCount; }
    static void resetLayoutCallCount() { layoutCallCount = 0; }

protected:
    virtual LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc,
                                   Boundaries& available, Boundaries& minimum, LayoutMode mode);
    virtual void useGlobalDefineInnerScopes();
    virtual void useSetBusinessId(int) {}
    virtual void useDefineInnerScopes() {}
    /// Adds one painted scope per exposed scope, in forEachExposedScope order.
    virtual void addExposedScopes(LayoutResult& result) = 0;
    virtual void useTransformBoundaries(Boundaries& available, Boundaries& minimum);
    virtual void useTransformLayoutResult(LayoutResult& result);
    virtual void useHandlePosition(const wxPoint&) {}
    void useApplyTheme(Theme theme) override;
    void useHighlight() override;
    virtual bool useIsActive(InnerScope*) { return true; }
    virtual bool useEnabled(bool) { return false; }

    InnerScope* getFullScope() const { return fullScope.get(); }

    /// The class-wide registry of sizers by element id (entered and left by the sizers).
    static void registerSizer(LayoutSupport* sizer);
    static void unregisterSizer(LayoutSupport* sizer);
    static LayoutSupport* findSizerSupport(int id);

private:
    void initialise();
    bool isExposedPointer(const InnerScope* scope) const;

    static int nextId;
    static std::uint64_t layoutCallCount;

    int id;
    int businessId = -1;
    int sizerId = -1;
    std::uint32_t recursiveMaxExposedScopeCount = 1;
    std::unique_ptr<ScopeStorage> scopeStorage;
    std::shared_ptr<PaintedUserData> userData;
    bool activeDragElement = false;
    bool usePadding = false;
    bool enabled = true;
    bool exposeFullScope = true;
    bool displayed = true;
    bool dirty = true;
    std::uint8_t maxExposedScopeCount = 1;
    bool scopesDefined = false;
    bool themeApplied = false;
    bool disposable = true;
    std::unique_ptr<InnerScope> fullScope;
};
