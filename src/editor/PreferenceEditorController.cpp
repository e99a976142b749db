/*
 * Keeps a table from preference key to editors and pushes the stored values into them. Registering
 * applies the value straight away; a later change arrives in onPreferenceEvent, which runs the
 * same updateEditor for each entry of that key. The three mono keys meet in setMonoOnEditor, which
 * looks at the editor's registrations in this table as well as at the values. Editors are held as
 * plain pointers, so the connection to LiveEditors has to drop the entries of a removed one.
 */
#include "editor/PreferenceEditorController.h"

#include "editor/Editor.h"
#include "editor/LiveEditors.h"
#include "gui/Fonts.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <algorithm>

PreferenceEditorController& PreferenceEditorController::getInstance() {
    static PreferenceEditorController instance;
    return instance;
}

PreferenceEditorController::PreferenceEditorController() {
    removedConnection =
        LiveEditors::getInstance().removed().connect([this](Editor* e) { deregisterAll(e); });
}

PreferenceEditorController::~PreferenceEditorController() {
    if (preferences)
        preferences->deregisterObserver(this);
}

void PreferenceEditorController::setPreferences(PreferenceManager* prefs) {
    if (prefs == preferences)
        return;
    if (preferences)
        preferences->deregisterObserver(this);
    preferences = prefs;
    // Only the observation moves to the new store; the editors keep their present settings until a
    // key changes or updateEditor is called.
    if (preferences)
        for (const auto& [key, editors] : registrations)
            preferences->registerObserver(this, key);
}

void PreferenceEditorController::registerFor(Editor* editor, const wxString& key) {
    if (!editor)
        return;
    auto it = registrations.find(key);
    if (it == registrations.end()) {
        it = registrations.emplace(key, std::vector<Editor*>{}).first;
        if (preferences)
            preferences->registerObserver(this, key);
    }
    // The entry has to be in the list before the update, because setMonoOnEditor counts only the
    // keys the editor is registered for.
    it->second.push_back(editor);
    updateEditor(editor, key, false);
}

void PreferenceEditorController::deregisterFor(Editor* editor, const wxString& key) {
    const auto it = registrations.find(key);
    if (it == registrations.end())
        return;
    auto& list = it->second;
    const auto entry = std::find(list.begin(), list.end(), editor);
    if (entry != list.end())
        list.erase(entry);
}

void PreferenceEditorController::deregisterAll(Editor* editor) {
    // Only pointers are compared, so the editor may already be partly destroyed. Emptied lists
    // stay in the table and their keys stay observed.
    for (auto& [key, list] : registrations)
        list.erase(std::remove(list.begin(), list.end(), editor), list.end());
}

bool PreferenceEditorController::isRegisteredFor(const Editor* editor, const wxString& key) const {
    return countRegistrations(editor, key) > 0;
}

int PreferenceEditorController::countRegistrations(const Editor* editor,
                                                   const wxString& key) const {
    const auto it = registrations.find(key);
    if (it == registrations.end())
        return 0;
    return static_cast<int>(std::count(it->second.begin(), it->second.end(), editor));
}

void PreferenceEditorController::updateEditor(Editor* editor, const wxString& key,
                                              bool consolidate) {
    if (!editor || !preferences)
        return;
    if (key == PREFID_VISIBLE_CODINGS_IN_COMMENTS || key == PREFID_VISIBLE_CODINGS_IN_EDITOR) {
        editor->setMaxUnderlines(preferences->GetPrefInt(key));
    } else if (key == PREFID_COMMENT_AS_MONO || key == PREFID_TEXT_AS_MONO) {
        setMonoOnEditor(editor);
    } else if (key == PREFID_TEXT_IN_FIXED_WIDTH) {
        setMonoOnEditor(editor);
        editor->setFixedWidth(preferences->GetPrefInt(key) == 1 ? FIXED_WIDTH_CHARS : -1);
    } else if (key == PREFID_TIMESTAMP_FORMAT) {
        editor->renderAll(false, kastr());
    } else if (key == PREFID_EDITOR_GLOBAL_ZOOM_PERCENT) {
        // A value that is no number reads as 0 and is corrected like any other one below the
        // range.
        const int stored = preferences->GetPrefInt(key);
        const int percent = std::clamp(stored, MIN_ZOOM_PERCENT, MAX_ZOOM_PERCENT);
        // The text is compared too, so a value in another notation is rewritten as a plain number.
        // A stored 250 becomes 180 and gives the factor 1.8; a text that reads as 0 becomes 80.
        if (percent != stored || preferences->GetPref(key) != wxString::Format("%d", percent))
            preferences->ChangePref(key, percent);
        editor->setGlobalZoomFactor(percent / 100.0, consolidate);
    }
}

void PreferenceEditorController::setMonoOnEditor(Editor* editor) {
    if (!editor || !preferences)
        return;
    // One followed preference that is on is enough, so switching one off keeps the monospace font
    // while another still asks for it.
    const bool mono = (isRegisteredFor(editor, PREFID_COMMENT_AS_MONO) &&
                       preferences->GetPrefBool(PREFID_COMMENT_AS_MONO)) ||
                      (isRegisteredFor(editor, PREFID_TEXT_AS_MONO) &&
                       preferences->GetPrefBool(PREFID_TEXT_AS_MONO)) ||
                      (isRegisteredFor(editor, PREFID_TEXT_IN_FIXED_WIDTH) &&
                       preferences->GetPrefBool(PREFID_TEXT_IN_FIXED_WIDTH));
    if (editor->isMonoEnabled() == mono)
        return;
    if (const wxFont* font = Fonts::getFont(mono ? FontName::EDITOR_MONO : FontName::EDITOR))
        editor->setFont(*font);
}

void PreferenceEditorController::onPreferenceEvent(wxString key, PreferenceEventType type) {
    if (type != PREFERENCE_CHANGED)
        return;
    const auto it = registrations.find(key);
    if (it == registrations.end())
        return;
    bool consolidate = false;
    if (key == PREFID_EDITOR_GLOBAL_ZOOM_PERCENT && zoomConsolidationRequested) {
        // The request is used up before the first editor is updated: it covers all editors of this
        // pass, but no change that follows.
        consolidate = true;
        zoomConsolidationRequested = false;
    }
    // A copy: an update may register or deregister editors of this key.
    const std::vector<Editor*> editors = it->second;
    for (Editor* editor : editors)
        if (countRegistrations(editor, key) > 0)
            updateEditor(editor, key, consolidate);
}
