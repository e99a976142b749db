#pragma once

#include "dropdowns/DropDownCtrl.h"

#include <memory>
#include <vector>

class Document;
struct PersonActionData;

/// A drop-down of the persons (speakers) of one document, followed by an option that creates a
/// new person. It follows the person registry: whenever a person of its document is created,
/// changed, moved or deleted, the options are made anew and the selection becomes the first
/// person option with the title selected before, or none. Choosing the new-person option
/// creates a person named "Person n" (the first number from the document's person count plus 1
/// that no person of the document has) as one undoable command and selects it. A document without
/// person editing (or no document) offers nothing at all.
///
/// The options, the new-person option too, are owned by the base control and made anew at each
/// rebuild; option pointers taken from it are valid until the next rebuild. Made with `create`.
/// GUI thread only.
class PersonsDropDownCtrl : public DropDownCtrl {
public:
    /// The control, built and connected to the person registry.
    static PersonsDropDownCtrl* create(wxWindow* parent, int id, const BaseSize<int>& heightBase);
    ~PersonsDropDownCtrl() override;

    /// Binds the control to a document (null: none) and rebuilds the options; the same
    /// document again changes nothing.
    void setDocument(const std::shared_ptr<Document>& newDocument);
    const std::shared_ptr<Document>& getDocument() const { return document; }
    void rebuildOptions();
    /// Creates a person for the new-person option; for another option the base commit. Nothing
    /// while persons cannot be assigned in the document.
    void commitSelection(DropDownOption* option) override;
    /// Creates the next numbered person through a command and selects it with notification.
    void createNewPerson();
    int getWidthToFitNewPersonOptionLabel() const;

    /// The current new-person option; null while nothing is offered.
    DropDownOption* getNewPersonOption() const { return newPersonOption; }
    const std::vector<DropDownOption*>& getPersonOptions() const { return personOptions; }

private:
    PersonsDropDownCtrl(wxWindow* parent, int id, const BaseSize<int>& heightBase);
    SlotResult onPersonChanged(PersonActionData data);
    DropDownOption* findPersonOption(const wxString& title) const;

    std::shared_ptr<Document> document;
    /// The person registry's signals, ended with the control.
    ScopedConnections personConnections;
    const wxString newPersonTitle;
    /// Views of the base control's options.
    DropDownOption* newPersonOption = nullptr;
    std::vector<DropDownOption*> personOptions;
};
