#pragma once

#include "utils/kastr.h"

#include <memory>
#include <vector>

class Document;

/// Deletes every occurrence of given texts (taken literally, or as regular expressions) from a
/// document, letter case ignored, optionally with one paragraph sign next to each occurrence,
/// as undo steps of their own or outside the undo history. A general tool: it removes text, not
/// marked status messages (those go by their marks, `DocMessageUtil::removeTemporaryMessage`).
/// GUI thread.
class ContentRemover {
public:
    ContentRemover(std::vector<kastr> contents, bool removeAdjacentLineBreaks, bool bypassUndo);

    void addContent(const kastr& text) { contents.push_back(text); }
    void addContents(const std::vector<kastr>& texts);
    /// Every equal entry goes.
    void removeContent(const kastr& text);
    void clearContents() { contents.clear(); }
    const std::vector<kastr>& getContents() const { return contents; }

    void addPattern(const kastr& pattern) { patterns.push_back(pattern); }
    void addPatterns(const std::vector<kastr>& texts);
    void removePattern(const kastr& pattern);
    void clearPatterns() { patterns.clear(); }
    const std::vector<kastr>& getPatterns() const { return patterns; }

    void setRemoveAdjacentLineBreaks(bool on) { removeAdjacentLineBreaks = on; }

    /// The texts first, then the patterns, each searched anew after the deletions before it and
    /// its occurrences deleted from the last to the first.
    void cleanup(const std::shared_ptr<Document>& document) const;

private:
    void removeAll(const std::shared_ptr<Document>& document, const kastr& term, int mode) const;

    std::vector<kastr> contents;
    std::vector<kastr> patterns;
    bool removeAdjacentLineBreaks;
    bool bypassUndo;
};
