#pragma once

// Finding the labels whose text is cut: every label shown under a window, painted or native,
// with the room it has left, named by the key of the text it shows.

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/DrawingSupport.h"
#include "gui/Fonts.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "managers/AutomaticFunctionsManager.h"
#include "managers/Manager.h"
#include "pgf/KaCanvas.h"
#include "pgf/Painted.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedLabel.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSwitch.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace katest {

inline const char* const FIT_LANGUAGES[] = {"en", "de", "fr", "es", "tr", "pt"};

/// One label as the check found it: its text, the key whose text it shows ("" when the text is
/// no whole UI text, a name or a formatted text), and how much room it has left (below 0: cut).
struct ShownLabel {
    wxString text;
    std::string key;
    int slack = 0;
    bool singleLine = true;
    /// A row's element on a side panel's canvas.
    bool painted = false;
};

inline std::string strippedText(const wxString& text) {
    wxString out = text;
    out.Replace("<em>", "");
    out.Replace("</em>", "");
    return out.utf8_string();
}

/// The text keys of the table by the text they show (the first key of equal texts).
inline std::map<std::string, std::string> keysByText() {
    std::map<std::string, std::string> out;
    // The keys of the table; their texts as the program reads them now (a test may change one).
    const preferenceMap table =
        LanguageTables::buildOverlay(wxString::FromUTF8(LanguageTables::getActiveLanguage()));
    for (const auto& entry : table) {
        const std::string shown = strippedText(languagePrefs->GetPref(entry.first));
        if (!shown.empty())
            out.emplace(shown, entry.first.utf8_string());
    }
    return out;
}

/// The width a single-line painted label's text takes with its padding, wherever its alignment
/// puts it (the label's own measure counts the room an alignment leaves before the text).
inline int singleLineWidth(KaExtendedLabel* label) {
    const Styles& styles = *label->getStyles();
    if (!(styles.getContentAlignment() & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT)))
        return label->measure(100000).x;
    wxClientDC dc(label);
    dc.SetFont(*Fonts::getFont(styles.getFont()));
    const DrawingSupport::TokenInfo info =
        DrawingSupport::tokenizeText(dc, label->getLabelText(), 100000, 1);
    return styles.getScaledPaddingLeft() + styles.getScaledPaddingRight() +
           DrawingSupport::drawText(dc, info, true, wxPoint(0, 0), wxALIGN_LEFT, wxNullColour).x;
}

/// How much of the window its parents clip, the top-level window's edges included (below 0:
/// that many pixels of its width or height are cut off); a scrolling area and what holds it
/// clip nothing.
inline int clippedBy(wxWindow* window) {
    const wxRect own = window->GetScreenRect();
    wxRect visible = own;
    for (wxWindow* parent = window->GetParent(); parent; parent = parent->GetParent()) {
        // What a scrolling area hides is reached by scrolling, not cut.
        const wxSize content = parent->GetVirtualSize();
        if (content.x > parent->GetClientSize().x || content.y > parent->GetClientSize().y)
            break;
        const wxPoint origin = parent->ClientToScreen(wxPoint(0, 0));
        visible.Intersect(wxRect(origin, parent->GetClientSize()));
        if (parent->IsTopLevel())
            break;
    }
    if (visible.IsEmpty())
        return -std::max(own.width, own.height);
    return std::min(visible.width - own.width, visible.height - own.height);
}

/// Which native labels count: in the main window only the ellipsizing ones (the others are
/// sized by their text); in a dialog also every native label, button and check box that is
/// given less than its best size, and every label its parents clip.
enum class NativeLabels { ELLIPSIZED, ALL };

/// Every label shown on screen under the window, painted or native, with the room it has left.
inline void collectLabels(wxWindow* window, const std::map<std::string, std::string>& keys,
                          std::vector<ShownLabel>& out,
                          NativeLabels natives = NativeLabels::ELLIPSIZED) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen() || child->IsTopLevel())
            continue;
        const wxSize room = child->GetClientSize();
        ShownLabel label;
        bool found = false;
        if (auto* painted = dynamic_cast<KaExtendedLabel*>(child)) {
            label.text = painted->getLabelText();
            label.singleLine = !painted->isMultiline();
            if (label.singleLine)
                label.slack = room.x - singleLineWidth(painted);
            else
                label.slack = room.y - painted->measure(room.x).y;
            found = room.x > 0 && !label.text.empty();
        } else if (auto* button = dynamic_cast<KaButton*>(child);
                   button && natives == NativeLabels::ALL) {
            // A painted button draws its label inside its best size.
            label.text = button->getLabelText();
            label.slack = child->GetSize().x - child->GetBestSize().x;
            found = button->isLabelButton() && room.x > 0;
        } else if (auto* native = dynamic_cast<wxStaticText*>(child)) {
            label.text = native->GetLabelText();
            label.singleLine = !label.text.Contains("\n");
            if (native->HasFlag(wxST_ELLIPSIZE_END | wxST_ELLIPSIZE_MIDDLE |
                                wxST_ELLIPSIZE_START)) {
                if (label.singleLine) {
                    label.slack = room.x - native->GetTextExtent(label.text).x;
                    found = room.x > 0 && !label.text.empty();
                }
            } else if (natives == NativeLabels::ALL) {
                const wxSize best = native->GetBestSize();
                label.slack = std::min(child->GetSize().x - best.x, child->GetSize().y - best.y);
                found = room.x > 0 && !label.text.empty();
            }
        } else if (natives == NativeLabels::ALL &&
                   (dynamic_cast<wxButton*>(child) || dynamic_cast<wxCheckBox*>(child) ||
                    dynamic_cast<wxRadioButton*>(child))) {
            label.text = child->GetLabel();
            label.text.Replace("&&", "\x01");
            label.text.Replace("&", "");
            label.text.Replace("\x01", "&");
            label.slack = child->GetSize().x - child->GetBestSize().x;
            found = room.x > 0 && !label.text.empty();
        }
        if (found && natives == NativeLabels::ALL)
            label.slack = std::min(label.slack, clippedBy(child));
        if (found) {
            const auto key = keys.find(strippedText(label.text));
            label.key = key == keys.end() ? std::string() : key->second;
            out.push_back(label);
        }
        collectLabels(child, keys, out, natives);
    }
}

/// Whether a shown scroll bar of the window's top-level window scrolls the canvas.
inline bool scrolledByABar(wxWindow* window, KaCanvas* canvas) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen())
            continue;
        if (auto* bar = dynamic_cast<ScrollBar*>(child);
            bar && bar->getScrollable() == static_cast<Scrollable*>(canvas))
            return true;
        if (!child->IsTopLevel() && scrolledByABar(child, canvas))
            return true;
    }
    return false;
}

/// Whether the canvas is the automatic functions' own.
inline bool isAutomaticFunctions(const wxWindow* canvas) {
    for (const wxWindow* w = canvas; w; w = w->GetParent())
        if (dynamic_cast<const AutomaticFunctionsManager*>(w))
            return true;
    return false;
}

/// The rows' texts, switches and buttons of the side panels' canvases under the window (every
/// canvas inside a manager), with the room each has left on the screen: below 0 when the canvas's
/// edge or what holds the canvas cuts off part of it. A canvas with a shown scroll bar cuts
/// nothing below or above (the rest is reached by scrolling), except the automatic functions'
/// canvas, whose fixed rows show whole. Each is named by the key of its text, a switch or button
/// by the key of the label of its row.
inline void collectPaintedElements(wxWindow* window, const std::map<std::string, std::string>& keys,
                                   std::vector<ShownLabel>& out, bool insideManager = false) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen() || child->IsTopLevel())
            continue;
        const bool inManager = insideManager || dynamic_cast<Manager*>(child) != nullptr;
        auto* canvas = dynamic_cast<KaCanvas*>(child);
        if (canvas && inManager) {
            // The automatic functions are a fixed set of rows, which show whole; the other
            // panels list the user's items, and what their lists hide is reached by scrolling.
            const bool scrolls = !isAutomaticFunctions(canvas) &&
                                 canvas->getScrollSize().y > canvas->getScrollViewSize().y &&
                                 scrolledByABar(wxGetTopLevelParent(canvas), canvas);
            // Each element's whole extent: the union of its scopes.
            std::vector<std::pair<const Painted*, wxRect>> elements;
            for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
                const Painted* painted = scope.getReference().getPainted();
                if (!painted || scope.getRect().IsEmpty() ||
                    !(dynamic_cast<const PaintedLabel*>(painted) ||
                      dynamic_cast<const PaintedSwitch*>(painted) ||
                      dynamic_cast<const PaintedButton*>(painted)))
                    continue;
                auto it = std::find_if(elements.begin(), elements.end(),
                                       [painted](const auto& e) { return e.first == painted; });
                if (it == elements.end())
                    elements.emplace_back(painted, scope.getRect());
                else
                    it->second.Union(scope.getRect());
            }
            // A switch or button is named after the label of its row (the same business id).
            std::map<int, std::string> rowKeys;
            for (const auto& [painted, rect] : elements)
                if (const auto* text = dynamic_cast<const PaintedLabel*>(painted)) {
                    const auto key = keys.find(strippedText(text->getText()));
                    if (key != keys.end())
                        rowKeys.emplace(painted->getBusinessId(), key->second);
                }
            for (const auto& [painted, rect] : elements) {
                ShownLabel label;
                label.singleLine = false;
                label.painted = true;
                const auto row = rowKeys.find(painted->getBusinessId());
                const std::string rowKey = row == rowKeys.end() ? std::string() : row->second;
                if (const auto* text = dynamic_cast<const PaintedLabel*>(painted)) {
                    label.text = text->getText();
                    const auto key = keys.find(strippedText(label.text));
                    label.key = key == keys.end() ? std::string() : key->second;
                } else if (dynamic_cast<const PaintedSwitch*>(painted)) {
                    label.text = "switch";
                    label.key = rowKey.empty() ? std::string() : "switch of " + rowKey;
                } else {
                    label.text = "button";
                    label.key = rowKey.empty() ? std::string() : "button of " + rowKey;
                }
                if (label.text.empty())
                    continue;
                const wxRect own(canvas->virtualToScreenPos(rect.GetPosition()), rect.GetSize());
                wxRect visible = own;
                for (wxWindow* holder = canvas; holder; holder = holder->GetParent()) {
                    const wxRect area(holder->ClientToScreen(wxPoint(0, 0)),
                                      holder->GetClientSize());
                    // Of a scrolling canvas only the sides cut.
                    visible.Intersect(scrolls ? wxRect(area.x, own.y, area.width, own.height)
                                              : area);
                    if (holder->IsTopLevel())
                        break;
                }
                label.slack = visible.IsEmpty() ? -std::max(own.width, own.height)
                                                : std::min(visible.width - own.width,
                                                           visible.height - own.height);
                out.push_back(label);
            }
        }
        collectPaintedElements(child, keys, out, inManager);
    }
}

/// The labels' names in the report: the key, or the text itself for a text of no key.
inline std::string nameOf(const ShownLabel& label) {
    return label.key.empty() ? "\"" + label.text.utf8_string() + "\"" : label.key;
}

inline bool anyCut(const std::vector<ShownLabel>& labels) {
    return std::any_of(labels.begin(), labels.end(),
                       [](const ShownLabel& l) { return l.slack < 0; });
}

/// The labels that cut their text, by place, named by key or text.
inline std::map<std::string, std::set<std::string>>
cutLabels(const std::map<std::string, std::vector<ShownLabel>>& labels) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& [where, list] : labels)
        for (const ShownLabel& label : list)
            if (label.slack < 0)
                out[where].insert(nameOf(label));
    return out;
}

/// The failures of a language against the English cuts: "KEY (language, place)".
inline std::vector<std::string>
newCuts(const char* language, const std::map<std::string, std::set<std::string>>& cuts,
        const std::map<std::string, std::set<std::string>>& englishCuts) {
    std::vector<std::string> out;
    for (const auto& [where, names] : cuts) {
        const auto english = englishCuts.find(where);
        for (const std::string& name : names)
            if (english == englishCuts.end() || !english->second.count(name))
                out.push_back(name + " (" + language + ", " + where + ")");
    }
    return out;
}

/// The German failures while the German text of the key is 40 characters longer, read by the
/// program as its texts; `labelsNow` collects the labels as they are shown then.
template <class Collect>
std::vector<std::string>
cutsWithLongerGermanText(const std::string& key, Collect labelsNow,
                         const std::map<std::string, std::set<std::string>>& englishCuts) {
    preferenceMap longer = LanguageTables::buildOverlay("de");
    longer[wxString::FromUTF8(key)] += wxString('W', 40);
    PreferenceManager table{wxString()};
    table.SetPreferences(longer);
    PreferenceManager* const german = languagePrefs;
    languagePrefs = &table;
    std::vector<std::string> cut = newCuts("de", cutLabels(labelsNow()), englishCuts);
    languagePrefs = german;
    return cut;
}

inline std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& item : list)
        out += "\n  " + item;
    return out;
}

} // namespace katest
