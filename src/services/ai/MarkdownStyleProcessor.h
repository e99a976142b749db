#pragma once

#include "utils/kastr.h"

#include <cstdint>
#include <memory>
#include <vector>

class Document;

/// Turns a small markdown subset in an AI answer into document styles and removes its markup:
/// asterisk emphasis (italic, bold) with the flanking rules of CommonMark but without its
/// multiple-of-three rule and never across a line end, number-sign headings (bold), and
/// backslash-escaped asterisks. Nothing else is markdown here: underscores, lists, links and
/// code spans keep their characters. Every change runs outside the undo history. Linear in the
/// answer's length (the openers are kept on a stack). A fresh processor per answer; GUI thread.
class MarkdownStyleProcessor {
public:
    struct DelimiterRun {
        std::int32_t position = 0;
        std::int32_t length = 0;
        bool canOpen = false;
        bool canClose = false;
        bool active = true;
    };
    struct MarkdownDelimiter {
        std::int32_t position = 0;
        std::int32_t length = 0;
    };

    /// Processes the document from `start` to its end; always true.
    bool process(const std::shared_ptr<Document>& document, int start);

private:
    void processEmphasis(const std::shared_ptr<Document>& document, int start);
    void processHeadings(const std::shared_ptr<Document>& document, int start);
    void processEscapes(const std::shared_ptr<Document>& document, int start);

    static std::vector<DelimiterRun> findDelimiterRuns(const kastr& text, int offset);
    static bool isEscaped(const kastr& text, std::size_t index);
    static void classifyFlanking(const Document& document, std::vector<DelimiterRun>& runs);
    static bool isLeftFlanking(const Document& document, int position, int length);
    static bool isRightFlanking(const Document& document, int position, int length);
    void matchDelimiters(const std::shared_ptr<Document>& document,
                         std::vector<DelimiterRun>& runs);
    static void deleteDelimitersBackwards(const std::shared_ptr<Document>& document,
                                          std::vector<MarkdownDelimiter> delimiters);

    /// A matched pair's text, in positions before the deletions; count 1 italic, 2 bold.
    struct Emphasis {
        int start = 0;
        int end = 0;
        int count = 1;
    };

    std::vector<MarkdownDelimiter> delimitersToDelete;
    std::vector<Emphasis> emphases;
};
