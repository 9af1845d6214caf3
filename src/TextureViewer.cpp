// The texture manager's sections of the debug window: textures of either
// storage, the level's tiles, the tile animations and the sprite sequences.

#include <imgui.h>

#include "Game.h"
#include "RunTime.h"
#include "Sprite.h"
#include "TextureManager.h"
#include "TextureViewer.h"
#include "World.h"

namespace {

const ImVec4 imageTint(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 imageBorder(0.0f, 0.0f, 0.0f, 0.0f);

ImVec2 pictureSize() {
    float side = ImGui::GetColumnWidth(-1) * 2 / 3;
    return ImVec2(side, side);
}

void picture(int slot, TextureStorage storage, ImVec2 uv0, ImVec2 uv1) {
    ImGui::Image(TextureManager::getBufferManager(slot, storage), pictureSize(), uv0, uv1,
                 imageTint, imageBorder);
}

// "+" and "-" step through 0..count-1 with wrap-around; true when pressed.
bool plusButton(const char* label, int& index, int count) {
    ImGui::SameLine();
    if (!ImGui::Button(label))
        return false;
    index = (index < count - 1) ? index + 1 : 0;
    return true;
}

bool minusButton(const char* label, int& index, int count) {
    ImGui::SameLine();
    if (!ImGui::Button(label))
        return false;
    index = (index > 0) ? index - 1 : count - 1;
    return true;
}

bool inRange(int index, int count) {
    return (index >= 0) && (index < count);
}

// A tile whose page is a loaded level texture; the level data names both.
void tilePicture(int tileIndex) {
    if (!inRange(tileIndex, TextureManager::numTiles()))
        return;
    TextureTile* tile = TextureManager::getTile(tileIndex);
    if ((tile->size() < 3) ||
        !inRange(tile->getTexture(), TextureManager::numTextures(TextureStorage::GAME)))
        return;
    glm::vec2 uv0 = tile->getUV(0);
    glm::vec2 uv1 = tile->getUV(2);
    picture(tile->getTexture(), TextureStorage::GAME, ImVec2(uv0.x, uv0.y), ImVec2(uv1.x, uv1.y));
}

// A sprite of the world, when its number and its page exist.
void spritePicture(World& world, long number) {
    if ((number < 0) || (static_cast<unsigned long>(number) >= world.sizeSprite()))
        return;
    Sprite* s = world.getSprite(static_cast<unsigned long>(number));
    if (!inRange(s->getTexture(), TextureManager::numTextures(TextureStorage::GAME)))
        return;
    glm::vec4 uv = s->getUVs();
    picture(s->getTexture(), TextureStorage::GAME, ImVec2(uv.x, uv.w), ImVec2(uv.z, uv.y));
}

// Animations step a given number of times a second at the current frame
// rate: true on the frame of a step, counting frames down in between.
bool stepDue(int& framesLeft, int stepsPerSecond) {
    if (framesLeft > 0) {
        framesLeft--;
        return false;
    }
    framesLeft = static_cast<int>(RunTime::getFPS() / stepsPerSecond);
    return true;
}

} // namespace

// Each section draws only while it is open; its controls keep their state
// from frame to frame.
void TextureViewer::display() {
    if (ImGui::CollapsingHeader("Texture Viewer"))
        displayTextures();
    if (ImGui::CollapsingHeader("Textile Viewer"))
        displayTiles();
    if (ImGui::CollapsingHeader("Animated Textile Viewer"))
        displayAnimatedTiles();
    if (ImGui::CollapsingHeader("Sprite Sequence Viewer"))
        displaySpriteSequences();
}

void TextureViewer::displayTextures() {
    static bool game = Game::isLoaded();
    static int index = 0;

    TextureStorage storage = game ? TextureStorage::GAME : TextureStorage::SYSTEM;
    int count = TextureManager::numTextures(storage);
    ImGui::SliderInt("##texslide", &index, 0, count - 1, "%.0f");
    plusButton("+##texplus", index, count);
    minusButton("-##texminus", index, count);

    if (TextureManager::numTextures(TextureStorage::GAME) < 1) {
        game = false;
    } else {
        ImGui::SameLine();
        ImGui::Checkbox("Game##texgame", &game);
    }

    storage = game ? TextureStorage::GAME : TextureStorage::SYSTEM;
    count = TextureManager::numTextures(storage);
    if (index >= count) {
        index = count - 1;
        if (index < 0) {
            game = false;
            index = 0;
        }
    }
    if (index < 0)
        index = 0;

    if (inRange(index, TextureManager::numTextures(storage)))
        picture(index, storage, ImVec2(0, 0), ImVec2(1, 1));
}

void TextureViewer::displayTiles() {
    if (TextureManager::numTiles() < 1) {
        ImGui::Text("No textiles are currently loaded...!");
    } else {
        static int index = 0;

        int count = TextureManager::numTiles();
        ImGui::PushItemWidth(ImGui::GetWindowWidth() * 0.5f);
        ImGui::SliderInt("##tileslide", &index, 0, count - 1, "%.0f");
        ImGui::PopItemWidth();
        plusButton("+##tileplus", index, count);
        minusButton("-##tileminus", index, count);

        if (!inRange(index, count))
            index = 0;

        tilePicture(index);
    }
}

void TextureViewer::displayAnimatedTiles() {
    if (TextureManager::numAnimatedTiles() < 1) {
        ImGui::Text("No animated textures are currently loaded...!");
        return;
    }
    // A list the level left empty has no first tile: -1 stands for it.
    auto first = [](int list) {
        return (TextureManager::numTilesInAnimation(list) == 0)
                   ? -1
                   : TextureManager::getFirstTileAnimation(list);
    };

    static int index = 0;
    static int tile = first(0);
    static int fr = 0;

    int count = TextureManager::numAnimatedTiles();
    bool changed = ImGui::SliderInt("##animslide", &index, 0, count - 1, "%.0f");
    changed |= plusButton("+##animplus", index, count);
    changed |= minusButton("-##animminus", index, count);
    if (changed && inRange(index, count))
        tile = first(index);

    if (!inRange(index, count)) {
        index = 0;
        tile = first(0);
    }

    ImGui::SameLine();
    if (TextureManager::numTilesInAnimation(index) == 0) {
        ImGui::Text("empty");
        return;
    }
    int next = TextureManager::getNextTileAnimation(index, tile);
    if (next == -1) {
        // The shown tile is not in the list, as after another level.
        index = 0;
        tile = first(0);
        next = tile;
    }
    if (tile < 0) {
        ImGui::Text("empty");
        return;
    }
    ImGui::Text("%d", tile);
    tilePicture(tile);
    if (stepDue(fr, 5))
        tile = next;
}

void TextureViewer::displaySpriteSequences() {
    World& world = getWorld();
    if (world.sizeSprite() == 0) {
        ImGui::Text("Please load a level containing sprites!");
        return;
    }
    if (world.sizeSpriteSequence() == 0) {
        ImGui::Text("empty");
        return;
    }
    static int index = 0;
    static int sprite = 0;
    static int fr = 0;

    int count = static_cast<int>(world.sizeSpriteSequence());
    if (ImGui::SliderInt("##spriteslide", &index, 0, count - 1, "%.0f"))
        sprite = 0;
    if (plusButton("+##spriteplus", index, count))
        sprite = 0;
    if (minusButton("-##spriteminus", index, count))
        sprite = 0;

    if (!inRange(index, count)) {
        index = 0;
        sprite = 0;
    }
    SpriteSequence* sequence = world.getSpriteSequence(static_cast<unsigned long>(index));
    int length = sequence->size();
    if (!inRange(sprite, length))
        sprite = 0;

    ImGui::SameLine();
    if (length < 1) {
        ImGui::Text("empty");
        return;
    }
    ImGui::Text("Sprite %d/%d", sprite + 1, length);
    // Start and length come from the level file: check both.
    spritePicture(world, static_cast<long>(sequence->getStart()) + sprite);
    if (stepDue(fr, 10))
        sprite = (sprite < length - 1) ? sprite + 1 : 0;
}
