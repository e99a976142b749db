#pragma once

#include "gui/ElementStyleAwareness.h"
#include "gui/MainFrameId.h"
#include "gui/Styles.h"
#include "gui/scaling/ScalingSupport.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class wxDC;
class wxDPIChangedEvent;
class wxSizer;
class wxSizerItem;

/// Makes a window follow the screen density. It holds the window's density factor (always
/// 1..8), the registries of everything recomputed when the factor or the element style changes
/// (scaled values, spacers, borders, panel sizes), the window's style sets and a lazily made
/// device context for text measurement, and it reacts to the toolkit's DPI-changed event.
///
/// The density factor is the one used for layout. Where the toolkit scales whole windows by an
/// integer factor itself (GTK under GDK_SCALE), that factor is divided out, so that sizes are not
/// scaled a second time; the content scale factor matters only where bitmaps are rendered.
///
/// Subclasses construct the mix-in with their window, register their base sizes while they
/// build their children and call updatePPI once at the end of construction. GUI thread only.
class PPISupport : public ElementStyleAwareness,
                   public StylesSupport,
                   public ScalingSizes<int>,
                   public ScalingSizes<wxSize>,
                   public ScalingSizes<wxPoint>,
                   public ScalingSizes<wxString> {
public:
    /// What the process holds of the system and of the program's caches.
    struct GUIRessourceInfo {
        std::int64_t openDescriptors = -1; ///< entries of /proc/self/fd; -1 when unknown
        std::int64_t residentKiB = -1;     ///< VmRSS; -1 when unknown
        int silentDCs = 0;
        std::size_t cachedBitmaps = 0;
        std::size_t cachedBrushes = 0;
        std::size_t cachedPens = 0;
        int fonts = 0;

        /// Writes one message line per value.
        void log() const;
    };

    /// Scales the given window with its own style set (a default one without).
    explicit PPISupport(wxWeakRef<wxWindow> window, std::unique_ptr<Styles> styles = nullptr);
    /// Without window: factor 1.0, no DPI handling, no silent DC.
    explicit PPISupport(std::unique_ptr<Styles> styles = nullptr);
    ~PPISupport() override;
    PPISupport(const PPISupport&) = delete;
    PPISupport& operator=(const PPISupport&) = delete;

    void beforeElementStyleChange(const ElementStyleEvent& event) override;
    void onElementStyleChange(const ElementStyleEvent& event) override;
    void afterElementStyleChange(const ElementStyleEvent& event) override;

    /// Hook: re-apply the scaled sizes to the window's children.
    virtual void updateSizes() {}
    /// Hook: runs after a DPI change, before the rescale.
    virtual void afterPPIChanged() {}
    virtual double determineScale() const { return densityFactor; }

    /// Rescales everything registered; nothing when factor (clamped) and style are those last
    /// applied.
    void scale(double factor, ElementStyle style) override;

    int* addScalableSize(const BaseSize<int>& base) override;
    wxSize* addScalableSize(const BaseSize<wxSize>& base) override;
    wxPoint* addScalableSize(const BaseSize<wxPoint>& base) override;
    wxString* addScalableSize(const BaseSize<wxString>& base) override;
    void updateScalableSize(int* value, const BaseSize<int>& base) override;
    void updateScalableSize(wxSize* value, const BaseSize<wxSize>& base) override;
    void updateScalableSize(wxPoint* value, const BaseSize<wxPoint>& base) override;
    void updateScalableSize(wxString* value, const BaseSize<wxString>& base) override;
    BaseSize<int> getScalableBaseSize(const int* value) const;

    /// The toolkit's DPI-changed event; the event goes on to other handlers.
    virtual void onPPIChanged(wxDPIChangedEvent& event);

    void init();
    bool hasDpiScale() const { return densityFactor > 1.0; }
    void updatePPI();
    void updateSizesAndInvalidate();
    void layoutAfterScaling();

    void activatePPIEventHandlingMSW();
    void handlePPIChangedMSW();
    void updateContentScaleFactorMSW();

    /// Adds a spacer of the scaled base to the sizer and registers it.
    wxSizerItem* addScalableSpacer(wxSizer* sizer, const BaseSize<int>& base);
    /// Registers an existing spacer item of the sizer (its user data is replaced).
    wxSizerItem* addScalableSpacer(wxSizer* sizer, wxSizerItem* item, const BaseSize<int>& base);
    wxSizerItem* insertScalableSpacer(wxSizer* sizer, std::size_t index, const BaseSize<int>& base);
    void updateScalableSpacer(wxSizerItem* item, const BaseSize<int>& base);
    void addScalableBorderItem(wxSizerItem* item, const BaseSize<int>& base);
    /// Gives a registered border item a new base and applies it now; an item not yet
    /// registered is added.
    void updateScalableBorderItem(wxSizerItem* item, const BaseSize<int>& base);
    /// Takes every occurrence of the item out; an unknown item changes nothing.
    void removeScalableBorderItem(wxSizerItem* item);
    /// A panel already registered keeps its first base size.
    void addScalablePanel(wxWindow* panel, const BaseSize<wxSize>& base);
    /// Gives a registered panel a new base size and applies it now; a panel not yet registered
    /// is added.
    void updateScalablePanel(wxWindow* panel, const BaseSize<wxSize>& base);

    /// Adopts a style set that elements of this window share, scaled with the window; it stays
    /// until `cleanUp` once the window is gone (elements of child windows may outlive this
    /// support). Returns the set; null for null.
    Styles* addStyles(std::unique_ptr<Styles> styles);
    Styles* createStyles();
    /// Hands an added set back to the caller; null when it was not added here.
    std::unique_ptr<Styles> removeStyles(Styles* styles);
    /// Hands the added style sets over to the process-wide list that cleanUp empties.
    void disposeSharedStyles();
    /// Deletes the style sets of destroyed windows; once at shutdown.
    static void cleanUp();

    wxDC* getSilentDc() const;
    /// Uses the given device context from now on; it is never deleted here.
    void setSilentDc(wxDC* dc);
    void deleteSilentDC();
    static int getSilentDCCount() { return silentDCCount.load(); }

    static GUIRessourceInfo getGUIResourceInfo();
    static void logGUIResourceInfo();

    /// The current element style (the one the element-style controller announced last).
    ElementStyle getElementStyle() const { return ElementStyleAwareness::getElementStyle(); }
    wxWindow* getScaledWindow() const { return window.get(); }
    std::size_t countScalableSpacers() const { return spacers.size(); }
    std::size_t countScalableBorderItems() const { return borderItems.size(); }
    std::size_t countScalablePanels() const { return panels.size(); }

    /// The density factor of a window for layout: the toolkit's DPI scale without the integer
    /// factor by which the toolkit scales the window itself. Not clamped.
    static double densityOf(const wxWindow* window);
    /// Replaces where densityOf takes its factor (tests simulate screens with it); an empty
    /// function restores the toolkit's.
    static void setDensitySource(std::function<double(const wxWindow*)> source);

    static double getMainFrameContentScaleFactor() { return mainFrameContentScaleFactor; }
    static bool isMainFrameContentScaleFactorDetected() {
        return mainFrameContentScaleFactorDetected;
    }
    /// Forgets the main window's factor (a new main window detects it again).
    static void resetMainFrameContentScaleFactor();

private:
    static double clampFactor(double factor);
    void registerSpacer(wxSizer* sizer, wxSizerItem* item, const BaseSize<int>& base);
    void scaleSpacers();
    void scaleSpacer(wxSizerItem* item);
    void scaleBorderItems();
    void scalePanels();
    void noteStyled(bool styled);
    void onDpiEvent(wxDPIChangedEvent& event) { onPPIChanged(event); }

    bool initialised = false;
    wxWeakRef<wxWindow> window;
    /// A rescale of this window is running (set from before to after an element style change,
    /// and for the scope of an explicit rescale).
    bool rescaling = false;
    bool styleChangeSkipped = false;
    double densityFactor = 1.0;
    bool dpiHandlingActive = false;
    mutable wxDC* silentDc = nullptr;
    bool silentDcExternal = false;
    std::vector<wxSizerItem*> spacers;
    std::vector<wxSizerItem*> borderItems;
    std::vector<std::pair<wxWeakRef<wxWindow>, BaseSize<wxSize>>> panels;
    std::vector<std::unique_ptr<Styles>> styles;

    static double mainFrameContentScaleFactor;
    static bool mainFrameContentScaleFactorDetected;
    static std::atomic<int> silentDCCount;
    static std::vector<std::unique_ptr<Styles>> garbage;
};
