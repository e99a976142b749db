#pragma once

#include "utils/kastr.h"

#include <memory>

class Code;
class DocRange;
class MetaInfo;

/// Puts things on the pin board. The pin board installs the implementation once it exists;
/// callers ask `isInstalled` first and offer no pin action without one, since an action that
/// pins nothing would mislead. Tests install a recording fake. GUI thread only.
class PinRequests {
public:
    virtual ~PinRequests() = default;

    /// Pins the code (a coding's code, or the project's memo or AI memo code of a comment).
    virtual void pinCode(const std::shared_ptr<Code>& code) = 0;
    /// Pins a document range (the source of a quote). The origin is where the quoted text
    /// stands (its document may be the null document); the pin shows the search text with its
    /// `SearchMode` bits highlighted. An implementation that pins no ranges ignores it.
    virtual void pinRange(const DocRange& /*target*/, const DocRange& /*origin*/,
                          const kastr& /*searchText*/, int /*searchMode*/) {}
    /// Pins a meta information (an AI answer's model and prompt), like `pinRange`.
    virtual void pinMetaInfo(const std::shared_ptr<MetaInfo>& /*info*/, const DocRange& /*origin*/,
                             const kastr& /*searchText*/, int /*searchMode*/) {}

    /// The installed implementation, or the default that pins nothing.
    static PinRequests& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static PinRequests* install(PinRequests* impl);
    static bool isInstalled();
};
