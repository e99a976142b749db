#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The child elements of a WordprocessingML properties element: paragraph properties
/// (`w:pPr`) or run properties (`w:rPr`). Whatever order they are added in, they are written in
/// the order of the schema's sequence (`CT_PPrBase` then `CT_PPr`'s own children, or
/// `EG_RPrBase`), which strict word processors insist on. An element added twice stays one
/// element: the attributes of both, a later value of the same attribute winning (two spacing
/// requests become one `w:spacing` with both attributes). The children of an element that is
/// itself a sequence of properties (the sides of `w:pBdr`, the run properties of the paragraph
/// mark) are ordered and merged the same way; other children (the stops of `w:tabs`) are kept
/// in the order added. Element and attribute names carry the prefix "w:". Values are escaped
/// when written.
class DocxProperties {
public:
    enum class Kind { PARAGRAPH, RUN };
    using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

    explicit DocxProperties(Kind kind) : kind_(kind) {}

    /// Adds or merges an element. Throws std::invalid_argument for a name that the sequence
    /// does not hold (for paragraphs also "w:pStyle": the paragraph's style is set apart).
    DocxProperties& set(std::string_view name, Attributes attributes = {});
    /// Adds or merges every element of a fragment of XML. Throws std::invalid_argument when the
    /// fragment is not well-formed, holds text or an element that the sequence does not hold;
    /// nothing is added then. Fragments are parsed once per thread and remembered.
    void addXml(const std::string& xml);

    bool empty() const { return children_.empty(); }
    /// Appends the elements in the schema's order, without an enclosing element.
    void appendTo(std::string& out) const;
    /// The elements as `appendTo` writes them.
    std::string toString() const;
    /// An upper bound of the length `appendTo` writes, for reserving.
    std::size_t sizeHint() const;

    /// One element of a properties fragment.
    struct Element {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::vector<Element> children;
    };

private:
    Kind kind_;
    std::vector<Element> children_;
};
