/*
 * Turns a loaded project into one indented JSON text, one value per line, so that two dumps can be
 * compared line by line. dumpProject() writes the counts, then codes, texts, dialogs, persons,
 * meta information, groups and project-wide memos through one Json writer, which also carries the
 * dump options to the helpers. document() is the shared core for texts and memos, and it recurses:
 * its comments hold memos, which are documents again. The helpers append straight to the writer,
 * so the sequence of calls is the sequence of the output.
 */
#include "ProjectDump.h"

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
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "xml/XmlStrings.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

/// Appends JSON text with indentation; values are written as they come.
class Json {
public:
    std::string out;
    bool exactTimes = false;
    bool modificationTimes = true;
    bool quotes = false;

    // Starts an object or array. The new level has no entry yet, which first_ records so the first
    // entry gets no comma.
    void open(char bracket) {
        separate();
        out += bracket;
        ++depth_;
        first_ = true;
    }
    // An empty level closes on the same line, as in []; otherwise the bracket gets its own line at
    // the outer indent, hence depth_ drops first. The caller must pass the bracket that matches
    // open(), as nothing here compares them. Afterwards the closed level counts as an entry of its
    // parent.
    void close(char bracket) {
        --depth_;
        if (!first_)
            newline();
        out += bracket;
        first_ = false;
    }
    // Sets afterKey_ so that the value or bracket that follows stays on the key's line. field("a",
    // 1) then field("b", 2) inside braces gives "a": 1, a comma and a line break, then "b": 2.
    void key(std::string_view name) {
        separate();
        string(name);
        out += ": ";
        afterKey_ = true;
    }
    void value(std::string_view s) {
        separate();
        string(s);
    }
    void value(const std::u16string& s) { value(XmlStrings::toUtf8(s)); }
    void value(long long n) {
        separate();
        out += std::to_string(n);
    }
    void field(std::string_view name, std::string_view s) { key(name), value(s); }
    void field(std::string_view name, const std::u16string& s) { key(name), value(s); }
    void field(std::string_view name, long long n) { key(name), value(n); }

private:
    // Called before every key, value and opening bracket. Straight after a key it only clears the
    // flag; otherwise it adds a comma unless the entry is the first, and a line break unless this
    // is the outermost level.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_)
            out += ',';
        if (depth_ > 0)
            newline();
        first_ = false;
    }
    void newline() {
        out += '\n';
        out.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    void string(std::string_view s) {
        out += '"';
        for (const char c : s) {
            // Unsigned, so that the bytes of multi-byte UTF-8 characters, negative where char is
            // signed, do not fall under 0x20 and get escaped.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 0x20) {
                // A backslash, u, four digits and the terminating zero take 7 bytes.
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out += c;
            }
        }
        out += '"';
    }
    int depth_ = 0;
    // True while the current level has no entry yet.
    bool first_ = true;
    bool afterKey_ = false;
};

/// FNV-1a over the UTF-16 units, as 16 hexadecimal digits.
std::string hashOf(const std::u16string& text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char16_t c : text) {
        // The low byte goes in before the high byte by shifting, not by reading memory, so the
        // hash does not depend on the machine's byte order. An empty text gives the start value
        // unchanged.
        h ^= static_cast<std::uint64_t>(c & 0xff);
        h *= 1099511628211ull;
        h ^= static_cast<std::uint64_t>(c >> 8);
        h *= 1099511628211ull;
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Drops the fraction: 12.9 seconds after the epoch gives 12.
long long seconds(LifeCycle::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// A null code gives an empty path.
std::u16string codePath(const std::shared_ptr<Code>& code) {
    return code ? code->getPath() : u"";
}

long long ticks(LifeCycle::TimePoint t) {
    return static_cast<long long>(t.time_since_epoch().count());
}

void lifeCycle(Json& j, const LifeCycle& l) {
    // Both functions have the same signature, so one pointer serves for both times.
    const auto time = j.exactTimes ? ticks : seconds;
    j.field("created", time(l.getCreationTime()));
    if (j.modificationTimes)
        j.field("modified", time(l.getModificationTime()));
}

/// The times of comments, meta information and its ranges, in exact dumps only: files of
/// earlier formats lack some of them, so each load of such a file gives them new times.
void exactLifeCycle(Json& j, const LifeCycle& l) {
    if (j.exactTimes)
        lifeCycle(j, l);
}

// Declared ahead because memos() and document() call each other; the default argument may stand
// only here.
void document(Json& j, const Document& d, bool quotes = false);

// Writes a "memos" key, so an object must be open. Each memo is an object with its kind and its
// document fields, including the codings and comments made on the memo itself.
void memos(Json& j, const Memoable& owner) {
    j.key("memos");
    j.open('[');
    for (const auto& memo : owner.getMemos(Memoable::memosAndImpulses())) {
        j.open('{');
        const bool impulse =
            memo->TypedObject<DataItemType>::matchesExactType(DataItemType::AIImpuls);
        j.field("kind", impulse ? "impulse" : "memo");
        document(j, *memo, j.quotes);
        // An empty plain memo is not part of the file (readers make one where an owner needs
        // its comment), so its times are not part of the content either, except in exact dumps.
        if (j.exactTimes || impulse || !memo->getContent().empty())
            lifeCycle(j, *memo);
        j.close('}');
    }
    j.close(']');
}

/// Where a range lies: its document's kind and title (or dialog), and the range.
std::string rangePlace(const std::shared_ptr<MetaInfoRange>& r) {
    if (!r)
        return "none";
    std::string where = "document";
    const auto& doc = r->getDocument();
    if (const auto* text = dynamic_cast<const Text*>(doc.get())) {
        // Dialog documents are Texts too, so they are singled out first; a reference that is not
        // an AIDialogText is the dialog's original. A range of 40 units at the start of such an
        // original reads "original of Dialog 1 [0,40]".
        if (const auto* ref = dynamic_cast<const AIDialogReference*>(text))
            where =
                std::string(dynamic_cast<const AIDialogText*>(text) ? "dialog text" : "original") +
                (ref->getDialog() ? " of " + XmlStrings::toUtf8(ref->getDialog()->getName())
                                  : std::string());
        else
            where = "text " + XmlStrings::toUtf8(text->getName());
    }
    return where + " [" + std::to_string(r->getStart()) + "," + std::to_string(r->getLength()) +
           "]";
}

// Describes a meta information by its contents, because ids stay out of the dump. The first
// matching type wins; a null pointer fails every cast and ends as "other".
std::string metaInfoText(const MetaInfo* info) {
    if (const auto* p = dynamic_cast<const PersonMetaInfo*>(info))
        return "person " + XmlStrings::toUtf8(p->getPerson() ? p->getPerson()->getName() : u"");
    if (const auto* a = dynamic_cast<const AIMetaInfo*>(info))
        return "ai " + a->getName() + " " + std::to_string(a->getLlmId()) + " " + a->getModel() +
               " prompt " +
               (a->getPromptText() ? XmlStrings::toUtf8(a->getPromptText()->getContent())
                                   : std::string("none"));
    if (const auto* s = dynamic_cast<const AIStatusMetaInfo*>(info))
        return "status " + std::to_string(static_cast<int>(s->getStatus()));
    if (const auto* a = dynamic_cast<const AnchorMetaInfo*>(info))
        return "anchor " + XmlStrings::toUtf8(a->getInitialRefString()) + " " +
               rangePlace(a->getSrcMetaInfoRange()) + " -> " + rangePlace(a->getDstMetaInfoRange());
    return "other";
}

// Writes its fields into the object the caller has opened and does not close it, so memos() and
// text() can add their own fields before and after. Codings carry their times in every dump,
// ranges and comments only in exact ones.
void document(Json& j, const Document& d, bool quotes) {
    const std::u16string& content = d.getContent();
    j.field("length", static_cast<long long>(content.size()));
    j.field("hash", hashOf(content));
    j.key("paragraphs");
    j.open('[');
    for (const int start : d.getParaStarts())
        j.value(start);
    j.close(']');
    j.key("stylings");
    j.open('[');
    // One line per styled range, grouped by style in the order of styleTypes: style 2 over 5 units
    // from position 10 reads "2 10,5".
    for (const int style : StyleList::styleTypes)
        for (const Range& r : d.getStyles().getStyleRanges(style))
            j.value(std::to_string(style) + " " + std::to_string(r.getStart()) + "," +
                    std::to_string(r.getLength()));
    j.close(']');
    j.key("codings");
    j.open('[');
    for (const auto& coding : PassageRegistry::getCodings(&d)) {
        j.open('{');
        j.field("code", codePath(coding->getCode()));
        j.field("start", coding->getStart());
        j.field("length", coding->getLength());
        if (quotes)
            j.field("quote", d.getSubcontent(coding->getRange()));
        lifeCycle(j, *coding);
        j.close('}');
    }
    j.close(']');
    j.key("ranges");
    j.open('[');
    for (const auto& range : PassageRegistry::getMetaInfoRanges(&d)) {
        j.open('{');
        j.field("metaInfo", metaInfoText(range->getMetaInfo().get()));
        j.field("start", range->getStart());
        j.field("length", range->getLength());
        exactLifeCycle(j, *range);
        j.close('}');
    }
    j.close(']');
    j.key("comments");
    j.open('[');
    for (const auto& comment : PassageRegistry::getComments(&d)) {
        j.open('{');
        const bool ai = comment->TypedObject<PassageType>::matchesExactType(PassageType::AIComment);
        j.field("kind", ai ? "ai" : "comment");
        j.field("start", comment->getStart());
        j.field("length", comment->getLength());
        if (quotes)
            j.field("quote", d.getSubcontent(comment->getRange()));
        memos(j, *comment);
        exactLifeCycle(j, *comment);
        j.close('}');
    }
    j.close(']');
    j.key("persons");
    j.open('[');
    for (const auto& person : PersonRegistry::getPersons(&d))
        j.value(person->getName());
    j.close(']');
}

void text(Json& j, const Text& t) {
    j.open('{');
    j.field("title", t.getName());
    j.field("media", t.getMediaFile());
    j.field("timeOffset", t.getTimeOffset());
    document(j, t, j.quotes);
    // Each entry is the timestamp's position, then its time in milliseconds, as in "120 16000".
    j.key("timestamps");
    j.open('[');
    for (const auto& [pos, timestamp] : t.getTimestamps())
        j.value(std::to_string(pos) + " " + std::to_string(timestamp.getMillis()));
    j.close(']');
    memos(j, t);
    lifeCycle(j, t);
    j.close('}');
}

} // namespace

// The project, its root code and its two memo codes must exist; they are dereferenced directly.
std::string dumpProject(const std::shared_ptr<Project>& project, const DumpOptions& options) {
    Json j;
    j.exactTimes = options.exactTimes;
    j.modificationTimes = options.modificationTimes;
    j.quotes = options.quotes;
    const auto texts = DocumentRegistry::getAllTexts(project);
    const auto codes = project->getCodes();
    const auto dialogs = AIDialogRegistry::registeredItems(project);
    const auto groups = GroupRegistry::getAllGroups(project);
    const auto persons = PersonRegistry::getProjectPersons(project);
    const auto metaInfos = MetaInfoRegistry::registeredItems(project);
    // Summed over the entries of texts alone, so they match the texts section.
    long long codings = 0, comments = 0, timestamps = 0;
    for (const auto& t : texts) {
        codings += static_cast<long long>(PassageRegistry::getCodings(t.get()).size());
        comments += static_cast<long long>(PassageRegistry::getComments(t.get()).size());
        timestamps += static_cast<long long>(t->getTimestamps().size());
    }
    j.open('{');
    j.field("version", project->getVersion());
    j.key("counts");
    j.open('{');
    // The registry's count and the tree's count stand side by side, so a code that is registered
    // but outside the tree shows up as a difference.
    j.field("codes", static_cast<long long>(CodeRegistry::getCodes(project).size()));
    j.field("codesInTree", static_cast<long long>(codes.size()));
    j.field("texts", static_cast<long long>(texts.size()));
    j.field("dialogs", static_cast<long long>(dialogs.size()));
    j.field("groups", static_cast<long long>(groups.size()));
    j.field("persons", static_cast<long long>(persons.size()));
    j.field("metaInfos", static_cast<long long>(metaInfos.size()));
    j.field("textCodings", codings);
    j.field("textComments", comments);
    j.field("timestamps", timestamps);
    j.close('}');

    // The codes of the tree depth first, in the order of their siblings, then any others the
    // registry holds: the tree's order is the content, the registry's own order is not.
    std::vector<std::shared_ptr<Code>> ordered = project->getRootCode()->getDescendants();
    // Raw pointers serve as keys; ordered holds the shared pointers that keep them valid.
    std::unordered_set<const Code*> inTree;
    for (const auto& code : ordered)
        inTree.insert(code.get());
    for (const auto& code : CodeRegistry::getCodes(project))
        if (!inTree.count(code.get()))
            ordered.push_back(code);
    j.key("codes");
    j.open('[');
    for (const auto& code : ordered) {
        j.open('{');
        j.field("path", codePath(code));
        j.field("colour", code->getColourString());
        j.field("inTree", code->getDepth() > 0 ? 1 : 0);
        // The place among its siblings: a move within one parent changes only this.
        const auto parent = code->getParent();
        // A code without a parent has no place among siblings and gets -1.
        j.field("index", parent ? parent->getIndexOfChild(code.get()) : -1);
        memos(j, *code);
        lifeCycle(j, *code);
        j.close('}');
    }
    j.close(']');

    j.key("texts");
    j.open('[');
    for (const auto& t : texts)
        text(j, *t);
    j.close(']');

    j.key("dialogs");
    j.open('[');
    for (const auto& dialog : dialogs) {
        j.open('{');
        j.field("name", dialog->getName());
        j.field("dlgID", dialog->getDlgId());
        j.field("userName", dialog->getUserName());
        j.key("llms");
        j.open('[');
        for (const int llm : dialog->getLLMsToUse())
            j.value(llm);
        j.close(']');
        // A dialog without an original or a dialog text leaves out the key rather than writing an
        // empty object.
        if (dialog->getOriginal()) {
            j.key("original");
            text(j, *dialog->getOriginal());
        }
        if (dialog->getDialogText()) {
            j.key("dialogText");
            text(j, *dialog->getDialogText());
        }
        memos(j, *dialog);
        lifeCycle(j, *dialog);
        j.close('}');
    }
    j.close(']');

    // The persons document by document in the order each document lists them, then any others
    // the registry holds: the registry's own order is not part of the content.
    std::vector<std::shared_ptr<Person>> personsInOrder;
    std::unordered_set<const Person*> listed;
    // insert() reports true only for a person not yet seen, so one listed by two documents appears
    // once, at the first place.
    const auto addPerson = [&](const std::shared_ptr<Person>& person) {
        if (listed.insert(person.get()).second)
            personsInOrder.push_back(person);
    };
    const auto addPersonsOf = [&](const Document* document) {
        for (const auto& person : PersonRegistry::getPersons(document))
            addPerson(person);
    };
    for (const auto& t : texts)
        addPersonsOf(t.get());
    for (const auto& dialog : dialogs) {
        if (dialog->getOriginal())
            addPersonsOf(dialog->getOriginal().get());
        if (dialog->getDialogText())
            addPersonsOf(dialog->getDialogText().get());
    }
    for (const auto& person : persons)
        addPerson(person);
    j.key("persons");
    j.open('[');
    for (const auto& person : personsInOrder) {
        j.open('{');
        j.field("name", person->getName());
        const auto parent = person->getLockedParent();
        // Empty without a parent document, "other" for one that is neither of the types below. The
        // dialog test must come before the Text test, since dialog documents are Texts too and
        // would otherwise be reported as "text".
        std::string owner = parent ? "other" : "";
        if (const auto* reference = dynamic_cast<const AIDialogReference*>(parent.get()))
            owner = "dialog " +
                    XmlStrings::toUtf8(reference->getDialog() ? reference->getDialog()->getName()
                                                              : u"") +
                    (dynamic_cast<const AIDialogText*>(parent.get()) ? " text" : " original");
        else if (const auto* text = dynamic_cast<const Text*>(parent.get()))
            owner = "text " + XmlStrings::toUtf8(text->getName());
        j.field("document", owner);
        memos(j, *person);
        lifeCycle(j, *person);
        j.close('}');
    }
    j.close(']');

    // One string per meta information. Exact dumps append " @" with the creation ticks and, unless
    // modification times are off, a slash and the modification ticks, as in "other @100/250".
    j.key("metaInfos");
    j.open('[');
    for (const auto& info : metaInfos)
        j.value(metaInfoText(info.get()) +
                (j.exactTimes ? " @" + std::to_string(ticks(info->getCreationTime())) +
                                    (j.modificationTimes
                                         ? "/" + std::to_string(ticks(info->getModificationTime()))
                                         : std::string())
                              : std::string()));
    j.close(']');

    j.key("groups");
    j.open('[');
    for (const auto& group : groups) {
        j.open('{');
        j.field("name", group->getName());
        j.key("members");
        j.open('[');
        for (const auto& weak : group->getMember()) {
            // Groups hold weak references. An expired member locks to null, matches none of the
            // casts and leaves no entry.
            const auto member = weak.lock();
            if (const auto* t = dynamic_cast<const Text*>(member.get()))
                j.value("text " + XmlStrings::toUtf8(t->getName()));
            else if (const auto* c = dynamic_cast<const Code*>(member.get()))
                j.value("code " + XmlStrings::toUtf8(c->getPath()));
            else if (const auto* d = dynamic_cast<const AIDialog*>(member.get()))
                j.value("dialog " + XmlStrings::toUtf8(d->getName()));
        }
        j.close(']');
        memos(j, *group);
        lifeCycle(j, *group);
        j.close('}');
    }
    j.close(']');

    j.key("allMemos");
    // memos() writes a key of its own, so it needs an object around it here.
    j.open('{');
    memos(j, *project->getMemoCode());
    j.close('}');
    j.key("allAIMemos");
    j.open('{');
    memos(j, *project->getAIMemoCode());
    j.close('}');
    j.close('}');
    j.out += '\n';
    return j.out;
}
