#ifndef QUILLMOOR_MENU_H
#define QUILLMOOR_MENU_H

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "MenuSearch.h"
#include "TextureManager.h"

class MemoryBudget;
class Script;

// The full-window start menu: every game-flow script found below the pak
// directory with its levels, and a file dialog for single level files.
class Menu {
public:
    // The title pictures cost together what one picture at its figures does,
    // or what `pictures` has left of that. The scripts are those `found` found
    // (start-up's walk, shared with the splash), or those of a walk of the pak
    // folder of its own.
    static int initialize(PictureBudget* pictures = nullptr, ScriptSearch* found = nullptr);
    static void shutdown();
    static void display();

    static void setVisible(bool v) { visible = v; }
    static size_t scriptCount();
    static bool isVisible() { return visible; }

    // The level file of `levelFilename` below `folder`: the first file in tree
    // order whose whole last path element equals that of `levelFilename`
    // without regard to case, on a walk of its own; empty when there is none.
    static std::string findLevelFile(const std::string& folder, const std::string& levelFilename);

private:
    static void findScripts(PictureBudget& pictures, ScriptSearch& found);
    static void addScript(ScriptSearch::Script& found, PictureBudget& pictures,
                          MemoryBudget& scriptBytes);
    static std::string searchNote();
    static void playLevel(unsigned long script, const std::string& levelFilename);
    static void displayScripts();
    static void displayScriptDetails(unsigned long script);

    static bool visible;
    static std::vector<Script> scripts;
    static std::vector<std::string> paths; // the folder of each script
    static std::vector<int> images;
    static FolderStop searchStop; // where the script search passed folders over
    // The line that says how many scripts were found past those read; empty
    // when none were.
    static std::string scriptsPassedOver;
    static const glm::vec4 textColor;
};

#endif
