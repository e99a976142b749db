#pragma once

/// Process-wide set-up of the XML library. `initXerces` runs once at start-up, before any
/// `XmlLoader` or `XmlValidator` exists; `terminateXerces` once at shutdown, after the last one
/// is gone. Both are called on the GUI thread (or a tool's main thread).
///
/// Initialising also removes the library's network accessor, so nothing parsed in this process
/// can make the library open a URL, whatever a document names.
class XercesLibrary {
public:
    /// Initialises the library with the locale "en_US". Returns false and logs
    /// "Failed to initialize Xerces-C - " with the library's message when it fails.
    static bool initXerces();
    static void terminateXerces();

    /// Initialises on construction and terminates on destruction; for tools and tests.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool ok() const { return ok_; }

    private:
        bool ok_;
    };
};
