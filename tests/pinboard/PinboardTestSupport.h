#pragma once

// The pin board's windows in real frames on a project made with commands: one item of every
// pinnable kind, and a pin kind of the tests' own that shows one fixed document.

#include "analysis/FilterData.h"
#include "analysis/Pinable.h"
#include "analysis/TableCell.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/MetaInfoCommand.h"
#include "common/gui_test_app.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/MetaInfo.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/PPISupport.h"
#include "mediagui/MediaProjectFixture.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedScope.h"
#include "pinboard/Pin.h"
#include "pinboard/PinEntityFactory.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pintest {

/// A pin that shows one fixed document whole, as a document-range pin of it; counts its
/// content builds.
class TestPin : public Pin {
public:
    static TestPin* create(wxWindow* parent, const std::shared_ptr<Text>& text) {
        const Pinable item(DocRange(text, Range(0, static_cast<int>(text->getContent().size()))));
        auto* pin = new TestPin(parent, item, text);
        pin->init(PinEntityFactory::createPinEntity(item, Theme::ENTITY_LIGHT));
        pin->applyTheme(Theme::RANGE_PIN);
        return pin;
    }
    void buildContent() override {
        ++builds;
        editor->clear();
        editor->addText(text);
        editor->renderAll(false, kastr());
    }
    int builds = 0;

private:
    TestPin(wxWindow* parent, const Pinable& item, std::shared_ptr<Text> shown)
        : Pin(parent, item), text(std::move(shown)) {}
    std::shared_ptr<Text> text;
};

/// Headless players, the English texts, density 1 in the standard element style, an active
/// project with the fixture's text (with media), and items of every kind made with commands.
class PinboardFixture : public katest::MediaProjectFixture {
protected:
    void SetUp() override {
        PPISupport::setDensitySource([](const wxWindow*) { return 1.0; });
        MediaProjectFixture::SetUp();
    }
    void TearDown() override {
        katest::processEvents();
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
        PPISupport::setDensitySource({});
        MediaProjectFixture::TearDown();
    }

    static kastr words(int count) {
        kastr result;
        for (int i = 0; i < count; ++i)
            result += (i % 12 == 11) ? u"word\u2029" : u"word ";
        return result;
    }
    std::shared_ptr<Text> newText(const kastr& title, const kastr& content = u"") {
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content.empty() ? words(40) : content, {0}, nullptr, project));
        return DocumentRegistry::getAllTexts(project).back();
    }
    std::shared_ptr<Code> newCode(const kastr& name, std::shared_ptr<Code> parent = nullptr) {
        Command::execute(
            CodeCommand::createNewCodeCommand(name, parent ? parent : project->getRootCode()));
        return CodeRegistry::getRecent();
    }
    std::shared_ptr<Group> newGroup(const kastr& name) {
        Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
        return GroupRegistry::getRecent(project);
    }
    std::shared_ptr<AIDialog> newDialog() {
        Command::execute(AIDialogCommand::createNewAIDialogCommand(project, -1));
        return AIDialogRegistry::getRecent(project);
    }
    std::shared_ptr<AIMetaInfo> newMetaInfo(int id) {
        auto info = std::make_shared<AIMetaInfo>(
            std::make_shared<LLM>(LLM{id, "Model", "m-7", "1", "0"}), project);
        Command::execute(MetaInfoCommand::createInsertMetaInfoCmd(info));
        return info;
    }
    static TableCell cellOf(const std::shared_ptr<Text>& row, const std::shared_ptr<Code>& code) {
        return TableCell(Calculation::FREQUENCY_ABSOLUTE, row, code, TableFilterData());
    }
    static TableCell cellOf(const std::shared_ptr<Group>& row, const std::shared_ptr<Code>& code) {
        return TableCell(Calculation::FREQUENCY_ABSOLUTE, row, code, TableFilterData());
    }
    static TableCell cellOf(const std::shared_ptr<AIDialog>& row,
                            const std::shared_ptr<Code>& code) {
        return TableCell(Calculation::FREQUENCY_ABSOLUTE, row, code, TableFilterData());
    }

    /// One item of each kind, in the factory's kind order: text, group, code, document range,
    /// table cell, AI dialog, AI meta information.
    struct Items {
        std::shared_ptr<Text> text;
        std::shared_ptr<Group> group;
        std::shared_ptr<Code> code;
        std::shared_ptr<Code> child;
        std::shared_ptr<AIDialog> dialog;
        std::shared_ptr<AIMetaInfo> info;
        std::vector<Pinable> all;
    };
    Items makeItems(const kastr& suffix = u"") {
        Items items;
        items.text = newText(u"Text" + suffix);
        items.group = newGroup(u"Group" + suffix);
        items.code = newCode(u"Parent" + suffix);
        items.child = newCode(u"Child" + suffix, items.code);
        items.dialog = newDialog();
        items.info = newMetaInfo(static_cast<int>(suffix.size()) + 1);
        items.all = {Pinable(items.text),
                     Pinable(items.group),
                     Pinable(items.child),
                     Pinable(DocRange(items.text, Range(10, 5))),
                     Pinable(cellOf(items.text, items.code)),
                     Pinable(items.dialog),
                     Pinable(items.info)};
        return items;
    }
};

/// The scene rectangle of the first scope of the id on the canvas, if it shows one.
inline std::optional<wxRect> scopeRect(KaCanvas* canvas, ScopeId id,
                                       const Painted* painted = nullptr) {
    for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes())
        if (scope.getId() == id && (!painted || scope.getReference().getPainted() == painted))
            return scope.getRect();
    return std::nullopt;
}

/// The screen point near the left end of a scene rectangle of the canvas, vertically centred:
/// on an entity's body that is its label, away from the icons at the right.
inline wxPoint screenLeft(KaCanvas* canvas, const wxRect& rect) {
    return canvas->virtualToScreenPos(rect.GetPosition() + wxPoint(12, rect.height / 2));
}

/// The screen point in the middle of a scene rectangle of the canvas.
inline wxPoint screenCentre(KaCanvas* canvas, const wxRect& rect) {
    return canvas->virtualToScreenPos(rect.GetPosition() +
                                      wxPoint(rect.width / 2, rect.height / 2));
}

} // namespace pintest
