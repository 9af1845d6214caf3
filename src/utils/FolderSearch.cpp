#include "utils/FolderSearch.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Log.h"
#include "utils/FolderListing.h"
#include "utils/random.h"
#include "utils/strings.h"

namespace {

// True with a chance of `chances` in `count`, drawn from one range whatever
// the count: the random helper keeps a distribution for each range it is
// asked for, so a range per count would keep one per file seen. Counts stay
// far below the range (a walk reads at most a few million entries).
bool chanceOf(unsigned long chances, unsigned long count) {
    const unsigned long range = 1ul << 30;
    count = std::min(count, range);
    if (chances >= count)
        return true;
    const unsigned long whole = range - range % count; // as many of each remainder
    unsigned long drawn;
    do
        drawn = static_cast<unsigned long>(randomInteger(static_cast<int>(range - 1)));
    while (drawn >= whole);
    return drawn % count < chances;
}

} // namespace

void FileChoice::offer(const std::string& path) {
    count++;
    // Each file seen is the choice with the same chance.
    if (chanceOf(1, count))
        pick = path;
}

void FileChoice::merge(const FileChoice& other) {
    if (other.count == 0)
        return;
    count += other.count;
    if (chanceOf(other.count, count))
        pick = other.pick;
}

void FileChoice::restart() {
    pick.clear();
    count = 0;
}

void FirstFile::file(const std::string& path, size_t) {
    if (candidate.empty() || (path < candidate))
        candidate = path;
}

void FirstFile::restart() {
    candidate.clear();
    found = false;
}

namespace {

// The filters of several searches as one test of a name: each ending any of
// them keeps is compared once, and each search learns which of its own rules
// (FolderSearch::file) keeps the name.
class NameTest {
public:
    explicit NameTest(const std::vector<FolderSearch*>& searches);

    // Tests `name` for every search at once; then rule() answers for each.
    void test(const char* name);
    // The rule of search `i` that keeps the name tested, or -1 for none.
    long rule(size_t i) const;

private:
    struct Wanted {
        std::vector<size_t> endings; // into `endings` below, in the filter's order
        const std::unordered_set<std::string>* names;
        bool every;
    };
    std::vector<std::string> endings; // each once
    std::vector<Wanted> wanted;       // one for each search
    std::vector<char> matched;        // for each ending, by the name tested
    bool anyNames = false, nameMatched = false;
    std::string lowered; // reused, so a dropped entry allocates nothing
};

NameTest::NameTest(const std::vector<FolderSearch*>& searches) {
    for (const FolderSearch* search : searches) {
        const FileFilter& filter = search->fileFilter();
        Wanted w{{}, &filter.namesKept(), filter.keepsEvery()};
        for (const std::string& ending : filter.endingsKept()) {
            auto at = std::find(endings.begin(), endings.end(), ending);
            w.endings.push_back(size_t(at - endings.begin()));
            if (at == endings.end())
                endings.push_back(ending);
        }
        anyNames = anyNames || !w.names->empty();
        wanted.push_back(std::move(w));
    }
    matched.resize(endings.size());
}

void NameTest::test(const char* name) {
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < endings.size(); i++)
        matched[i] = endsWithFolded(name, length, endings[i]);
    if (anyNames) {
        lowered.assign(name, length);
        for (char& c : lowered)
            if ((c >= 'A') && (c <= 'Z'))
                c = static_cast<char>(c - 'A' + 'a');
    }
}

long NameTest::rule(size_t i) const {
    const Wanted& w = wanted[i];
    for (size_t j = 0; j < w.endings.size(); j++)
        if (matched[w.endings[j]])
            return long(j);
    if (!w.names->empty() && (w.names->count(lowered) > 0))
        return long(w.endings.size());
    return w.every ? 0 : -1;
}

class TreeSearch {
public:
    TreeSearch(FolderWalk& walk, const std::vector<FolderSearch*>& searches)
        : walk(walk), searches(searches), names(searches) {}

    // Walks `folder`'s tree reading at most `budget` entries, or all the walk
    // has left when it is tried whole; those read.
    uint64_t walkTree(const std::string& folder, unsigned int depth, uint64_t budget);

private:
    bool allDone() const {
        return std::all_of(searches.begin(), searches.end(),
                           [](const FolderSearch* s) { return s->done(); });
    }
    void handOut(const char* name, const std::string& path) {
        names.test(name);
        for (size_t i = 0; i < searches.size(); i++) {
            long rule = names.rule(i);
            if ((rule >= 0) && !searches[i]->done())
                searches[i]->file(path, size_t(rule));
        }
    }
    uint64_t walkFolders(const std::vector<std::string>& folders, unsigned int depth,
                         uint64_t budget);
    // A folder that cannot be opened is named once: the walk on shares
    // names none the whole try named.
    void cannotOpen(const std::string& folder) {
        if (!reached.empty() && !(reached < folder))
            return;
        Log::get(LOG_ERROR) << "Could not open folder " << folder << '\n';
    }

    FolderWalk& walk;
    const std::vector<FolderSearch*>& searches;
    NameTest names;
    // The folder where the whole try passed a figure: it opened every
    // folder before it in tree order, which is their paths' order.
    std::string reached;
};

uint64_t TreeSearch::walkTree(const std::string& folder, unsigned int depth, uint64_t budget) {
    for (FolderSearch* search : searches)
        search->enter(folder, depth);
    const bool whole = walk.tryingWhole();
    FolderWalk::Share share =
        whole ? walk.wholeShareOf(folder) : walk.shareOf(folder, budget - budget / 2);
    std::vector<std::string> folders;
    size_t foldersBelow = 0;
    if (!whole && !share.any()) {
        share.read(); // names this folder as where the walk stopped
    } else {
        FolderEntries entries;
        entries.file = [this](const char* name, const std::string& path) {
            handOut(name, path);
            return true;
        };
        entries.folder = keeping(share, folders);
        if (listFolder(folder, share, false, walk.walksBelow(depth), foldersBelow, entries) != 0)
            cannotOpen(folder);
    }
    uint64_t read = share.readsTaken();
    if (walk.passed()) { // the whole try ends here
        if (reached.empty())
            reached = folder;
        share.release();
        return read;
    }
    for (FolderSearch* search : searches)
        search->filesListed();
    if (foldersBelow > 0)
        walk.depthReached(depth, folder, foldersBelow);

    // std::string compares bytes as unsigned values; case is not folded here.
    std::sort(folders.begin(), folders.end());
    read += walkFolders(folders, depth + 1, budget - std::min(budget, read));
    share.release();
    if (walk.passed())
        return read;
    for (FolderSearch* search : searches)
        search->leave();
    return read;
}

uint64_t TreeSearch::walkFolders(const std::vector<std::string>& folders, unsigned int depth,
                                 uint64_t budget) {
    if (folders.empty())
        return 0;
    const uint64_t kept = budget / (2 * folders.size()); // for each folder still to walk
    uint64_t left = budget;
    for (size_t i = 0; (i < folders.size()) && !allDone() && !walk.passed(); i++) {
        uint64_t after = folders.size() - i - 1;
        // Tried whole, a tree reads what the walk has left, whatever its budget.
        left -= std::min(left, walkTree(folders[i], depth, left - after * kept));
    }
    return budget - left;
}

} // namespace

void searchTree(const std::string& folder, FolderWalk& walk,
                const std::vector<FolderSearch*>& searches) {
    TreeSearch search(walk, searches);
    const std::string top = Folder(folder).getPath();
    walk.tryWhole();
    search.walkTree(top, 0, walk.limits().reads);
    if (walk.endWhole())
        return;
    for (FolderSearch* search : searches)
        search->restart();
    search.walkTree(top, 0, walk.limits().reads);
}
