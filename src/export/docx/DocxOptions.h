#pragma once

/// The user's choices that shape a DOCX export, taken once before the export starts (on the GUI
/// thread, or a tool's main thread) and handed to the builder and its paragraphs: an export on
/// a worker never reads the live preferences, so a preference changed meanwhile cannot mix the
/// styles of one document. The default is all off.
struct DocxOptions {
    /// Standard paragraphs in "kaMono": texts are shown in fixed width or as monospaced text.
    bool textsMono = false;
    /// Comment, memo and AI paragraphs in their "kaMono..." styles: texts are shown in fixed
    /// width or comments as monospaced text.
    bool commentsMono = false;

    /// The options as the user preferences set them now; all off without preferences. GUI
    /// thread (the preference store is not read from workers).
    static DocxOptions fromPreferences();

    bool operator==(const DocxOptions&) const = default;
};
