// AI impulses and AI dialogs from the editor's handled passage: the AI menu's two items, the
// creation of an AI comment with its impulse, the question written into it, the query and the
// new impulse shown with the caret in it.
#include "editor/AIImpulsePromptDlg.h"
#include "editor/Editor.h"
#include "editor/SelectionOptionPanel.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/StylingCommand.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentUtils.h"
#include "data/Memo.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "data/TextPassageCopy.h"
#include "editorcore/AIImpulseRequests.h"
#include "editorcore/AISelection.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/VisibleComments.h"
#include "prefs/FeatureController.h"
#include "services/ai/AIQueryClient.h"
#include "services/ai/AnswerRange.h"
#include "services/ai/Conversation.h"
#include "services/ai/DefaultStreamMessageHandler.h"
#include "services/ai/LLMFormat.h"
#include "uihooks/AIDialogRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/IncomingText.h"

#include <wx/weakref.h>

#include <utility>

namespace {

bool allows(const EditorModel& model, const DocRange& range, AISelectionAction action) {
    return AISelectionActions::evaluate(model, range, action).isRunnable();
}

/// A document the project still lists (one deleted meanwhile takes no comment).
bool isListed(const std::shared_ptr<Document>& document) {
    return document && DocumentRegistry::getIndex(document.get()) >= 0;
}

/// A new AI comment on `range` with the impulse the command made for it; both null when the
/// command made none.
std::pair<std::shared_ptr<AIComment>, std::shared_ptr<AIImpuls>>
newAICommentWithImpulse(const DocRange& range) {
    const auto comment = std::dynamic_pointer_cast<AIComment>(
        PassageCommand::executeNewAIComment(range.getDocument(), range.getRange()));
    if (!comment)
        return {};
    const auto impulse = std::dynamic_pointer_cast<AIImpuls>(DocumentRegistry::getRecent());
    if (!impulse || !comment->hasMemo(impulse.get()))
        return {};
    return {comment, impulse};
}

/// "You: " in bold, the prompt with its paragraphs and a line break at the end of the impulse,
/// outside the undo history: undoing the creation takes the impulse with its question away.
void writeQuestion(const std::shared_ptr<AIImpuls>& impulse, const kastr& prompt) {
    const kastr label = Converter::wxstr2kastr(uiText("YOU")) + u": ";
    int at = impulse->getContentLength();
    Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(impulse, at, label, {}));
    Command::fireAndForget(StylingCommand::createInsertCommand(
        impulse, Range(at, static_cast<int>(label.size())), STYLE_BOLD));
    at = impulse->getContentLength();
    // The command takes the positions where paragraphs start, each right after a separator.
    Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(
        impulse, at, prompt, DocumentUtils::getParaStartsFromParaSeps(prompt)));
    Command::fireAndForget(
        DocumentCommand::createInsertPlainLineBreakCommand(impulse, impulse->getContentLength()));
}

} // namespace

void Editor::updateAIMenuBinding() {
    FeatureController* features = FeatureController::getInstance();
    const bool wanted = features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE) ||
                        features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE);
    if (wanted == aiMenuBound)
        return;
    for (const int id : {SelectionOptionPanel::ID_AI_IMPULSE, SelectionOptionPanel::ID_AI_DIALOG}) {
        if (wanted)
            Bind(wxEVT_BUTTON, &Editor::onAIMenuButton, this, id);
        else
            Unbind(wxEVT_BUTTON, &Editor::onAIMenuButton, this, id);
    }
    aiMenuBound = wanted;
}

SlotResult Editor::onFeature(FeatureActionSlotData) {
    updateAIMenuBinding();
    return SlotResult::NEXT_SLOT;
}

std::shared_ptr<Passage> Editor::trimmedHandledPassage() const {
    const std::shared_ptr<PassageHandles>& handles = model->getPassageHandler();
    const std::shared_ptr<Passage> handled = handles ? handles->getPassage() : nullptr;
    if (!handled)
        return nullptr;
    std::shared_ptr<Passage> trimmed = handled->clone();
    trimmed->trim();
    return trimmed;
}

void Editor::onAIMenuButton(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id != SelectionOptionPanel::ID_AI_IMPULSE && id != SelectionOptionPanel::ID_AI_DIALOG)
        return;
    const std::shared_ptr<Passage> passage = trimmedHandledPassage();
    if (!passage)
        return;
    const DocRange range(passage->getDocument(), passage->getRange());

    if (id == SelectionOptionPanel::ID_AI_DIALOG) {
        if (!allows(*model, range, AISelectionAction::DIALOG))
            return;
        if (range.getLength() > 0)
            if (const auto text = std::dynamic_pointer_cast<Text>(range.getDocument()))
                AIDialogRequests::get().newDialogOnPassage(
                    text->getReferenceString(range.getRange()), text, range.getRange());
        model->clearSelections();
        model->resetPlayRange();
        Refresh(false);
        return;
    }

    if (range.getLength() < 1 || !allows(*model, range, AISelectionAction::IMPULSE))
        return;
    const wxWeakRef<Editor> self(this);
    wxWeakRef<AIImpulsePromptDlg> dialog(AIImpulsePromptDlg::create(
        KaDialogBase::resolveDialogParent(this), range.getDocument(), range.getRange()));
    const int code = dialog->open();
    if (!dialog)
        return;
    const wxString prompt = dialog->getPrompt();
    const Conversation source =
        aiimpulse::buildImpulseSourceConversation(dialog->getSourceText(), range);
    dialog->Destroy();
    // The window may have gone while the dialog was open.
    if (!self || code != KaDialogBase::OK_CODE)
        return;
    // An edit meanwhile that took the passage away or moved it: the question was about other
    // text, so no comment is made.
    const std::shared_ptr<Passage> now = trimmedHandledPassage();
    if (!now || now->getDocument() != range.getDocument() || now->getRange() != range.getRange())
        return;
    createAIComment(range, prompt, source);
    model->clearSelections();
    model->resetPlayRange();
    if (selectionOptionPanel)
        selectionOptionPanel->Hide();
    Refresh(false);
}

std::shared_ptr<AIImpuls> Editor::createAIComment(const DocRange& range, const wxString& prompt,
                                                  const Conversation& source) {
    // Asked again: the facts, the text and its comments may have changed since the menu
    // showed (or while the prompt dialog was open).
    if (!isListed(range.getDocument()) || !allows(*model, range, AISelectionAction::IMPULSE))
        return nullptr;
    ScopedCursor busy(this, this);
    const auto [comment, impulse] = newAICommentWithImpulse(range);
    if (!impulse)
        return nullptr;
    const kastr cleaned = cleanIncomingText(Converter::wxstr2kastr(prompt), IncomingControls::Drop);
    if (!cleaned.empty())
        writeQuestion(impulse, cleaned);
    // The user's transcript and prompt: handed on, never logged.
    AIQueryClient& client = queryClient ? *queryClient : AIQueryClient::getInstance();
    client.sendQuery(impulse, aiimpulse::withUserPrompt(source, cleaned), LLMType::IMPULSE_SHORT,
                     LLMCategory::ONE_LLM_SERENDIPITY);
    showCreatedImpuls(comment, impulse);
    return impulse;
}

std::shared_ptr<AIImpuls> Editor::createAIComment(const wxString& prompt) {
    const std::shared_ptr<Passage> passage = trimmedHandledPassage();
    if (!passage || passage->getLength() < 1)
        return nullptr;
    const DocRange range(passage->getDocument(), passage->getRange());
    if (!allows(*model, range, AISelectionAction::IMPULSE))
        return nullptr;
    const TextPassageCopy copy(range.getDocument(), range.getRange());
    return createAIComment(range, prompt,
                           aiimpulse::buildImpulseSourceConversation(copy.getText(), range));
}

std::shared_ptr<AIImpuls> Editor::createAIComment() {
    const std::shared_ptr<Passage> passage = trimmedHandledPassage();
    if (!passage || passage->getLength() < 1)
        return nullptr;
    const DocRange range(passage->getDocument(), passage->getRange());
    if (!isListed(range.getDocument()) || !allows(*model, range, AISelectionAction::IMPULSE))
        return nullptr;
    ScopedCursor busy(this, this);
    const auto [comment, impulse] = newAICommentWithImpulse(range);
    if (!impulse)
        return nullptr;
    AIQueryClient& client = queryClient ? *queryClient : AIQueryClient::getInstance();
    client.sendQuery(impulse, aiimpulse::passageQuery(range), true);
    showCreatedImpuls(comment, impulse);
    return impulse;
}

void Editor::showCreatedImpuls(const std::shared_ptr<AIComment>& comment,
                               const std::shared_ptr<AIImpuls>& impulse) {
    if (comment && impulse) {
        int end = comment->getEnd();
        Block* first =
            Block::findFirstBlockForDoc(model->getStartBlock(), comment->getDocument().get());
        if (VisibleComments::getSplitBlock(end, first)) {
            model->rememberLocallyCreatedMemo(impulse);
            if (model->isLocalMemoMode())
                model->insertLocallyCreatedMemoBlock(impulse, false);
            else
                model->buildMemoBlocksFor(comment.get(), model->getStartBlock());
            model->renderAll(true, kastr());
            if (Block* block = Block::findFirstBlockForDoc(model->getStartBlock(), impulse.get())) {
                // Behind the answer's range, which takes no typing while it streams: the user
                // types on after it (or before it, at the impulse's start).
                AIQueryClient& client = queryClient ? *queryClient : AIQueryClient::getInstance();
                const AIQueryClient::QueryState* query = client.pendingQuery(impulse);
                const bool opening = client.isOpening(impulse);
                // While the query opens, the answer's label is still to come at the impulse's
                // end: the caret waits there and goes behind the label when the query starts.
                const int caret = query != nullptr && query->answer ? query->answer->getEnd()
                                  : opening                         ? impulse->getContentLength()
                                                                    : 0;
                model->setCaretOnBlock(block, 0, false, false);
                // The answer's end may lie in a later paragraph's block.
                if (caret > 0)
                    model->setCaretPosition(caret, impulse.get(), false);
                if (opening) {
                    openingImpulse = impulse;
                    if (queryStartConnections.size() == 0)
                        queryStartConnections += client.getEventHub().connect(
                            KaAIQueryClientEvent::REQUEST_STARTED, &Editor::onQueryStarted, this);
                }
                if ((query != nullptr || opening) && answerPieceConnections.size() == 0) {
                    auto& hub = client.getHandler().getEventHub();
                    answerPieceConnections +=
                        hub.connect(StreamMessageHandlerEvent::FIRST_TOKEN_RECEIVED,
                                    &Editor::onAnswerPiece, this);
                    answerPieceConnections += hub.connect(StreamMessageHandlerEvent::TOKEN_RECEIVED,
                                                          &Editor::onAnswerPiece, this);
                }
                model->writeBuffer();
                model->resetCaretColumn();
                model->setCommentsDirty(true);
                SetFocus();
            }
        }
    }
    model->scrollToCaret();
}

bool Editor::cancelAIQueryAtCaret() {
    Block* block = model->getBlockWithCaret();
    if (!block || !block->getDocument())
        return false;
    AIQueryClient& client = queryClient ? *queryClient : AIQueryClient::getInstance();
    if (client.pendingQuery(block->getDocument()) == nullptr &&
        !client.isOpening(block->getDocument()))
        return false;
    model->writeBuffer();
    client.cancelQuery(block->getDocument());
    return true;
}

SlotResult Editor::onQueryStarted(AIEventData data) {
    const std::shared_ptr<Document> impulse = openingImpulse.lock();
    if (!impulse || data.document != impulse)
        return SlotResult::NEXT_SLOT;
    openingImpulse.reset();
    AIQueryClient& client = queryClient ? *queryClient : AIQueryClient::getInstance();
    const AIQueryClient::QueryState* query = client.pendingQuery(impulse);
    if (query == nullptr || !query->answer)
        return SlotResult::NEXT_SLOT;
    const DocPos caret = model->getCaretPosition();
    if (caret.getDocument() == impulse && query->answer->getStart() <= caret.getStart() &&
        caret.getStart() < query->answer->getEnd()) {
        model->setCaretPosition(query->answer->getEnd(), impulse.get(), false);
        model->scrollToCaret();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult Editor::onAnswerPiece(AIEventData data) {
    AIQueryClient& client = queryClient ? *queryClient : AIQueryClient::getInstance();
    const auto* handler = dynamic_cast<const DefaultStreamMessageHandler*>(&client.getHandler());
    const std::shared_ptr<AnswerRange> answer =
        handler != nullptr && data.document ? handler->getAnswerRange(data.document) : nullptr;
    if (!answer)
        return SlotResult::NEXT_SLOT;
    const DocPos caret = model->getCaretPosition();
    // Moved without committing the write buffer first: what it holds was typed behind the
    // answer, and committed where the caret stood (now inside the answer) it would be refused
    // and lost; it goes in behind the answer with the next commit.
    if (caret.getDocument() == data.document && answer->getStart() < caret.getStart() &&
        caret.getStart() < answer->getEnd())
        model->setCaretPositionAndScroll(answer->getEnd(), data.document.get(), 0);
    return SlotResult::NEXT_SLOT;
}
