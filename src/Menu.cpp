#include "Menu.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>

#include "Console.h"
#include "Game.h"
#include "Log.h"
#include "MenuSearch.h"
#include "RunTime.h"
#include "Script.h"
#include "TextureManager.h"
#include "UI.h"
#include "config.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "imguifilesystem.h"
#include "system/Window.h"
#include "utils/FolderSearch.h"
#include "utils/MemoryBudget.h"
#include "utils/inputLimits.h"
#include "utils/random.h"
#include "utils/strings.h"
#include "utils/memoryReserve.h"

bool Menu::visible = false;
std::vector<Script> Menu::scripts;
std::vector<std::string> Menu::paths;
std::vector<int> Menu::images;
FolderStop Menu::searchStop;
std::string Menu::scriptsPassedOver;
const glm::vec4 Menu::textColor(0.5f, 0.7f, 1.0f, 1.0f);

namespace {

// Where the entries of an open list end, from its top, one after the other
// (the spacing after each included), as the GUI lays them out at one wrap
// width: each is its text wrapped, or `minHeight` where that is taller.
struct EntryBottoms {
    float wrapWidth = -1.0f;
    float fontSize = 0.0f;
    std::vector<float> bottoms;
};

// Every open list of the page, by its tree node; measured again when the
// width or the font changes, emptied with the menu.
std::unordered_map<ImGuiID, EntryBottoms> measuredLists;

} // namespace

// A menu that finds no memory is left empty, its lists in step, and the
// handler allocates nothing.
int Menu::initialize(PictureBudget* pictures, ScriptSearch* found) {
    OwnCatchScope ownCatch;
    try {
        PictureBudget own;
        ScriptSearch search;
        if (found == nullptr) {
            searchPak({&search}, &search);
            found = &search;
        }
        findScripts((pictures != nullptr) ? *pictures : own, *found);
        return 0;
    } catch (std::bad_alloc&) {
        shutdown();
        Log::outOfMemory(LOG_ERROR, {"Out of memory reading the menu's scripts!"});
        return -1;
    }
}

// One search costs what one walk, one script and one picture at their
// figures cost, however many the pak folder holds: the walk keeps the
// first scripts and a title picture for each, the scripts read may be as
// long together as one, and their title pictures cost together what one
// picture does.
void Menu::findScripts(PictureBudget& pictureCost, ScriptSearch& found) {
    shutdown();

    searchStop = found.stop;
    if (found.found() > inputLimits::menuScripts) {
        scriptsPassedOver = "Menu: " + std::to_string(found.found()) + " scripts found below \"" +
                            RunTime::getPakDir() + "\", past the " +
                            std::to_string(inputLimits::menuScripts) +
                            " it reads: the rest are passed over!";
        Log::get(LOG_ERROR) << scriptsPassedOver << '\n';
    }

    MemoryBudget scriptBytes(inputLimits::menuScriptBytes);
    for (ScriptSearch::Script& script : found.scripts())
        addScript(script, pictureCost, scriptBytes);
}

void Menu::addScript(ScriptSearch::Script& found, PictureBudget& pictureCost,
                     MemoryBudget& scriptBytes) {
    const std::string& path = found.path;
    scripts.emplace_back();
    if (scripts.back().load(path, &scriptBytes) != 0) {
        Log::get(LOG_ERROR) << "Invalid Script: \"" << path << "\"!" << '\n';
        scripts.pop_back();
        return;
    }
    images.push_back(-1);
    paths.push_back(convertPathDelimiter(removeLastPathElement(path)));

    if (!found.picture.chosen().empty())
        images.back() = TextureManager::loadImage(found.picture.chosen(), TextureStorage::SYSTEM,
                                                  -1, &pictureCost);
}

size_t Menu::scriptCount() {
    return scripts.size();
}

void Menu::shutdown() {
    measuredLists.clear();
    searchStop = FolderStop();
    scriptsPassedOver.clear();
    scripts.clear();
    paths.clear();
    images.clear();
}

std::string Menu::findLevelFile(const std::string& folder, const std::string& levelFilename) {
    std::string name = lowerAscii(getLastPathElement(levelFilename));
    if (name.empty())
        return "";
    // Only a whole last path element is the file asked for ("A.TR2" must not
    // find "DATA.TR2").
    FirstFile level(FileFilter(std::vector<std::string>{}, {name}));
    FolderWalk walk;
    searchTree(folder, walk, {&level});
    return level.first();
}

// A search that finds no memory fails alone; the handler allocates nothing.
void Menu::playLevel(unsigned long script, const std::string& levelFilename) {
    OwnCatchScope ownCatch;
    try {
        // A walk of the script's folder of its own, keeping that file alone.
        std::string path = findLevelFile(paths.at(script), levelFilename);
        if (path.empty()) {
            Log::get(LOG_ERROR) << "Could not find level \"" << getLastPathElement(levelFilename)
                                << "\"!" << '\n';
            return;
        }
        Game::loadLevel(path);
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR,
                         {"Out of memory finding level \"", levelFilename.c_str(), "\"!"});
    }
}

namespace {

// Picture, details and notes columns: the notes column 200 wide and the
// picture column 140, whenever those borders lie in order with room between
// them. In a narrower window the outer columns give way, so the borders stay
// in order and a little apart; the GUI would otherwise get clip rectangles
// that end before they begin. Where not even that fits, the borders keep the
// proportions they had.
void placeColumnBorders(float right) {
    const float spacing = ImGui::GetStyle().ColumnsMinSpacing;
    const float gap = spacing + 2.0f;
    const float minSecond = ImGui::GetColumnOffset(0) + gap;
    const float maxThird = right - spacing; // the GUI keeps the last border this far in
    if (maxThird - minSecond < gap)
        return;
    float second = 140.0f;
    float third = right - 200.0f;
    bool fits = (second >= minSecond) && (third - second >= gap) && (third <= maxThird);
    if (!fits) {
        second = std::min(second, right / 4.0f);
        third = std::max(third, (second + right) / 2.0f);
        second = std::clamp(second, minSecond, maxThird - gap);
        third = std::clamp(third, second + gap, maxThird);
    }
    ImGui::SetColumnOffset(1, second);
    ImGui::SetColumnOffset(2, third);
}

// The file dialog lives from a "Select Level File" press until a file is
// chosen or the button is pressed again.
std::unique_ptr<ImGuiFs::Dialog> dialog;

// The version, three times the text size, centred.
void displayTitle(float width, const glm::vec4& color) {
    float titleWidth = ImGui::CalcTextSize(VERSION).x * 3.0f;
    ImGui::SetWindowFontScale(3.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         static_cast<float>(static_cast<int>(width / 2 - titleWidth / 2)));
    ImGui::TextColored(ImVec4(color.r, color.g, color.b, color.a), "%s", VERSION);
    ImGui::SetWindowFontScale(1.0f);
}

void displayButtons() {
    bool openDialog = ImGui::Button("Select Level File");
    if (openDialog)
        dialog = std::make_unique<ImGuiFs::Dialog>();
    if (dialog) {
        std::string pakDir = RunTime::getPakDir();
        dialog->chooseFileDialog(openDialog, pakDir.c_str(), ".phd;.psx;.tub;.tr2", nullptr,
                                 ImVec2(400, 300), ImGui::GetMousePos(), 0.875f);
        std::string chosen = dialog->getChosenPath();
        if (!chosen.empty()) {
            dialog.reset();
            Game::loadLevel(chosen);
        }
    }

    ImGui::SameLine();
    if (ImGui::Button("Toggle Console"))
        Console::setVisible(!Console::isVisible());
    ImGui::SameLine();
    if (ImGui::Button("Toggle Debug Window"))
        UI::setVisible(!UI::isVisible());
}

// An entry's text as the GUI lays it out, and what draws the entry's line
// after its bullet: the text wrapped, then whatever stands beside it.
using EntryText = std::function<std::string(unsigned int)>;
using EntryLine = std::function<void(unsigned int)>;

// What the GUI shows of a formatted text (a bare "%s" is shown whole).
const size_t formattedBytes = sizeof(GImGui->TempBuffer) - 1;

const EntryBottoms& measure(ImGuiID list, unsigned int count, float wrapWidth, float minHeight,
                            size_t shownBytes, const EntryText& text) {
    EntryBottoms& m = measuredLists[list];
    const float fontSize = ImGui::GetFontSize();
    if ((m.wrapWidth == wrapWidth) && (m.fontSize == fontSize) && (m.bottoms.size() == count))
        return m;
    m.wrapWidth = wrapWidth;
    m.fontSize = fontSize;
    m.bottoms.resize(count);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    float bottom = 0.0f;
    for (unsigned int j = 0; j < count; j++) {
        std::string t = text(j);
        const char* end = t.data() + std::min(t.size(), shownBytes);
        float height = ImGui::CalcTextSize(t.data(), end, false, wrapWidth).y;
        bottom += std::max(height, minHeight) + spacing;
        m.bottoms[j] = bottom;
    }
    return m;
}

// Room for entries not drawn, as much as they take.
void skip(float height) {
    if (height > 0.0f)
        ImGui::Dummy(ImVec2(0.0f, height - ImGui::GetStyle().ItemSpacing.y));
}

// The `count` entries of an open list, each a bullet and its line, which
// shows at most `shownBytes` of `text` wrapped and is no lower than
// `minHeight`. Only the entries in view are drawn (all of them while the GUI
// logs the page); the others keep their room, so the page scrolls as if each
// were there.
void displayEntries(ImGuiID list, unsigned int count, float minHeight, size_t shownBytes,
                    const EntryText& text, const EntryLine& line) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImVec2 top = ImGui::GetCursorScreenPos();
    // The text starts where the bullet leaves it and wraps at the column's end.
    float textX = top.x + ImGui::GetFontSize() + style.FramePadding.x * 2.0f;
    float wrapWidth =
        std::max(ImGui::GetWindowPos().x + ImGui::GetContentRegionMax().x - textX, 1.0f);
    const std::vector<float>& bottoms =
        measure(list, count, wrapWidth, minHeight, shownBytes, text).bottoms;

    // In view: ending below the window's top, beginning above its bottom.
    unsigned int first = 0, end = count;
    if (!GImGui->LogEnabled) {
        float viewTop = ImGui::GetWindowPos().y - top.y;
        float viewBottom = viewTop + ImGui::GetWindowSize().y;
        auto from = bottoms.begin();
        first = unsigned(std::upper_bound(from, bottoms.end(), viewTop) - from);
        end = unsigned(std::lower_bound(from, bottoms.end(), viewBottom) - from);
        end = (viewBottom > 0.0f) ? std::min(end + 1, count) : 0;
        first = std::min(first, end);
    }
    skip(first > 0 ? bottoms[first - 1] : 0.0f);
    for (unsigned int j = first; j < end; j++) {
        ImGui::PushID(static_cast<int>(j));
        ImGui::Bullet();
        line(j);
        ImGui::PopID();
    }
    skip(bottoms.empty() ? 0.0f : bottoms.back() - (end > 0 ? bottoms[end - 1] : 0.0f));
}

// A tree node, closed at start and known by `id`, listing file names of a
// script.
void displayFileList(const char* id, const char* label, Script& script,
                     unsigned int (Script::*count)(), std::string (Script::*name)(unsigned int)) {
    unsigned int n = (script.*count)();
    if (!ImGui::TreeNode(id, label, n))
        return;
    auto text = [&](unsigned int j) { return (script.*name)(j); };
    displayEntries(ImGui::GetID(id), n, ImGui::GetFontSize(), std::string::npos, text,
                   [&](unsigned int j) { ImGui::TextWrapped("%s", text(j).c_str()); });
    ImGui::TreePop();
}

} // namespace

void Menu::display() {
    if (!visible)
        return;

    glm::ivec2 size = Window::getSize();
    ImVec2 windowSize(static_cast<float>(size.x), static_cast<float>(size.y));

    // Sized before it begins, so that this frame's layout has the new size.
    // The page stays behind every other window, also when it is clicked, and
    // takes no keyboard from them when it opens (Escape on the console's line).
    ImGui::SetNextWindowSize(windowSize, ImGuiCond_Always);
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
    if (!ImGui::Begin("Menu", nullptr, flags)) {
        ImGui::End();
        return;
    }
    ImGui::SetWindowPos(ImVec2(0, 0));
    // The backdrop: behind every other window, whichever opened or was
    // clicked since.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());

    displayTitle(windowSize.x, textColor);
    displayButtons();
    ImGui::Separator();
    displayScripts();

    if (!scriptsPassedOver.empty())
        ImGui::TextWrapped("%s", scriptsPassedOver.c_str());
    if (!searchStop.folder.empty()) {
        ImGui::TextWrapped("%s", searchNote().c_str());
    } else if (scripts.empty()) {
        ImGui::TextWrapped("Quillmoors built-in TombRaider-Script detection mechanism could not "
                           "find any suitable TR2/TR3 script files (called \"TOMBPC.DAT\") in "
                           "your PAK folder \"%s\"! Use the \"Select Level File\" Button to load "
                           "a single level without starting the entire game.",
                           RunTime::getPakDir().c_str());
    }

    ImGui::End();
}

// Where the search for scripts passed folders over: scripts there are not
// listed, and none found is no proof that there are none.
std::string Menu::searchNote() {
    std::string note = "The search for TR2/TR3 script files (called \"TOMBPC.DAT\") in your PAK "
                       "folder \"" +
                       RunTime::getPakDir() + "\" stopped at the folder \"" + searchStop.folder +
                       "\", " + searchStop.figure + ": a script in or past it is not listed.";
    if (scripts.empty())
        note += " Use the \"Select Level File\" Button to load a single level without starting "
                "the entire game.";
    return note;
}

// One row of three columns per script: picture, details, notes.
void Menu::displayScripts() {
    static float offsetsRight = -1.0f; // the column width the borders were placed for

    ImGui::Columns(3, "menuscripts", true);
    float right = ImGui::GetColumnOffset(3);
    if (right != offsetsRight) {
        placeColumnBorders(right);
        offsetsRight = right;
    }

    for (unsigned long i = 0; i < scripts.size(); i++) {
        ImGui::PushID(static_cast<int>(i));

        if (images.at(i) >= 0) {
            ImGui::Image(TextureManager::getBufferManager(images.at(i), TextureStorage::SYSTEM),
                         ImVec2(128, 128), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1),
                         ImVec4(0, 0, 0, 0));
        }
        ImGui::NextColumn();

        displayScriptDetails(i);
        ImGui::NextColumn();

        ImGui::TextWrapped("Real Gameplay not yet implemented!");
        ImGui::NextColumn();

        ImGui::PopID();
        if (i + 1 < scripts.size())
            ImGui::Separator();
    }
    ImGui::Columns(1);
}

void Menu::displayScriptDetails(unsigned long i) {
    Script& script = scripts.at(i);
    ImGui::TextWrapped("Language: %s", script.getLanguage().c_str());
    ImGui::TextWrapped("Description: %s", script.getDescription().c_str());

    if (ImGui::TreeNode("%d Levels", "%u Levels", script.levelCount())) {
        float buttonHeight = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2.0f;
        auto text = [&](unsigned int j) {
            return script.getLevelName(j) + " (" + script.getLevelFilename(j) + ")";
        };
        auto line = [&](unsigned int j) {
            std::string filename = script.getLevelFilename(j);
            ImGui::TextWrapped("%s (%s)", script.getLevelName(j).c_str(), filename.c_str());
            ImGui::SameLine();
            if (ImGui::Button("Play level"))
                playLevel(i, filename);
        };
        displayEntries(ImGui::GetID("%d Levels"), script.levelCount(), buttonHeight, formattedBytes,
                       text, line);
        ImGui::TreePop();
    }
    displayFileList("%d Cut-Scenes", "%u Cut-Scenes", script, &Script::cutsceneCount,
                    &Script::getCutsceneFilename);
    displayFileList("%d Videos", "%u Videos", script, &Script::videoCount,
                    &Script::getVideoFilename);
    displayFileList("%d Pictures", "%u Pictures", script, &Script::pictureCount,
                    &Script::getPictureFilename);
    displayFileList("%d Titles", "%u Titles", script, &Script::titleCount,
                    &Script::getTitleFilename);
}
