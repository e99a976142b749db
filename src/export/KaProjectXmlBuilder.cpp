/*
 * Turns a project's in-memory objects into one XML tree whose sections are created up front under
 * the root and then filled. An object gets its id when it is first written or referenced, and the
 * id is kept in a map keyed by the object's address, so later references reuse it and nothing is
 * written twice. Writing one object can pull in others: a coding brings its code, a passage its
 * meta information, a person its memos. addProjectElements fills the sections in an order that
 * these lookups depend on, and getDocument then drops references that name nothing written before
 * it hands the tree out.
 */
#include "export/KaProjectXmlBuilder.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/LifeCycle.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "utils/Version.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlEscape.h"
#include "xml/XmlStrings.h"

#include <tinyxml2.h>
#include <wx/log.h>
#include <wx/mimetype.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace {

const char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// FromUTF8 yields an empty wxString when the bytes are not valid UTF-8, so a damaged name shows up
// blank in a log line instead of raising an error.
wxString utf8(const std::string& s) {
    return wxString::FromUTF8(s.data(), s.size());
}
wxString utf16(const std::u16string& s) {
    return utf8(XmlStrings::toUtf8(s));
}

// The prefix keeps ids of different kinds apart: their counters overlap, so c_0 and t_0 can both
// occur, while removeUnresolvableReferences looks ids up in one common map.
std::string numbered(const char* prefix, long long n) {
    return prefix + std::to_string(n);
}

/// "%Y-%m-%dT%H:%M:%S" in UTC, whole seconds; years outside 0..9999 are clamped to the four
/// digits the format allows.
std::string formatUtc(LifeCycle::TimePoint tp) {
    using namespace std::chrono;
    // Rounds down rather than towards zero, which matters before 1970: half a second before the
    // epoch becomes -1 s, then day -1 with 86399 s left, printed as 1969-12-31T23:59:59.
    // Truncation would give 1970-01-01 instead.
    const auto secs = floor<seconds>(tp);
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day ymd(days);
    const hh_mm_ss hms(secs - days);
    int y = static_cast<int>(ymd.year());
    unsigned mo = static_cast<unsigned>(ymd.month());
    unsigned d = static_cast<unsigned>(ymd.day());
    long long h = hms.hours().count(), mi = hms.minutes().count(), s = hms.seconds().count();
    // The whole moment is clamped, not just the year, so the result is the earliest or latest one
    // the format can hold: a date in June of year 12000 becomes 9999-12-31T23:59:59.
    if (y < 0) {
        y = 0, mo = 1, d = 1, h = mi = s = 0;
    } else if (y > 9999) {
        y = 9999, mo = 12, d = 31, h = 23, mi = 59, s = 59;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld", y, mo, d, h, mi, s);
    return buf;
}

/// The file name without folder and extension; both separators count, since paths in foreign
/// project files may come from another system.
std::u16string fileStem(const std::u16string& path) {
    const auto slash = path.find_last_of(u"/\\");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of(u'.');
    // A dot at the very start belongs to the name, so ".profile" stays whole, while
    // "talk.final.mp3" loses just its last part and gives "talk.final".
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return name;
}

/// The media type the system associates with the path's extension; empty when none is known.
std::string mimeTypeOf(const std::u16string& path) {
    // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name. Cutting the folder off first keeps a dot in it from counting: "/a.b/clip"
    // has no extension.
    const std::u16string name = path.substr(path.find_last_of(u"/\\") + 1);
    const auto dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || dot + 1 >= name.size())
        return {};
    const wxString extension = utf16(name.substr(dot + 1));
    // The type database is process-wide and not made for concurrent use.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The manager returns a pointer the caller must delete, or null for an unknown extension;
    // hence the unique_ptr and the test before its use.
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxString mime;
    if (type && type->GetMimeType(&mime))
        return mime.utf8_string();
    return {};
}

// Gives a typed view of the object without taking ownership, or null when the object is null or of
// another kind. It also casts sideways, from Groupable to Text for example, because dynamic_cast
// looks at the complete object.
template <class T, class U> const T* as(const U* object) {
    return dynamic_cast<const T*>(object);
}

} // namespace

// Takes the text before the first dot, so "4.12.1" gives "4". Without a dot find returns npos and
// substr keeps the whole string.
std::string KaProjectXmlBuilder::programMajorVersion() {
    const std::string_view version(VERSION);
    return std::string(version.substr(0, version.find('.')));
}

KaProjectXmlBuilder::KaProjectXmlBuilder(std::shared_ptr<Project> project)
    // Entities are not processed by the library: every value is escaped here, which also
    // writes what the library would not (character references for CR, tab and line feed).
    : document_(std::make_unique<tinyxml2::XMLDocument>(false, tinyxml2::PRESERVE_WHITESPACE)),
      project_(std::move(project)) {
    // The XML declaration must be the first thing in a document, so it goes in before the root.
    // Called without text, NewDeclaration makes the standard one with version 1.0 and UTF-8.
    document_->InsertEndChild(document_->NewDeclaration());
    root_ = newElement("ka:project");
    const std::string ns = XmlStrings::toUtf8(KaSchemaResolver::KAPROJECT_V3_NAMESPACE);
    root_->SetAttribute("xmlns:ka", ns.c_str());
    root_->SetAttribute("xmlns:xsi", kXsiNamespace);
    // The attribute holds pairs of a namespace and a schema location separated by white space, so
    // the single space between the two parts is part of the syntax.
    root_->SetAttribute(
        "xsi:schemaLocation",
        (ns + " " + std::string(KaSchemaResolver::KAPROJECT_V3_SCHEMA_FILE)).c_str());
    document_->InsertEndChild(root_);
    Element* version = newElement("ka:version");
    version->SetText(programMajorVersion().c_str());
    root_->InsertEndChild(version);
    Element* projectVersion = newElement("ka:projectVersion");
    projectVersion->SetText("3");
    root_->InsertEndChild(projectVersion);
    // The order here fixes the order of the sections in the file and lets them be filled in
    // another one: addPersons runs last, yet ka:persons stays ahead of ka:texts. The slots are
    // pointers to members, so the loop sets the members themselves.
    for (auto [slot, name] : {std::pair{&resources_, "ka:resources"},
                              {&persons_, "ka:persons"},
                              {&metaInfos_, "ka:metaInfos"},
                              {&texts_, "ka:texts"},
                              {&dialogs_, "ka:dialogs"},
                              {&codes_, "ka:codes"},
                              {&groups_, "ka:groups"}}) {
        *slot = newElement(name);
        root_->InsertEndChild(*slot);
    }
}

KaProjectXmlBuilder::~KaProjectXmlBuilder() = default;

// The element belongs to document_ from the start but is part of the tree only once it is inserted
// under a parent.
KaProjectXmlBuilder::Element* KaProjectXmlBuilder::newElement(const char* name) {
    return document_->NewElement(name);
}

// The library writes values as they are given, so text from the project must go through one of
// these overloads; a direct SetAttribute call suits just fixed or purely numeric text. Setting a
// name a second time replaces its value, which addMetaInfo uses for its ids.
void KaProjectXmlBuilder::setAttribute(Element* element, const char* name,
                                       const std::u16string& value) {
    element->SetAttribute(name, XmlEscape::attribute(value).c_str());
}

void KaProjectXmlBuilder::setAttribute(Element* element, const char* name,
                                       const std::string& utf8Value) {
    std::string escaped;
    XmlEscape::appendAttributeUtf8(escaped, utf8Value);
    element->SetAttribute(name, escaped.c_str());
}

void KaProjectXmlBuilder::setAttribute(Element* element, const char* name, long long value) {
    // The longest value, -9223372036854775808, has 20 characters, so the buffer also has room for
    // the terminator, which to_chars does not write.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    *end = '\0';
    element->SetAttribute(name, buf);
}

// The order matters. Codes come first, so that they are numbered in tree order before codings
// refer to them. Groups follow codes, texts and dialogs because addGroupElements just looks ids up
// and writes no missing member. Persons come last because addPerson refuses a person whose
// document has no id yet.
void KaProjectXmlBuilder::addProjectElements() {
    addCodes();
    addCodeComments();
    addAllMemosComment();
    addTexts();
    addDialogs();
    addGroups();
    addPersons();
}

// Call this when adding is finished: addRess writes into resources_, which may be null afterwards.
// The returned document stays owned by the builder.
tinyxml2::XMLDocument& KaProjectXmlBuilder::getDocument() {
    if (resources_ && !resources_->FirstChild()) {
        root_->DeleteChild(resources_);
        // Cleared because the element has just been freed; a second call then skips this step.
        resources_ = nullptr;
    }
    removeUnresolvableReferences();
    return *document_;
}

// --- Codes ---------------------------------------------------------------------------------

void KaProjectXmlBuilder::addCodes() {
    const std::shared_ptr<Code> root = project_ ? project_->getRootCode() : nullptr;
    if (!root)
        return;
    // Top-level codes use the positions 0 to count - 1, so codes outside the tree continue from
    // there: with three top-level codes they get 3, 4 and so on.
    nextDetachedCodePos_ = root->getChildCount();
    for (const auto& child : root->getChildren())
        addCode(child, true);
    // Codes of the project outside the tree (a broken parent chain read from a file) are kept
    // too, as top-level codes, whether or not a coding names them.
    for (const auto& code : CodeRegistry::getCodes(project_))
        if (code && !isNullCode(code) && code != root && code != project_->getMemoCode() &&
            code != project_->getAIMemoCode())
            addCode(code, true);
}

// Maps each code in the tree to its index in its parent's list of children. The index is built on
// first use and then kept, so the tree must not change while the builder works. Skipped children
// leave gaps: if the child at index 1 is skipped, its neighbours have 0 and 2.
const std::unordered_map<const Code*, int>& KaProjectXmlBuilder::treePositions() {
    if (treeIndexed_)
        return treePositions_;
    // Set before the root is looked up, so that a project without a root code gets an empty index
    // once instead of a new attempt at each call.
    treeIndexed_ = true;
    const std::shared_ptr<Code> root = project_ ? project_->getRootCode() : nullptr;
    if (!root)
        return treePositions_;
    // One walk down from the root, with a stack of its own: a code is in the tree when its
    // parent holds it and names it as parent, up to the root. A code its parent holds twice
    // keeps its first place.
    std::vector<const Code*> pending{root.get()};
    while (!pending.empty()) {
        const Code* parent = pending.back();
        pending.pop_back();
        const std::vector<std::shared_ptr<Code>> children = parent->getChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Code* child = children[i].get();
            // Both directions of the link must agree. A code that is listed here but names another
            // parent is not placed from this list.
            if (isNullCode(child) || child->getParent().get() != parent)
                continue;
            // emplace fails for a code that already has a place, and such a code is not pushed
            // again. This also ends the walk if the links form a ring.
            if (treePositions_.emplace(child, static_cast<int>(i)).second)
                pending.push_back(child);
        }
    }
    return treePositions_;
}

// Returns the code's id, writing the code first when it has none yet. A code that already has an
// id returns at once, so `recursive` has no effect on it and its descendants are not visited.
std::string KaProjectXmlBuilder::addCode(const std::shared_ptr<Code>& code, bool recursive) {
    if (const auto it = codeIds_.find(code.get()); it != codeIds_.end())
        return it->second;
    // The code and, nearest first, its ancestors in the tree that are not written yet: each
    // takes its id in that order, and they are written from the top down, so that every
    // element names a parent written before it. Loops, not recursion: no depth of the tree
    // can use up the stack.
    const std::shared_ptr<Code> root = project_->getRootCode();
    std::vector<std::shared_ptr<Code>> chain{code};
    const std::string id = newCodeId(*code);
    // Stops at a code outside the tree, below the root, or below a parent that already has an id.
    // With nothing written and the chain root > A > B > C, a call for C gives C c_0, B c_1 and A
    // c_2, and the elements are then written in the order A, B, C.
    for (std::shared_ptr<Code> current = code;;) {
        if (!treePositions().count(current.get()))
            break;
        std::shared_ptr<Code> parent = current->getParent();
        if (parent == root || codeIds_.count(parent.get()))
            break;
        newCodeId(*parent);
        chain.push_back(parent);
        current = std::move(parent);
    }
    // Starts after the whole chain has its ids, because writeCodeElement looks the parent's id up
    // with at(), which throws when it is missing.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        writeCodeElement(*it);
    if (!recursive)
        return id;
    // The descendants in depth-first order, children in order; a subtree already written
    // (reached before through a coding) is not written again.
    std::vector<std::shared_ptr<Code>> pending;
    // Children are pushed last to first because the stack is popped from its end: for X and Y the
    // order is Y, X, so X and its subtree come out before Y.
    const auto pushChildren = [&pending](const Code& parent) {
        const std::vector<std::shared_ptr<Code>> children = parent.getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    };
    pushChildren(*code);
    while (!pending.empty()) {
        const std::shared_ptr<Code> child = std::move(pending.back());
        pending.pop_back();
        if (codeIds_.count(child.get()))
            continue;
        // With `recursive` false the nested call returns before it reaches this loop, so the calls
        // do not nest deeper however deep the tree is.
        addCode(child, false);
        pushChildren(*child);
    }
    return id;
}

// The number is the size of the map before the insertion, which gives c_0, c_1, c_2 without gaps
// as long as nothing is erased. The code must not have an id yet: emplace would keep the old one
// while the new one is returned.
std::string KaProjectXmlBuilder::newCodeId(const Code& code) {
    const std::string id = numbered("c_", static_cast<long long>(codeIds_.size()));
    codeIds_.emplace(&code, id);
    return id;
}

// Needs the id of the code, and of its parent when the code lies below another code in the tree;
// addCode assigns both beforehand. Memos are left to addCodeComments.
void KaProjectXmlBuilder::writeCodeElement(const std::shared_ptr<Code>& code) {
    Element* element = newElement("ka:code");
    setAttribute(element, "id", codeIds_.at(code.get()));
    setAttribute(element, "name", code->getName());
    setAttribute(element, "color", code->getColourString());
    const auto& positions = treePositions();
    if (const auto place = positions.find(code.get()); place != positions.end()) {
        setAttribute(element, "pos", static_cast<long long>(place->second));
        const std::shared_ptr<Code> parent = code->getParent();
        // Top-level codes carry no parent attribute, since the root code itself has no element
        // that could be named.
        if (parent != project_->getRootCode())
            setAttribute(element, "parent", codeIds_.at(parent.get()));
    } else {
        // Outside the tree (no parent, or a parent chain that never reaches the root): kept as
        // a top-level code after the real ones, so codings of it keep their code.
        setAttribute(element, "pos", static_cast<long long>(nextDetachedCodePos_++));
        wxLogWarning("Code '%s' is not part of the code tree; written as a top-level code",
                     utf16(code->getName()));
    }
    addLifeCycle(element, *code);
    codes_->InsertEndChild(element);
    // Remembered so that addCodeComments can append the memos once the codes have been numbered.
    codeElements_.emplace_back(code, element);
}

void KaProjectXmlBuilder::addCodeComments() {
    // Index loop: writing memos can write further codes (codings inside memos).
    for (std::size_t i = 0; i < codeElements_.size(); ++i) {
        // A copy, not a reference: building the memos can append to codeElements_ and move its
        // entries. Codes appended that way are reached by the same loop, since the size is read
        // again on each round.
        const auto [code, element] = codeElements_[i];
        if (Element* memos = createMemosElement(code.get(), true))
            element->InsertEndChild(memos);
    }
}

// Writes the memos attached to the project's two special codes, which addCodes leaves out of the
// code list. A wrapper goes straight under the root, behind the sections made in the constructor,
// and appears just when there is a memo to put in it.
void KaProjectXmlBuilder::addAllMemosComment() {
    if (!project_)
        return;
    const std::pair<std::shared_ptr<Code>, const char*> specials[] = {
        {project_->getMemoCode(), "ka:allMemos"}, {project_->getAIMemoCode(), "ka:allAIMemos"}};
    for (const auto& [code, name] : specials) {
        if (!code)
            continue;
        if (Element* memos = createMemosElement(code.get(), true)) {
            Element* wrapper = newElement(name);
            wrapper->InsertEndChild(memos);
            root_->InsertEndChild(wrapper);
        }
    }
}

// --- Texts and documents ---------------------------------------------------------------------

void KaProjectXmlBuilder::addTexts() {
    if (!project_)
        return;
    const auto texts = DocumentRegistry::getAllTexts(project_);
    std::size_t done = 0;
    for (const auto& text : texts) {
        if (text && !as<AIDialogReference>(text.get()))
            addText(text);
        // Progress also counts the entries that are passed over, so the last call reports the full
        // total: five entries with one dialog reference still run from 1 to 5 of 5.
        if (onTextAdded)
            onTextAdded(++done, texts.size());
    }
}

// Returns false, and writes nothing, when the text already has an element from this method.
bool KaProjectXmlBuilder::addText(const std::shared_ptr<Text>& text) {
    if (textIds_.count(text.get()))
        return false;
    const std::string id = numbered("t_", static_cast<long long>(textIds_.size()));
    // Registered before the element is built, because its ranges can name persons of this very
    // text, and addPerson accepts them just when the document is known in both documentIds_ and
    // personDocuments_. textIds_ serves group members; documents written by addDialogs are not
    // entered there.
    textIds_.emplace(text.get(), id);
    documentIds_.emplace(text.get(), id);
    personDocuments_.insert(text.get());
    Element* element = createTextElement(*text);
    setAttribute(element, "id", id);
    if (!text->getMediaFile().empty())
        setAttribute(element, "res", addRess(text->getMediaFile()));
    texts_->InsertEndChild(element);
    return true;
}

// Picks the element name from the text's dynamic type and builds everything but the id and the
// media resource, which the callers add. Building it can also add elements to the sections for
// codes, meta information and persons.
KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createTextElement(const Text& text) {
    const char* name = "ka:text";
    if (as<AIDialogText>(&text))
        name = "ka:dialogText";
    else if (as<AIDialogOriginal>(&text))
        name = "ka:dialogOriginal";
    Element* element = newElement(name);
    setAttribute(element, "title", text.getName());
    // An offset of zero is left out, so a missing attribute stands for zero.
    if (text.getTimeOffset() != 0)
        setAttribute(element, "timeOffset", static_cast<long long>(text.getTimeOffset()));
    addLifeCycle(element, text);

    addDocElements(element, text);
    if (Element* timestamps = createTimestampsElement(text))
        element->InsertEndChild(timestamps);
    if (Element* comments = createCommentsElement(text))
        element->InsertEndChild(comments);
    if (Element* memos = createMemosElement(&text, true))
        element->InsertEndChild(memos);
    return element;
}

// Fills the place of a document that a dialog lacks, so that a dialog element has both of its
// documents. The single empty paragraph is what createContentElement writes for empty content.
KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createEmptyTextElement(const char* name) {
    Element* element = newElement(name);
    setAttribute(element, "title", std::string());
    Element* content = newElement("ka:content");
    Element* p = newElement("ka:p");
    p->SetText("");
    content->InsertEndChild(p);
    element->InsertEndChild(content);
    return element;
}

// Shared by texts, memos and AI prompts, so a memo can carry stylings, ranges and codings of its
// own. The content is written in any case, the other parts just when they have entries.
void KaProjectXmlBuilder::addDocElements(Element* parent, const Document& document) {
    parent->InsertEndChild(createContentElement(document));
    if (Element* stylings = createStylingsElement(document))
        parent->InsertEndChild(stylings);
    if (Element* ranges = createMetaInfoRangesElement(document))
        parent->InsertEndChild(ranges);
    if (Element* codings = createCodingsElement(document))
        parent->InsertEndChild(codings);
}

KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createContentElement(const Document& document) {
    Element* content = newElement("ka:content");
    const std::u16string& text = document.getContent();
    std::string escaped;
    std::size_t start = 0;
    // One "ka:p" per paragraph, split at the separators of the content itself, so the written
    // paragraphs always join back to exactly this content.
    while (true) {
        // The separator U+2029 belongs to neither neighbour, so n separators give n + 1
        // paragraphs: "a", separator, "b" gives two, a separator at the end adds an empty last
        // one, and empty content gives one empty paragraph.
        const std::size_t end = text.find(u'\u2029', start);
        const std::u16string_view paragraph(
            text.data() + start, (end == std::u16string::npos ? text.size() : end) - start);
        // appendText adds to the string, so without this a paragraph would repeat the ones before
        // it. Clearing instead of making a new string lets the buffer be reused.
        escaped.clear();
        XmlEscape::appendText(escaped, paragraph);
        Element* p = newElement("ka:p");
        p->SetText(escaped.c_str());
        content->InsertEndChild(p);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return content;
}

KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createStylingsElement(const Document& document) {
    // The names are values in the file, so a change here changes the format. Elements are grouped
    // by style in this order, and a stretch that is both bold and italic yields two elements.
    static constexpr std::pair<int, const char*> kTypes[] = {{STYLE_BOLD, "bold"},
                                                             {STYLE_ITALIC, "italic"},
                                                             {STYLE_UNDERLINE, "underline"},
                                                             {STYLE_STRIKETHROUGH, "strikethrough"},
                                                             {STYLE_EMPHASIS, "emphase"}};
    // The container is made with the first entry, so null tells the caller that there is nothing
    // to insert. The other methods that return a container or null work the same way.
    Element* stylings = nullptr;
    const StyleList& styles = document.getStyles();
    for (const auto& [style, name] : kTypes) {
        for (const Range& range : styles.getStyleRanges(style)) {
            Element* element = newElement("ka:styling");
            addRangeInfos(element, range.getStart(), range.getLength());
            element->SetAttribute("type", name);
            if (!stylings)
                stylings = newElement("ka:stylings");
            stylings->InsertEndChild(element);
        }
    }
    return stylings;
}

KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createTimestampsElement(const Text& text) {
    Element* timestamps = nullptr;
    // Valid positions run from 0 to the length minus one: content of 10 units takes 0 to 9, and a
    // timestamp at 10 is left out.
    const int contentLength = static_cast<int>(text.getContent().size());
    bool anyClipped = false;
    for (const auto& [pos, timestamp] : text.getTimestamps()) {
        // A timestamp stands on its marker character, so it lies inside the content; one at
        // or beyond the end has no marker and is not written.
        if (pos < 0 || pos >= contentLength)
            continue;
        bool clipped = false;
        const kastr time = Timestamp::getFileIsoString(timestamp.getMillis(), clipped);
        // Collected over the whole text, so that many clipped times lead to one warning and not to
        // one for each timestamp.
        anyClipped = anyClipped || clipped;
        Element* element = newElement("ka:timestamp");
        setAttribute(element, "pos", static_cast<long long>(pos));
        setAttribute(element, "time", time);
        if (!timestamps)
            timestamps = newElement("ka:timestamps");
        timestamps->InsertEndChild(element);
    }
    if (anyClipped)
        wxLogWarning(
            "Text '%s' has media times of 100 hours or more; they are saved as 99:59:59,999",
            utf16(text.getName()));
    return timestamps;
}

KaProjectXmlBuilder::Element*
KaProjectXmlBuilder::createMetaInfoRangesElement(const Document& document) {
    Element* ranges = nullptr;
    for (const auto& range : PassageRegistry::getMetaInfoRanges(&document)) {
        Element* element = createMetaInfoRangeElement(range);
        if (!element)
            continue;
        if (!ranges)
            ranges = newElement("ka:metaInfoRanges");
        ranges->InsertEndChild(element);
    }
    return ranges;
}

KaProjectXmlBuilder::Element*
KaProjectXmlBuilder::createMetaInfoRangeElement(const std::shared_ptr<MetaInfoRange>& range) {
    // The meta information is settled first: when it cannot be stored the range is dropped as
    // well. Meta information shared by several ranges is written once and its id reused.
    const std::string metaInfoId = addMetaInfo(range->getMetaInfo());
    if (metaInfoId.empty())
        return nullptr;
    // For an anchor this id may already exist, because addMetaInfo asks for the ids of the
    // anchor's own ranges; the lookup then returns the same one.
    const std::string id = getMetaInfoRangeId(range);
    if (id.empty())
        return nullptr;
    Element* element = newElement("ka:metaInfoRange");
    setAttribute(element, "id", id);
    addRangeInfos(element, range->getStart(), range->getLength());
    addLifeCycle(element, *range);
    setAttribute(element, "metaInfo", metaInfoId);
    return element;
}

// Hands out an id on request, even before the range's element exists, so that an anchor can point
// to a range in a document written later. An id is therefore no proof that the range gets written;
// removeUnresolvableReferences settles that at the end.
std::string KaProjectXmlBuilder::getMetaInfoRangeId(const std::shared_ptr<MetaInfoRange>& range) {
    if (!range)
        return {};
    if (const auto it = metaInfoRangeIds_.find(range.get()); it != metaInfoRangeIds_.end())
        return it->second;
    if (!PassageRegistry::isPassageRegisteredAndRelevant(range.get()))
        return {};
    const std::string id = numbered("mir_", static_cast<long long>(metaInfoRangeIds_.size()));
    metaInfoRangeIds_.emplace(range.get(), id);
    return id;
}

// Returns the id of the meta information, writing it on first use, or an empty string when it
// cannot be stored; the caller then drops the range that carries it.
std::string KaProjectXmlBuilder::addMetaInfo(const std::shared_ptr<MetaInfo>& metaInfo) {
    if (!metaInfo)
        return {};
    if (const auto it = metaInfoIds_.find(metaInfo.get()); it != metaInfoIds_.end())
        return it->second;
    // A meta information met again while its own element is being built (an AI prompt whose
    // ranges carry the same meta information) cannot be referenced yet.
    if (!metaInfosInProgress_.insert(metaInfo.get()).second)
        return {};
    // Takes the mark away on whichever return is used. It is set up after the check above, so a
    // nested call that is turned away does not erase the mark of the call still at work.
    struct Done {
        std::unordered_set<const MetaInfo*>& set;
        const MetaInfo* item;
        ~Done() { set.erase(item); }
    } done{metaInfosInProgress_, metaInfo.get()};

    Element* element = nullptr;
    std::shared_ptr<Document> prompt;
    std::string promptId;
    if (const auto* anchor = as<AnchorMetaInfo>(metaInfo.get())) {
        element = newElement("ka:AnchorMetaInfo");
        element->SetAttribute("id", ""); // numbered when recorded, below
        setAttribute(element, "initialRefString", anchor->getInitialRefString());
        addLifeCycle(element, *anchor);
        const std::string destination = getMetaInfoRangeId(anchor->getDstMetaInfoRange());
        if (!destination.empty())
            setAttribute(element, "destMetaInfoRange", destination);
        // The source is required and the destination is not: an anchor without a destination just
        // lacks the attribute, one without a source is not stored.
        const std::string source = getMetaInfoRangeId(anchor->getSrcMetaInfoRange());
        if (source.empty()) {
            // The element was not inserted anywhere yet, so it is freed here explicitly.
            document_->DeleteNode(element);
            return {};
        }
        setAttribute(element, "sourceMetaInfoRange", source);
    } else if (const auto* personInfo = as<PersonMetaInfo>(metaInfo.get())) {
        // Asked for before the element is created, so a refused person leaves nothing to undo.
        const std::string person = addPerson(personInfo->getPerson());
        if (person.empty())
            return {};
        element = newElement("ka:PersonMetaInfo");
        element->SetAttribute("id", "");
        setAttribute(element, "person", person);
        addLifeCycle(element, *personInfo);
    } else if (const auto* ai = as<AIMetaInfo>(metaInfo.get())) {
        element = newElement("ka:AIMetaInfo");
        element->SetAttribute("id", "");
        setAttribute(element, "name", ai->getName());
        // Negative ids are written as 0, so -1 becomes 0; addDialogs does the same for its list.
        setAttribute(element, "llmid", static_cast<long long>(std::max(0, ai->getLlmId())));
        setAttribute(element, "model", ai->getModel());
        setAttribute(element, "apiVersion", ai->getApiVersion());
        setAttribute(element, "temperature", ai->getTemperature());
        if (const auto& text = ai->getPromptText()) {
            prompt = text;
            Element* promptElement = newElement("ka:aiMetaInfoPrompt");
            addDocElements(promptElement, *prompt);
            promptId = numbered("aimi_p_", promptCounter_++);
            setAttribute(promptElement, "id", promptId);
            addLifeCycle(promptElement, *prompt);
            element->InsertEndChild(promptElement);
        }
        addLifeCycle(element, *ai);
    } else {
        return {}; // other kinds (an AI status) are not stored
    }
    // Numbered at the end because building the element can record other meta information: if the
    // ranges of a prompt record a first one as mi_0, this one becomes mi_1. A number taken at the
    // start would have given both mi_0. The new value replaces the empty id set above.
    const std::string id = numbered("mi_", static_cast<long long>(metaInfoIds_.size()));
    setAttribute(element, "id", id);
    metaInfos_->InsertEndChild(element);
    metaInfoIds_.emplace(metaInfo.get(), id);
    // The prompt enters documentIds_ but not personDocuments_, which is how addPerson tells a
    // prompt from a document that was not written.
    if (prompt)
        documentIds_.emplace(prompt.get(), promptId);
    return id;
}

// Returns the person's id, writing the person on first use, or an empty string with a warning when
// its document cannot be named in the file. The document must have been registered by addText or
// addDialogs before.
std::string KaProjectXmlBuilder::addPerson(const std::shared_ptr<Person>& person) {
    if (!person) {
        wxLogWarning("Skipping person: person is null");
        return {};
    }
    if (const auto it = personIds_.find(person.get()); it != personIds_.end())
        return it->second;
    const std::shared_ptr<Document> document = person->getLockedParent();
    if (!document) {
        wxLogWarning("Skipping person '%s': parent document is null", utf16(person->getName()));
        return {};
    }
    const auto it = documentIds_.find(document.get());
    if (it == documentIds_.end()) {
        wxLogWarning("Skipping person '%s': parent document is not part of the exported document "
                     "set (documentId=%d)",
                     utf16(person->getName()), document->getId());
        return {};
    }
    if (it->second.empty()) {
        wxLogWarning("Skipping person '%s': exported document id is empty (documentId=%d)",
                     utf16(person->getName()), document->getId());
        return {};
    }
    if (!personDocuments_.count(document.get())) {
        // An AI prompt: the format lets persons belong to texts and dialog documents only.
        wxLogWarning("Skipping person '%s': parent document is no text or dialog document "
                     "(documentId=%d)",
                     utf16(person->getName()), document->getId());
        return {};
    }
    const std::string id = numbered("per_", static_cast<long long>(personIds_.size()));
    // Recorded before the memos are built, because a range in a memo can name the same person; it
    // then gets this id instead of starting the person over again.
    personIds_.emplace(person.get(), id);
    Element* element = newElement("ka:person");
    setAttribute(element, "id", id);
    setAttribute(element, "name", person->getName());
    // Read before the memos below are built: a prompt met in them can insert into documentIds_,
    // and whether the iterator survives that depends on the kind of map.
    setAttribute(element, "document", it->second);
    addLifeCycle(element, *person);
    persons_->InsertEndChild(element);
    if (Element* memos = createMemosElement(person.get(), true))
        element->InsertEndChild(memos);
    return id;
}

void KaProjectXmlBuilder::addPersons() {
    if (!project_)
        return;
    // Persons already written through a range return at once, so this adds the ones that no
    // written range refers to.
    for (const auto& person : PersonRegistry::getProjectPersons(project_))
        addPerson(person);
}

KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createCodingsElement(const Document& document) {
    Element* codings = nullptr;
    for (const auto& coding : PassageRegistry::getCodings(&document)) {
        const std::shared_ptr<Code>& code = coding->getCode();
        if (isNullCode(code)) {
            wxLogWarning("Skipping coding at %d of document %d: it has no code", coding->getStart(),
                         document.getId());
            continue;
        }
        Element* element = newElement("ka:coding");
        addRangeInfos(element, coding->getStart(), coding->getLength());
        addLifeCycle(element, *coding);
        // Usually a plain lookup, since addCodes ran before. A code without an id yet is written
        // here together with its missing ancestors, but not its descendants.
        setAttribute(element, "code", addCode(code, false));
        if (!codings)
            codings = newElement("ka:codings");
        codings->InsertEndChild(element);
    }
    return codings;
}

KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createCommentsElement(const Document& document) {
    Element* comments = nullptr;
    for (const auto& comment : PassageRegistry::getComments(&document)) {
        // AI comments and ordinary ones share one container in the order the registry gives them;
        // just the element name tells them apart.
        const bool ai = comment->TypedObject<PassageType>::matchesExactType(PassageType::AIComment);
        if (!comments)
            comments = newElement("ka:comments");
        comments->InsertEndChild(createCommentElement(comment, ai));
    }
    return comments;
}

KaProjectXmlBuilder::Element*
KaProjectXmlBuilder::createCommentElement(const std::shared_ptr<Comment>& comment, bool ai) {
    Element* element = newElement(ai ? "ka:aicomment" : "ka:comment");
    addRangeInfos(element, comment->getStart(), comment->getLength());
    addLifeCycle(element, *comment);
    element->InsertEndChild(createRequiredMemosElement(*comment));
    return element;
}

// A comment element has a ka:memos child in any case, if need be an empty one. Empty memos are
// kept here, unlike for the other owners.
KaProjectXmlBuilder::Element*
KaProjectXmlBuilder::createRequiredMemosElement(const Comment& comment) {
    if (Element* memos = createMemosElement(&comment, false))
        return memos;
    return newElement("ka:memos");
}

KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createMemosElement(const Memoable* owner,
                                                                      bool skipEmpty) {
    if (!owner || !owner->hasMemos())
        return nullptr;
    Element* memos = nullptr;
    for (const auto& memo : owner->getMemos(Memoable::memosAndImpulses())) {
        if (!memo)
            continue;
        // Applies to plain memos, not to impulses. An empty memo still counts as content when
        // passages or persons hang on it, since leaving it out would lose them.
        if (skipEmpty && memo->TypedObject<DataItemType>::matchesExactType(DataItemType::Memo) &&
            memo->isEmpty() && PassageRegistry::getPassages(memo.get()).empty() &&
            !PersonRegistry::hasPersons(memo.get()))
            continue;
        if (!memos)
            memos = newElement("ka:memos");
        memos->InsertEndChild(createMemoElement(memo));
    }
    return memos;
}

// A memo gets no id and is not entered in documentIds_, so a person whose document is a memo is
// refused by addPerson. The call can nest: a range in the memo can lead to a person and from there
// to that person's memos.
KaProjectXmlBuilder::Element*
KaProjectXmlBuilder::createMemoElement(const std::shared_ptr<Memo>& memo) {
    const bool impuls = memo->TypedObject<DataItemType>::matchesExactType(DataItemType::AIImpuls);
    Element* element = newElement(impuls ? "ka:impuls" : "ka:memo");
    addLifeCycle(element, *memo);
    addDocElements(element, *memo);
    return element;
}

// --- Dialogs and groups ------------------------------------------------------------------------

void KaProjectXmlBuilder::addDialogs() {
    if (!project_)
        return;
    // Both kinds of document share the prefix dlg_t_, so originals take the even numbers and
    // dialog texts the odd ones: the second dialog has dlg_t_2 and dlg_t_3. The dialogs count from
    // 1 and are named dlg_1, dlg_2.
    int originalCounter = 0;
    int dialogTextCounter = 1;
    int dialogCounter = 0;
    for (const auto& dialog : AIDialogRegistry::registeredItems(project_)) {
        if (!dialog)
            continue;
        Element* element = newElement("ka:dialog");
        for (int llm : dialog->getLLMsToUse()) {
            Element* use = newElement("ka:llmToUse");
            use->SetText(std::to_string(std::max(0, llm)).c_str());
            element->InsertEndChild(use);
        }
        const std::pair<std::shared_ptr<Text>, int> documents[] = {
            {dialog->getOriginal(), originalCounter}, {dialog->getDialogText(), dialogTextCounter}};
        const char* names[] = {"ka:dialogOriginal", "ka:dialogText"};
        for (int i = 0; i < 2; ++i) {
            const auto& [text, number] = documents[i];
            const std::string id = numbered("dlg_t_", number);
            Element* textElement = nullptr;
            if (text) {
                // Registered before the element is built, for the same reason as in addText.
                // emplace keeps an id the document already has, so persons go on naming that one.
                documentIds_.emplace(text.get(), id);
                personDocuments_.insert(text.get());
                textElement = createTextElement(*text);
            } else {
                textElement = createEmptyTextElement(names[i]);
            }
            setAttribute(textElement, "id", id);
            if (text && !text->getMediaFile().empty())
                setAttribute(textElement, "res", addRess(text->getMediaFile()));
            element->InsertEndChild(textElement);
        }
        originalCounter += 2;
        if (Element* memos = createMemosElement(dialog.get(), true))
            element->InsertEndChild(memos);
        ++dialogCounter;
        const std::string id = numbered("dlg_", dialogCounter);
        setAttribute(element, "id", id);
        setAttribute(element, "name", dialog->getName());
        setAttribute(element, "dlgID", dialog->getDlgId());
        setAttribute(element, "userName", dialog->getUserName());
        addLifeCycle(element, *dialog);
        // Needed by addGroupElements, which finds dialogs through this map.
        dialogIds_.emplace(dialog.get(), id);
        dialogs_->InsertEndChild(element);
        dialogTextCounter += 2;
    }
}

void KaProjectXmlBuilder::addGroups() {
    if (!project_)
        return;
    for (const auto& group : GroupRegistry::getAllGroups(project_))
        if (group)
            addGroup(group);
}

// Returns false for a group that was already written; insert both tests for it and records it.
bool KaProjectXmlBuilder::addGroup(const std::shared_ptr<Group>& group) {
    if (!writtenGroups_.insert(group.get()).second)
        return false;
    groups_->InsertEndChild(createGroupElement(*group));
    return true;
}

KaProjectXmlBuilder::Element* KaProjectXmlBuilder::createGroupElement(const Group& group) {
    Element* element = newElement("ka:group");
    setAttribute(element, "name", group.getName());
    addGroupElements(element, group);
    if (Element* memos = createMemosElement(&group, true))
        element->InsertEndChild(memos);
    addLifeCycle(element, group);
    return element;
}

void KaProjectXmlBuilder::addGroupElements(Element* groupElement, const Group& group) {
    for (const auto& weak : group.getMember()) {
        // Members are held weakly; one that no longer exists is passed over without a warning,
        // unlike a living one that has no id.
        const std::shared_ptr<Groupable> member = weak.lock();
        if (!member)
            continue;
        // Stays empty for a member of another kind and for one that has no element, such as a text
        // that was written just as part of a dialog; both end in the warning below.
        std::string ref;
        if (const auto* text = as<Text>(member.get())) {
            if (const auto it = textIds_.find(text); it != textIds_.end())
                ref = it->second;
        } else if (const auto* code = as<Code>(member.get())) {
            if (const auto it = codeIds_.find(code); it != codeIds_.end())
                ref = it->second;
        } else if (const auto* dialog = as<AIDialog>(member.get())) {
            if (const auto it = dialogIds_.find(dialog); it != dialogIds_.end())
                ref = it->second;
        }
        if (ref.empty()) {
            wxLogWarning("Skipping a member of group '%s': it is not written to the file",
                         utf16(group.getName()));
            continue;
        }
        Element* element = newElement("ka:member");
        setAttribute(element, "ref", ref);
        groupElement->InsertEndChild(element);
    }
}

// --- Small parts ---------------------------------------------------------------------------------

std::string KaProjectXmlBuilder::addRess(const std::u16string& mediaPath) {
    // Keyed by the path exactly as stored, so texts with the same media file share one resource,
    // while two spellings of one path give two.
    if (const auto it = resourceIds_.find(mediaPath); it != resourceIds_.end())
        return it->second;
    // The size plus one makes these ids start at r_1, unlike the codes and texts, which start at
    // 0.
    const std::string id = numbered("r_", static_cast<long long>(resourceIds_.size() + 1));
    resourceIds_.emplace(mediaPath, id);
    Element* element = newElement("ka:resource");
    setAttribute(element, "id", id);
    setAttribute(element, "mimetype", mimeTypeOf(mediaPath));
    setAttribute(element, "title", fileStem(mediaPath));
    setAttribute(element, "uri", mediaPath);
    resources_->InsertEndChild(element);
    return id;
}

void KaProjectXmlBuilder::addRangeInfos(Element* element, int start, int length) {
    setAttribute(element, "start", static_cast<long long>(start));
    setAttribute(element, "length", static_cast<long long>(length));
}

void KaProjectXmlBuilder::addLifeCycle(Element* element, const LifeCycle& lifeCycle) {
    // Digits, hyphens, colons and the letter T need no escaping, so the values are set directly.
    element->SetAttribute("createdUTC", formatUtc(lifeCycle.getCreationTime()).c_str());
    element->SetAttribute("modifiedUTC", formatUtc(lifeCycle.getModificationTime()).c_str());
}

// --- Final check of references -------------------------------------------------------------------

void KaProjectXmlBuilder::removeUnresolvableReferences() {
    // Element kinds each reference must name. A reference that is optional in the format is
    // dropped when it does not resolve; an element whose required reference does not resolve is
    // dropped as a whole, which can leave further references dangling: repeat until none does.
    struct Rule {
        const char* element;
        const char* attribute;
        std::vector<const char*> targets;
        bool required;
    };
    static const Rule rules[] = {
        {"ka:coding", "code", {"ka:code"}, true},
        {"ka:metaInfoRange",
         "metaInfo",
         {"ka:PersonMetaInfo", "ka:AIMetaInfo", "ka:AnchorMetaInfo"},
         true},
        {"ka:person", "document", {"ka:text", "ka:dialogOriginal", "ka:dialogText"}, true},
        {"ka:PersonMetaInfo", "person", {"ka:person"}, true},
        {"ka:member", "ref", {"ka:text", "ka:code", "ka:dialog"}, true},
        {"ka:AnchorMetaInfo", "sourceMetaInfoRange", {"ka:metaInfoRange"}, true},
        {"ka:AnchorMetaInfo", "destMetaInfoRange", {"ka:metaInfoRange"}, false},
        {"ka:code", "parent", {"ka:code"}, false},
        {"ka:text", "res", {"ka:resource"}, false},
        {"ka:dialogOriginal", "res", {"ka:resource"}, false},
        {"ka:dialogText", "res", {"ka:resource"}, false},
    };
    // A pass is repeated just when it deleted an element, as a dropped attribute removes no id.
    // Losses can travel: without its document a person goes, in the next pass the
    // ka:PersonMetaInfo naming it, then the ka:metaInfoRange carrying that. Each repeat follows a
    // deletion, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        // Rebuilt in each pass, because ids inside deleted elements must no longer resolve. If an
        // id occurs twice, emplace keeps the first element in document order.
        std::unordered_map<std::string, std::string> kinds; // id -> element name
        std::vector<Element*> stack{root_};
        std::vector<Element*> all;
        while (!stack.empty()) {
            Element* e = stack.back();
            stack.pop_back();
            all.push_back(e);
            if (const char* id = e->Attribute("id"))
                kinds.emplace(id, e->Name());
            // Pushed last to first, so that elements are popped in document order; the explicit
            // stack keeps deeply nested memos from using up the call stack.
            for (Element* c = e->LastChildElement(); c; c = c->PreviousSiblingElement())
                stack.push_back(c);
        }
        std::unordered_set<Element*> doomed;
        for (Element* e : all) {
            for (const Rule& rule : rules) {
                if (std::strcmp(e->Name(), rule.element) != 0)
                    continue;
                const char* ref = e->Attribute(rule.attribute);
                if (!ref)
                    continue;
                const auto it = kinds.find(ref);
                // The id must exist and also belong to a fitting kind: a "res" that names the id
                // of a ka:code counts as unresolved.
                const bool ok = it != kinds.end() &&
                                std::any_of(rule.targets.begin(), rule.targets.end(),
                                            [&](const char* t) { return it->second == t; });
                if (ok)
                    continue;
                wxLogWarning("Skipping %s %s: its %s '%s' is not written to the file",
                             rule.required ? "element" : "reference of", e->Name(), rule.attribute,
                             ref);
                if (rule.required) {
                    doomed.insert(e);
                    // The element goes as a whole, so its remaining rules no longer matter.
                    break;
                }
                // Comes after the warning because `ref` points into the attribute's own storage,
                // which is freed here. The element itself stays.
                e->DeleteAttribute(rule.attribute);
            }
        }
        for (Element* e : doomed) {
            bool insideDoomed = false;
            for (auto* p = e->Parent(); p && !insideDoomed; p = p->Parent())
                insideDoomed = p->ToElement() && doomed.count(p->ToElement());
            if (!insideDoomed) {
                e->Parent()->DeleteChild(e);
                changed = true;
            }
        }
    }
}
