#pragma once

#include "dialogs/KaManagerDialog.h"
#include "utils/kastr.h"

#include <memory>

class Editor;
class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class Memoable;
class wxBoxSizer;
class wxCommandEvent;
class wxKeyEvent;

/// What the edit dialogs of one named entity share: a caption over a name field that must not
/// be empty, an optional comment editor that edits the entity's memos in place (its own document
/// commands run while the user types), one OK button and no cancel button. Return or keypad Enter
/// without modifiers in the name field is OK; Escape and the shell's automatic closing cancel and
/// empty the fields. OK renames the shown entity with one command when the name changed; the
/// subclass says what its entity is and how it is renamed.
///
/// Everything the dialog registers outside its own windows (the comment editor at the editor
/// preferences, the dialog in the scroll bars' ignore list) is undone by `disconnectComponents`,
/// which the destructor runs at the latest. GUI thread only.
class NameEditDlg : public KaManagerDialog {
public:
    static constexpr int COMMENT_EDITOR_ID = 166;
    /// The flags of every comment editor: no paragraph numbers, memo content, no block spacing,
    /// coding allowed.
    static constexpr int COMMENT_EDITOR_STYLE = 0x434;

    /// What differs between the dialogs of the pattern.
    struct Behaviour {
        /// The comment editor with its caption.
        bool comment = true;
        /// The name field's text-enter event renames at once.
        bool renameOnTextEnter = true;
        /// The dialog is hidden before the rename command runs.
        bool hideBeforeRename = false;
        /// A failed validation gives the name field the focus again.
        bool refocusOnFailedValidation = true;
        /// A press of the OK button always ends with the focus in the name field.
        bool refocusAfterButton = false;
    };

    ~NameEditDlg() override;

    /// The distance from the dialog's top edge to the middle of the name field.
    int getDefaultPositionOffset() const override;

    /// OK when the name field holds at least one character (blanks count); otherwise the
    /// "Please enter a name." message box over the dialog, and the dialog stays open.
    virtual void validateAndOk();

    KaTextCtrl* getNameField() const { return nameField; }
    KaExtendedLabel* getNameCaption() const { return nameCaption; }
    /// Null in a dialog without comment.
    Editor* getCommentEditor() const { return commentEditor; }
    KaButton* getOkButton() const { return okButton; }

protected:
    NameEditDlg(wxTopLevelWindow* parent, int id, const Behaviour& behaviour);

    /// The component form's construction of a dialog allocated with only its bases built: the
    /// four component steps, the ready flag, hidden.
    template <class Dialog> static Dialog* runComponentSteps(Dialog* dialog) {
        dialog->initControllers();
        dialog->createComponents();
        dialog->connectComponents();
        dialog->initComponents();
        dialog->markInitialized();
        dialog->Show(false);
        return dialog;
    }

    // Building steps, in the order the subclasses run them.
    void createNameCaption(const wxString& text);
    void createNameField(int id);
    void createCommentComponents();
    void createOkButton();
    /// The sizers and sizes: width 320, height 300 with a comment (else from the content); the
    /// swatch, when given, stands left of the name field.
    void layoutComponents(wxWindow* swatch = nullptr);
    void connectComponents();
    void disconnectComponents();

    /// The name into the field without a text event, the entity's memos into the comment editor.
    void fillFields(const kastr& name, const Memoable* memos);
    void clearFields();

    /// Renames the shown entity when the field validates and its text differs from the current
    /// name (exactly): one command. Nothing without an entity.
    void updateName() const;
    /// Whether an entity is shown.
    virtual bool hasEntity() const = 0;
    virtual kastr getEntityName() const = 0;
    /// Runs the entity's rename command.
    virtual void renameEntity(const kastr& name) const = 0;
    /// A button other than OK was pressed (the event goes on when this returns false).
    virtual bool onOtherButton(int /*id*/) { return false; }
    /// The rows between the comment editor and the bottom row.
    virtual void addExtraRows(wxBoxSizer* /*column*/) {}
    /// Whether Return in the focused window means OK (the name field's inner control).
    virtual bool isEnterField(const wxWindow* focus) const;

    void beforeOk() override;
    void refocusNameField() { refocus(nameField); }
    /// The focus into the field, with the dialog (while shown) asking for the display's keyboard
    /// that a message box closed just before has taken away.
    void refocus(KaTextCtrl* field);

    void onButton(wxCommandEvent& event);
    void onKey(wxKeyEvent& event);
    void onTitleChange(wxCommandEvent& event);

    Behaviour behaviour;
    KaExtendedLabel* nameCaption = nullptr;
    KaTextCtrl* nameField = nullptr;
    KaExtendedLabel* commentCaption = nullptr;
    Editor* commentEditor = nullptr;
    KaButton* okButton = nullptr;

private:
    bool connected = false;
    int nameFieldId = wxID_ANY;
};
