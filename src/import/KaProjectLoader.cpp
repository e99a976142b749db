/*
 * Loads a project from its XML file into a project object and the registries. `openProject` makes
 * a loader with a new project, and `loadProject` parses the file and calls the readers in a fixed
 * order. The readers share tables from file ids to objects, so each can look up only what an
 * earlier one entered; codings and person memos met too early are queued until the codes exist. A
 * number that does not convert throws and ends the load, while references to unknown persons,
 * documents or group members are passed over. A failed load discards the project.
 */
#include "import/KaProjectLoader.h"

#include "commands/AIDialogCommand.h"
#include "commands/PersonMarkerRepair.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/LifeCycle.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "import/IsoDateTime.h"
#include "uihooks/MainWindowLock.h"
#include "uitexts/UiTexts.h"
#include "utils/Range.h"
#include "utils/WorkProgress.h"
#include "xml/XmlStrings.h"

#include <wx/log.h>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <deque>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

using KaProjectLoaderElement = XmlElement;

namespace {

/// A value of the file that the reader cannot convert; ends the load.
class KaProjectLoaderLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string kaProjectLoaderUtf8(std::u16string_view s) {
    return XmlStrings::toUtf8(s);
}

// Names an element for an error message; a null element gives "<?>", so building the message
// cannot itself fail on it.
std::string describe(const KaProjectLoaderElement* element) {
    return element ? "<" + kaProjectLoaderUtf8(element->getNodeName()) + ">" : std::string("<?>");
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

/// A decimal integer with optional sign and white space around it, within [lo, hi].
template <class T> bool parseDecimal(std::u16string_view text, T& out) {
    // Only the view is narrowed here; the caller's text stays as it is.
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    std::string ascii;
    for (char16_t c : text) {
        // Refused before the cast below, which keeps only the low byte: U+0131 would otherwise
        // turn into 0x31, the digit "1".
        if (c > 0x7f)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    // `std::from_chars` takes a leading minus but no plus, so the plus is removed first.
    if (!ascii.empty() && ascii.front() == '+')
        ascii.erase(0, 1);
    // The limits are those of T: for an int, "2147483648" comes back as out of range, and `out`
    // then keeps the value it had.
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), out);
    // The number must use up the whole text, so "12a" fails although 12 was converted. An empty or
    // all-blank text fails as well.
    return ec == std::errc() && end == ascii.data() + ascii.size() && !ascii.empty();
}

/// Text content of an element.
kastr textOf(const XmlElement* element) {
    return kastr(element->getText());
}

int countElementChildren(const KaProjectLoaderElement* element) {
    int n = 0;
    for (const KaProjectLoaderElement* c = element->getFirstElementChild(); c;
         c = c->getNextElementSibling())
        ++n;
    return n;
}

} // namespace

// --- Construction and the load as a whole ------------------------------------------------------

KaProjectLoader::KaProjectLoader(std::shared_ptr<Project> project)
    : ProjectLoader(std::move(project)), xml_(resolver_) {}

// The new project is already registered when loading starts, which is why a failed load has to
// remove it again.
KaProjectLoader::KaProjectLoader() : KaProjectLoader(ProjectRegistry::create()) {}

KaProjectLoader::~KaProjectLoader() = default;

// Opens a file as the active project. The project becomes active only after the whole load
// succeeded; on failure the result is null, the active project is not touched here, and the reason
// goes to `error` if the caller passed one.
std::shared_ptr<Project> KaProjectLoader::openProject(const std::filesystem::path& path,
                                                      std::string* error) {
    KaProjectLoader loader;
    if (!loader.loadProject(path)) {
        if (error)
            *error = loader.getLastError();
        return nullptr;
    }
    // This shared pointer keeps the project when the local loader goes out of scope.
    const std::shared_ptr<Project> project = loader.getProject();
    Project::setActiveProject(project);
    // The repairs made while reading are part of the opened state, not unsaved changes.
    ProjectMutator::getInstance().setDirty(project, false);
    return project;
}

bool KaProjectLoader::loadProject(const std::filesystem::path& path) {
    // Held to the end of the function, so it also covers the removal of a project whose load
    // failed.
    ScopedMainWindowLock lock;
    lastError_.clear();
    const std::shared_ptr<Project> project = getProject();
    if (!project) {
        lastError_ = "no project to load into";
        return false;
    }
    // Any failure, of whatever kind, leaves no part of the file behind: the half-filled project
    // is removed from every registry, so nothing partial can become active or be saved over the
    // file.
    try {
        // The load's progress, in steps of a thousandth: reading the file is the larger share
        // of the time, building the codes and texts from it the rest.
        WorkProgress::setCurrentTotal(LOAD_STEPS);
        // Reading reports into the steps from 0 to `READ_STEPS_END`; codes and codings continue
        // from there, each within its own share.
        xml_.setReadProgress([](std::size_t read, std::size_t size) {
            WorkProgress::stepCurrentWithin(0, READ_STEPS_END, read, size);
        });
        const bool parsed = importProjectXml(path);
        // Taken off before the result is looked at, so the callback is gone whether the file
        // parsed or not.
        xml_.setReadProgress({});
        if (!parsed) {
            lastError_ =
                xml_.getLastError().empty() ? "the file could not be read" : xml_.getLastError();
            // No reader has run yet, so the tables are still empty and only the project itself has
            // to go.
            discardProject();
            return false;
        }
        // The "." keeps the folder from being empty: a bare file name has an empty parent path,
        // which becomes "." here. `normalizePath` needs this folder, so it must be set before the
        // resources are read.
        projectFolder_ = (path.parent_path() / ".").u16string();
        projectName_ = path.stem().u16string();

        // The order matters. Meta information finds its persons in `personsById_`, so persons come
        // first. Resources and codes follow, and only then are the queued codings and memos read,
        // because they may refer to codes and meta information.
        loadProjectInfos();
        preloadPersons();
        loadMetaInfos();
        loadResources();
        loadCodes();
        std::size_t codingsDone = 0;
        // These are the codings of AI prompts, which `loadMetaInfos` met before there was a code
        // to attach them to.
        for (const auto& [document, codings] : deferredCodings_) {
            importCodings(document, codings);
            WorkProgress::stepCurrentWithin(CODES_STEPS_END, CODINGS_STEPS_END, ++codingsDone,
                                            deferredCodings_.size());
        }
        deferredCodings_.clear();
        // A person's memos are found below its own element, which was queued together with the
        // person.
        for (const auto& [person, element] : deferredPersonMemos_)
            importOwnerMemos(element, person);
        deferredPersonMemos_.clear();
        loadAllMemosMemo();
        // Groups look up texts, dialogs and codes by id, so they come after all three.
        // `finalizePersons` needs the texts too, since it attaches each person to its document.
        loadTexts();
        loadDialogs();
        loadGroups();
        finalizePersons();
        // Merging waits until every reader is done, because memos read as late as those of the
        // groups can still add codings.
        const int merged = fixProjectPassages();
        if (merged > 0)
            wxLogMessage("The project '%s': %d codings or comments overlapped or touched others "
                         "of their code or kind and were merged into them.",
                         wxString::FromUTF8(path.string()), merged);
        project->resetMaxCodeDepth();
        if (movedRangeStarts_ > 0)
            wxLogMessage("The project '%s': %d speaker ranges in %d texts started before their "
                         "speaker marker and now start at it.",
                         wxString::FromUTF8(path.string()), movedRangeStarts_,
                         textsWithMovedRangeStarts_);
        // Only now, because this also resets the counters used in the message above.
        clear();
        return true;
    } catch (const std::exception& e) {
        // Reached by the loader's own conversion errors and by standard exceptions from the calls
        // above; the text becomes what `getLastError` gives the caller.
        lastError_ = e.what();
    } catch (const xercesc::XMLException& e) {
        // The XML library's own exceptions (a number that does not convert, ...).
        lastError_ = "invalid value: " + kaProjectLoaderUtf8(e.getMessage());
    } catch (const xercesc::OutOfMemoryException&) {
        lastError_ = "out of memory";
    } catch (...) {
        lastError_ = "unexpected error";
    }
    wxLogWarning("Loading the project '%s' failed: %s", wxString::FromUTF8(path.string()),
                 wxString::FromUTF8(lastError_));
    // The tables let go of their objects first, then the project itself is removed.
    clear();
    discardProject();
    return false;
}

// Parses the file and keeps its root. `root_` points into the tree held by `xml_`, as do the
// element pointers in the queues, so the tree must stay unchanged until the last reader has
// finished.
bool KaProjectLoader::importProjectXml(const std::filesystem::path& path) {
    if (!xml_.importFile(path))
        return false;
    root_ = xml_.getRootElement();
    return root_ != nullptr;
}

void KaProjectLoader::clear() {
    // Every table goes, so that after a failed load nothing keeps an object of it alive.
    codeElements_.clear();
    deferredCodings_.clear();
    deferredPersonMemos_.clear();
    codesById_.clear();
    textsById_.clear();
    dialogsById_.clear();
    resourcePaths_.clear();
    metaInfosById_.clear();
    personsById_.clear();
    personsByDocument_.clear();
    anchorRanges_.clear();
    // Back to zero so that a later load with the same loader does not report the moves of this
    // one.
    movedRangeStarts_ = 0;
    textsWithMovedRangeStarts_ = 0;
}

// --- Element access ---------------------------------------------------------------------------

const KaProjectLoaderElement* KaProjectLoader::getDirectChild(const KaProjectLoaderElement* parent,
                                                              std::u16string_view name) {
    // A null parent gives null, so a lookup can be made on the result of another without a test in
    // between.
    if (!parent)
        return nullptr;
    // The prefix in the name is only for reading: "ka:codes" is searched as "codes", and the
    // namespace is taken from the parent. A file that binds the same namespace to another prefix
    // is therefore read alike.
    if (const auto colon = name.find(u':'); colon != std::u16string_view::npos)
        name.remove_prefix(colon + 1);
    // Names and namespaces are shared strings of the tree: equal ones compare by content,
    // which is cheap for the short names of the format.
    const std::u16string_view parentNs = parent->getNamespaceURI();
    for (const KaProjectLoaderElement* c = parent->getFirstElementChild(); c;
         c = c->getNextElementSibling())
        if (name == c->getLocalName() && parentNs == c->getNamespaceURI())
            return c;
    return nullptr;
}

// A missing attribute, an empty one and a null element all give an empty view, so callers cannot
// tell them apart. The view refers to the string in the tree; callers that keep the value copy it
// into a `kastr`.
std::u16string_view KaProjectLoader::attribute(const KaProjectLoaderElement* element,
                                               const char16_t* name) {
    const char16_t* value = element ? element->getAttribute(name) : nullptr;
    return value ? std::u16string_view(value) : std::u16string_view();
}

// Reads an attribute that must be there: a missing one is empty, which is no number, so it ends
// the load just as "abc" does. Blanks around the number and a plus sign are accepted.
int KaProjectLoader::intAttribute(const KaProjectLoaderElement* element,
                                  const char16_t* name) const {
    int value = 0;
    if (!parseDecimal(attribute(element, name), value))
        throw KaProjectLoaderLoadError("the attribute \"" + kaProjectLoaderUtf8(name) + "\" of " +
                                       describe(element) + " is not a number that fits: \"" +
                                       kaProjectLoaderUtf8(attribute(element, name)) + "\"");
    return value;
}

// Turns "start" and "length" into a range within 0 to INT_MAX. The work is done in `long long`,
// because negating the smallest int or adding two large ones would overflow an int.
Range KaProjectLoader::importRange(const KaProjectLoaderElement* element) {
    // As the `Range` constructor reads it (a negative length ends the range at the start), but
    // never below position 0: a range with a negative start could not be saved again.
    long long start = intAttribute(element, u"start");
    long long length = intAttribute(element, u"length");
    // Start 10 with length -4 becomes start 6 with length 4.
    if (length < 0) {
        start += length;
        length = -length;
    }
    // The part below 0 is cut off: start -3 with length 5 becomes start 0 with length 2. A range
    // wholly below 0, such as start -8 with length 5, becomes an empty one at 0.
    if (start < 0) {
        length = std::max(0LL, length + start);
        start = 0;
    }
    if (start + length > INT_MAX)
        throw KaProjectLoaderLoadError("the range of " + describe(element) +
                                       " ends beyond the largest position");
    return Range(static_cast<int>(start), static_cast<int>(length));
}

// Sets the times the file gives and leaves the object's own where an attribute is missing, does
// not parse or has a year before 2000. The default form is used, so a time with a fraction of a
// second counts as not parsed. Readers call this after filling the object, so that the file's
// times are the last ones set.
void KaProjectLoader::importLifeCycle(const KaProjectLoaderElement* element, LifeCycle& lifeCycle) {
    if (const auto created = parseIsoDateTime(attribute(element, u"createdUTC"), {});
        created && created->year >= 2000)
        lifeCycle.setCreationTime(created->time);
    if (const auto modified = parseIsoDateTime(attribute(element, u"modifiedUTC"), {});
        modified && modified->year >= 2000)
        lifeCycle.setModificationTime(modified->time);
}

// --- Project-wide lists -----------------------------------------------------------------------

void KaProjectLoader::loadProjectInfos() {
    // A file without this element loads with the version the project already has; one whose
    // version is no number is refused.
    const KaProjectLoaderElement* version = getDirectChild(root_, u"ka:projectVersion");
    if (!version)
        return;
    int value = 0;
    if (!parseDecimal(textOf(version), value))
        throw KaProjectLoaderLoadError("the project version is not a number: \"" +
                                       kaProjectLoaderUtf8(textOf(version)) + "\"");
    getProject()->setVersion(value);
    fileVersion_ = value;
}

// Creates the persons before any text exists, so they start with the null document. Three tables
// carry them on: by id for the meta information, by document for `finalizePersons`, and with their
// element for the memos.
void KaProjectLoader::preloadPersons() {
    const KaProjectLoaderElement* persons = getDirectChild(root_, u"ka:persons");
    if (!persons)
        return;
    const auto project = getProject();
    for (const KaProjectLoaderElement* e = persons->getFirstElementChild(); e;
         e = e->getNextElementSibling()) {
        auto person = std::make_shared<Person>(kastr(attribute(e, u"name")),
                                               DocumentRegistry::getNullDocument(), project);
        importLifeCycle(e, *person);
        // The memos may hold codings and ranges: read once codes and meta information exist.
        deferredPersonMemos_.emplace_back(person, e);
        // If an id occurs twice, the first person keeps it. The later one can no longer be
        // referred to by id, but still gets its place in its document.
        personsById_.try_emplace(kastr(attribute(e, u"id")), person);
        personsByDocument_.emplace_back(kastr(attribute(e, u"document")), person);
    }
}

// Registers the preloaded persons with their texts, now that `textsById_` is filled. A person
// whose document id matches no text is not registered.
void KaProjectLoader::finalizePersons() {
    // In the order of the file, so that each document's persons and the project's list keep the
    // order in which the file names them.
    for (const auto& [documentId, person] : personsByDocument_) {
        const auto it = textsById_.find(documentId);
        if (it != textsById_.end())
            PersonRegistry::insert(person, it->second, -1, false);
    }
}

// Creates the three kinds of meta information and enters them by file id; elements of another kind
// are ignored. Prompts and anchors refer to things that are read later, so those parts are only
// noted here.
void KaProjectLoader::loadMetaInfos() {
    const KaProjectLoaderElement* metaInfos = getDirectChild(root_, u"ka:metaInfos");
    if (!metaInfos)
        return;
    const auto project = getProject();
    for (const KaProjectLoaderElement* e = metaInfos->getFirstElementChild(); e;
         e = e->getNextElementSibling()) {
        const kastr id(attribute(e, u"id"));
        if (isTagType("ka:PersonMetaInfo", e)) {
            const auto person = personsById_.find(kastr(attribute(e, u"person")));
            // Without its person the entry is dropped, and its id stays unknown to later lookups.
            if (person == personsById_.end())
                continue;
            auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person->second, project);
            importLifeCycle(e, *info);
            metaInfosById_.try_emplace(id, info);
        } else if (isTagType("ka:AIMetaInfo", e)) {
            auto llm = std::make_shared<LLM>();
            llm->id = intAttribute(e, u"llmid");
            llm->name = kaProjectLoaderUtf8(attribute(e, u"name"));
            llm->model = kaProjectLoaderUtf8(attribute(e, u"model"));
            llm->apiVersion = kaProjectLoaderUtf8(attribute(e, u"apiVersion"));
            llm->temperature = kaProjectLoaderUtf8(attribute(e, u"temperature"));
            auto prompt = std::make_shared<AIMetaInfoText>(project);
            for (const KaProjectLoaderElement* c = e->getFirstElementChild(); c;
                 c = c->getNextElementSibling()) {
                if (!isTagType("ka:aiMetaInfoPrompt", c))
                    continue;
                prompt->setInfoOnUpdate(false);
                // The document is filled before its times are set, so the times from the file are
                // the ones that remain.
                importDocument(prompt, c, false);
                importLifeCycle(c, *prompt);
                prompt->setInfoOnUpdate(true);
                if (const KaProjectLoaderElement* codings = getDirectChild(c, u"ka:codings"))
                    deferredCodings_.emplace_back(prompt, codings);
            }
            auto info = std::make_shared<AIMetaInfo>(llm, project);
            MetaInfoRegistry::insert(info, -1, true);
            // Prompt and meta information are linked in both directions; setting only one side
            // would leave the other without its partner.
            info->setPromptText(prompt);
            prompt->setAIMetaInfo(info);
            importLifeCycle(e, *info);
            metaInfosById_.try_emplace(id, info);
        } else if (isTagType("ka:AnchorMetaInfo", e)) {
            auto anchor =
                MetaInfoRegistry::createAnchor(kastr(attribute(e, u"initialRefString")), project);
            MetaInfoRegistry::insert(anchor, -1, true);
            importLifeCycle(e, *anchor);
            metaInfosById_.try_emplace(id, anchor);
            // Kept as ids, because the project's texts have not been read at this point.
            anchorRanges_.try_emplace(id, kastr(attribute(e, u"sourceMetaInfoRange")),
                                      kastr(attribute(e, u"destMetaInfoRange")));
        }
    }
}

// Maps resource ids to paths. Paths are resolved here once, and the first entry of an id wins.
void KaProjectLoader::loadResources() {
    const KaProjectLoaderElement* resources = getDirectChild(root_, u"ka:resources");
    if (!resources)
        return;
    for (const KaProjectLoaderElement* e = resources->getFirstElementChild(); e;
         e = e->getNextElementSibling())
        resourcePaths_.try_emplace(kastr(attribute(e, u"id")),
                                   normalizePath(kastr(attribute(e, u"uri"))));
}

// Resolves a relative path against the project's folder, but only if something exists there;
// otherwise the path stays as written, so a reference to a missing file is not changed. With a
// project in /p, "media/a.wav" becomes "/p/./media/a.wav" if that file is there.
kastr KaProjectLoader::normalizePath(const kastr& path) const {
    const std::filesystem::path p(path);
    if (p.has_root_directory() || path.empty())
        return path;
    const std::filesystem::path candidate = std::filesystem::path(projectFolder_) / p;
    // With an error code the check does not throw, so a folder that cannot be read counts as not
    // found and does not end the load.
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec) && !ec)
        return candidate.u16string();
    return path;
}

kastr KaProjectLoader::getResource(const std::u16string& id) {
    // An unknown id gives an empty path; the lookup also enters that id in the table.
    return resourcePaths_[id];
}

// --- Codes ------------------------------------------------------------------------------------

bool KaProjectLoader::parentStrCompare(const CodeElement& a, const CodeElement& b) {
    // Shorter ids come first, whatever their characters: "b" sorts before "aa". The order need not
    // be alphabetical, it only has to be the same as in `parentPosCompare`. An empty parent,
    // meaning the root, sorts before all others.
    if (a.parent.size() != b.parent.size())
        return a.parent.size() < b.parent.size();
    return a.parent < b.parent;
}

// Orders by parent exactly as `parentStrCompare` does, then by position. Siblings are thus one
// block in `codeElements_`, which the binary search in `buildCodeTree` relies on; a change to one
// comparison must be made in the other too.
bool KaProjectLoader::parentPosCompare(const CodeElement& a, const CodeElement& b) {
    if (a.parent.size() != b.parent.size())
        return a.parent.size() < b.parent.size();
    if (const int c = a.parent.compare(b.parent); c != 0)
        return c < 0;
    return a.pos < b.pos;
}

void KaProjectLoader::loadCodes() {
    const KaProjectLoaderElement* codes = getDirectChild(root_, u"ka:codes");
    if (!codes || !codes->getFirstElementChild())
        return;
    const auto project = getProject();
    // Runs before the first code is created, so a refused file has cost only a walk over its
    // elements.
    refuseCodesNestedTooDeeply(codes);
    const int n = countElementChildren(codes);
    codeElements_.reserve(static_cast<std::size_t>(n));
    // Memos wait until all codes are known, since a memo of an early code may hold codings of a
    // later one. They are kept apart from `codeElements_`, which gets sorted, and so are read in
    // the order of the file.
    std::vector<std::pair<std::shared_ptr<Code>, const KaProjectLoaderElement*>> pendingMemos;
    {
        std::size_t i = 0;
        for (const KaProjectLoaderElement* e = codes->getFirstElementChild(); e;
             e = e->getNextElementSibling()) {
            WorkProgress::stepCurrentWithin(READ_STEPS_END, CODES_STEPS_END, ++i,
                                            static_cast<std::size_t>(n));
            CodeRegistry::create(kaProjectLoaderUtf8(attribute(e, u"name")), project, false);
            const std::shared_ptr<Code> code = CodeRegistry::getRecent();
            code->setColour(kaProjectLoaderUtf8(attribute(e, u"color")));
            CodeElement record{code, kastr(attribute(e, u"id")), intAttribute(e, u"pos"),
                               kastr(attribute(e, u"parent"))};
            importLifeCycle(e, *code);
            // The first code of an id is the one that codings and groups find. The id is copied
            // here, before the record is moved away.
            codesById_.try_emplace(record.id, code);
            codeElements_.push_back(std::move(record));
            pendingMemos.emplace_back(code, e);
        }
        buildCodeTree();
        for (const auto& [code, element] : pendingMemos)
            importOwnerMemos(element, code);
        for (const CodeElement& record : codeElements_)
            ensureObjectComment(record.code);
    }
}

void KaProjectLoader::refuseCodesNestedTooDeeply(const KaProjectLoaderElement* codes) {
    // Each code's depth through the parent its "parent" names (the first code of an id, as the
    // tree is built), from the file's elements alone: a file nested too deeply costs no code.
    // Every code is resolved once, so the walk is linear; one up a chain is a loop.
    std::unordered_map<std::u16string_view, std::u16string_view> parentOf;
    for (const KaProjectLoaderElement* e = codes->getFirstElementChild(); e;
         e = e->getNextElementSibling())
        parentOf.try_emplace(attribute(e, u"id"), attribute(e, u"parent"));
    constexpr int unreachable = -1; // a parent that names no code, or a cycle of parents
    constexpr int walking = -2;
    // Holds a finished depth, `unreachable`, or `walking` for codes on the current climb. The keys
    // are views into the tree's strings, so no id is copied.
    std::unordered_map<std::u16string_view, int> depthOf;
    depthOf.reserve(parentOf.size());
    std::vector<std::u16string_view> walk;
    for (const auto& [id, parentId] : parentOf) {
        // Already settled as an ancestor in an earlier walk.
        if (depthOf.count(id))
            continue;
        walk.clear();
        int depth = unreachable; // the depth of the parent of the walk's last code
        for (std::u16string_view current = id;;) {
            if (const auto known = depthOf.find(current); known != depthOf.end()) {
                // Meeting a code of the current climb means the parents form a loop, so no code on
                // this walk reaches the root. Any other entry is final and its depth can be built
                // on.
                depth = known->second == walking ? unreachable : known->second;
                break;
            }
            const auto parent = parentOf.find(current);
            if (parent == parentOf.end())
                break;
            depthOf[current] = walking;
            walk.push_back(current);
            if (parent->second.empty()) {
                // An empty parent is the root, at depth 0.
                depth = 0;
                break;
            }
            current = parent->second;
        }
        // Goes back down from the topmost code. With A under the root, B under A and C under B, a
        // start at C collects C, B, A and then assigns 1, 2, 3. A later start at a child of C
        // stops at the known 3 and assigns 4. Without a way to the root, the whole walk stays
        // `unreachable`.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            if (depth != unreachable && ++depth > MAX_CODE_DEPTH)
                throw KaProjectLoaderLoadError("the codes are nested deeper than 1,000 levels");
            depthOf[*it] = depth;
        }
    }
}

// Links the codes into a tree in two passes: a search from the root that only records who belongs
// under whom, then the linking itself. Nothing may be added to `codeElements_` after the sort, as
// the records point into it.
void KaProjectLoader::buildCodeTree() {
    // Equal parent and pos keep the file's order, so the tree does not depend on the sort.
    std::stable_sort(codeElements_.begin(), codeElements_.end(), parentPosCompare);
    // Breadth first with a queue, first only as records: the depth is known for every code
    // before any is linked, so that a file nested too deeply is refused before the tree
    // exists, and no walk over a tree the file made can run out of stack.
    struct Link {
        std::size_t parent; ///< index into `links`, or `npos` for the root
        CodeElement* child;
    };
    constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<Link> links;
    links.reserve(codeElements_.size());
    // Each entry is a recorded code and its depth; the search starts with the root at depth 0.
    std::deque<std::pair<std::size_t, int>> queue{{npos, 0}};
    // Codes whose parent names no code, or that sit on a cycle of parents, are never reached:
    // they stay registered (their codings stay valid) outside the tree.
    while (!queue.empty()) {
        // Copied, not bound by reference, because the entry is removed in the next step.
        const auto [parentLink, depth] = queue.front();
        queue.pop_front();
        // Only the parent is filled in, as `parentStrCompare` looks at nothing else.
        CodeElement key;
        key.parent = parentLink == npos ? std::u16string() : links[parentLink].child->id;
        const auto [first, last] =
            std::equal_range(codeElements_.begin(), codeElements_.end(), key, parentStrCompare);
        // A code at the limit itself is allowed; it is refused only if it has children.
        if (first != last && depth >= MAX_CODE_DEPTH)
            throw KaProjectLoaderLoadError("the codes are nested deeper than 1,000 levels");
        for (auto it = first; it != last; ++it) {
            links.push_back({parentLink, &*it});
            queue.emplace_back(links.size() - 1, depth + 1);
        }
    }
    const std::shared_ptr<Code> root = getProject()->getRootCode();
    // The search recorded parents before their children and siblings by position, so adding each
    // child at the end gives the right order.
    for (const Link& link : links) {
        const std::shared_ptr<Code>& parent =
            link.parent == npos ? root : links[link.parent].child->code;
        parent->addChild(link.child->code, -1);
        link.child->code->setParent(parent);
    }
}

// --- AI dialogs and groups ----------------------------------------------------------------------

void KaProjectLoader::loadDialogs() {
    const KaProjectLoaderElement* dialogs = getDirectChild(root_, u"ka:dialogs");
    if (!dialogs)
        return;
    const auto project = getProject();
    for (const KaProjectLoaderElement* e = dialogs->getFirstElementChild(); e;
         e = e->getNextElementSibling()) {
        const kastr id(attribute(e, u"id"));
        auto dialog = AIDialogRegistry::create(kastr(attribute(e, u"name")), project, -1, true);
        dialog->setDlgId(kaProjectLoaderUtf8(attribute(e, u"dlgID")));
        // The user's speaker name as the dialog commands set it, outside the undo history.
        Command::fireAndForget(AIDialogCommand::createChangeSpeakerNameAIDialogCommand(
            dialog, kastr(attribute(e, u"userName"))));
        auto original = std::make_shared<AIDialogOriginal>(project);
        auto dialogText = std::make_shared<AIDialogText>(project);
        std::vector<int> llms;
        for (const KaProjectLoaderElement* c = e->getFirstElementChild(); c;
             c = c->getNextElementSibling()) {
            if (isTagType("ka:dialogText", c)) {
                loadText(dialogText, c);
                importOwnerMemos(c, dialogText);
            } else if (isTagType("ka:dialogOriginal", c)) {
                loadText(original, c);
                importOwnerMemos(c, original);
            } else if (isTagType("ka:memos", c)) {
                importMemos(c, dialog);
            } else if (isTagType("ka:llmToUse", c)) {
                int llm = 0;
                // A bad id ends the load here, whereas an id that is a number is taken over
                // without a further check.
                if (!parseDecimal(textOf(c), llm))
                    throw KaProjectLoaderLoadError(
                        "a language model id of a dialog is not a number: \"" +
                        kaProjectLoaderUtf8(textOf(c)) + "\"");
                llms.push_back(llm);
            }
        }
        ensureObjectComment(dialog);
        // Both documents are attached before the references between them are updated. They are set
        // even if the file has no element for them, in which case they are empty.
        dialog->setOriginal(original);
        dialog->setDialogText(dialogText);
        dialog->updateDialogReferences();
        dialog->setLLMsToUse(llms);
        importLifeCycle(e, *dialog);
        // A dialog without an id is loaded, but no group can refer to it.
        if (!id.empty())
            dialogsById_.try_emplace(id, dialog);
    }
}

// Creates the groups and resolves their members by id, searching texts, then dialogs, then codes;
// the first table that knows the id decides. An id found in none of them is left out of the group.
void KaProjectLoader::loadGroups() {
    const KaProjectLoaderElement* groups = getDirectChild(root_, u"ka:groups");
    if (!groups || !groups->getFirstElementChild())
        return;
    const auto project = getProject();
    for (const KaProjectLoaderElement* e = groups->getFirstElementChild(); e;
         e = e->getNextElementSibling()) {
        auto group = GroupRegistry::create(kastr(attribute(e, u"name")), project, -1, false);
        for (const KaProjectLoaderElement* c = e->getFirstElementChild(); c;
             c = c->getNextElementSibling()) {
            const kastr ref(attribute(c, u"ref"));
            if (ref.empty())
                continue;
            if (const auto t = textsById_.find(ref); t != textsById_.end()) {
                // Only texts of the project are members; the documents of a dialog are not.
                if (!dynamic_cast<const AIDialogReference*>(t->second.get()))
                    group->add(t->second);
            } else if (const auto d = dialogsById_.find(ref); d != dialogsById_.end()) {
                group->add(d->second);
            } else if (const auto k = codesById_.find(ref); k != codesById_.end()) {
                group->add(k->second);
            }
        }
        importLifeCycle(e, *group);
        importOwnerMemos(e, group);
        ensureObjectComment(group);
    }
}

// --- Repairs and the final tidying --------------------------------------------------------------

void KaProjectLoader::importPersons(const std::shared_ptr<Text>& text,
                                    const KaProjectLoaderElement* element) {
    // Names are collected in the order of the file, and repeated ones are kept.
    std::vector<kastr> names;
    for (const KaProjectLoaderElement* e = element->getFirstElementChild(); e;
         e = e->getNextElementSibling())
        if (isTagType("ka:person", e))
            names.emplace_back(attribute(e, u"name"));
    PersonMarkerRepair::importPersons(text, names);
}

void KaProjectLoader::migratePersonChars(const std::shared_ptr<Text>& text) {
    PersonMarkerRepair::migratePersonChars(text);
}

// Adds to the two totals that `loadProject` reports once at the end, so a file with many such
// texts gives one message. A text in which nothing moved is not counted.
void KaProjectLoader::moveRangeStartsToTheirMarkers(const std::shared_ptr<Text>& text) {
    if (const int moved = PersonMarkerRepair::moveRangeStartsToTheirMarkers(text); moved > 0) {
        movedRangeStarts_ += moved;
        ++textsWithMovedRangeStarts_;
    }
}

void KaProjectLoader::removePersonCharsWithoutRange(const std::shared_ptr<Text>& text) {
    PersonMarkerRepair::removePersonCharsWithoutRange(text);
}

// Returns how many were merged, which `loadProject` reports if it is more than zero.
int KaProjectLoader::fixProjectPassages() {
    // Overlapping or touching comments of one kind, and codings of one code, become one.
    return PassageRegistry::fixPassages(getProject());
}
