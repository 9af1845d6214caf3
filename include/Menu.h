#ifndef QUILLMOOR_MENU_H
#define QUILLMOOR_MENU_H

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "TextureManager.h"

class File;
class Folder;
class FolderWalk;
class MemoryBudget;
class Script;

// The full-window start menu: every game-flow script found below the pak
// directory with its levels, and a file dialog for single level files.
class Menu {
public:
    // The title pictures cost together what one picture at its figures does,
    // or what `pictures` has left of that, and the search reads and keeps one
    // walk, or what `walk` has left (start-up shares both with the splash).
    static int initialize(PictureBudget* pictures = nullptr,
                          std::shared_ptr<FolderWalk> walk = nullptr);
    static void shutdown();
    static void display();

    static void setVisible(bool v) { visible = v; }
    static size_t scriptCount();
    static bool isVisible() { return visible; }

    // The level file of `levelFilename` below `folder`: the first file of the
    // folder walk whose whole last path element equals that of `levelFilename`
    // without regard to case; empty when there is none.
    static std::string findLevelFile(Folder& folder, const std::string& levelFilename);

private:
    static void findScripts(PictureBudget& pictures, const std::shared_ptr<FolderWalk>& walk);
    static void addScript(File& file, PictureBudget& pictures, MemoryBudget& scriptBytes);
    static std::string searchNote();
    static void playLevel(unsigned long script, const std::string& levelFilename);
    static void displayScripts();
    static void displayScriptDetails(unsigned long script);

    static bool visible;
    static Folder* mapFolder;
    static std::vector<Script> scripts;
    static std::vector<std::string> paths; // the folder of each script
    static std::vector<int> images;
    static std::string searchStop; // where the script search passed folders over
    static const glm::vec4 textColor;
};

#endif
