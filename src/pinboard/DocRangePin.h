#pragma once

#include "data/DocRange.h"
#include "data/DocumentRegistryObserver.h"
#include "pinboard/Pin.h"
#include "utils/ObserverRegistration.h"

class wxCommandEvent;
class wxPanel;

/// The pin of a pinned document range: the range's reference text in the header, the range and
/// the comments on it in the editor, and a "Show more" button below that widens the shown range
/// step by step (words, then whole paragraphs) until the whole document shows. The pin's
/// `Pinable` keeps the range it was created with; the widening lives only as long as this pin.
/// Asks to be removed when its document is deleted in the active project. GUI thread only.
class DocRangePin : public Pin, public DocumentRegistryObserver {
public:
    static constexpr int SHOW_MORE_BUTTON_ID = 325;
    /// The words added on each side by one "Show more", before rounding out to paragraphs.
    static constexpr int SHOW_MORE_WORDS = 20;
    /// The editor's style flags at creation (`init` adds the pin flag).
    static constexpr int DOC_RANGE_EDITOR_STYLE = 0x700;

    /// The pin of the range, built, themed and registered with the document registry.
    static DocRangePin* create(wxWindow* parent, const DocRange& range);
    ~DocRangePin() override;

    void createComponents(PaintedSizer* entity) override;
    void connectComponents() override;
    void buildContent() override;

    /// Shows exactly the range with the comments on it; the range becomes the shown one.
    void showRange(const DocRange& shown);
    /// Enables the button unless the whole document shows.
    void autoEnableShowMore();
    /// One step of widening, with the reading position, the selections and the open comments
    /// kept. Nothing when the shown range has no document.
    void showMore();
    void onShowMore(wxCommandEvent& event);

    const DocRange& getShownRange() const { return range; }
    KaButton* getShowMoreButton() const { return showMoreButton; }

    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;

protected:
    void useAfterHighlightChanged(bool on) override;
    void useApplyTheme(Theme theme) override;

private:
    DocRangePin(wxWindow* parent, const DocRange& range);
    void matchButtonPanel();

    KaButton* showMoreButton = nullptr;
    wxPanel* buttonPanel = nullptr;
    DocRange range;
    ObserverRegistrations registrations;
};
