#pragma once

#include "analysis/FilterData.h"

#include <memory>

class Memoable;

/// What the summary shows: one selected object (a text, a group, a code, the memo or AI impulse
/// pseudo-code included, or an AI dialog) as the filter record, and which of its contents: the
/// coded passages, the memos on comments, and the comments of the subcodes or group members.
class SummaryFilterData : public FilterData {
public:
    bool includeMemos = false;
    bool includeCodings = true;
    bool includeComments = false;
};

/// The kind of a summary filter's selected object, read from its run-time type.
enum class SummaryObjectKind { NONE, TEXT, AIDIALOG, GROUP, CODE, MEMO_CODE, AI_MEMO_CODE };

/// The kind of the object; NONE for null and for any other kind.
SummaryObjectKind summaryObjectKind(const Memoable* object);

/// What `applySummarySelection` did: whether the selection changed, and the object now
/// selected (null when the selection was cleared or nothing changed).
struct SummarySelectionChange {
    bool changed = false;
    std::shared_ptr<Memoable> selected;
};

/// The summary filter's rule for an incoming record: the first object of the incoming left
/// items and codes that the current record does not hold replaces the selection (the incoming
/// list's further entries are ignored); with none added, a current object missing from the
/// incoming record clears the selection. An expired or foreign first added entry leaves the
/// selection as it is. `includeMemos` becomes the user's choice, or true for a selected memo or
/// AI impulse pseudo-code of the code's own project; the other flags and settings stay.
SummarySelectionChange applySummarySelection(SummaryFilterData& data, const FilterData& incoming,
                                             bool userIncludeMemos);
