#pragma once

/// Implemented by the preference dialog: the account coordinator (and whoever else brings the
/// dialog forward for a page) selects the page through it after opening the dialog, without
/// depending on the dialog's own target. Pages are the preference dialog's page numbers (8 the
/// account address, 10 quota and top-up, ...). GUI thread only.
class PreferencePageSelection {
public:
    virtual ~PreferencePageSelection() = default;
    /// Shows the page; an unknown number leaves the current page.
    virtual void setActivePage(int page) = 0;
};
