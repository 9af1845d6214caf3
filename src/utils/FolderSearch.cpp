#include "utils/FolderSearch.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Log.h"
#include "utils/FolderListing.h"
#include "utils/random.h"
#include "utils/strings.h"

namespace {

// Draws come from one range whatever the count: the random helper keeps a
// distribution for each range it is asked for, so a range per count would
// keep one per file seen. Counts stay far below the range (a walk reads at
// most a few million entries).
const unsigned long drawRange = 1ul << 30;

unsigned long draw() {
    return static_cast<unsigned long>(randomInteger(static_cast<int>(drawRange - 1)));
}

// True with a chance of `chances` in `count`.
bool chanceOf(unsigned long chances, unsigned long count) {
    count = std::min(count, drawRange);
    if (chances >= count)
        return true;
    const unsigned long whole = drawRange - drawRange % count; // as many of each remainder
    unsigned long drawn;
    do
        drawn = draw();
    while (drawn >= whole);
    return drawn % count < chances;
}

// With the choice uniform among `seen` files, the count of the next file to
// take it: the choice stays past a count m with a chance of seen in m, so the
// next taker is the first count past seen / u, u uniform in (0, 1], here of
// 60 bits.
unsigned long nextTaker(unsigned long seen) {
    const unsigned __int128 u = (draw() * drawRange + draw()) + 1; // 1 to 2^60
    const unsigned __int128 passed = (static_cast<unsigned __int128>(seen) << 60) / u;
    return (passed >= ~0ul) ? ~0ul : static_cast<unsigned long>(passed) + 1;
}

} // namespace

void FileChoice::offer(const std::string& path) {
    count++;
    // Each file seen is the choice with the same chance.
    if (count < next)
        return;
    pick = path;
    next = nextTaker(count);
}

void FileChoice::merge(const FileChoice& other) {
    if (other.count == 0)
        return;
    count += other.count;
    if (chanceOf(other.count, count))
        pick = other.pick;
    next = nextTaker(count);
}

std::unique_ptr<FolderSearch> FileChoice::twin() const {
    return std::make_unique<FileChoice>(fileFilter());
}

void FileChoice::takeFrom(FolderSearch& twin) {
    *this = static_cast<FileChoice&>(twin);
}

void FirstFile::file(const std::string& path, size_t) {
    if (candidate.empty() || (path < candidate))
        candidate = path;
}

std::unique_ptr<FolderSearch> FirstFile::twin() const {
    return std::make_unique<FirstFile>(fileFilter());
}

void FirstFile::takeFrom(FolderSearch& twin) {
    *this = static_cast<FirstFile&>(twin);
}

namespace {

// The filters of several searches as one test of a name: each ending any of
// them keeps is compared once, and each search learns which of its own rules
// (FolderSearch::file) keeps the name. The last four bytes of a name and of
// each ending are compared as one number, case folded at once, so a name that
// ends with none costs a few instructions an ending.
class NameTest {
public:
    explicit NameTest(const std::vector<FolderSearch*>& searches);

    // Tests `name` for every search at once; false when none keeps it, else
    // rule() answers for each.
    bool test(const char* name, size_t length);
    // The rule of search `i` that keeps the name tested, or -1 for none.
    long rule(size_t i) const;

private:
    struct Ending {
        uint32_t last, mask; // its last four bytes, and which of them it has
        size_t size;
        bool longer; // than four bytes: `before` holds the others
    };
    struct Wanted {
        std::vector<size_t> endings; // into `endings` below, in the filter's order
        const std::unordered_set<std::string>* names;
        bool every;
    };
    // The last four bytes of `name` (as many as it has, zeros before them),
    // 'A' to 'Z' folded, as one number.
    static uint32_t lastFour(const char* name, size_t length);

    std::vector<std::string> endingTexts; // each once
    std::vector<Ending> endings;          // one for each of them
    std::vector<std::string> before;      // each one's bytes before its last four
    std::vector<Wanted> wanted;           // one for each search
    std::vector<char> matched;            // for each ending, by the name tested
    bool anyNames = false, anyEvery = false;
    std::string lowered; // reused, so a dropped entry allocates nothing
};

uint32_t NameTest::lastFour(const char* name, size_t length) {
    uint32_t bytes = 0;
    if (length >= 4) {
        std::memcpy(&bytes, name + length - 4, 4);
    } else {
        char padded[4] = {0, 0, 0, 0};
        std::memcpy(padded + 4 - length, name, length);
        std::memcpy(&bytes, padded, 4);
    }
    // Each byte from 'A' to 'Z' gets 0x20: adding to its low seven bits
    // carries into its top bit from 'A' on and again past 'Z'.
    const uint32_t low = bytes & 0x7f7f7f7fu;
    const uint32_t fromA = low + 0x3f3f3f3fu, pastZ = low + 0x25252525u;
    const uint32_t upper = fromA & ~pastZ & ~bytes & 0x80808080u;
    return bytes | (upper >> 2);
}

NameTest::NameTest(const std::vector<FolderSearch*>& searches) {
    for (const FolderSearch* search : searches) {
        const FileFilter& filter = search->fileFilter();
        Wanted w{{}, &filter.namesKept(), filter.keepsEvery()};
        for (const std::string& ending : filter.endingsKept()) {
            auto at = std::find(endingTexts.begin(), endingTexts.end(), ending);
            w.endings.push_back(size_t(at - endingTexts.begin()));
            if (at != endingTexts.end())
                continue;
            endingTexts.push_back(ending);
            const size_t tail = std::min<size_t>(ending.size(), 4);
            const std::string ones(tail, '\xff');
            endings.push_back({lastFour(ending.data(), ending.size()), lastFour(ones.data(), tail),
                               ending.size(), ending.size() > 4});
            before.push_back(ending.substr(0, ending.size() - tail));
        }
        anyNames = anyNames || !w.names->empty();
        anyEvery = anyEvery || w.every;
        wanted.push_back(std::move(w));
    }
    matched.resize(endings.size());
}

bool NameTest::test(const char* name, size_t length) {
    const uint32_t last = lastFour(name, length);
    bool any = anyEvery;
    const Ending* e = endings.data();
    char* found = matched.data();
    for (size_t i = 0, count = endings.size(); i < count; i++) {
        found[i] = ((last & e[i].mask) == e[i].last) && (length >= e[i].size) &&
                   (!e[i].longer || endsWithFolded(name, length - 4, before[i]));
        any = any || found[i];
    }
    if (anyNames) {
        assignLowerAscii(lowered, name, length);
        any = true; // rule() looks the name up
    }
    return any;
}

long NameTest::rule(size_t i) const {
    const Wanted& w = wanted[i];
    const size_t count = w.endings.size();
    for (size_t j = 0; j < count; j++)
        if (matched[w.endings[j]])
            return long(j);
    if (!w.names->empty() && (w.names->count(lowered) > 0))
        return long(count);
    return w.every ? 0 : -1;
}

// One walk's searches: the whole try's, or the twins on shares.
struct Lane {
    FolderWalk& walk;
    std::vector<FolderSearch*> searches;
    bool allDone() const {
        return std::all_of(searches.begin(), searches.end(),
                           [](const FolderSearch* s) { return s->done(); });
    }
    void enter(const std::string& folder, unsigned int depth) {
        for (FolderSearch* search : searches)
            search->enter(folder, depth);
    }
    void filesListed() {
        for (FolderSearch* search : searches)
            search->filesListed();
    }
    void leave() {
        for (FolderSearch* search : searches)
            search->leave();
    }
};

// A folder to enter, and which of the two walks kept it.
struct Below {
    std::string path;
    bool whole, shared;
    bool operator<(const Below& other) const { return path < other.path; }
};

// Both walks on one listing: each folder is read once for the whole try
// while it stands and for the walk on shares while the folder is within its
// share, each walk keeping its own account.
class TreeSearch {
public:
    TreeSearch(Lane whole, Lane shared, const std::vector<FolderSearch*>& searches)
        : whole(std::move(whole)), shared(std::move(shared)), names(searches) {}

    // Walks `folder`'s tree for the whole try (`inWhole`) and for the walk on
    // shares (`inShared`, reading at most `budget`); the entries the walk on
    // shares read.
    uint64_t walkTree(const std::string& folder, unsigned int depth, bool inWhole, bool inShared,
                      uint64_t budget);
    // The whole try ended early: its searches want nothing more.
    bool wholeDone() const { return finished; }

private:
    bool wholeOn() const { return !whole.walk.passed() && !finished; }
    void handOut(ListedFile& listed, bool toWhole, bool toShared);
    uint64_t walkFolders(const std::vector<Below>& folders, unsigned int depth, bool inWhole,
                         bool inShared, uint64_t budget);

    Lane whole, shared;
    NameTest names;
    bool finished = false;
};

void TreeSearch::handOut(ListedFile& listed, bool toWhole, bool toShared) {
    if (!names.test(listed.name(), listed.length()))
        return;
    for (size_t i = 0, count = whole.searches.size(); i < count; i++) {
        long rule = names.rule(i);
        if (rule < 0)
            continue;
        if (toWhole && !whole.searches[i]->done())
            whole.searches[i]->file(listed.path(), size_t(rule));
        if (toShared && !shared.searches[i]->done())
            shared.searches[i]->file(listed.path(), size_t(rule));
    }
}

uint64_t TreeSearch::walkTree(const std::string& folder, unsigned int depth, bool inWhole,
                              bool inShared, uint64_t budget) {
    inWhole = inWhole && wholeOn();
    inShared = inShared && !shared.allDone();
    if (!inWhole && !inShared)
        return 0;
    if (inWhole)
        whole.enter(folder, depth);
    if (inShared)
        shared.enter(folder, depth);
    FolderWalk::Share wholeShare = whole.walk.wholeShareOf(folder);
    FolderWalk::Share share = shared.walk.shareOf(folder, budget - budget / 2);
    bool wholeReads = inWhole, sharedReads = inShared;
    if (sharedReads && !share.any()) {
        share.read(); // names this folder as where the walk on shares stopped
        sharedReads = false;
    }
    std::vector<Below> folders;
    size_t wholeBelow = 0, sharedBelow = 0; // at the depth figure, not entered
    const bool walksBelow = whole.walk.walksBelow(depth);
    if (wholeReads || sharedReads) {
        FolderEntries entries;
        entries.file = [&](ListedFile& listed) {
            handOut(listed, wholeReads, sharedReads);
            return true;
        };
        entries.folder = [&](const std::string& path) {
            if (!walksBelow) {
                wholeBelow += wholeReads ? 1 : 0;
                sharedBelow += sharedReads ? 1 : 0;
                return true;
            }
            wholeReads = wholeReads && wholeShare.keep(path.size());
            sharedReads = sharedReads && share.keep(path.size());
            if (wholeReads || sharedReads)
                folders.push_back({path, wholeReads, sharedReads});
            return wholeReads || sharedReads;
        };
        auto read = [&] {
            wholeReads = wholeReads && wholeShare.read();
            sharedReads = sharedReads && share.read();
            return wholeReads || sharedReads;
        };
        size_t uncounted = 0;
        if (listFolder(folder, read, false, true, uncounted, entries) != 0)
            Log::get(LOG_ERROR) << "Could not open folder " << folder << '\n';
    }
    inWhole = inWhole && wholeOn();
    if (inWhole) {
        whole.filesListed();
        if (wholeBelow > 0)
            whole.walk.depthReached(depth, folder, wholeBelow);
        finished = whole.allDone();
    }
    if (inShared) {
        shared.filesListed();
        if (sharedBelow > 0)
            shared.walk.depthReached(depth, folder, sharedBelow);
    }

    // std::string compares bytes as unsigned values; case is not folded here.
    std::sort(folders.begin(), folders.end());
    uint64_t read = share.readsTaken();
    read += walkFolders(folders, depth + 1, inWhole, inShared, budget - read);
    wholeShare.release();
    share.release();
    if (inWhole && wholeOn())
        whole.leave();
    if (inShared)
        shared.leave();
    return read;
}

uint64_t TreeSearch::walkFolders(const std::vector<Below>& folders, unsigned int depth,
                                 bool inWhole, bool inShared, uint64_t budget) {
    size_t sharedAfter = 0; // the walk on shares' folders still to walk
    for (const Below& below : folders)
        sharedAfter += below.shared ? 1 : 0;
    if (sharedAfter == 0)
        inShared = false;
    const uint64_t kept = inShared ? budget / (2 * sharedAfter) : 0; // for each of them
    uint64_t left = budget;
    for (const Below& below : folders) {
        const bool toWhole = inWhole && below.whole && wholeOn();
        const bool toShared = inShared && below.shared && !shared.allDone();
        if (below.shared)
            sharedAfter--;
        if (toWhole || toShared)
            left -= walkTree(below.path, depth, toWhole, toShared,
                             toShared ? left - sharedAfter * kept : 0);
        if (finished || (!wholeOn() && (!inShared || shared.allDone())))
            break;
    }
    return budget - left;
}

} // namespace

void searchTree(const std::string& folder, FolderWalk& walk,
                const std::vector<FolderSearch*>& searches) {
    std::vector<std::unique_ptr<FolderSearch>> twins;
    std::vector<FolderSearch*> twinSearches;
    for (const FolderSearch* search : searches) {
        twins.push_back(search->twin());
        twinSearches.push_back(twins.back().get());
    }
    FolderWalk shares(walk.limits());
    shares.deferStops();
    walk.tryWhole();
    TreeSearch tree({walk, searches}, {shares, twinSearches}, searches);
    tree.walkTree(Folder(folder).getPath(), 0, true, true, walk.limits().reads);
    if (walk.endWhole())
        return;
    for (size_t i = 0; i < searches.size(); i++)
        searches[i]->takeFrom(*twins[i]);
    walk.takeStopOf(shares);
}
