#pragma once

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/BlockPainter.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorTextMeasurer.h"
#include "editorcore/EditorView.h"
#include "editorcore/PersonToken.h"
#include "editorcore/StyledToken.h"
#include "editorcore/TimestampToken.h"
#include "export/KaProjectWriter.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

/// Measures with fixed advances per UTF-16 code unit (10 px, bold 11 px), a kerning table for
/// chosen pairs and a line height of 20 px (bold 24 px), everything scaled by the zoom; counts
/// and records its calls (the texts only while `recording`: a test that weighs the program's
/// memory leaves out the record's own).
class FakeMeasurer : public EditorTextMeasurer {
public:
    std::map<std::pair<kachar, kachar>, int> kerningPairs{{{u'A', u'V'}, 3}, {{u'T', u'o'}, 2}};
    std::vector<kastr> measured;
    bool recording = true;
    int extentCalls = 0;
    int charWidthCalls = 0;
    int charHeightCalls = 0;

    static int advance(const TextFont& font) {
        return static_cast<int>(((font.style & 1) ? 11 : 10) * font.zoom);
    }
    static int lineHeight(const TextFont& font) {
        return static_cast<int>(((font.style & 1) ? 24 : 20) * font.zoom);
    }

    TextExtent getTextExtent(const kastr& text, const TextFont& font) override {
        ++extentCalls;
        if (recording)
            measured.push_back(text);
        int width = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            width += advance(font);
            if (i > 0) {
                const auto k = kerningPairs.find({text[i - 1], text[i]});
                if (k != kerningPairs.end())
                    width -= k->second;
            }
        }
        return {width, lineHeight(font)};
    }
    int getAverageCharWidth(const TextFont& font) override {
        ++charWidthCalls;
        return advance(font);
    }
    int getCharHeight(const TextFont& font) override {
        ++charHeightCalls;
        return lineHeight(font);
    }
    void reset() {
        measured.clear();
        extentCalls = charWidthCalls = charHeightCalls = 0;
    }
};

class FakeImage : public TokenImage {
public:
    explicit FakeImage(kastr t) : text(std::move(t)) {}
    bool isValid() const override { return valid; }
    kastr text;
    bool valid = true;
};

/// Makes a new image for every call and counts them.
class FakeRenderer : public TokenRenderer {
public:
    int renders = 0;
    std::shared_ptr<TokenImage> render(const StyledToken& token, const TextFont&) override {
        ++renders;
        return std::make_shared<FakeImage>(token.getText());
    }
};

/// Records every drawing call as one line of text ("text 'ab' 10,0 #000000", "fill 0,20 30x2
/// #FF0000", ...), in order.
class RecordingPainter : public BlockPainter {
public:
    std::vector<std::string> calls;
    bool transcription = false;

    static std::string at(CorePoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string box(const CoreRect& r) {
        return at({r.x, r.y}) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
    }
    void drawText(const kastr& text, CorePoint p, const TextFont&, const CoreColour& c) override {
        calls.push_back("text '" + Converter::kastr2str(text) + "' " + at(p) + " " + c.toHex());
    }
    void fillRect(const CoreRect& r, const CoreColour& c) override {
        calls.push_back("fill " + box(r) + " " + c.toHex());
    }
    void drawLine(CorePoint from, CorePoint to, const CoreColour& c) override {
        calls.push_back("line " + at(from) + " " + at(to) + " " + c.toHex());
    }
    void drawTokenImage(const TokenImage&, CorePoint p) override {
        calls.push_back("image " + at(p));
    }
    void drawImage(BlockImage image, const CoreRect& r) override {
        calls.push_back("icon " + std::to_string(static_cast<int>(image)) + " " + box(r));
    }
    void drawTimestamp(const TimestampToken&, CorePoint p, const TextFont&, bool hovered) override {
        calls.push_back("timestamp " + at(p) + (hovered ? " hovered" : ""));
    }
    void drawPerson(const PersonToken& token, CorePoint p, const TextFont&,
                    bool highlighted) override {
        calls.push_back("person '" + Converter::kastr2str(token.getDisplayString()) + "' " + at(p) +
                        (highlighted ? " highlighted" : ""));
    }
    bool isTranscriptionMode() const override { return transcription; }
    /// The calls starting with the prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
};

/// Stands for the editor window: a fixed size, the fake measurer, and the actions raised.
class FakeView : public EditorView {
public:
    CoreSize size{800, 200};
    FakeMeasurer measurer;
    std::vector<EditorAction> actions;
    int timerStarts = 0;
    int closedPopups = 0;
    bool enabled = false;

    int repaints = 0;
    /// Ctrl or Shift as the model reads them.
    bool modifierDown = false;
    int yields = 0;
    /// Run at every yield of a long operation (what the toolkit would dispatch meanwhile).
    std::function<void()> onYield;

    /// Run at every repaint asked of the window.
    std::function<void()> onRepaint;

    void repaint() override {
        ++repaints;
        if (onRepaint)
            onRepaint();
    }
    bool isSelectionModifierDown() const override { return modifierDown; }
    void yieldForProgress() override {
        ++yields;
        if (onYield)
            onYield();
    }
    CoreSize getWindowSize() const override { return size; }
    std::optional<CorePoint> getPointerPosition() const override { return std::nullopt; }
    EditorTextMeasurer& getMeasurer() override { return measurer; }
    void notifyEditorAction(EditorAction action) override { actions.push_back(action); }
    void closePopup() override { ++closedPopups; }
    void updateScrollBar(int, int, int) override {}
    void startRenderTimer() override { ++timerStarts; }
    int idleLayoutRequests = 0;
    void requestIdleLayout() override { ++idleLayoutRequests; }
    void setEnabled(bool value) override { enabled = value; }
    /// The panel's play button as the model last showed it (null: never set).
    std::optional<bool> playButtonSelected;
    void setPlayButtonSelected(bool selected) override { playButtonSelected = selected; }
    int count(EditorAction action) const {
        return static_cast<int>(std::count(actions.begin(), actions.end(), action));
    }
};

/// The parts joined by paragraph signs.
inline kastr paragraphs(std::initializer_list<const char16_t*> parts) {
    kastr out;
    for (const char16_t* p : parts) {
        if (!out.empty())
            out += PAR_CHAR;
        out += p;
    }
    return out;
}

/// The project as saved, without the modification times.
inline std::string savedProject(const std::shared_ptr<Project>& project) {
    static const std::regex modified(R"( modifiedUTC="[^"]*")");
    return std::regex_replace(KaProjectWriter::printProject(project), modified, "");
}

/// Runs the action; checks that one undo gives back the saved project as before (an empty step
/// included: undoing more would take what the fixture did before) and redo the project as after.
inline void expectOneUndoStep(CommandStack& stack, const std::shared_ptr<Project>& project,
                              const std::function<void()>& action) {
    const std::string before = savedProject(project);
    action();
    const std::string after = savedProject(project);
    stack.undo();
    EXPECT_EQ(savedProject(project), before) << "undo";
    stack.redo();
    EXPECT_EQ(savedProject(project), after) << "redo";
}

/// A fresh active project with its command stack and a model over the fake view, set up before
/// each test and gone after it.
class EditorModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
    }
    void TearDown() override {
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    /// A text of the project, listed in its registry.
    std::shared_ptr<Text> makeText(const kastr& title, const kastr& content) {
        auto text = DocumentRegistry::createText(title, content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    FakeView view;
    std::unique_ptr<EditorModel> model;
};
