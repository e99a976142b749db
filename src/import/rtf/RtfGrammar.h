#pragma once

#include <memory>
#include <string>

namespace ka::rtf {
class KaDocument;
}

namespace ka::rtf::parser {

/// Reads RTF bytes into the import document model: decoded text, formatting commands scoped by
/// groups, the font table (for code pages) and the header values of the document comment.
/// One object serves one parse; the document belongs to the caller and must outlive it.
///
/// A parse either reads the whole input or fails as a whole (false): no leading "{", an empty
/// or unclosed group, a backslash that starts nothing RTF knows, a parameter of more than ten
/// digits, binary data ("\binN") running past the end, groups nested deeper than
/// MAX_NESTING_DEPTH, or input so ambiguous that reading it would take more than a fixed
/// multiple of its size in steps. What was added to the document before a failure stays there;
/// callers discard it.
class RtfGrammar {
public:
    /// Groups (and header tables) nested deeper than this fail the parse, so that no input can
    /// exhaust the stack. Real files nest a few dozen groups. In a debug build with the address
    /// sanitizer one level takes up to 13 KB of stack, so this bound keeps a parse below half
    /// of an 8 MB stack. The fallback of a Unicode escape nests nothing: a run of escapes of
    /// any length reads.
    static constexpr int MAX_NESTING_DEPTH = 256;

    explicit RtfGrammar(KaDocument& document);
    ~RtfGrammar();
    RtfGrammar(const RtfGrammar&) = delete;
    RtfGrammar& operator=(const RtfGrammar&) = delete;

    /// Applies the grammar to [first, last); true when the whole range was read.
    bool parse(const char* first, const char* last);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Parses the bytes into the document with a fresh grammar.
bool parseRtf(const char* first, const char* last, KaDocument& document);
bool parseRtf(const std::string& rtf, KaDocument& document);

} // namespace ka::rtf::parser
