#pragma once

#include "utils/kastr.h"

#include <memory>
#include <vector>

class Block;
class Memo;

/// What the AI dialog view hands to its export: the dialog's name (empty when the view shows no
/// dialog), the reference line of the whole source passage (empty when the dialog has none or
/// it is empty), the first blocks of the source passage's and of the chat's editors (not owned;
/// null when there is none) and the memos its comment area lists, in that order. A value:
/// copies share the blocks and the memos.
struct AIDialogViewExportData {
    kastr dialogName;
    kastr sourceReference;
    Block* sourceStartBlock = nullptr;
    Block* chatStartBlock = nullptr;
    std::vector<std::shared_ptr<Memo>> comments;
};
