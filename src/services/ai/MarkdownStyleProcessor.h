#pragma once

#include "utils/kastr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Command;
class Document;

/// Turns a small markdown subset in an AI answer into document styles and removes its markup:
/// asterisk emphasis (italic, bold) with the flanking rules of CommonMark but without its
/// multiple-of-three rule and never across a line end, number-sign headings (bold), and
/// backslash-escaped asterisks. Nothing else is markdown here: underscores, lists, links and
/// code spans keep their characters. Every change runs through the runner given at construction
/// (by default outside the undo history). Linear in the answer's length (the openers are kept
/// on a stack). A fresh processor per answer; GUI thread.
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

    /// Runs one change of the document; empty: `Command::fireAndForget`.
    using Runner = std::function<void(std::unique_ptr<Command>)>;

    explicit MarkdownStyleProcessor(Runner runner = {});
    ~MarkdownStyleProcessor();

    /// Processes the document from `start` to `end` (-1: to its end); always true. Text behind
    /// `end` is neither read nor changed: the end counts as white space, as the document's does.
    bool process(const std::shared_ptr<Document>& document, int start, int end = -1);
    /// Where the processed text ends after the deletions.
    int getEnd() const { return limit; }

private:
    void processEmphasis(const std::shared_ptr<Document>& document, int start);
    void processHeadings(const std::shared_ptr<Document>& document, int start);
    void processEscapes(const std::shared_ptr<Document>& document, int start);

    static std::vector<DelimiterRun> findDelimiterRuns(const kastr& text, int offset);
    static bool isEscaped(const kastr& text, std::size_t index);
    void classifyFlanking(const Document& document, std::vector<DelimiterRun>& runs) const;
    bool isLeftFlanking(const Document& document, int position, int length) const;
    bool isRightFlanking(const Document& document, int position, int length) const;
    void matchDelimiters(const std::shared_ptr<Document>& document,
                         std::vector<DelimiterRun>& runs);
    void deleteDelimitersBackwards(const std::shared_ptr<Document>& document,
                                   std::vector<MarkdownDelimiter> delimiters);
    void run(std::unique_ptr<Command> command) const;
    /// The processed text, from `start` to `limit`.
    kastr processedText(const Document& document, int start) const;

    /// A matched pair's text, in positions before the deletions; count 1 italic, 2 bold.
    struct Emphasis {
        int start = 0;
        int end = 0;
        int count = 1;
    };

    std::vector<MarkdownDelimiter> delimitersToDelete;
    std::vector<Emphasis> emphases;
    Runner runner;
    int limit = 0;
};
