// The editor model's paste: the program's own clipboard content (styles, timestamps and
// speakers made fit for the target) or the system clipboard's plain text, cleaned as text from
// outside, in place of the selections or at the caret, each paste one undo step.
#include "editorcore/EditorPaste.h"

#include "clipboard/ClipboardMaterializer.h"
#include "clipboard/KaClipboard.h"
#include "commands/AssignPersonCommand.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/EditorCommand.h"
#include "commands/PersonCommand.h"
#include "commands/StylingCommand.h"
#include "commands/TimestampCommand.h"
#include "data/Document.h"
#include "data/DocumentPositionTracker.h"
#include "data/DocumentUtils.h"
#include "data/Selection.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorView.h"
#include "utils/IncomingText.h"

#include <algorithm>

namespace {

/// Line width and tab width of the fixed-width mode's tab conversion.
constexpr int FIXED_WIDTH_LINE = 62;
constexpr int FIXED_WIDTH_TAB = 4;

/// Plain content of the text with the given paragraph starts, nothing else.
MaterializedClipboardSelection plainContent(const kastr& text, const std::vector<int>& starts) {
    MaterializedClipboardSelection content;
    content.text = text;
    content.paragraphStarts.assign(starts.begin(), starts.end());
    return content;
}

/// Plain content of the text: its paragraph starts from its separators, nothing else.
MaterializedClipboardSelection plainContent(const kastr& text) {
    return plainContent(text, DocumentUtils::getParaStartsFromParaSeps(text));
}

bool startsParagraph(const Document& document, int position) {
    const kastr& text = document.getContent();
    return position <= 0 ||
           (position <= static_cast<int>(text.size()) && text[position - 1] == u'\u2029');
}

/// `AssignPersonCommand::pastePosition`, unless that moved position would fall before the end
/// of a selection still to be replaced in the document.
int insertPositionBesidePending(const std::shared_ptr<Document>& document, int position,
                                const EditorModel::SelectionList& pending) {
    const int moved = AssignPersonCommand::pastePosition(document, position);
    if (moved == position)
        return position;
    for (const std::shared_ptr<Selection>& selection : pending)
        if (selection->getDocument() == document && moved < selection->getRange().getEnd())
            return position;
    return moved;
}

Command* executeCaret(const std::shared_ptr<Document>& document, int position, Command*& head) {
    return executeClipboardCommand(EditorCommand::createSetCaretCommand(document, position, 9, 9),
                                   head);
}

} // namespace

Command* executeClipboardCommand(std::unique_ptr<Command> command, Command*& head) {
    if (!command)
        return nullptr;
    Command* executed = Command::execute(std::move(command));
    if (executed && head)
        executed->bundleWith(head);
    if (executed)
        head = executed;
    return executed;
}

int applyMaterializedClipboard(const MaterializedClipboardSelection& content,
                               const std::shared_ptr<Document>& document, int position,
                               Command*& head) {
    const int length = static_cast<int>(content.text.size());
    std::vector<int> starts(content.paragraphStarts.begin(), content.paragraphStarts.end());
    // A start at 0 records a paragraph only where the position already begins one; in the
    // middle of a paragraph it would stand without a separator before it.
    if (!startsParagraph(*document, position))
        starts.erase(std::remove(starts.begin(), starts.end(), 0), starts.end());
    const Range pasted(position, length);
    const auto text = std::dynamic_pointer_cast<Text>(document);
    if (content.rich) {
        // The program's own content gets exactly its own styles, none of its surroundings',
        // and all its timestamps, each in one command (a large paste stays linear).
        executeClipboardCommand(
            DocumentCommand::createInsertPlainTextCommand(document, position, content.text, starts),
            head);
        if (text && !content.timestamps.empty()) {
            Text::TimestampList timestamps;
            timestamps.reserve(content.timestamps.size());
            for (const auto& [offset, timestamp] : content.timestamps)
                timestamps.emplace_back(position + offset, timestamp);
            executeClipboardCommand(TimestampCommand::createMergeUniqueCommand(text, timestamps),
                                    head);
        }
        if (!content.styles.isEmpty()) {
            StyleList styles = content.styles;
            styles.shift(position);
            executeClipboardCommand(StylingCommand::createReplaceCommand(document, pasted, styles),
                                    head);
        }
    } else {
        executeClipboardCommand(
            DocumentCommand::createInsertTextCommand(document, position, content.text, starts),
            head);
    }
    if (!text || content.persons.empty()) {
        executeClipboardCommand(
            AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(document, pasted.getEnd()),
            head);
        return pasted.getEnd();
    }
    DocumentPositionTracker tracker(document, {pasted.getEnd()});
    std::vector<AssignPersonCommand::PastedPersonMarker> markers;
    for (const MaterializedPersonChange& change : content.persons) {
        std::shared_ptr<Person> person = ClipboardPersonResolver::findByName(text, change.name);
        if (!person) {
            executeClipboardCommand(PersonCommand::createNewPersonCommand(change.name, text), head);
            person = ClipboardPersonResolver::findByName(text, change.name);
        }
        if (person)
            markers.push_back({position + change.position, person});
    }
    if (markers.empty()) {
        executeClipboardCommand(
            AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(document, pasted.getEnd()),
            head);
    } else if (head) {
        CommandChain chain(head);
        AssignPersonCommand::chainPastedPersons(chain, text, pasted, markers);
        chain.execute();
    }
    return tracker.get(0);
}

void EditorModel::paste(KaClipboard& clipboard) {
    writeBuffer();
    ClipboardReadResult found = clipboard.read();
    const bool own = found.content.has_value();
    kastr plain;
    std::vector<int> plainStarts;
    if (!own) {
        if (found.text.empty()) {
            notifyTyping();
            return;
        }
        // Another program's text never forges a marker, nor brings controls or lone
        // surrogates in; its line breaks of any kind become paragraphs.
        plain = std::move(found.text);
        cleanIncomingTextInPlace(plain, IncomingControls::Drop);
        plainStarts = DocumentUtils::convertNewlineToParaStart(plain);
    }
    const auto contentFor = [&](const std::shared_ptr<Document>& document) {
        return own ? clipboard.materializeCombinedFor(document) : plainContent(plain, plainStarts);
    };
    // The input policy's verdict; a shortened text goes in plain. False: refused.
    const auto constrain = [&](MaterializedClipboardSelection& content,
                               const std::shared_ptr<Document>& document, const Range& range) {
        const EditorInputConstraint verdict = constrainUserInsertion(document, range, content.text);
        if (!verdict.allowed)
            return false;
        if (verdict.text != content.text) {
            // Pasted plain, without timestamps or speakers: their marker characters go too,
            // or they would stand in the text with nothing behind them.
            const bool rich = content.rich;
            content = plainContent(cleanIncomingText(verdict.text, IncomingControls::Drop));
            content.rich = rich;
        }
        return true;
    };

    Command* head = nullptr;
    struct Recognition {
        std::shared_ptr<Document> document;
        std::unique_ptr<DocumentPositionTracker> range; // start and end of the pasted text
    };
    std::vector<Recognition> recognitions;
    std::vector<std::shared_ptr<Document>> tabbed;
    const auto afterInsert = [&](const std::shared_ptr<Document>& document, int start, int end) {
        if (own)
            return;
        if (std::dynamic_pointer_cast<Text>(document))
            recognitions.push_back({document, std::make_unique<DocumentPositionTracker>(
                                                  document, std::vector<int>{start, end})});
        if (fixedWidth > 0 && plain.find(u'\t') != kastr::npos &&
            std::find(tabbed.begin(), tabbed.end(), document) == tabbed.end())
            tabbed.push_back(document);
    };

    std::shared_ptr<Document> caretDocument;
    int caret = -1;
    // The selections whose text the paste replaced; the others (read-only, or refused by the
    // input policy) stay as they were.
    SelectionList replaced;
    if (!selections.empty()) {
        SelectionList pending = selections;
        std::stable_sort(pending.begin(), pending.end(),
                         [](const auto& a, const auto& b) { return a->isLessThen(*b); });
        const std::shared_ptr<Selection> current = selections.back();
        std::unique_ptr<DocumentPositionTracker> tracker;
        while (!pending.empty()) {
            const std::shared_ptr<Selection> selection = pending.back();
            pending.pop_back();
            const std::shared_ptr<Document> document = selection->getDocument();
            if (!document || !document->allowsUserTextEditing())
                continue;
            const Range range = selection->getRange();
            MaterializedClipboardSelection content = contentFor(document);
            if (!constrain(content, document, range))
                continue;
            if (range.getLength() > 0) {
                if (Command* remove = executeClipboardCommand(
                        DocumentCommand::createDeleteContentCommand(document, range), head)) {
                    CommandChain chain(remove);
                    PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, document);
                    chain.execute();
                }
            }
            const int position = insertPositionBesidePending(document, range.getStart(), pending);
            const int end = applyMaterializedClipboard(content, document, position, head);
            afterInsert(document, position, end);
            replaced.push_back(selection);
            if (selection == current) {
                caretDocument = document;
                tracker =
                    std::make_unique<DocumentPositionTracker>(document, std::vector<int>{end});
            }
        }
        if (tracker) {
            caret = tracker->get(0);
            tracker.reset();
        }
    } else if (Block* block = getBlockWithCaret();
               block && block->getDocument() && block->getDocument()->allowsUserTextEditing()) {
        const std::shared_ptr<Document> document = block->getDocument();
        const int at = block->getCaretPos();
        MaterializedClipboardSelection content = contentFor(document);
        if (constrain(content, document, Range(at, 0))) {
            // Undoing the paste puts the caret back where it stood.
            executeCaret(document, at, head);
            const int position = AssignPersonCommand::pastePosition(document, at);
            const int end = applyMaterializedClipboard(content, document, position, head);
            afterInsert(document, position, end);
            caretDocument = document;
            caret = end;
        }
    }
    // Timestamp notations in pasted plain text become timestamps; the recognition may ask for
    // the notation's format, so it runs once the text is in.
    for (Recognition& recognition : recognitions) {
        const int start = recognition.range->get(0);
        const int end = recognition.range->get(1);
        recognition.range.reset();
        DocumentPositionTracker follow(caretDocument ? caretDocument : recognition.document,
                                       std::vector<int>{std::max(caret, 0)});
        executeClipboardCommand(DocumentCommand::createFindAndReplaceTimestampsCommand(
                                    recognition.document, Range(start, end - start)),
                                head);
        if (caret >= 0)
            caret = follow.get(0);
    }
    if (caretDocument && caret >= 0) {
        executeCaret(caretDocument, caret, head);
        // The command places the caret of the active editor only; this one may be another.
        setCaretPosition(caret, caretDocument.get(), false);
    }
    // Tabs become spaces in fixed-width mode, undo steps of their own after the paste's.
    for (const std::shared_ptr<Document>& document : tabbed)
        DocumentCommand::convertTabsInSpaces(document, FIXED_WIDTH_LINE, FIXED_WIDTH_TAB);
    if (!replaced.empty()) {
        SelectionList kept;
        for (const std::shared_ptr<Selection>& selection : selections)
            if (std::find(replaced.begin(), replaced.end(), selection) == replaced.end())
                kept.push_back(selection);
        if (kept.empty())
            clearSelections();
        else
            setSelections(kept);
    }
    repaintAll();
    notifyTyping();
}
