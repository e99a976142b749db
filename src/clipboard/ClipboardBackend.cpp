/*
 * Keeps at most one record in memory and hands out copies.
 */
#include "clipboard/ClipboardBackend.h"

bool MemoryClipboardBackend::write(const ClipboardBackendData& data) {
    data_ = data;
    return true;
}

std::optional<ClipboardBackendData> MemoryClipboardBackend::read() const {
    return data_;
}

void MemoryClipboardBackend::setExternalText(const kastr& text) {
    // Replaces the whole record, so no earlier internal data or RTF remains.
    data_ = ClipboardBackendData{text, {}, {}};
}

void MemoryClipboardBackend::clear() {
    data_.reset();
}
