/*
 * Writes a project as indented lines of text, so that two projects can be compared as two strings.
 * dump() walks the registries and hands the nested parts to document(), memos() and code(), which
 * write to one shared stream and pass a growing indent down; the helpers that return strings name
 * one object within a line. Nothing is sorted, so a difference in order shows just like a
 * difference in content. Creation and modification times are part of many lines, so a copy matches
 * its source only if it has kept them.
 */
#pragma once

// A structural dump of a project for comparing two projects (a snapshot with its source, the
// state before a command with the state after its undo). Objects are named by what they hold,
// never by id, so equal structures in two projects give equal dumps.

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "utils/Converter.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

namespace projdump {

inline std::string u8(const kastr& text) {
    return Converter::kastr2str(text);
}

// Uses the raw tick counts of the clock, so two times that differ by a single tick already give
// different dumps.
inline std::string times(const LifeCycle& item) {
    return " @" + std::to_string(item.getCreationTime().time_since_epoch().count()) + "/" +
           std::to_string(item.getModificationTime().time_since_epoch().count());
}

// The second number is the length, not the end: Range(6, 5), which covers positions 6 to 10,
// becomes [6+5].
inline std::string range(const Range& r) {
    return "[" + std::to_string(r.getStart()) + "+" + std::to_string(r.getLength()) + "]";
}

// Builds the path upwards, putting each step in front of what is already there. A code B at index
// 1 under a code A at index 0 of the root first gives /B#1 and then /A#0/B#1. The index keeps
// siblings of the same name apart.
inline std::string codePath(const std::shared_ptr<Code>& code) {
    if (!code)
        return "<no code>";
    // The two memo codes are tested before the walk, which would otherwise describe them by name
    // and position, or as <root> if they have no parent.
    if (code->matchesExactType(DataItemType::AllMemoCode))
        return "<memo code>";
    if (code->matchesExactType(DataItemType::AllAIMemoCode))
        return "<AI memo code>";
    std::string path;
    // The walk stops at the code without a parent, so the root's name is not part of a path. The
    // path stays empty for the root itself and for a code that hangs under no parent.
    for (auto c = code; c && c->getParent(); c = c->getParent()) {
        const auto parent = c->getParent();
        path =
            "/" + u8(c->getName()) + "#" + std::to_string(parent->getIndexOfChild(c.get())) + path;
    }
    return path.empty() ? "<root>" : path;
}

/// Where a range lies: its document's kind and title or owner, and the range.
inline std::string rangePlace(const std::shared_ptr<MetaInfoRange>& r) {
    if (!r)
        return "<none>";
    std::string where;
    const auto& document = r->getDocument();
    // Dialog documents are Texts too, so the cast alone does not settle the label; only an exact
    // Text is named by its title. The range (0, 4) in the original of a dialog D gives "original
    // of D[0+4]"; without a dialog the owner is left out.
    if (auto text = std::dynamic_pointer_cast<Text>(document)) {
        where = text->matchesExactType(DataItemType::Text) ? "text " + u8(text->getTitle())
                : text->matchesExactType(DataItemType::AIDialogOriginal) ? "original"
                                                                         : "dialog text";
        if (auto ref = std::dynamic_pointer_cast<AIDialogReference>(text); ref && ref->getDialog())
            where += " of " + u8(ref->getDialog()->getName());
    } else {
        where = "document";
    }
    return where + range(r->getRange());
}

inline std::string metaInfo(const std::shared_ptr<MetaInfo>& info) {
    if (!info)
        return "<no meta info>";
    if (auto p = std::dynamic_pointer_cast<PersonMetaInfo>(info))
        return "person " + (p->getPerson() ? u8(p->getPerson()->getName()) : "<none>");
    if (auto a = std::dynamic_pointer_cast<AIMetaInfo>(info))
        return "ai " + a->getName() + " " + a->getModel() + " " +
               (a->getPromptText() ? u8(a->getPromptText()->getContent()) : "<no prompt>");
    if (auto s = std::dynamic_pointer_cast<AIStatusMetaInfo>(info))
        return "status " + std::to_string(static_cast<int>(s->getStatus()));
    // Both ends are given by their place alone. The meta information of the two ranges is not
    // followed, so an anchor stays one line.
    if (auto a = std::dynamic_pointer_cast<AnchorMetaInfo>(info))
        return "anchor " + u8(a->getInitialRefString()) + " " +
               rangePlace(a->getSrcMetaInfoRange()) + " -> " + rangePlace(a->getDstMetaInfoRange());
    // Any other kind ends here without details, so a difference inside it does not show in the
    // dump.
    return "meta info";
}

// Declared ahead because memos() and document() call each other: a memo is written as a document,
// and the persons and comments of a document carry memos of their own.
void document(std::ostream& out, const std::shared_ptr<Document>& doc, const std::string& indent);

inline void memos(std::ostream& out, const Memoable& owner, const std::string& indent) {
    for (const auto& memo : owner.getMemos()) {
        out << indent << (memo->matchesExactType(DataItemType::AIImpuls) ? "impulse" : "memo")
            << times(*memo) << "\n";
        document(out, memo, indent + "  ");
    }
}

// The document must not be null. Its own memos are not written here; a caller that wants them
// calls memos() as well, as dump() does for texts.
inline void document(std::ostream& out, const std::shared_ptr<Document>& doc,
                     const std::string& indent) {
    out << indent << "content " << u8(doc->getContent()) << "\n";
    out << indent << "paragraphs";
    for (int start : doc->getParaStarts())
        out << " " << start;
    out << "\n";
    // Ranges are grouped by style in the order of styleTypes, so a style missing from that list
    // would not appear in the dump.
    for (int style : StyleList::styleTypes)
        for (const Range& r : doc->getStyles().getStyleRanges(style))
            out << indent << "style " << style << range(r) << "\n";
    if (auto text = std::dynamic_pointer_cast<Text>(doc)) {
        out << indent << "media " << u8(text->getMediaFile()) << " offset " << text->getTimeOffset()
            << "\n";
        for (const auto& [pos, stamp] : text->getTimestamps())
            out << indent << "timestamp " << pos << " " << stamp.getMillis() << "\n";
    }
    // The range lines further down give a speaker by name only. Two speakers of the same name can
    // be told apart just by their lines here, with their times and memos.
    for (const auto& person : PersonRegistry::getPersons(doc.get())) {
        out << indent << "person " << u8(person->getName()) << times(*person) << "\n";
        memos(out, *person, indent + "  ");
    }
    for (const auto& coding : PassageRegistry::getCodings(doc.get()))
        out << indent << "coding " << range(coding->getRange()) << " "
            << codePath(coding->getCode()) << times(*coding) << "\n";
    for (const auto& r : PassageRegistry::getMetaInfoRanges(doc.get()))
        out << indent << "range " << range(r->getRange()) << " " << metaInfo(r->getMetaInfo())
            << times(*r) << "\n";
    for (const auto& comment : PassageRegistry::getComments(doc.get())) {
        out << indent
            << (comment->matchesExactType(PassageType::AIComment) ? "ai comment " : "comment ")
            << range(comment->getRange()) << times(*comment) << "\n";
        memos(out, *comment, indent + "  ");
    }
}

// Memos come before the child codes, both one level deeper. The parameter is not called code
// because that would hide the function from the recursive call.
inline void code(std::ostream& out, const std::shared_ptr<Code>& c, const std::string& indent) {
    out << indent << "code " << u8(c->getName()) << " " << c->getColourString() << times(*c)
        << "\n";
    memos(out, *c, indent + "  ");
    for (const auto& child : c->getChildren())
        code(out, child, indent + "  ");
}

inline std::string member(const std::shared_ptr<Groupable>& m) {
    if (auto text = std::dynamic_pointer_cast<Text>(m)) {
        // Among the texts: memos may stand between them in the document list.
        const auto texts = DocumentRegistry::getAllTexts(text->getProject());
        // The position tells texts with the same title apart. A text that is not in the list gets
        // the size of the list, for example #3 with three texts.
        const auto at = std::find(texts.begin(), texts.end(), text) - texts.begin();
        return "text " + u8(text->getTitle()) + " #" + std::to_string(at);
    }
    if (auto c = std::dynamic_pointer_cast<Code>(m))
        return "code " + codePath(c);
    if (auto d = std::dynamic_pointer_cast<AIDialog>(m))
        return "dialog " + u8(d->getName()) + " #" +
               std::to_string(AIDialogRegistry::getIndex(d.get()));
    // Also reached for a null pointer, since each cast of null gives null. dump() passes the
    // result of lock(), which is null once the member no longer exists.
    return "<gone>";
}

/// The whole project: version, meta information, code tree, project memos, texts (in
/// registry order), AI dialogs and groups, with memos, passages, speakers and times.
inline std::string dump(const std::shared_ptr<Project>& project) {
    std::ostringstream out;
    out << "version " << project->getVersion() << "\n";
    for (const auto& info : MetaInfoRegistry::registeredItems(project))
        out << "metainfo " << metaInfo(info) << times(*info) << "\n";
    // Starts with the root's children, so the root's own name, colour, times and memos are not
    // compared.
    for (const auto& c : project->getRootCode()->getChildren())
        code(out, c, "");
    // Of the two memo codes only the memos are written, under fixed headings.
    out << "memo code\n";
    memos(out, *project->getMemoCode(), "  ");
    out << "AI memo code\n";
    memos(out, *project->getAIMemoCode(), "  ");
    for (const auto& text : DocumentRegistry::getAllTexts(project)) {
        out << "text " << u8(text->getTitle()) << times(*text) << "\n";
        document(out, text, "  ");
        memos(out, *text, "  ");
    }
    for (const auto& dialog : AIDialogRegistry::registeredItems(project)) {
        // The value of getDlgId() and the order of the LLM list are written as they are, so both
        // must agree for equal dumps.
        out << "dialog " << u8(dialog->getName()) << " speaker " << u8(dialog->getUserName())
            << " id " << dialog->getDlgId() << " llms";
        for (int id : dialog->getLLMsToUse())
            out << " " << id;
        out << times(*dialog) << "\n";
        out << "  original\n";
        document(out, dialog->getOriginal(), "    ");
        out << "  dialog text\n";
        document(out, dialog->getDialogText(), "    ");
        memos(out, *dialog, "  ");
    }
    for (const auto& group : GroupRegistry::getAllGroups(project)) {
        out << "group " << u8(group->getName()) << times(*group) << "\n";
        for (const auto& m : group->getMember())
            out << "  member " << member(m.lock()) << "\n";
        memos(out, *group, "  ");
    }
    return out.str();
}

} // namespace projdump
