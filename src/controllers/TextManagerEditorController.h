#pragma once

#include "analysis/ManagerData.h"
#include "gui/GlobalEventManager.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <memory>
#include <optional>

class Editor;
class Person;
class Text;
class TextManager;
class wxKeyEvent;

/// Assigns persons (speakers) in the text view's editor: a person clicked in the text manager,
/// a person added there while text is selected, the person hotkeys "PERSON_1" to "PERSON_10",
/// and the first person of a text whose person list the text manager has just filled up (with
/// "PERSON_ON_ENTER" in the transcription mode). Without selections the person speaks from the
/// caret on (one undo step, context "change person"); with selections it is assigned to them
/// within the text of the last selection that allows it (context "assign person").
///
/// Only the text view's editor takes part, and only texts whose persons the user may assign in
/// the current working mode. A person hotkey is consumed whenever such a text is at the caret
/// or selected, also when the text has fewer persons than the key's number; otherwise it
/// passes on.
///
/// Process-wide, created on first use. The text manager is a weak reference; the hub
/// connections and the key catcher's registration end with the controller. GUI thread only.
class TextManagerEditorController : public GlobalEventCatcher {
public:
    /// The window id of the text view's editor.
    static constexpr int TEXT_VIEW_EDITOR_ID = 372;

    static TextManagerEditorController& getInstance();
    ~TextManagerEditorController() override;
    TextManagerEditorController(const TextManagerEditorController&) = delete;
    TextManagerEditorController& operator=(const TextManagerEditorController&) = delete;

    /// Follows the manager's person actions (null: none).
    void setTextManager(TextManager* manager);
    TextManager* getTextManager() const { return textManager.get(); }

    /// Assigns the person in the active text view editor, as described above; nothing for a
    /// null person, a person of another text or no suitable editor.
    void assignPerson(const std::shared_ptr<Person>& person) const;
    /// The number (1 to 10) of the first person hotkey the event matches.
    static std::optional<int> getPerson(const wxKeyEvent& event);
    /// The key-down catcher: false when a person hotkey was consumed.
    bool handleEvent(wxEvent& event) override;

    SlotResult onPersonsFilledUp(TextManagerActionSlotData data);
    SlotResult onPersonAdded(TextManagerActionSlotData data);
    SlotResult onPersonClicked(TextManagerActionSlotData data);

private:
    TextManagerEditorController();
    /// The person n of the target text (the caret's without selections, else that of the last
    /// suitable selection) in the editor; false when there is no target text.
    static bool assignNth(Editor& editor, int n);
    static void assign(Editor& editor, const std::shared_ptr<Text>& target,
                       const std::shared_ptr<Person>& person);
    static std::shared_ptr<Text> targetText(const Editor& editor);

    wxWeakRef<TextManager> textManager;
    ScopedConnections managerConnections;
    ObserverRegistration keyCatcher;
};
