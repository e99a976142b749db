#include "editor/WxClipboardBackend.h"

#include "clipboard/KaClipboard.h"
#include "utils/Converter.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

/// What a write offers: the record itself, its forms made only when another program asks for
/// one (the UTF-8 text once, then kept). The clipboard owns it until it is replaced or another
/// program takes the clipboard.
class OfferedRecord : public wxDataObject {
public:
    explicit OfferedRecord(const ClipboardBackendData& data)
        : data_(data), formats_{wxDataFormat(wxDF_UNICODETEXT), wxDataFormat(wxDF_TEXT),
                                wxDataFormat(WxClipboardBackend::RTF_FORMAT),
                                wxDataFormat(WxClipboardBackend::RTF_FORMAT_NAME),
                                wxDataFormat(WxClipboardBackend::OWN_FORMAT)} {}

    const ClipboardBackendData& record() const { return data_; }

    wxDataFormat GetPreferredFormat(Direction) const override { return formats_[0]; }
    size_t GetFormatCount(Direction dir) const override { return dir == Get ? formats_.size() : 0; }
    void GetAllFormats(wxDataFormat* formats, Direction dir) const override {
        if (dir == Get)
            std::copy(formats_.begin(), formats_.end(), formats);
    }
    size_t GetDataSize(const wxDataFormat& format) const override {
        const std::string* bytes = bytesFor(format);
        return bytes ? bytes->size() : 0;
    }
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override {
        const std::string* bytes = bytesFor(format);
        if (!bytes)
            return false;
        std::memcpy(buffer, bytes->data(), bytes->size());
        return true;
    }
    bool SetData(const wxDataFormat&, size_t, const void*) override { return false; }

private:
    const std::string* bytesFor(const wxDataFormat& format) const {
        if (format == formats_[0])
            return &utf8();
        if (format == formats_[1])
            return &latin1();
        if (format == formats_[2] || format == formats_[3])
            return &data_.rtf;
        if (format == formats_[4])
            return &data_.internalData;
        return nullptr;
    }
    const std::string& utf8() const {
        if (!utf8_) {
            try {
                utf8_ = Converter::kastr2str(data_.plainText);
            } catch (const std::exception& error) {
                wxLogWarning("The clipboard text could not be encoded: %s", error.what());
                utf8_.emplace();
            }
        }
        return *utf8_;
    }
    /// The older text form: ISO 8859-1, "?" for what it cannot hold.
    const std::string& latin1() const {
        if (!latin1_) {
            latin1_.emplace();
            latin1_->reserve(data_.plainText.size());
            for (std::size_t i = 0; i < data_.plainText.size(); ++i) {
                const char16_t c = data_.plainText[i];
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < data_.plainText.size() &&
                    data_.plainText[i + 1] >= 0xDC00 && data_.plainText[i + 1] < 0xE000)
                    ++i; // one character beyond the first plane
                latin1_->push_back(c < 0x100 ? char(c) : '?');
            }
        }
        return *latin1_;
    }

    const ClipboardBackendData data_;
    const std::array<wxDataFormat, 5> formats_;
    mutable std::optional<std::string> utf8_;
    mutable std::optional<std::string> latin1_;
};

/// The bytes of one format of a data object this process offers; nothing when it has none.
std::optional<std::string> offeredBytes(const wxDataObject& object, const wxDataFormat& format) {
    if (!object.IsSupported(format, wxDataObject::Get))
        return std::nullopt;
    std::string bytes(object.GetDataSize(format), '\0');
    if (!object.GetDataHere(format, bytes.data()))
        return std::nullopt;
    return bytes;
}

/// What this process itself offers on the system clipboard, once the toolkit has handled the
/// clipboard events that arrived meanwhile; null while another program holds the clipboard.
///
/// The toolkit reads the clipboard synchronously, waiting for the answer in a loop that ends on
/// any notice that this process lost the clipboard. Such a notice, sent when another program
/// took the clipboard from us just before a read began, ended the read before its answer came:
/// the read found nothing, and the answer arriving afterwards met no waiting read (the
/// toolkit's "got notification for alien clipboard"). So the notices already here are handled
/// first, and while the clipboard is still ours (no notice handled yet) it is read from the
/// object offered, never through the display: only with the clipboard in another program's
/// hands does a read wait, and then no such notice can come.
wxDataObject* offeredByThisProcess() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
#ifdef __WXGTK__
    // The object the clipboard selection holds (the toolkit's selection "none" stands for the
    // clipboard in use); dropped by the toolkit when the notice of its loss is handled.
    return wxTheClipboard->GTKGetDataObject(nullptr);
#else
    return nullptr;
#endif
}

} // namespace

bool WxClipboardBackend::write(const ClipboardBackendData& data) {
    if (!wxTheClipboard->Open())
        return false;
    const bool taken = wxTheClipboard->SetData(new OfferedRecord(data));
    wxTheClipboard->Close();
    return taken;
}

std::optional<ClipboardBackendData> WxClipboardBackend::read() const {
    if (wxDataObject* offered = offeredByThisProcess()) {
        if (const auto* record = dynamic_cast<const OfferedRecord*>(offered))
            return ClipboardBackendData{
                record->record().plainText, record->record().internalData, {}};
        // A text of this process: its own characters, without the round trip through UTF-8
        // that the display's form would take (a pasted megabyte comes this way).
        if (const auto* text = dynamic_cast<const wxTextDataObject*>(offered))
            return ClipboardBackendData{Converter::wxstr2kastr(text->GetText()), {}, {}};
        // Something else of this process as the display would give it.
        const std::optional<std::string> text =
            offeredBytes(*offered, wxDataFormat(wxDF_UNICODETEXT));
        if (!text)
            return std::nullopt;
        ClipboardBackendData result;
        result.plainText = Converter::wxstr2kastr(wxString::FromUTF8(*text));
        if (std::optional<std::string> own = offeredBytes(*offered, wxDataFormat(OWN_FORMAT)))
            result.internalData = std::move(*own);
        return result;
    }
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

bool WxClipboardBackend::holdsText() {
    if (wxDataObject* offered = offeredByThisProcess())
        return offered->IsSupported(wxDataFormat(wxDF_UNICODETEXT), wxDataObject::Get);
    if (!wxTheClipboard->Open())
        return false;
    const bool text = wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT));
    wxTheClipboard->Close();
    return text;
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
