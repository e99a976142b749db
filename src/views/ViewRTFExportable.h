#pragma once

#include <wx/string.h>

#include <memory>
#include <vector>

class Code;
class Editor;
class Memo;
class Text;

/// What a view hands to the export of its content: the view's window id, the editor whose
/// blocks are exported (not owned), a text (empty for the text view) and the memos, codes and
/// texts the view shows, held weakly. Views with more to say derive their own records.
class RTFExportData {
public:
    virtual ~RTFExportData() = default;

    int viewId = 0;
    Editor* editor = nullptr;
    wxString string;
    std::vector<std::weak_ptr<Memo>> memos;
    std::vector<std::weak_ptr<Code>> codes;
    std::vector<std::weak_ptr<Text>> texts;
};

/// A view whose content can be exported.
class ViewRTFExportable {
public:
    virtual ~ViewRTFExportable() = default;
    /// A new record that the caller owns.
    virtual std::unique_ptr<RTFExportData> getRTFExportData() = 0;
};
