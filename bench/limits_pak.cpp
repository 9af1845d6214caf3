// The pak folder as someone who may drop files into it leaves it, read as
// start-up reads it: the start menu is made (Menu::initialize after the
// folders are set), then 10 GUI frames draw it. Many scripts at their
// figures, many title pictures at theirs, huge flat folders, a deep tree,
// links that loop, and the file dialog on a huge folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "LimitCases.h"
#include "Menu.h"
#include "RunTime.h"
#include "TextureManager.h"
#include "UserFolders.h"
#include "imguifilesystem.h"
#include "support/PictureWriter.h"
#include "support/ScriptWriter.h"
#include "utils/inputLimits.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string pakFolder(const std::string& dir) {
    std::string pak = dir + "/base";
    mkdir(pak.c_str(), 0700);
    return pak;
}

std::string numbered(const char* format, unsigned long i) {
    char name[256];
    std::snprintf(name, sizeof(name), format, i);
    return name;
}

bool writeVector(const std::string& path, const Bytes& bytes) {
    return writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

// A small readable script of one level.
Bytes smallScript() {
    return ScriptWriter::withLevels({{"Level", "DATA\\LEVEL.TR2"}}).bytes();
}

// A progressive JPEG of `side` x `side` with as many of the costliest scans
// as the scan figure lets a picture of its size have, divided by `share`.
Bytes jpegAtScans(unsigned int side, uint64_t share) {
    uint64_t scans = inputLimits::jpegScanPixels / (uint64_t(side) * side) / share;
    return progressiveJpeg({unsigned(scans), side, LaterScans::everyCoefficient});
}

// `count` empty files named by `format` (a number in it) in `folder`.
bool emptyFiles(const std::string& folder, const char* format, unsigned long count) {
    for (unsigned long i = 0; i < count; i++) {
        int fd = open((folder + "/" + numbered(format, i)).c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

// `count` empty files in each of `folders`, four folders at a time (a
// folder takes its entries one at a time).
bool emptyFilesIn(const std::vector<std::string>& folders, const char* format,
                  unsigned long count) {
    bool made = true;
    for (size_t first = 0; first < folders.size(); first += 4) {
        std::vector<std::thread> makers;
        std::vector<char> done(4, 0);
        for (size_t i = first; (i < folders.size()) && (i < first + 4); i++) {
            mkdir(folders[i].c_str(), 0700);
            makers.emplace_back(
                [&, i] { done[i - first] = emptyFiles(folders[i], format, count); });
        }
        for (size_t i = 0; i < makers.size(); i++) {
            makers[i].join();
            made = made && done[i];
        }
    }
    return made;
}

// Two games, TR2's and TR3's, where `tr2` and `tr3` say below the pak folder,
// each with its script and a title picture of 128 x 128.
bool twoGames(const std::string& dir, const std::string& tr2, const std::string& tr3) {
    std::string pak = pakFolder(dir);
    for (const std::string& game : {tr2, tr3}) {
        std::string folder = pak + "/" + game;
        std::string command = "mkdir -p '" + folder + "'";
        if ((std::system(command.c_str()) != 0) ||
            !writeVector(folder + "/TOMBPC.DAT", smallScript()) ||
            !writeVector(folder + "/TITLE.PNG", zeroPng({128, 8, 4, 0})))
            return false;
    }
    return true;
}

// `count` games, each a folder of its own with its script and, when named,
// its title picture.
bool games(const std::string& dir, unsigned long count, const Bytes& script,
           const char* pictureName = nullptr, const Bytes& picture = {}) {
    std::string pak = pakFolder(dir);
    for (unsigned long i = 0; i < count; i++) {
        std::string game = pak + numbered("/game%04lu", i);
        mkdir(game.c_str(), 0700);
        if (!writeVector(game + "/TOMBPC.DAT", script))
            return false;
        if ((pictureName != nullptr) && !writeVector(game + "/" + pictureName, picture))
            return false;
    }
    return true;
}

// A chain of folders named `name` below the pak folder, `depth` deep or as
// deep as a path the system opens may name, a script at the bottom.
bool chain(const std::string& dir, const std::string& name, unsigned int depth) {
    std::string pak = pakFolder(dir);
    int fd = open(pak.c_str(), O_RDONLY | O_DIRECTORY);
    size_t length = pak.size();
    for (unsigned int i = 0; (fd >= 0) && (i < depth) && (length + 2 * name.size() + 16 < 4096);
         i++) {
        if (mkdirat(fd, name.c_str(), 0700) != 0)
            break;
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        length += name.size() + 1;
    }
    if (fd < 0)
        return false;
    Bytes script = smallScript();
    int out = openat(fd, "TOMBPC.DAT", O_WRONLY | O_CREAT, 0600);
    bool written =
        (out >= 0) && (write(out, script.data(), script.size()) == ssize_t(script.size()));
    if (out >= 0)
        close(out);
    close(fd);
    return written;
}

// Links to the folder itself, to its parent and to the pak folder in every
// folder of a small tree, with a script at its bottom.
bool linkLoop(const std::string& dir) {
    std::string pak = pakFolder(dir);
    std::string folder = pak;
    for (int depth = 0; depth < 8; depth++) {
        if ((symlink(".", (folder + "/self").c_str()) != 0) ||
            (symlink("..", (folder + "/up").c_str()) != 0) ||
            (symlink(pak.c_str(), (folder + "/top").c_str()) != 0))
            return false;
        folder += "/d";
        mkdir(folder.c_str(), 0700);
    }
    return writeVector(folder + "/TOMBPC.DAT", smallScript());
}

// Folders of long names down to near the longest path the system opens, then
// as many folders as a walk reads, each past that length.
bool unopenable(const std::string& dir) {
    std::string pak = pakFolder(dir);
    const std::string name(200, 'u');
    int fd = open(pak.c_str(), O_RDONLY | O_DIRECTORY);
    for (size_t length = pak.size(); (fd >= 0) && (length + 2 * (name.size() + 1) < 4096);
         length += name.size() + 1) {
        if (mkdirat(fd, name.c_str(), 0700) != 0)
            break;
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    bool made = fd >= 0;
    for (uint64_t i = 0; made && (i < inputLimits::folderEntriesKept); i++)
        made = mkdirat(fd, (name + numbered("%07lu", i)).c_str(), 0700) == 0;
    if (fd >= 0)
        close(fd);
    return made;
}

void pakCase(const std::string& shape, const char* figure,
             std::function<bool(const std::string&)> make) {
    addLimitCase({"pak/" + shape, figure, make, showMenu, 10, true});
}

// As start-up searches the pak folder: one walk for the splash's picture
// and the menu's scripts, then the splash, then the menu, sharing the
// pictures' budget. Its code: the games listed.
int startUp(const std::string&) {
    PictureBudget start;
    FileChoice splash{FileFilter(TextureManager::pictureEndings())};
    ScriptSearch scripts;
    searchPak({&splash, &scripts}, &scripts);
    loadSplashPicture(shippedDataFolders(), &start, &splash);
    Menu::initialize(&start, &scripts);
    Menu::setVisible(true);
    return int(Menu::scriptCount());
}

void startCase(const std::string& shape, const char* figure,
               std::function<bool(const std::string&)> make) {
    addLimitCase({"pak/" + shape, figure, make, startUp, 10, true});
}

// As start-up, then "New Menu", which walks on its own. Its code: the games
// the start listed times 100, plus those "New Menu" listed; the start's own
// time goes to stderr.
int startUpThenNewMenu(const std::string& dir) {
    double begun = wallSeconds();
    int start = startUp(dir);
    std::fprintf(stderr, "start to the menu: %.3f s, %d games\n", wallSeconds() - begun, start);
    Menu::initialize();
    return 100 * start + int(Menu::scriptCount());
}

void layoutCase(const std::string& shape, const char* figure,
                std::function<bool(const std::string&)> make) {
    addLimitCase({"pak/" + shape, figure, make, startUpThenNewMenu, 10, true});
}

// Folders named by `format` (a number in it) in `folder`.
std::vector<std::string> numberedFolders(const std::string& folder, const char* format,
                                         unsigned long count) {
    std::vector<std::string> folders;
    for (unsigned long i = 0; i < count; i++)
        folders.push_back(folder + "/" + numbered(format, i));
    return folders;
}

// A game as a store installs it, at `folder`: `data/TOMBPC.DAT` naming
// `levels` levels, each an empty file in `data/`, and a title picture in
// `data/pix/` (the script's folder's tree).
bool game(const std::string& folder, int levels) {
    std::vector<std::pair<std::string, std::string>> named;
    for (int i = 0; i < levels; i++)
        named.emplace_back("Level " + std::to_string(i), numbered("DATA\\LEVEL%02lu.TR2", i));
    std::string command = "mkdir -p '" + folder + "/data/pix'";
    if ((std::system(command.c_str()) != 0) ||
        !emptyFiles(folder + "/data", "LEVEL%02lu.TR2", levels))
        return false;
    return ScriptWriter::withLevels(named).writeFile(folder + "/data/TOMBPC.DAT") &&
           writeVector(folder + "/data/pix/TITLE.PNG", zeroPng({128, 8, 4, 0}));
}

// TR2 (22 levels) and TR3 (21) in a storefront's library below `below`.
bool storefront(const std::string& below) {
    std::string common = below + "/steam/steamapps/common/";
    return game(common + "Tomb Raider II", 22) && game(common + "Tomb Raider III", 21);
}

// A folder of empty folders `width` wide and `depth` deep below `folder`.
bool emptyFolders(const std::string& folder, unsigned long width, int depth) {
    if (mkdir(folder.c_str(), 0700) != 0)
        return false;
    for (unsigned long i = 0; (depth > 0) && (i < width); i++)
        if (!emptyFolders(folder + numbered("/%03lu", i), width, depth - 1))
            return false;
    return true;
}

// Photos as a camera's software files them, `<year>/<month>/`, `perMonth`
// in each of 216 months, below `folder`.
bool photos(const std::string& folder, unsigned long perMonth) {
    mkdir(folder.c_str(), 0700);
    std::vector<std::string> months;
    for (unsigned long year = 2008; year < 2026; year++) {
        std::string y = folder + numbered("/%lu", year);
        mkdir(y.c_str(), 0700);
        for (std::string& month : numberedFolders(y, "%02lu", 12))
            months.push_back(month);
    }
    return emptyFilesIn(months, "IMG_%05lu.jpg", perMonth);
}

// A home folder used as the pak folder, `scale` times as full as one of
// about 250,000 entries: code projects (each with `node_modules`),
// documents, downloads, a music library with covers, photos, and the
// games in a storefront's library.
bool homeFolder(const std::string& d, unsigned long scale) {
    std::string home = pakFolder(d);
    std::vector<std::string> sources, packages, albums;
    for (unsigned long p = 0; p < 4 * scale; p++) {
        std::string project = home + numbered("/code/project%02lu", p);
        std::string command = "mkdir -p '" + project + "/node_modules'";
        if (std::system(command.c_str()) != 0)
            return false;
        sources.push_back(project + "/src");
        for (std::string& package : numberedFolders(project + "/node_modules", "package%03lu", 500))
            packages.push_back(package);
    }
    mkdir((home + "/Music").c_str(), 0700);
    for (std::string& artist : numberedFolders(home + "/Music", "Artist %03lu", 200 * scale)) {
        mkdir(artist.c_str(), 0700);
        for (std::string& album : numberedFolders(artist, "Album %lu", 4))
            albums.push_back(album);
    }
    return emptyFilesIn(sources, "file%04lu.cpp", 1000) &&
           emptyFilesIn(packages, "module%02lu.js", 60) &&
           emptyFilesIn(numberedFolders(home, "Documents%lu", scale), "letter%04lu.odt", 5000) &&
           emptyFilesIn(numberedFolders(home, "Downloads%lu", scale), "download%05lu.zip", 30000) &&
           emptyFilesIn(albums, "%02lu.flac", 12) && emptyFilesIn(albums, "cover%lu.jpg", 1) &&
           photos(home + "/Pictures", 400 * scale) && storefront(home);
}

// A tree of 5,000,000 empty files, 5,000 folders of 1,000, at `tree`
// below the pak folder; TR2 and TR3 in `games`.
bool fiveMillion(const std::string& d, const std::string& tree, const std::string& games) {
    std::string pak = pakFolder(d);
    mkdir((pak + "/" + tree).c_str(), 0700);
    return emptyFilesIn(numberedFolders(pak + "/" + tree, "%04lu", 5000), "%03lu", 1000) &&
           storefront(pak + "/" + games);
}

const unsigned long scripts = inputLimits::menuScripts;
const uint64_t entries = inputLimits::folderEntriesKept;

// The file dialog as the menu opens it, on the pak folder, drawn each frame.
std::unique_ptr<ImGuiFs::Dialog> dialog;
void drawDialog() {
    bool opening = !dialog;
    if (opening)
        dialog = std::make_unique<ImGuiFs::Dialog>();
    dialog->chooseFileDialog(opening, RunTime::getPakDir().c_str(), ".phd;.psx;.tub;.tr2", nullptr,
                             ImVec2(400, 300), ImVec2(0, 0), 0.875f);
}

const int registered = [] {
    // The scripts' lengths together at their figure, as 64 scripts each at
    // the text figure of its length.
    pakCase("scripts-at-figures", "menuScriptBytes", [](const std::string& d) {
        return games(d, scripts, scriptAtItsFigures(1800, inputLimits::menuScriptBytes / scripts));
    });
    // One script more than are read, each at the figures of one alone: the
    // first takes every byte the scripts may be long together.
    pakCase("scripts-past-figures", "menuScripts",
            [](const std::string& d) { return games(d, scripts + 1, scriptAtItsFigures(65535)); });
    // Each folder of the tree a script (empty: refused at once).
    pakCase("flat-scripts", "menuScripts", [](const std::string& d) {
        return emptyFiles(pakFolder(d), "%07lu.tombpc.dat", entries);
    });
    // A title picture at its figures (the slowest JPEG) beside each script.
    pakCase("pictures-at-figures", "pictures: one picture's worth", [](const std::string& d) {
        return games(d, scripts, smallScript(), "TITLE.JPG", jpegAtScans(4096, 1));
    });
    // The widest picture beside the first script, the slowest JPEG beside
    // the others: loaded as start-up loads the splash, then the menu.
    addLimitCase({"pak/start-at-figures", "pictures: one picture's worth",
                  [](const std::string& d) {
                      return games(d, scripts, smallScript(), "TITLE.JPG", jpegAtScans(4096, 1)) &&
                             std::remove((pakFolder(d) + "/game0000/TITLE.JPG").c_str()) == 0 &&
                             widestPng(pakFolder(d) + "/game0000/TITLE.PNG");
                  },
                  startUp, 10, true});
    // As many pictures as scripts, each a 64th of that JPEG's worth.
    pakCase("pictures-sharing", "pictures: one picture's worth", [](const std::string& d) {
        return games(d, scripts, smallScript(), "TITLE.JPG", jpegAtScans(512, 1));
    });
    // 8 x 8 PNGs whose streams inflate to the decoder's block figure.
    pakCase("pictures-inflating", "pictures: one picture's worth", [](const std::string& d) {
        return games(d, scripts, smallScript(), "TITLE.PNG",
                     zeroPng({8, 8, 4, inputLimits::pictureDecodeBlockBytes}));
    });
    // One game folder of half the walk's entries, its script and title
    // pictures (empty: refused at once): the pak folder's walk and the
    // script folder's read it each.
    pakCase("flat-folder", "folderEntriesKept", [](const std::string& d) {
        std::string game = pakFolder(d) + "/game";
        mkdir(game.c_str(), 0700);
        return emptyFiles(game, "%07lu.pcx", entries / 2 - 2) &&
               writeVector(game + "/TOMBPC.DAT", smallScript());
    });
    // Twice the entries a walk reads.
    pakCase("flat-folder-past", "folderEntriesKept", [](const std::string& d) {
        std::string pak = pakFolder(d);
        return emptyFiles(pak, "%07lu.pcx", 2 * entries) &&
               writeVector(pak + "/TOMBPC.DAT", smallScript());
    });
    // At the figure, the longest paths a system opens.
    pakCase("deep-at-figure", "folderDepth", [](const std::string& d) {
        return chain(d, std::string(60, 'd'), inputLimits::folderDepth);
    });
    // Past it, folders as deep as paths reach.
    pakCase("deep-past-figure", "folderDepth",
            [](const std::string& d) { return chain(d, "a", 4096); });
    pakCase("link-loop", "folderDepth", linkLoop);
    // Folders whose paths are longer than the system opens, as many as the
    // walk reads: each is named in a line.
    pakCase("unopenable-folders", "folderEntriesKept", unopenable);
    LimitCase files{
        "pak/dialog-flat-folder",
        "folderEntriesKept",
        [](const std::string& d) { return emptyFiles(pakFolder(d), "%07lu.tr2", 2 * entries); },
        showMenu,
        10,
        true};
    files.guiBegun = drawDialog;
    addLimitCase(files);

    // Every game listed whatever else the pak folder holds, from the start
    // to the menu: a folder of a million files that sorts first,
    startCase("games-beside-million-files", "folderEntriesRead", [](const std::string& d) {
        return emptyFilesIn({pakFolder(d) + "/aaa"}, "%07lu", 1000000) &&
               twoGames(d, "zz_tr2", "zz_tr3");
    });
    // a tree 200 folders deep, a thousand files in each,
    startCase("games-beside-deep-tree", "folderDepth", [](const std::string& d) {
        std::string folder = pakFolder(d) + "/aaa";
        for (int i = 0; i < 200; i++, folder += "/d") {
            mkdir(folder.c_str(), 0700);
            if (!emptyFiles(folder, "%04lu.png", 1000))
                return false;
        }
        return twoGames(d, "zz_tr2", "zz_tr3");
    });
    // links that loop,
    startCase("games-beside-link-loop", "folderDepth",
              [](const std::string& d) { return linkLoop(d) && twoGames(d, "zz_tr2", "zz_tr3"); });
    // and a library of 50 folders of 20000 files, the games two and three
    // folders down.
    startCase("games-in-library", "folderEntriesRead", [](const std::string& d) {
        return emptyFilesIn(numberedFolders(pakFolder(d), "shelf%02lu", 50), "%05lu.bin", 20000) &&
               twoGames(d, "shelf17/tr2", "shelf33/games/tr3");
    });
    // At the figures: as many entries as the start's walk reads (the
    // splash's search reads the 2 M files whole, the menu's what is left),
    startCase("reads-at-figure", "folderEntriesRead", [](const std::string& d) {
        return emptyFilesIn(numberedFolders(pakFolder(d), "a%lu", 8), "%07lu",
                            inputLimits::folderEntriesRead / 16) &&
               twoGames(d, "zz_tr2", "zz_tr3");
    });
    // as many title pictures as it keeps, with the longest paths its bytes
    // allow (empty: each refused at once, and only one is loaded a search),
    startCase("kept-at-figure", "folderEntriesKept", [](const std::string& d) {
        std::string format =
            std::string(inputLimits::folderPathBytes / entries - d.size() - 32, 'p') + "%06lu.png";
        return emptyFilesIn({pakFolder(d) + "/aaa"}, format.c_str(), entries) &&
               twoGames(d, "zz_tr2", "zz_tr3");
    });
    // and as many folders as it keeps, each opened.
    startCase("folders-at-figure", "folderEntriesKept", [](const std::string& d) {
        std::string aaa = pakFolder(d) + "/aaa";
        mkdir(aaa.c_str(), 0700);
        for (uint64_t i = 0; i < entries; i++)
            if (mkdir((aaa + numbered("/%06lu", i)).c_str(), 0700) != 0)
                return false;
        return twoGames(d, "zz_tr2", "zz_tr3");
    });

    // Layouts as users keep them, every game listed by the start's walk and
    // by "New Menu": TR2 beside 320 x 320 empty folders,
    layoutCase("tr2-beside-folders", "folderEntriesKept", [](const std::string& d) {
        return game(pakFolder(d) + "/TR2", 22) && emptyFolders(pakFolder(d) + "/zz_big", 320, 2);
    });
    // two games in a storefront's library beside 90,000 photos,
    layoutCase("storefront-beside-photos", "folderEntriesKept", [](const std::string& d) {
        return storefront(pakFolder(d)) && photos(pakFolder(d) + "/Pictures", 417);
    });
    // a home folder of about 250,000 entries, and one four times as full,
    layoutCase("home-folder", "folderEntriesKept",
               [](const std::string& d) { return homeFolder(d, 1); });
    layoutCase("home-folder-x4", "folderEntriesKept",
               [](const std::string& d) { return homeFolder(d, 4); });
    // a million files in a thousand folders,
    layoutCase("games-beside-thousand-folders", "folderEntriesRead", [](const std::string& d) {
        mkdir((pakFolder(d) + "/aaa").c_str(), 0700);
        return emptyFilesIn(numberedFolders(pakFolder(d) + "/aaa", "%04lu", 1000), "%04lu.dat",
                            1000) &&
               storefront(pakFolder(d));
    });
    // and a tree of 5,000,000 files, past what a walk reads, the games
    // sorting first and last.
    layoutCase("games-before-five-million", "folderEntriesRead",
               [](const std::string& d) { return fiveMillion(d, "tree", "aaa"); });
    layoutCase("games-after-five-million", "folderEntriesRead",
               [](const std::string& d) { return fiveMillion(d, "tree", "zzz"); });
    return 0;
}();

} // namespace
