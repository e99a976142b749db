#pragma once

// The codings connected to a text, an AI dialog or a group (those that
// PassageRegistry::getAllConnectedCodings joins), reached document by document and grouped by
// code, without a pointer copied per coding: for tables that count codings per code.

#include <functional>
#include <memory>
#include <vector>

class AIDialog;
class Document;
class Group;
class Passage;
class Text;

namespace ConnectedCodingGroups {

/// The documents whose codings `PassageRegistry::getAllConnectedCodings` joins, in its order.
std::vector<const Document*> documentsOf(const std::shared_ptr<Text>& text);
std::vector<const Document*> documentsOf(const std::shared_ptr<AIDialog>& dialog);
std::vector<const Document*> documentsOf(const std::shared_ptr<Group>& group);

/// Calls fn once per code with codings in the document, with the code's id and its codings in
/// the order of `PassageRegistry::getCodings(document)`; codings without code are left out. The
/// order of the codes is unspecified. fn runs under the registry's lock: it must not call the
/// passage registry.
void forEachCode(
    const Document* document,
    const std::function<void(int codeId, const std::vector<std::shared_ptr<Passage>>& codings)>&
        fn);

} // namespace ConnectedCodingGroups
