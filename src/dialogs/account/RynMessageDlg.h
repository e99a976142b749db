#pragma once

#include "dialogs/KaDialogBase.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class KaButton;
class KaExtendedLabel;
class KaHtmlWindow;

/// The modal news dialog after a login: every pending message of the service on one HTML page
/// in list order (the date in bold, the title as a heading, the body), the mark-as-read toggle
/// (unticked at start) and OK. Closes with 5100 (OK) or 5101 (close button, Escape); marking is
/// the caller's. GUI thread only; the caller destroys it after `open` returned.
class RynMessageDlg : public wxDialog, public KaDialogBase {
public:
    static RynMessageDlg* create(wxTopLevelWindow* parent, const std::vector<RynMessage>& messages);
    ~RynMessageDlg() override;

    /// Builds the page of the messages, shows it and lays the dialog out again.
    void setMessages(const std::vector<RynMessage>& messages);
    bool isMarkAsRead() const;

    /// The page of the messages (UTF-8). Date and title are plain texts of the service and are
    /// escaped; the body is the service's HTML reduced to its harmless markup (`HtmlSanitizer`).
    static std::string buildPage(const std::vector<RynMessage>& messages);

    KaButton* getMarkAsReadToggle() const { return markAsReadToggle; }
    KaButton* getOkButton() const { return okButton; }
    KaButton* getCloseButton() const { return closeButton; }
    KaHtmlWindow* getHtmlView() const { return htmlView; }

private:
    explicit RynMessageDlg(wxTopLevelWindow* parent);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();

    SlotResult onCloseButton(KaButtonActionSlotData data);
    SlotResult onOkButton(KaButtonActionSlotData data);

    KaExtendedLabel* titleLabel = nullptr;
    KaExtendedLabel* newsLabel = nullptr;
    KaButton* closeButton = nullptr;
    KaButton* markAsReadToggle = nullptr;
    KaButton* okButton = nullptr;
    KaHtmlWindow* htmlView = nullptr;
    bool connected = false;
    ScopedConnections connections;
};
