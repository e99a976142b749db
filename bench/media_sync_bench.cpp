// A media change in a text that AI dialogs were made from: from the user's set-media command
// until both linked originals follow, in a project whose meta-information registry holds many
// other anchors. The change of an original walks the registry to find its source.
#include "commands/AIDialogCommand.h"
#include "commands/AIDialogMediaSyncController.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct LinkedProject {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> source;
    std::shared_ptr<AIDialog> first;
    std::shared_ptr<AIDialog> second;
};

LinkedProject makeProject(int metaInfos) {
    LinkedProject made;
    made.project = ProjectRegistry::create();
    Project::setActiveProject(made.project);
    // The filler sits before the dialogs' anchors, so a walk passes all of it.
    for (int i = 0; i < metaInfos; ++i)
        MetaInfoRegistry::insert(MetaInfoRegistry::createAnchor(
                                     u"Excerpt " + std::u16string(1, u'a' + i % 26), made.project),
                                 -1, false);
    made.source = DocumentRegistry::createText(u"Interview", u"Hello world, a long interview", {0},
                                               made.project);
    DocumentRegistry::insert(made.source, -1, made.project, false);
    made.source->setMediaFile(u"/media/a.mp3");
    AIDialogCommand::executeNewAIDialog(u"One", made.project, made.source, Range(0, 5), -1);
    made.first = AIDialogRegistry::registeredItems(made.project).back();
    AIDialogCommand::executeNewAIDialog(u"Two", made.project, made.source, Range(6, 5), -1);
    made.second = AIDialogRegistry::registeredItems(made.project).back();
    CommandRegistry::cleanUp(made.project);
    return made;
}

void setMedia(const std::shared_ptr<Text>& text, const kastr& media) {
    auto command = DocumentCommand::createSetMediaCommand(text, media);
    command->setProject(text->getProject());
    Command::execute(std::move(command));
}

// range(0): meta infos in the project; range(1): 0 changes the source, 1 an original.
void BM_MediaSyncFollowsTheGroup(benchmark::State& state) {
    AIDialogMediaSyncController::getInstance();
    const LinkedProject linked = makeProject(static_cast<int>(state.range(0)));
    const std::shared_ptr<Text> changed =
        state.range(1) == 0 ? linked.source : std::shared_ptr<Text>(linked.first->getOriginal());
    const std::shared_ptr<Text> follower = linked.second->getOriginal();
    int round = 0;
    for (auto _ : state) {
        const kastr path = round++ % 2 ? u"/media/a.mp3" : u"/media/b.mp3";
        setMedia(changed, path);
        if (follower->getMediaFile() != path)
            throw std::runtime_error("the second original did not follow");
        state.PauseTiming();
        CommandRegistry::cleanUp(linked.project);
        state.ResumeTiming();
    }
    state.counters["metaInfos"] = static_cast<double>(state.range(0));
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(linked.project);
}
BENCHMARK(BM_MediaSyncFollowsTheGroup)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
