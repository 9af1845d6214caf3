#ifndef QUILLMOOR_MENU_H
#define QUILLMOOR_MENU_H

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "TextureManager.h"

class Folder;
class Script;

// The full-window start menu: every game-flow script found below the pak
// directory with its levels, and a file dialog for single level files.
class Menu {
public:
    // The title pictures cost together what one picture at its figures does,
    // or what `pictures` has left of that (start-up shares it with the
    // splash).
    static int initialize(PictureBudget* pictures = nullptr);
    static void shutdown();
    static void display();

    static void setVisible(bool v) { visible = v; }
    static bool isVisible() { return visible; }

    // The level file of `levelFilename` below `folder`: the first file of the
    // folder walk whose whole last path element equals that of `levelFilename`
    // without regard to case; empty when there is none.
    static std::string findLevelFile(Folder& folder, const std::string& levelFilename);

private:
    static void findScripts(PictureBudget& pictures);
    static void playLevel(unsigned long script, const std::string& levelFilename);
    static void displayScripts();
    static void displayScriptDetails(unsigned long script);

    static bool visible;
    static Folder* mapFolder;
    static std::vector<Script> scripts;
    static std::vector<Folder> paths;
    static std::vector<int> images;
    static const glm::vec4 textColor;
};

#endif
