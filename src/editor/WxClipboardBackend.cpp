#include "editor/WxClipboardBackend.h"

#include "clipboard/KaClipboard.h"
#include "utils/Converter.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <memory>

namespace {

/// A custom format's bytes (the toolkit copies them).
std::unique_ptr<wxCustomDataObject> bytesObject(const char* format, const std::string& bytes) {
    auto object = std::make_unique<wxCustomDataObject>(wxDataFormat(format));
    object->SetData(bytes.size(), bytes.data());
    return object;
}

} // namespace

bool WxClipboardBackend::write(const ClipboardBackendData& data) {
    if (!wxTheClipboard->Open())
        return false;
    auto* composite = new wxDataObjectComposite();
    composite->Add(new wxTextDataObject(Converter::kastr2wxstr(data.plainText)), true);
    composite->Add(bytesObject(RTF_FORMAT, data.rtf).release());
    composite->Add(bytesObject(RTF_FORMAT_NAME, data.rtf).release());
    composite->Add(bytesObject(OWN_FORMAT, data.internalData).release());
    const bool taken = wxTheClipboard->SetData(composite);
    wxTheClipboard->Close();
    return taken;
}

std::optional<ClipboardBackendData> WxClipboardBackend::read() const {
    if (!wxTheClipboard->Open())
        return std::nullopt;
    std::optional<ClipboardBackendData> result;
    if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT))) {
        wxTextDataObject text;
        if (wxTheClipboard->GetData(text)) {
            result.emplace();
            result->plainText = Converter::wxstr2kastr(text.GetText());
            const wxDataFormat own(OWN_FORMAT);
            if (wxTheClipboard->IsSupported(own)) {
                wxCustomDataObject bytes(own);
                if (wxTheClipboard->GetData(bytes))
                    result->internalData.assign(static_cast<const char*>(bytes.GetData()),
                                                bytes.GetSize());
            }
        }
    }
    wxTheClipboard->Close();
    return result;
}

void WxClipboardBackend::flush() {
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
    }
}

KaClipboard& getEditorClipboard() {
    static KaClipboard clipboard(std::make_unique<WxClipboardBackend>());
    return clipboard;
}
