#pragma once

// Texts, codes, memos and AI impulses made by the commands the user's actions run, each
// returned as made (the registries' most recent item).

#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/Text.h"

#include <memory>

namespace katest {

inline std::shared_ptr<Text> newText(const std::shared_ptr<Project>& project, const kastr& title) {
    Command::execute(DocumentCommand::createNewTextCommand(title, project));
    return DocumentRegistry::getText(project, title);
}

/// A code under the parent (null: the project's root code), as its last child.
inline std::shared_ptr<Code> newCode(const std::shared_ptr<Project>& project, const kastr& name,
                                     const std::shared_ptr<Code>& parent = nullptr) {
    Command::execute(
        CodeCommand::createNewCodeCommand(name, parent ? parent : project->getRootCode(), -1));
    return CodeRegistry::getRecent();
}

/// A memo of the owner, empty or with the content.
inline std::shared_ptr<Memo> newMemo(const std::shared_ptr<Memoable>& owner,
                                     const kastr& content = kastr()) {
    if (content.empty())
        Command::execute(DocumentCommand::createNewMemoCommand(owner, -1));
    else
        Command::execute(DocumentCommand::createNewMemoCommand(
            owner, content, Document::computeParaStarts(content)));
    return std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
}

/// An AI impulse of the owner, empty or with the content.
inline std::shared_ptr<Memo> newImpulse(const std::shared_ptr<Memoable>& owner,
                                        const kastr& content = kastr()) {
    if (content.empty())
        Command::execute(DocumentCommand::createNewImpulsCommand(owner));
    else
        Command::execute(DocumentCommand::createNewImpulsCommand(
            owner, content, Document::computeParaStarts(content)));
    return std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
}

} // namespace katest
