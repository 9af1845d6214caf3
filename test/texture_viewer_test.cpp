/*
 * Tests TextureViewer::display by running it inside one GUI frame, reading what it logged as text
 * and collecting the textures its draw commands used. The tests that need no GL build tile lists
 * straight in TextureManager and check the empty-list messages and animated-tile stepping. The GL
 * tests add a white page, sprites and sprite sequences, or load real levels. TextureManager and
 * the world are global and shared by all tests, so the tests clear them before and after use.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "Game.h"
#include "Sprite.h"
#include "TextureManager.h"
#include "TextureViewer.h"
#include "World.h"
#include "support/FontWriter.h"
#include "support/GLTestContext.h"
#include "support/TestData.h"

namespace {

// Runs the viewers inside one GUI frame of a window tall enough for all four
// sections, every section open, and gives back what they wrote (the GUI's
// text log) and the textures of the pictures they drew.
class ViewerFrame {
public:
    ViewerFrame() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        unsigned char* pixels;
        int w, h;
        // Building the font atlas is needed before NewFrame will run; the pixels themselves are
        // never used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // The font's texture gets fontId's address as its ID so run() can leave font draw commands
        // out of pictures.
        io.Fonts->TexID = &fontId;
        logFile = dir.file("viewer.log");
    }
    ~ViewerFrame() { ImGui::DestroyContext(); }

    void run() {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280.0f, 4000.0f);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1200.0f, 3900.0f));
        ImGui::Begin("Engine");
        // Collapsing headers read their open state from the window's state storage, so storing 1
        // under each label's ID opens it ahead of display(). The ID is taken inside "Engine", so
        // it matches a header with that label drawn directly in that window.
        for (const char* section : {"Texture Viewer", "Textile Viewer", "Animated Textile Viewer",
                                    "Sprite Sequence Viewer"})
            ImGui::GetStateStorage()->SetInt(ImGui::GetID(section), 1);
        // ImGui's LogToFile appends to an existing file, so without this remove, text from earlier
        // runs would stay in the log. shows() would then find tiles from earlier frames of an
        // animation.
        std::remove(logFile.c_str());
        ImGui::LogToFile(-1, logFile.c_str());
        TextureViewer::display();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();

        // Read only after LogFinish has closed the file, so all logged text is in it.
        std::ifstream in(logFile);
        text = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

        pictures.clear();
        ImDrawData* data = ImGui::GetDrawData();
        // Draw data exists only after Render. A texture counts only if one of its commands drew
        // elements, and the set keeps each texture once.
        for (int l = 0; l < data->CmdListsCount; l++)
            for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer)
                if ((cmd.TextureId != &fontId) && (cmd.ElemCount > 0))
                    pictures.insert(cmd.TextureId);
    }

    bool shows(const std::string& s) const { return text.find(s) != std::string::npos; }

    bool drew(int slot, TextureStorage storage) const {
        // True when some draw command used exactly the handle TextureManager gives for this slot
        // and storage.
        return pictures.count(TextureManager::getBufferManager(slot, storage)) > 0;
    }

    std::string text;
    std::set<void*> pictures;

private:
    int fontId = 0;
    FontTempDir dir;
    std::string logFile;
};

const char* noTiles = "No textiles are currently loaded...!";
const char* noAnimations = "No animated textures are currently loaded...!";
const char* noSprites = "Please load a level containing sprites!";

// Each tile is a 16 by 16 quad on the given page, added to TextureManager's tile list.
void addTiles(int count, unsigned int page) {
    for (int i = 0; i < count; i++) {
        TextureTile* t = new TextureTile(0, page);
        t->add(TextureTileVertex(0, 0, 0, 0));
        t->add(TextureTileVertex(0, 16, 0, 0));
        t->add(TextureTileVertex(0, 16, 0, 16));
        t->add(TextureTileVertex(0, 0, 0, 16));
        TextureManager::addTile(t);
    }
}

} // namespace

// Empty lists need neither GL nor a level.
TEST(TextureViewer, EmptyListsShowTheirMessages) {
    // With both cleared, every list is empty, so each section shows its message and no texture is
    // touched; that is why no GL context is needed here.
    TextureManager::clear();
    getWorld().destroy();

    ViewerFrame frame;
    frame.run();
    EXPECT_TRUE(frame.shows("Texture Viewer")) << frame.text;
    EXPECT_TRUE(frame.shows(noTiles)) << frame.text;
    EXPECT_TRUE(frame.shows(noAnimations)) << frame.text;
    EXPECT_TRUE(frame.shows(noSprites)) << frame.text;
    EXPECT_FALSE(frame.shows("Game")) << frame.text; // no level textures: no checkbox
}

TEST(TextureViewer, AnimationsStepAndSurviveEmptyOrForeignLists) {
    TextureManager::clear();
    ViewerFrame frame;

    // (4, 9, 12) plays 4, 9, 12, 4: one step a frame while the frame rate is 0.
    addTiles(13, 0);
    for (int tile : {4, 9, 12})
        TextureManager::addAnimatedTile(0, tile);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; i++) {
        frame.run();
        EXPECT_FALSE(frame.shows(noTiles));
        shown.push_back(frame.text);
    }
    // The number must follow a space and end a line, so tile 4 (" 4\n") does not match " 14\n" or
    // " 40\n".
    auto showsTile = [](const std::string& text, int tile) {
        return text.find(" " + std::to_string(tile) + "\n") != std::string::npos;
    };
    EXPECT_TRUE(showsTile(shown[0], 4)) << shown[0];
    EXPECT_TRUE(showsTile(shown[1], 9)) << shown[1];
    EXPECT_TRUE(showsTile(shown[2], 12)) << shown[2];
    EXPECT_TRUE(showsTile(shown[3], 4)) << shown[3];

    // A list the level left empty (list 0 here, 1 holds a tile) shows "empty".
    TextureManager::clear();
    addTiles(4, 0);
    // Only list 1 gets a tile, so list 0 exists but is empty.
    TextureManager::addAnimatedTile(1, 3);
    for (int i = 0; i < 3; i++) {
        frame.run();
        EXPECT_TRUE(frame.shows("empty")) << frame.text;
    }

    // Tile numbers past the tile list and pages that are not loaded are
    // shown as numbers without a picture.
    TextureManager::clear();
    addTiles(2, 7);
    TextureManager::addAnimatedTile(0, 50);
    TextureManager::addAnimatedTile(0, 1);
    // The shown tile is not in the new list: it restarts at its first tile,
    // which stays for one more step.
    for (int tile : {50, 50, 1, 50}) {
        frame.run();
        EXPECT_TRUE(showsTile(frame.text, tile)) << frame.text;
    }
    EXPECT_TRUE(frame.pictures.empty());
    TextureManager::clear();
}

class TextureViewerGL : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        TextureManager::clear();
        getWorld().destroy();
    }
    void TearDown() override {
        TextureManager::clear();
        getWorld().destroy();
    }

    static void addPage() {
        // One 256 by 256 RGBA page with every byte 255, loaded into the GAME storage.
        std::vector<unsigned char> page(256 * 256 * 4, 255);
        TextureManager::loadBufferSlot(page.data(), 256, 256, ColorMode::RGBA, 32,
                                       TextureStorage::GAME, -1, true);
    }
    static void addSprites(int count) {
        for (int i = 0; i < count; i++)
            getWorld().addSprite(new Sprite(0, 16 * i, 0, 16 << 8, 16 << 8));
    }
};

TEST_F(TextureViewerGL, TexturesAndTilesShowTheirPictures) {
    ViewerFrame frame;
    frame.run();
    // The system storage is drawn even when no level is loaded.
    EXPECT_TRUE(frame.drew(0, TextureStorage::SYSTEM)); // no level: system slot 0
    EXPECT_FALSE(frame.shows("Game"));

    addPage();
    addTiles(3, 0);
    frame.run();
    EXPECT_TRUE(frame.shows("Game")) << frame.text;
    EXPECT_TRUE(frame.drew(0, TextureStorage::SYSTEM)); // still the system storage
    EXPECT_TRUE(frame.drew(0, TextureStorage::GAME));   // tile 0 on page 0
    EXPECT_FALSE(frame.shows(noTiles));
}

TEST_F(TextureViewerGL, SpriteSequencesCycleAndSurviveBrokenSequences) {
    ViewerFrame frame;
    addPage();
    addSprites(3);
    // With sprites 0 to 2 in the sequence, the counter wraps after 3/3, so the fourth frame shows
    // "Sprite 1/3" again.
    getWorld().addSpriteSequence(new SpriteSequence(7, 0, 3));

    const char* counters[] = {"Sprite 1/3", "Sprite 2/3", "Sprite 3/3", "Sprite 1/3"};
    for (const char* counter : counters) {
        frame.run();
        EXPECT_TRUE(frame.shows(counter)) << counter << "\n" << frame.text;
        EXPECT_TRUE(frame.drew(0, TextureStorage::GAME));
    }

    // In every broken case the GAME page added above stays loaded, so drew() being false means the
    // viewer chose not to draw, not that the page is gone.
    struct Case {
        const char* what;
        int sequenceStart, sequenceLength; // length -1: no sequence at all
        const char* shows;
    } cases[] = {
        {"zero-length sequence", 0, 0, "empty"},
        {"no sequence", 0, -1, "empty"},
        {"sequence past the sprite list", 5, 2, "Sprite 1/2"},
    };
    for (const Case& c : cases) {
        // Drops the sprites and the sequence of the step before; the 3 sprites are then added
        // again.
        getWorld().destroy();
        addSprites(3);
        if (c.sequenceLength >= 0)
            getWorld().addSpriteSequence(new SpriteSequence(7, c.sequenceStart, c.sequenceLength));
        frame.run();
        EXPECT_TRUE(frame.shows(c.shows)) << c.what << "\n" << frame.text;
        EXPECT_FALSE(frame.drew(0, TextureStorage::GAME)) << c.what;
    }

    // With no sprites at all, the viewer asks for a level instead of showing an empty sequence.
    getWorld().destroy();
    frame.run();
    EXPECT_TRUE(frame.shows(noSprites));
}

TEST_F(TextureViewerGL, RealLevelsFillEveryViewer) {
    for (const char* level : {"tr1/LEVEL2_DEMO.PHD", "tr2/WALL.TR2", "tr3/JUNGLE.TR2"}) {
        QUILLMOOR_REQUIRE_TEST_DATA(path, level);
        ASSERT_EQ(Game::loadLevel(path), 0) << level;

        ViewerFrame frame;
        // Twelve frames step animations and sequences through many states, and every one of them
        // must still show tiles and a sprite.
        for (int i = 0; i < 12; i++) {
            frame.run();
            EXPECT_FALSE(frame.shows(noTiles)) << level;
            EXPECT_FALSE(frame.shows(noSprites)) << level;
            EXPECT_TRUE(frame.shows("Sprite ")) << level << "\n" << frame.text;
            EXPECT_GE(frame.pictures.size(), 2u) << level; // a tile and a sprite at least
        }
        // Frees the level before the next one is loaded; TearDown clears what is left after the
        // last level.
        Game::destroy();
    }
}
