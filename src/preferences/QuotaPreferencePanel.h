#pragma once

#include "controls/KaButtonActionObserveable.h"
#include "preferences/ServerBackedPreferencePanel.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

class FeedbackBanner;
class KaButton;
class KaExtendedLabel;
class KaLabeledTextCtrl;
class QuotaDto;

/// The page with the online account's transcription quota (the three texts the service sends
/// ready-made: available, reserved, total) and the ways to top it up: redeeming a quota code on
/// the service, or the shop page in the web browser. The quota comes from the service client's
/// cache, loaded in the background; its change event shows it while the page is on screen. The
/// voucher field shows the required hint only after the user typed in it. GUI thread only.
class QuotaPreferencePanel : public ServerBackedPreferencePanel {
public:
    static constexpr int REDEEM_BUTTON_ID = 192;
    static constexpr int BUY_BUTTON_ID = 195;

    /// Builds the page and connects it to the client (null: the process-wide one).
    static QuotaPreferencePanel* create(wxWindow* parent, RynClient* client = nullptr);
    ~QuotaPreferencePanel() override;

    FeedbackBanner* getBanner() const { return banner; }
    KaExtendedLabel* getAvailableValue() const { return availableValue; }
    KaExtendedLabel* getReservedValue() const { return reservedValue; }
    KaExtendedLabel* getTotalValue() const { return totalValue; }
    KaLabeledTextCtrl* getVoucherField() const { return voucherField; }
    KaButton* getRedeemButton() const { return redeemButton; }
    KaButton* getBuyButton() const { return buyButton; }

    /// Redeems the trimmed code; an empty one shows the required hint and sends nothing.
    void doRedeem();
    /// Opens the shop page; without a browser the BROWSER_MISSING message box.
    void doBuy();

protected:
    bool requestClientData() override;
    bool applyClientData() override;
    void clearClientView() override;

private:
    QuotaPreferencePanel(wxWindow* parent, RynClient* client);
    void buildUi();
    KaExtendedLabel* addQuotaRow(const wxString& captionKey);
    KaButton* addActionButton(int id, const wxString& labelKey, const wxColour& background,
                              const wxColour& hovered);
    void connectEvents();

    wxString trimmedVoucherValue() const;
    void updateRedeemButtonState();
    void refreshVoucherValidation(bool force);
    void resetVoucherInteraction();
    void showQuota(const QuotaDto& quota);
    void setValues(const wxString& available, const wxString& reserved, const wxString& total);
    void handleAddQuotaError();

    void onVoucherTextChanged(wxCommandEvent& event);
    void onVoucherEnterPressed(wxCommandEvent& event);
    SlotResult onRedeemButton(KaButtonActionSlotData data);
    SlotResult onBuyButton(KaButtonActionSlotData data);
    SlotResult onQuotaAdded(RynEventSlotData data);
    SlotResult onQuotaChanged(RynEventSlotData data);
    SlotResult onAddQuotaFailed(RynEventSlotData data);
    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);

    FeedbackBanner* banner = nullptr;
    KaExtendedLabel* availableValue = nullptr;
    KaExtendedLabel* reservedValue = nullptr;
    KaExtendedLabel* totalValue = nullptr;
    KaLabeledTextCtrl* voucherField = nullptr;
    KaButton* redeemButton = nullptr;
    KaButton* buyButton = nullptr;
    bool voucherTouched = false;
    ScopedConnections connections;
};
