#pragma once

#include "dialogs/KaDialogBase.h"
#include "services/ryn/AvvDto.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

#include <string>

class KaButton;
class KaExtendedLabel;
class KaHtmlWindow;
class wxBoxSizer;

/// The read-only view of one data-processing agreement of the online account: the heading with
/// the contract date, the status, the address of the contracting party, the categories of
/// persons and data types, and the agreement document (only when it has one) as HTML reduced to
/// its harmless markup. It talks to no service. Closes with 5100 (OK) or 5101 (close button,
/// Escape). GUI thread only; the caller destroys it after `open` returned.
class AvvDetailsDlg : public wxDialog, public KaDialogBase {
public:
    static AvvDetailsDlg* create(wxWindow* parent, const AvvDto& avv);
    ~AvvDetailsDlg() override;

    /// "Contract from" and, when the record has one, its date in the UI language's form (a
    /// date that does not parse as it was sent).
    static wxString formatHeading(const AvvDto& avv, const std::string& language);
    /// Title and detail without markup, joined by ": " when both are there.
    static wxString formatStatus(const AvvDto& avv);
    /// Name, organisation, street and place, each non-empty line but the place ending with a
    /// line feed.
    static wxString formatAddressBlock(const AvvDto& avv);

    const AvvDto& getAvv() const { return avv; }
    KaExtendedLabel* getHeadingLabel() const { return headingLabel; }
    KaExtendedLabel* getStatusLabel() const { return statusLabel; }
    KaExtendedLabel* getAddressLabel() const { return addressLabel; }
    KaExtendedLabel* getPersonsLabel() const { return personsLabel; }
    KaExtendedLabel* getDataTypesLabel() const { return dataTypesLabel; }
    KaButton* getCloseButton() const { return closeButton; }
    KaButton* getOkButton() const { return okButton; }
    /// Null when the agreement has no document.
    KaHtmlWindow* getHtmlView() const { return htmlView; }

private:
    AvvDetailsDlg(wxWindow* parent, const AvvDto& avv);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();
    KaExtendedLabel* addPlainLabel(wxBoxSizer* column, const wxString& text);
    void addSpacing(wxBoxSizer* column);

    SlotResult onCloseButton(KaButtonActionSlotData data);
    SlotResult onOkButton(KaButtonActionSlotData data);

    AvvDto avv;
    KaExtendedLabel* headingLabel = nullptr;
    KaExtendedLabel* statusLabel = nullptr;
    KaExtendedLabel* addressLabel = nullptr;
    KaExtendedLabel* personsLabel = nullptr;
    KaExtendedLabel* dataTypesLabel = nullptr;
    KaButton* closeButton = nullptr;
    KaButton* okButton = nullptr;
    KaHtmlWindow* htmlView = nullptr;
    bool connected = false;
    ScopedConnections connections;
};
