/*
 * ScriptSearch finds the script files and picture files below a folder during a folder walk. The
 * walk calls enter as it comes to each folder, file for each name the filter keeps, filesListed
 * once that folder's files are done, and leave as it goes back out. Each entered folder gets a
 * Level on a stack that collects its picture names. Scripts are counted in full, but only the
 * first ones by path are kept, up to inputLimits::menuScripts. When a folder is left, each script
 * kept there gets that folder's picture choice, and the choice is merged into the parent folder's.
 */
#include "MenuSearch.h"

#include <algorithm>

#include "RunTime.h"
#include "TextureManager.h"
#include "utils/inputLimits.h"

namespace {

const char scriptEnding[] = "tombpc.dat";

std::vector<std::string> scriptsAndPictures() {
    std::vector<std::string> endings = TextureManager::pictureEndings();
    endings.push_back(scriptEnding);
    return endings;
}

} // namespace

// The scripts' ending is the filter's last: the walk says which rule kept a
// name, so none is tested again.
ScriptSearch::ScriptSearch()
    : FolderSearch(FileFilter(scriptsAndPictures())),
      scriptRule(fileFilter().endingsKept().size() - 1) {}

// Every folder entered gets its own Level, so file, filesListed and leave always find
// levels.back().
void ScriptSearch::enter(const std::string&, unsigned int) {
    levels.emplace_back();
}

void ScriptSearch::file(const std::string& path, size_t rule) {
    if (rule == scriptRule) {
        hereCount++;
        here.push_back(path);
        // Only the first ones by path may be kept: the list stays short.
        const size_t wanted = inputLimits::menuScripts;
        // The list is trimmed only once it holds twice the limit. For example, with a limit of 10,
        // the 21st path moves the 10 smallest paths to the front and drops the rest, so a folder
        // with many scripts costs little.
        if (here.size() > 2 * wanted) {
            std::nth_element(here.begin(), here.begin() + wanted, here.end());
            here.resize(wanted);
        }
        return;
    }
    levels.back().pictures.offer(path);
}

void ScriptSearch::filesListed() {
    count += hereCount;
    std::sort(here.begin(), here.end());
    for (const std::string& path : here) {
        // The limit counts across the whole walk. Once it is reached, later folders' scripts are
        // only counted.
        if (kept.size() >= inputLimits::menuScripts)
            break;
        // The picture starts as an empty choice; leave fills it in.
        kept.push_back({path, FileChoice(FileFilter())});
        levels.back().scripts.push_back(kept.size() - 1);
    }
    here.clear();
    hereCount = 0;
}

void ScriptSearch::leave() {
    Level left = std::move(levels.back());
    levels.pop_back();
    // Child folders leave before their parent, so a script's choice also holds the pictures merged
    // up from below it.
    for (size_t script : left.scripts)
        kept[script].picture = left.pictures;
    if (!levels.empty())
        levels.back().pictures.merge(left.pictures);
}

// A twin starts as a fresh, empty search; takeFrom takes over all of a twin's state.
std::unique_ptr<FolderSearch> ScriptSearch::twin() const {
    return std::make_unique<ScriptSearch>();
}

void ScriptSearch::takeFrom(FolderSearch& twin) {
    *this = std::move(static_cast<ScriptSearch&>(twin));
}

void searchPak(const std::vector<FolderSearch*>& searches, ScriptSearch* scripts,
               const FolderFigures& figures) {
    FolderWalk walk(figures);
    searchTree(RunTime::getPakDir(), walk, searches);
    // The point where the walk stopped is recorded only when a script search is given.
    if (scripts != nullptr)
        scripts->stop = walk.stopped();
}
