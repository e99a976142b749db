// The content operations of `DocumentCommand`: inserting and removing text and replacing
// written timestamps.
#include "commands/DocumentCommand.h"

#include "data/Document.h"
#include "data/Text.h"

#include <stdexcept>

namespace {

constexpr char16_t PAR_CHAR = u'\u2029';

DocumentCommand* withProject(DocumentCommand* command, const std::shared_ptr<Document>& document) {
    if (document)
        command->setProject(document->getProject());
    return command;
}

[[noreturn]] void contentEditingMissing() {
    throw std::logic_error("DocumentCommand: content editing is not built yet");
}

} // namespace

DocumentCommand* DocumentCommand::createInsertTextCommand(const std::shared_ptr<Document>& document,
                                                          int position, const kastr& text,
                                                          const std::vector<int>& paraStarts) {
    return withProject(new DocumentCommand(document, position, text, paraStarts, false), document);
}

DocumentCommand*
DocumentCommand::createInsertPlainTextCommand(const std::shared_ptr<Document>& document,
                                              int position, const kastr& text,
                                              const std::vector<int>& paraStarts) {
    return withProject(new DocumentCommand(document, position, text, paraStarts, true), document);
}

DocumentCommand*
DocumentCommand::createInsertLineBreakCommand(const std::shared_ptr<Document>& document,
                                              int position) {
    return createInsertTextCommand(document, position, kastr(1, PAR_CHAR), {1});
}

DocumentCommand*
DocumentCommand::createInsertPlainLineBreakCommand(const std::shared_ptr<Document>& document,
                                                   int position) {
    return createInsertPlainTextCommand(document, position, kastr(1, PAR_CHAR), {1});
}

DocumentCommand* DocumentCommand::createWhiteSpaceCommand(const std::shared_ptr<Document>& document,
                                                          int position) {
    return createInsertTextCommand(document, position, u" ", {});
}

DocumentCommand*
DocumentCommand::createPlainWhiteSpaceCommand(const std::shared_ptr<Document>& document,
                                              int position) {
    return createInsertPlainTextCommand(document, position, u" ", {});
}

DocumentCommand*
DocumentCommand::createDeleteContentCommand(const std::shared_ptr<Document>& document,
                                            Range range) {
    if (range.getStart() < 0 && range.getLength() >= 0)
        range.setStart(0);
    return withProject(new DocumentCommand(document, range), document);
}

DocumentCommand*
DocumentCommand::createFindAndReplaceTimestampsCommand(const std::shared_ptr<Document>& document,
                                                       const Range& range) {
    return withProject(new DocumentCommand(document, range, REPLACE_TIMESTAMPS), document);
}

DocumentCommand*
DocumentCommand::createReplaceTimestampsCommand(const std::shared_ptr<Document>& document,
                                                const Range& range, const kastr& format) {
    return withProject(new DocumentCommand(document, range, REPLACE_TIMESTAMPS, format), document);
}

std::shared_ptr<Text> DocumentCommand::asText() const {
    if (!document_ || document_->getDocType() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<Text>(document_);
}

Command* DocumentCommand::doInsertContent() {
    contentEditingMissing();
}

Command* DocumentCommand::doRemoveContent() {
    contentEditingMissing();
}

DocumentCommand* DocumentCommand::createUndoRemoveContentCommand() const {
    contentEditingMissing();
}

void DocumentCommand::doFindAndReplaceTimeStamps(const std::shared_ptr<Text>&, const Range&,
                                                 kastr) {
    contentEditingMissing();
}

bool DocumentCommand::askForReplace(const kastr&) const {
    contentEditingMissing();
}
