#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/LogCapture.h"
#include "utils/Folder.h"
#include "utils/FolderSearch.h"
#include "utils/inputLimits.h"
#include "utils/filesystem.h"
#include "utils/strings.h"

namespace {

std::vector<std::string> paths(std::vector<File>& files) {
    std::vector<std::string> result;
    for (auto& f : files)
        result.push_back(f.getPath());
    return result;
}

// A scratch directory, removed with everything in it after the test.
class FolderTest : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/quillmoor_folder_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

public:
    // Makes the folders on its way.
    void file(const std::string& relative) {
        size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            std::filesystem::create_directories(root + "/" + relative.substr(0, slash));
        std::ofstream(root + "/" + relative) << "x";
    }
    void dir(const std::string& relative) {
        ASSERT_EQ(mkdir((root + "/" + relative).c_str(), 0700), 0);
    }

    std::string root;
};

} // namespace

TEST(Folder, PathsAreNormalised) {
    std::string cwd = getCurrentWorkingDirectory();
    std::string cwdName = cwd.substr(cwd.rfind('/') + 1);
    for (auto& c : cwdName)
        c = static_cast<char>(tolower(c));
    struct Case {
        std::string given;
        std::string path;
        std::string name;
    } cases[] = {
        {"", cwd + "/", cwdName},
        {".", cwd + "/", cwdName},
        {"./", cwd + "/", cwdName},
        {"levels", cwd + "/levels/", "levels"},
        {"./levels", cwd + "/levels/", "levels"},
        {".\\levels", cwd + "/levels/", "levels"},
        {"../x", cwd + "/../x/", "x"},
        {"/", "/", ""},
        {"/games/Paks/", "/games/Paks/", "paks"},
        {"/a/b", "/a/b/", "b"},
        {"/a\\B\\c", "/a/B/c/", "c"},
    };
    for (auto& c : cases) {
        Folder folder(c.given);
        EXPECT_EQ(folder.getPath(), c.path) << "'" << c.given << "'";
        EXPECT_EQ(folder.getName(), c.name) << "'" << c.given << "'";
    }
}

TEST(Folder, HomePathsPrintTheHomeLine) {
    std::string home = getHomeDirectory();
    testing::internal::CaptureStdout();
    Folder plain("~");
    Folder games("~/Games/TR2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Home: " + home + "\nHome: " + home + "\n");
    EXPECT_EQ(plain.getPath(), (home == "/") ? "/" : home + "/");
    EXPECT_EQ(games.getPath(), home + "/Games/TR2/");
    EXPECT_EQ(games.getName(), "tr2");
}

TEST(Folder, Parent) {
    struct Case {
        const char* path;
        const char* parent;
    } cases[] = {{"/a/b/", "/a/"}, {"/a/", "/"}, {"/", "/"}, {"/a/b/c", "/a/b/"}};
    for (const auto& c : cases) {
        Folder folder(c.path);
        EXPECT_EQ(folder.getParent().getPath(), c.parent) << c.path;
    }
}

TEST(File, NameIsTheLowerCasedLastElement) {
    EXPECT_EQ(File("/x/Y/LEVEL.PHD").getName(), "level.phd");
    EXPECT_EQ(File("/x/Y/LEVEL.PHD").getPath(), "/x/Y/LEVEL.PHD");
    EXPECT_EQ(File("a/b/").getName(), "b/");
    EXPECT_EQ(File("Plain").getName(), "plain");
}

TEST_F(FolderTest, ListingIsSortedByPathWithoutDotEntries) {
    file("b.txt");
    file("A.TXT");
    file(".hidden");
    dir("Sub");
    dir(".git");

    Folder folder(root);
    ASSERT_EQ(folder.fileCount(), 2u);
    EXPECT_EQ(folder.getFile(0).getPath(), root + "/A.TXT");
    EXPECT_EQ(folder.getFile(0).getName(), "a.txt");
    EXPECT_EQ(folder.getFile(1).getName(), "b.txt");
    ASSERT_EQ(folder.folderCount(), 1u);
    EXPECT_EQ(folder.getFolder(0).getName(), "sub");
    EXPECT_EQ(folder.getFolder(0).getPath(), root + "/Sub/");

    Folder withDots(root, true);
    ASSERT_EQ(withDots.fileCount(), 3u);
    EXPECT_EQ(withDots.getFile(0).getName(), ".hidden");
    ASSERT_EQ(withDots.folderCount(), 2u);
    EXPECT_EQ(withDots.getFolder(0).getName(), ".git");
}

TEST_F(FolderTest, SortComparesFullPathsByteWise) {
    dir("a");
    dir("a.b");
    file("\xC3\xA9.txt"); // a byte above 0x7F sorts after ASCII letters
    file("z.txt");
    Folder folder(root);
    ASSERT_EQ(folder.folderCount(), 2u);
    EXPECT_EQ(folder.getFolder(0).getName(), "a.b"); // '.' is below '/'
    EXPECT_EQ(folder.getFolder(1).getName(), "a");
    ASSERT_EQ(folder.fileCount(), 2u);
    EXPECT_EQ(folder.getFile(0).getName(), "z.txt");
}

TEST_F(FolderTest, LinksAreFilesAndNotFollowed) {
    dir("real");
    file("real/inside.dat");
    ASSERT_EQ(symlink((root + "/real").c_str(), (root + "/link").c_str()), 0);
    // Loops: the walk would never end if it followed them.
    ASSERT_EQ(symlink(".", (root + "/real/self").c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), (root + "/real/top").c_str()), 0);
    Folder folder(root);
    ASSERT_EQ(folder.fileCount(), 1u);
    EXPECT_EQ(folder.getFile(0).getName(), "link");
    EXPECT_EQ(folder.folderCount(), 1u);
    EXPECT_EQ(folder.countRecursiveFiles(), 4u);
}

// A search keeps only the files it looks for (and the folders to walk):
// what it reads and drops costs the walk a read and nothing it keeps.
TEST_F(FolderTest, SearchKeepsOnlyWhatItLooksFor) {
    for (const char* f : {"a.dat", "b.txt", "C.DAT", "s/d.dat", "s/e.txt", "s/Named.bin"})
        file(f);
    dir("t");
    // The top keeps 4 of its 5 entries, half of 8; "s" 2 of its 3, half of
    // what is left.
    FolderFigures figures;
    figures.kept = 8;
    LogCapture cap;
    auto walk = std::make_shared<FolderWalk>(figures);
    Folder folder(root, false, walk,
                  std::make_shared<FileFilter>(std::vector<std::string>{".DAT"},
                                               std::vector<std::string>{"named.BIN"}));
    std::vector<File> found;
    folder.findRecursiveFilesEndingWith(found, "", false);
    EXPECT_EQ(paths(found), (std::vector<std::string>{root + "/C.DAT", root + "/a.dat",
                                                      root + "/s/Named.bin", root + "/s/d.dat"}));
    EXPECT_EQ(cap.size(), 0u) << cap.text();
    EXPECT_TRUE(walk->stopped().folder.empty());
}

// Every file its filter keeps, in tree order (the walk hands a folder's files
// in the order the system lists them).
struct Collect : FolderSearch {
    explicit Collect(std::vector<std::string> endings) : FolderSearch(FileFilter(endings)) {}
    explicit Collect(FileFilter filter) : FolderSearch(std::move(filter)) {}
    void enter(const std::string&, unsigned int) override { folderStart = files.size(); }
    void file(const std::string& path, size_t) override { files.push_back(path); }
    void filesListed() override {
        std::sort(files.begin() + static_cast<long>(folderStart), files.end());
    }
    std::unique_ptr<FolderSearch> twin() const override {
        return std::make_unique<Collect>(fileFilter());
    }
    void takeFrom(FolderSearch& twin) override { files = static_cast<Collect&>(twin).files; }
    std::vector<std::string> files;
    size_t folderStart = 0;
};

// A tree searched on one walk: its own files first, then each folder's tree
// in sorted order; links are files, never followed.
TEST_F(FolderTest, SearchWalksInTreeOrder) {
    for (const char* f :
         {"z.dat", "b.DAT", "notes.txt", "sub/y.dat", "sub/deeper/W.DAT", "sub.b/x.dat", "s/u.dat"})
        file(f);
    ASSERT_EQ(symlink(root.c_str(), (root + "/sub/top.dat").c_str()), 0);
    Collect found({".dat"});
    FolderWalk walk;
    LogCapture cap;
    searchTree(root, walk, {&found});
    EXPECT_EQ(found.files,
              (std::vector<std::string>{root + "/b.DAT", root + "/z.dat", root + "/s/u.dat",
                                        root + "/sub.b/x.dat", root + "/sub/top.dat",
                                        root + "/sub/y.dat", root + "/sub/deeper/W.DAT"}));
    EXPECT_EQ(cap.size(), 0u) << cap.text();
    EXPECT_TRUE(walk.stopped().folder.empty());
}

// No folder, and no many folders together, take what the others need: past
// a figure a folder's own listing reads at most half of what its tree may,
// its folders share the rest with an even part kept for each, and what is
// kept at once is the folders on the way down and those still to enter; the
// cut names the share and the figure. Each case puts such a folder, "aaa",
// beside a game's folder "zz" at small figures.
TEST_F(FolderTest, NoFolderTakesWhatTheOthersNeed) {
    struct Case {
        const char* name;
        FolderFigures figures;
        std::function<void(FolderTest&)> fill; // "aaa"
        std::string figure;                    // whose share the walk stopped past; empty: none
    };
    auto many = [](std::string format, int count, bool folders) {
        return [=](FolderTest& t) {
            for (int i = 0; i < count; i++) {
                char name[256];
                std::snprintf(name, sizeof(name), format.c_str(), i);
                if (folders)
                    t.dir(std::string("aaa/") + name);
                else
                    t.file(std::string("aaa/") + name);
            }
        };
    };
    auto deep = [](FolderTest& t) {
        std::string folder = "aaa";
        for (int i = 0; i < 40; i++) {
            t.file(folder + "/x.tombpc.dat");
            folder += "/d";
            t.dir(folder);
        }
    };
    // Folders of folders and of pictures, far more than the walk keeps
    // together, each within what a folder may.
    auto foldersOf = [](int width, const char* format, int count) {
        return [=](FolderTest& t) {
            for (int i = 0; i < width; i++)
                for (int j = 0; j < count; j++) {
                    char name[256];
                    std::snprintf(name, sizeof(name), format, j);
                    std::string below = "aaa/" + std::to_string(i) + "/" + name;
                    if (std::strchr(format, '.') == nullptr)
                        std::filesystem::create_directories(t.root + "/" + below);
                    else
                        t.file(below);
                }
        };
    };
    const std::string share = "\" is past its share, ";
    const std::string rest = ": the rest are passed over!";
    const std::string longName(100, 'n');
    const Case cases[] = {
        {"files read",
         {64, 1000, 1 << 20, 64},
         many("%03d.bin", 100, false),
         " of the 64 entries a folder walk reads"},
        {"folders kept",
         {1000, 64, 1 << 20, 64},
         many("%03d", 100, true),
         " of the 64 entries a folder walk keeps"},
        {"path bytes kept",
         {1000, 1000, 4096, 64},
         many((longName + "%03d").c_str(), 100, true),
         " of the 4096 bytes of paths a folder walk keeps"},
        // Depth first without shares, the chain would be read to its end.
        {"a deep tree", {64, 1000, 1 << 20, 64}, deep, " of the 64 entries a folder walk reads"},
        {"many folders of folders", {4000, 64, 1 << 20, 64}, foldersOf(16, "%02d", 16), ""},
        {"many folders of pictures", {4000, 64, 1 << 20, 64}, foldersOf(24, "%02d.jpg", 40), ""},
    };
    for (const Case& c : cases) {
        dir("aaa");
        c.fill(*this);
        dir("zz");
        file("zz/TOMBPC.DAT");
        file("zz/title.png");
        LogCapture cap;
        FolderWalk walk(c.figures);
        Collect scripts({"tombpc.dat"});
        FileChoice splash(FileFilter({".png", ".jpg"}));
        searchTree(root, walk, {&splash, &scripts});
        EXPECT_FALSE(scripts.files.empty()) << c.name;
        if (!scripts.files.empty()) {
            EXPECT_EQ(scripts.files.back(), root + "/zz/TOMBPC.DAT") << c.name;
        }
        EXPECT_NE(splash.chosen(), "") << c.name;
        EXPECT_EQ(cap.size(), c.figure.empty() ? 0u : 1u) << c.name << "\n" << cap.text();
        if (!c.figure.empty() && (cap.size() == 1)) {
            const std::string line = cap.entries()[0].text;
            const std::string head = "Folder \"" + walk.stopped().folder + share;
            EXPECT_EQ(walk.stopped().folder.rfind(root + "/aaa/", 0), 0u) << c.name << "\n" << line;
            ASSERT_EQ(line.rfind(head, 0), 0u) << c.name << "\n" << line;
            const unsigned long size = std::stoul(line.substr(head.size()));
            EXPECT_LT(size, std::stoul(c.figure.substr(std::strlen(" of the ")))) << c.name;
            const std::string part = "its share, " + std::to_string(size) + c.figure;
            EXPECT_EQ(line, "Folder \"" + walk.stopped().folder + "\" is past " + part + rest)
                << c.name;
            EXPECT_EQ(walk.stopped().figure, "past " + part) << c.name;
        }
        TearDown();
        SetUp();
    }
}

// What a walk of a tree needs as a whole: the entries it reads, the folders
// it holds at once (those on the way down and the ones still to enter) and
// their paths' bytes, and the depth of its deepest folder.
struct WalkNeeds {
    uint64_t reads = 0, kept = 0, bytes = 0;
    unsigned int depth = 0;
};

// `folder` (ending with '/') and its tree, `kept` and `bytes` held above it.
void addNeeds(const std::string& folder, unsigned int depth, uint64_t kept, uint64_t bytes,
              WalkNeeds& needs) {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        needs.reads++;
        std::string name = entry.path().filename().string();
        if ((name[0] != '.') && entry.is_directory() && !entry.is_symlink())
            folders.push_back(folder + name + "/");
    }
    for (const std::string& below : folders) {
        kept++;
        bytes += below.size();
    }
    needs.kept = std::max(needs.kept, kept);
    needs.bytes = std::max(needs.bytes, bytes);
    needs.depth = std::max(needs.depth, depth);
    for (const std::string& below : folders)
        addNeeds(below, depth + 1, kept, bytes, needs);
}

// Every file below `top` that `filter` keeps, as a plain recursive listing
// gives them: links are files, dot entries passed over, sorted.
std::vector<std::string> plainListing(const std::string& top, const FileFilter& filter) {
    std::vector<std::string> found;
    for (auto it = std::filesystem::recursive_directory_iterator(top);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        std::string name = it->path().filename().string();
        bool folder = it->is_directory() && !it->is_symlink();
        if (name[0] == '.') {
            if (folder)
                it.disable_recursion_pending();
        } else if (!folder && filter.keeps(name.c_str())) {
            found.push_back(it->path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A random tree: up to `folders` folders and `files` files in each folder,
// `depth` deep; in a chain only the first folder of each goes on down.
struct TreeShape {
    const char* name;
    unsigned int seed, depth, folders, files;
    bool chain;
};

void growTree(FolderTest& t, std::mt19937& random, const TreeShape& shape,
              const std::string& folder, unsigned int depth) {
    static const char* const stems[] = {"a", "B", "Tomb Raider II", "data", "x.y", "_z", ".hid"};
    static const char* const endings[] = {".png", ".JPG",       ".pcx", ".txt",      ".tombpc.dat",
                                          "",     "TOMBPC.DAT", ".Png", "tombpc.dat"};
    auto pick = [&random](auto& list) { return list[random() % std::size(list)]; };
    const std::string prefix = folder.empty() ? "" : folder + "/";
    unsigned int files = random() % (shape.files + 1);
    for (unsigned int i = 0; i < files; i++) {
        std::string name = prefix + pick(stems) + std::to_string(i) + pick(endings);
        if (random() % 16 == 0)
            ASSERT_EQ(symlink(random() % 2 ? "." : "..", (t.root + "/" + name).c_str()), 0);
        else
            t.file(name);
    }
    unsigned int folders = (depth < shape.depth) ? random() % (shape.folders + 1) : 0;
    if (shape.chain && (depth < shape.depth))
        folders = std::max(folders, 1u);
    for (unsigned int i = 0; i < folders; i++) {
        std::string below = prefix + pick(stems) + std::to_string(100 + i);
        t.dir(below);
        if (!shape.chain || (i == 0))
            growTree(t, random, shape, below, depth + 1);
    }
}

// Random trees at figures just as large as their walks need as a whole: each
// is walked whole, every search seeing every file it keeps, and nothing is
// logged; one entry fewer to read, or one folder fewer to hold, is a cut.
TEST_F(FolderTest, EveryTreeWithinTheFiguresIsWalkedWhole) {
    const TreeShape shapes[] = {
        {"bushy", 1, 4, 5, 8, false},
        {"bushy again", 2, 4, 5, 8, false},
        {"deep and narrow", 3, 12, 2, 3, false},
        {"wide and flat", 4, 1, 40, 60, false},
        {"files only", 5, 0, 0, 300, false},
        {"a chain beside empty folders", 6, 40, 8, 0, true},
        {"a chain beside files", 7, 30, 4, 6, true},
        {"a chain at the depth figure", 8, inputLimits::folderDepth, 2, 2, true},
    };
    const std::vector<FileFilter> filters = {
        FileFilter({".png", ".jpg", ".pcx"}), FileFilter({"tombpc.dat"}),
        FileFilter({".PNG", "tombpc.dat"}), FileFilter({}, {"TOMBPC.DAT"}), FileFilter()};
    for (const TreeShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::mt19937 random(shape.seed);
        growTree(*this, random, shape, "", 0);
        WalkNeeds needs;
        addNeeds(root + "/", 0, 0, 0, needs);
        const FolderFigures whole{needs.reads, needs.kept, needs.bytes, needs.depth};
        FolderFigures lessRead = whole, lessKept = whole;
        lessRead.reads--;
        lessKept.kept--;
        const FolderFigures variants[] = {whole, lessRead, lessKept};
        for (const FolderFigures& figures : variants) {
            if ((figures.reads > needs.reads) || (figures.kept > needs.kept))
                continue; // nothing to take one from
            const bool cut = (&figures != &variants[0]);
            std::vector<Collect> searches;
            for (const FileFilter& filter : filters)
                searches.emplace_back(filter);
            FileChoice choice(filters[0]);
            std::vector<FolderSearch*> all{&choice};
            for (Collect& search : searches)
                all.push_back(&search);
            FolderWalk walk(figures);
            LogCapture cap;
            searchTree(root, walk, all);
            EXPECT_EQ(cap.size(), cut ? 1u : 0u) << cap.text();
            EXPECT_EQ(walk.stopped().folder.empty(), !cut);
            if (cut)
                continue;
            for (size_t i = 0; i < filters.size(); i++) {
                std::sort(searches[i].files.begin(), searches[i].files.end());
                EXPECT_EQ(searches[i].files, plainListing(root, filters[i])) << "search " << i;
            }
            EXPECT_EQ(choice.seen(), searches[0].files.size());
        }
        TearDown();
        SetUp();
    }
}

// The splash's choice is uniform among the pictures, one kept at a time.
TEST_F(FolderTest, ChoiceIsUniformAmongThePictures) {
    for (const char* f : {"a.png", "sub/b.jpg", "sub/deeper/c.png", "d.txt"})
        file(f);
    std::map<std::string, int> picked;
    const int runs = 3000;
    for (int i = 0; i < runs; i++) {
        FileChoice choice(FileFilter({".png", ".jpg"}));
        FolderWalk walk;
        searchTree(root, walk, {&choice});
        EXPECT_EQ(choice.seen(), 3u);
        picked[choice.chosen()]++;
    }
    ASSERT_EQ(picked.size(), 3u);
    for (auto& p : picked) // each a third, far inside what chance gives
        EXPECT_NEAR(p.second, runs / 3, runs / 10) << p.first;
}

// A folder that cannot be opened is named in one line with its whole path,
// however many searches share the walk, and counts as empty; also when the
// walk is tried whole, passes a figure after it and walks again on shares.
TEST_F(FolderTest, SearchNamesAFolderItCannotOpenOnce) {
    const std::string name(200, 'u');
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = root;
    while ((fd >= 0) && (path.size() + name.size() + 1 < 4096)) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + name;
    }
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0); // its path is past what the system opens
    close(fd);
    for (int i = 0; i < 100; i++)
        file("zz/" + std::to_string(i) + ".dat");
    for (uint64_t reads : {inputLimits::folderEntriesRead, uint64_t(80)}) {
        FolderFigures figures;
        figures.reads = reads; // 80: the chain is walked again, "zz" cut
        const bool cut = reads < 1000;
        Collect first({".dat"}), second({".png"});
        FolderWalk walk(figures);
        LogCapture cap;
        searchTree(root, walk, {&first, &second});
        ASSERT_EQ(cap.size(), cut ? 2u : 1u) << cap.text();
        EXPECT_EQ(cap.entries()[0].text, "Could not open folder " + path + "/" + name + "/");
        size_t named = 0;
        for (const auto& entry : cap.entries())
            named += (entry.text.rfind("Could not open folder ", 0) == 0) ? 1 : 0;
        EXPECT_EQ(named, 1u) << cap.text();
        EXPECT_EQ(walk.stopped().folder, cut ? root + "/zz/" : "");
        if (!cut) {
            EXPECT_EQ(first.files.size(), 100u);
        }
    }
}

// A walk that has nothing left opens no more folders: each is where it
// stopped, and a search on it logs that once.
TEST_F(FolderTest, WalkWithNothingLeftOpensNothing) {
    file("a/x");
    file("b/y");
    FolderFigures figures;
    figures.kept = 1; // the top keeps "a", then nothing is left
    LogCapture cap;
    auto walk = std::make_shared<FolderWalk>(figures);
    Folder folder(root, false, walk);
    EXPECT_EQ(folder.countRecursiveFiles(), 0u);
    EXPECT_EQ(walk->stopped().folder, root + "/");
    ASSERT_EQ(cap.size(), 1u) << cap.text();
    EXPECT_EQ(cap.entries()[0].text, "Folder \"" + root +
                                         "/\" is past its share of the 1 entries a folder walk "
                                         "keeps: the rest are passed over!");
    EXPECT_EQ(Folder(root).countRecursiveFiles(), 2u) << "a walk of its own";
}

// A walk lists the files of folders inputLimits::folderDepth below where it
// starts, and passes over the folders in them.
TEST_F(FolderTest, WalkGoesAsDeepAsItsFigure) {
    std::string deepest;
    for (unsigned int depth = 1; depth <= inputLimits::folderDepth; depth++) {
        deepest += (depth > 1) ? "/d" : "d";
        dir(deepest);
        file(deepest + "/f");
    }
    for (bool past : {false, true}) {
        if (past) {
            dir(deepest + "/d");
            file(deepest + "/d/f");
        }
        LogCapture cap;
        Folder folder(root);
        EXPECT_EQ(folder.countRecursiveFiles(), inputLimits::folderDepth) << past;
        EXPECT_EQ(cap.size(), past ? 1u : 0u) << cap.text();
        EXPECT_EQ(cap.containsExact("Folder \"" + root + "/" + deepest + "/\" is " +
                                    std::to_string(inputLimits::folderDepth) +
                                    " folders deep, as deep as a folder walk goes: its folders "
                                    "(1) are passed over!"),
                  past)
            << cap.text();
    }
}

TEST_F(FolderTest, RecursiveSearchInTreeOrder) {
    file("x.dat");
    file("z.dat");
    file("notes.txt");
    dir("sub");
    file("sub/y.dat");
    dir("sub/deeper");
    file("sub/deeper/W.DAT");
    dir("empty");

    Folder folder(root);
    std::vector<File> found;
    folder.findRecursiveFilesEndingWith(found, ".DAT", false);
    EXPECT_EQ(paths(found),
              (std::vector<std::string>{root + "/x.dat", root + "/z.dat", root + "/sub/y.dat",
                                        root + "/sub/deeper/W.DAT"}));

    EXPECT_EQ(folder.countRecursiveFiles(), 5u);
    EXPECT_EQ(folder.getRecursiveFileName(0), "notes.txt");
    EXPECT_EQ(folder.getRecursiveFileName(3), "sub/y.dat");
    EXPECT_EQ(folder.getRecursiveFileName(4), "sub/deeper/w.dat");
    EXPECT_EQ(folder.getRecursiveFile(4).getPath(), root + "/sub/deeper/W.DAT");

    // Appends, never clears.
    folder.findRecursiveFilesEndingWith(found, ".dat", false);
    EXPECT_EQ(found.size(), 8u);

    // Names are lower case, so an upper-case ending finds nothing when exact.
    std::vector<File> exact;
    folder.findRecursiveFilesEndingWith(exact, ".DAT", true);
    EXPECT_TRUE(exact.empty());
    folder.findRecursiveFilesEndingWith(exact, "w.dat", true);
    EXPECT_EQ(exact.size(), 1u);

    std::vector<File> own;
    folder.findFilesEndingWith(own, ".dat");
    EXPECT_EQ(own.size(), 2u); // this folder's own files only
}

TEST_F(FolderTest, RemovalDropsEntriesOnlyInMemory) {
    file("keep.pcx");
    file("drop.txt");
    dir("sub");
    file("sub/drop2.txt");
    file("sub/keep2.pcx");

    Folder folder(root);
    int offered = 0;
    folder.executeRemoveRecursiveFiles([&](File& f) {
        offered++;
        return stringEndsWith(f.getName(), ".txt");
    });
    EXPECT_EQ(offered, 4);
    EXPECT_EQ(folder.countRecursiveFiles(), 2u);
    EXPECT_EQ(folder.getRecursiveFileName(1), "sub/keep2.pcx");

    folder.executeRemoveFiles([](File&) { return true; });
    file("late.txt"); // not listed again
    EXPECT_EQ(folder.fileCount(), 0u);
    struct stat info;
    EXPECT_EQ(stat((root + "/drop.txt").c_str(), &info), 0); // disk untouched
}

TEST_F(FolderTest, UnreadableFolderLogsOnceAndIsEmpty) {
    LogCapture cap;
    Folder folder(root + "/Missing");
    EXPECT_EQ(cap.size(), 0u); // the constructor does not look at the disk
    EXPECT_EQ(folder.fileCount(), 0u);
    EXPECT_EQ(folder.folderCount(), 0u);
    EXPECT_EQ(folder.countRecursiveFiles(), 0u);
    std::vector<File> found;
    folder.findRecursiveFilesEndingWith(found, "");
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(cap.size(), 1u);
    EXPECT_EQ(cap.entries()[0].text, "Could not open folder " + root + "/Missing/");
    EXPECT_EQ(cap.entries()[0].level, LOG_ERROR);

    file("plain.txt"); // a file is no folder either
    Folder notAFolder(root + "/plain.txt");
    EXPECT_EQ(notAFolder.fileCount(), 0u);
    EXPECT_TRUE(cap.contains("Could not open folder " + root + "/plain.txt/"));
}

TEST_F(FolderTest, IndexPastTheCountIsAnAssertion) {
    file("one.txt");
    Folder folder(root);
    EXPECT_DEATH(
        {
            dup2(2, 1);
            folder.getFile(1);
        },
        "i < files.size\\(\\)");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            folder.getFolder(0);
        },
        "i < folders.size\\(\\)");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            folder.getRecursiveFile(1);
        },
        "i < countRecursiveFiles\\(\\)");
}
