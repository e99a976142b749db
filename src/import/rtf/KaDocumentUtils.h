#pragma once

#include "data/StyleList.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class Document;

namespace ka::rtf {
class KaDocument;
}

/// Turns an import document model into document content.
class KaDocumentUtils {
public:
    /// Fills the document directly (no command) from the model: the runs' text in order, each
    /// run of line feeds and paragraph signs as one paragraph sign (a lone paragraph sign right
    /// after another lone one is dropped), no final empty paragraph, and bold, italic,
    /// underline and strikethrough as the styles 1, 2, 4 and 8 over their runs. Bytes that are
    /// not UTF-8 become U+FFFD; nothing throws apart from memory exhaustion. Does nothing for a
    /// null document. The model's header values are not read.
    ///
    /// With `keepBreaks` every line break stays a line break and every paragraph end a
    /// paragraph, one character each, no element dropped: the text is the model's text exactly,
    /// as a reader needs whose positions count that text.
    static void kadocToDoc(const ka::rtf::KaDocument& kadoc,
                           const std::shared_ptr<Document>& document, bool keepBreaks = false);

    /// What `kadocToDoc` puts into a document: its text, paragraph starts and styles.
    struct Content {
        kastr text;
        std::vector<int> paraStarts;
        StyleList styles;
    };
    /// The content `kadocToDoc` gives the model; touches no document, so any thread may make
    /// it.
    static Content kadocToContent(const ka::rtf::KaDocument& kadoc, bool keepBreaks = false);
    /// Fills the document with the content, as `kadocToDoc` does with the model it was made of.
    static void fill(const std::shared_ptr<Document>& document, const Content& content);
};
