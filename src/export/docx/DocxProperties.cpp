#include "export/docx/DocxProperties.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <unordered_map>

namespace {

using Element = DocxProperties::Element;

/// The element names of one schema sequence, in the sequence's order, with their positions.
class Sequence {
public:
    Sequence(std::initializer_list<std::string_view> names) {
        int rank = 0;
        for (const std::string_view name : names)
            ranks_.emplace(name, rank++);
    }
    /// The position in the sequence; -1 for a name it does not hold.
    int rank(std::string_view name) const {
        const auto found = ranks_.find(name);
        return found == ranks_.end() ? -1 : found->second;
    }

private:
    std::unordered_map<std::string_view, int> ranks_;
};

// The run properties of EG_RPrBase in the order of ECMA-376 Part 1 (§17.3.2), which strict
// word processors hold runs to; the transitional schema itself lets them come in any order.
#define KA_RUN_PROPERTIES                                                                          \
    "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike",   \
        "w:dstrike", "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof",                \
        "w:snapToGrid", "w:vanish", "w:webHidden", "w:color", "w:spacing", "w:w", "w:kern",        \
        "w:position", "w:sz", "w:szCs", "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd",        \
        "w:fitText", "w:vertAlign", "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout",        \
        "w:specVanish", "w:oMath"

/// CT_PPrBase, then the children CT_PPr adds (wml.xsd).
const Sequence& paragraphSequence() {
    static const Sequence sequence{"w:pStyle",
                                   "w:keepNext",
                                   "w:keepLines",
                                   "w:pageBreakBefore",
                                   "w:framePr",
                                   "w:widowControl",
                                   "w:numPr",
                                   "w:suppressLineNumbers",
                                   "w:pBdr",
                                   "w:shd",
                                   "w:tabs",
                                   "w:suppressAutoHyphens",
                                   "w:kinsoku",
                                   "w:wordWrap",
                                   "w:overflowPunct",
                                   "w:topLinePunct",
                                   "w:autoSpaceDE",
                                   "w:autoSpaceDN",
                                   "w:bidi",
                                   "w:adjustRightInd",
                                   "w:snapToGrid",
                                   "w:spacing",
                                   "w:ind",
                                   "w:contextualSpacing",
                                   "w:mirrorIndents",
                                   "w:suppressOverlap",
                                   "w:jc",
                                   "w:textDirection",
                                   "w:textAlignment",
                                   "w:textboxTightWrap",
                                   "w:outlineLvl",
                                   "w:divId",
                                   "w:cnfStyle",
                                   "w:rPr",
                                   "w:sectPr",
                                   "w:pPrChange"};
    return sequence;
}

/// EG_RPrBase, then CT_RPr's change record.
const Sequence& runSequence() {
    static const Sequence sequence{KA_RUN_PROPERTIES, "w:rPrChange"};
    return sequence;
}

/// CT_ParaRPr: the run properties of the paragraph mark.
const Sequence& paragraphMarkSequence() {
    static const Sequence sequence{"w:ins",    "w:del",           "w:moveFrom",
                                   "w:moveTo", KA_RUN_PROPERTIES, "w:rPrChange"};
    return sequence;
}

#undef KA_RUN_PROPERTIES

/// CT_PBdr: the sides of a paragraph border.
const Sequence& borderSequence() {
    static const Sequence sequence{"w:top", "w:left", "w:bottom", "w:right", "w:between", "w:bar"};
    return sequence;
}

/// The sequence of an element's children when they are properties themselves; null when its
/// children are kept as added.
const Sequence* childSequence(std::string_view name) {
    if (name == "w:pBdr")
        return &borderSequence();
    if (name == "w:rPr")
        return &paragraphMarkSequence();
    return nullptr;
}

/// Throws unless the element and, where they form a sequence, its children belong there.
void check(const Element& element, const Sequence& sequence, std::string_view where) {
    if (sequence.rank(element.name) < 0)
        throw std::invalid_argument("<" + element.name + "> is not a property of " +
                                    std::string(where));
    if (const Sequence* children = childSequence(element.name))
        for (const Element& child : element.children)
            check(child, *children, element.name);
}

void mergeInto(std::vector<Element>& list, Element element, const Sequence* sequence);

/// Merges `from` into `into`: attributes by name (a later value wins), children by the
/// element's own sequence or appended.
void mergeElement(Element& into, Element from) {
    for (auto& [name, value] : from.attributes) {
        const auto same = std::find_if(into.attributes.begin(), into.attributes.end(),
                                       [&name](const auto& a) { return a.first == name; });
        if (same != into.attributes.end())
            same->second = std::move(value);
        else
            into.attributes.emplace_back(std::move(name), std::move(value));
    }
    const Sequence* children = childSequence(into.name);
    for (Element& child : from.children)
        mergeInto(into.children, std::move(child), children);
}

/// Adds the element to a list kept in the sequence's order, merging it with one of the same
/// name; without a sequence it is appended.
void mergeInto(std::vector<Element>& list, Element element, const Sequence* sequence) {
    if (!sequence) {
        list.push_back(std::move(element));
        return;
    }
    const int rank = sequence->rank(element.name);
    auto at = list.begin();
    while (at != list.end() && sequence->rank(at->name) < rank)
        ++at;
    if (at != list.end() && at->name == element.name) {
        mergeElement(*at, std::move(element));
    } else {
        // A new element's own properties are ordered and merged as well.
        Element added{std::move(element.name), {}, {}};
        mergeElement(added, std::move(element));
        list.insert(at, std::move(added));
    }
}

Element parseElement(const tinyxml2::XMLElement& node, const std::string& xml) {
    Element element{node.Name(), {}, {}};
    for (const auto* a = node.FirstAttribute(); a; a = a->Next())
        element.attributes.emplace_back(a->Name(), a->Value());
    for (const auto* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (const auto* e = child->ToElement()) {
            element.children.push_back(parseElement(*e, xml));
        } else if (const auto* t = child->ToText()) {
            const std::string_view text(t->Value());
            if (text.find_first_not_of(" \t\r\n") != std::string_view::npos)
                throw std::invalid_argument("Property holds text: " + xml);
        }
    }
    return element;
}

/// The elements of a fragment, parsed once per thread: reports add the same few fragments to
/// thousands of paragraphs (keep-with-next, spacing, a code's colour bar).
const std::vector<Element>& parsedFragment(const std::string& xml) {
    constexpr std::size_t MAX_KNOWN_FRAGMENTS = 4096;
    thread_local std::unordered_map<std::string, std::vector<Element>> known;
    if (const auto found = known.find(xml); found != known.end())
        return found->second;
    // A fragment may hold several elements: parse it inside a wrapper element.
    tinyxml2::XMLDocument document;
    const std::string wrapped = "<w:pPr>" + xml + "</w:pPr>";
    if (document.Parse(wrapped.c_str(), wrapped.size()) != tinyxml2::XML_SUCCESS)
        throw std::invalid_argument("Property is not well-formed XML: " + xml);
    std::vector<Element> elements;
    for (const auto* e = document.RootElement()->FirstChildElement(); e;
         e = e->NextSiblingElement())
        elements.push_back(parseElement(*e, xml));
    if (known.size() >= MAX_KNOWN_FRAGMENTS)
        known.clear();
    return known.emplace(xml, std::move(elements)).first->second;
}

void appendEscaped(std::string& out, std::string_view value) {
    for (const char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

void appendElement(std::string& out, const Element& element) {
    out += '<';
    out += element.name;
    for (const auto& [name, value] : element.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
    if (element.children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const Element& child : element.children)
        appendElement(out, child);
    out += "</";
    out += element.name;
    out += '>';
}

std::size_t sizeOf(const Element& element) {
    std::size_t size = 2 * element.name.size() + 5;
    for (const auto& [name, value] : element.attributes)
        size += name.size() + 6 * value.size() + 4;
    for (const Element& child : element.children)
        size += sizeOf(child);
    return size;
}

} // namespace

DocxProperties& DocxProperties::set(std::string_view name, Attributes attributes) {
    Element element{std::string(name), {}, {}};
    element.attributes.reserve(attributes.size());
    for (const auto& [attribute, value] : attributes)
        element.attributes.emplace_back(attribute, value);
    if (kind_ == Kind::PARAGRAPH && name == "w:pStyle")
        throw std::invalid_argument("The paragraph style is not set as a property");
    const Sequence& sequence = kind_ == Kind::PARAGRAPH ? paragraphSequence() : runSequence();
    check(element, sequence, kind_ == Kind::PARAGRAPH ? "w:pPr" : "w:rPr");
    mergeInto(children_, std::move(element), &sequence);
    return *this;
}

void DocxProperties::addXml(const std::string& xml) {
    const std::vector<Element>& elements = parsedFragment(xml);
    const Sequence& sequence = kind_ == Kind::PARAGRAPH ? paragraphSequence() : runSequence();
    const char* where = kind_ == Kind::PARAGRAPH ? "w:pPr" : "w:rPr";
    for (const Element& element : elements) {
        if (kind_ == Kind::PARAGRAPH && element.name == "w:pStyle")
            throw std::invalid_argument("The paragraph style is not set as a property: " + xml);
        check(element, sequence, where);
    }
    for (const Element& element : elements)
        mergeInto(children_, element, &sequence);
}

void DocxProperties::appendTo(std::string& out) const {
    for (const Element& element : children_)
        appendElement(out, element);
}

std::string DocxProperties::toString() const {
    std::string out;
    out.reserve(sizeHint());
    appendTo(out);
    return out;
}

std::size_t DocxProperties::sizeHint() const {
    std::size_t size = 0;
    for (const Element& element : children_)
        size += sizeOf(element);
    return size;
}
