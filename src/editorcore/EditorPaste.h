#pragma once

#include <memory>

class Command;
class Document;
struct MaterializedClipboardSelection;

/// Executes the command and joins it to the head's undo group when there is a head; the
/// executed command becomes the head, so that a paste collects all its commands into one undo
/// step. Returns the executed command (null when nothing was executed; the head then stays).
Command* executeClipboardCommand(std::unique_ptr<Command> command, Command*& head);

/// Inserts the content at the position of the document, every command joined through the
/// head: the text with its paragraph starts; for content captured in this program also its
/// timestamps (into a text), exactly its styles (none taken over from the surroundings) and its
/// speakers, persons the text lacks created first; a paragraph break before a speaker marker
/// that would follow the content mid-paragraph. Returns the position just after the content.
int applyMaterializedClipboard(const MaterializedClipboardSelection& content,
                               const std::shared_ptr<Document>& document, int position,
                               Command*& head);
