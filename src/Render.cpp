#include "Render.h"

#include <algorithm>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "Camera.h"
#include "Entity.h"
#include "Log.h"
#include "Menu.h"
#include "Room.h"
#include "StaticMesh.h"
#include "World.h"
#include "imgui.h"
#include "settingSwitches.h"
#include "system/Font.h"
#include "system/Shader.h"
#include "system/Window.h"

RenderMode Render::mode = Splash;
std::vector<Room*> Render::roomList;
bool Render::displayViewFrustum = false;

// Portal budget of one frame's room walk.
static const int roomListBudget = 10;

// A level may name rooms it does not have; that is said once per level.
static bool badRoomReported = false;

namespace {

// The world's entities by the room they stand in, each room's in world order,
// so that a frame touches only the entities of the rooms it draws. Made again
// whenever the world's entity count is not the one it was made for, and on
// every clearRoomList (a level loaded or emptied).
class EntitiesByRoom {
public:
    void forget() { indexed = false; }

    // The entities standing in room `room`, as indices into the world's list.
    template <typename Draw> void forEachIn(World& world, int room, Draw draw) {
        if (!indexed || (entries.size() != world.sizeEntity()))
            index(world);
        auto first = std::lower_bound(entries.begin(), entries.end(), Entry{room, 0});
        for (auto it = first; (it != entries.end()) && (it->room == room); ++it)
            draw(world.getEntity(it->entity));
    }

private:
    struct Entry {
        int room;
        unsigned long entity;
        bool operator<(const Entry& o) const {
            return (room != o.room) ? (room < o.room) : (entity < o.entity);
        }
    };

    void index(World& world) {
        entries.clear();
        entries.reserve(world.sizeEntity());
        for (unsigned long i = 0; i < world.sizeEntity(); i++)
            entries.push_back({world.getEntity(i)->getRoom(), i});
        std::sort(entries.begin(), entries.end());
        indexed = true;
    }

    std::vector<Entry> entries;
    bool indexed = false;
};

EntitiesByRoom entitiesByRoom;

// Where each of the world's rooms stands in the room list, so a portal's room
// is found there at once: a room counts as listed only where the list really
// holds it at that place, whoever emptied the list since.
std::vector<size_t> listedAt;

bool isListed(unsigned long room, Room* r) {
    return (room < listedAt.size()) && (listedAt[room] < Render::roomList.size()) &&
           (Render::roomList[listedAt[room]] == r);
}

void addToList(unsigned long room, Room* r) {
    listedAt[room] = Render::roomList.size();
    Render::roomList.push_back(r);
}

} // namespace

static void reportBadRoom(int index, int from) {
    if (badRoomReported)
        return;
    badRoomReported = true;
    if (from >= 0)
        Log::get(LOG_DEBUG) << "Render: portal of room " << from << " leads to room " << index
                            << ", which does not exist; skipped" << '\n';
    else
        Log::get(LOG_DEBUG) << "Render: room " << index << " does not exist; skipped" << '\n';
}

void Render::display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (mode == Splash) {
        glm::ivec2 size = Window::getSize();
        drawTexture(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y),
                    glm::vec4(1.0f, 1.0f, 1.0f, 1.0f), 1, TextureStorage::SYSTEM);
        return;
    }

    glPolygonMode(GL_FRONT_AND_BACK, (mode == Wireframe) ? GL_LINE : GL_FILL);

    // A walk that found no memory (a frame dropped part-way) is made again in
    // the next frame, moved or not.
    static bool walkUnfinished = false;
    bool moved = Camera::update();
    if (moved || walkUnfinished) {
        walkUnfinished = true;
        // The camera is told the room it is in, so the overlay shows it and
        // the walk starts there.
        int room = findRoom(Camera::getPosition());
        Camera::setRoom(room);
        roomList.clear(); // keeps the capacity, so rebuilding does not allocate
        buildRoomList(room, roomListBudget);
        walkUnfinished = false;
    }

    glm::mat4 VP = Camera::getProjectionMatrix() * Camera::getViewMatrix();
    World& world = getWorld();
    for (auto it = roomList.rbegin(); it != roomList.rend(); ++it) {
        Room* room = *it;
        room->display(VP);
        entitiesByRoom.forEachIn(world, room->getIndex(),
                                 [&VP](Entity* entity) { entity->display(VP); });
    }

    if (displayViewFrustum)
        Camera::displayFrustum(VP);

    if (mode == Wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

int Render::findRoom(glm::vec3 position) {
    World& world = getWorld();
    for (unsigned long i = 0; i < world.sizeRoom(); i++) {
        if (world.getRoom(i)->getBoundingBox().inBox(position))
            return static_cast<int>(i);
    }
    return -1;
}

void Render::clearRoomList() {
    roomList.clear();
    entitiesByRoom.forget();
    badRoomReported = false;
}

void Render::buildRoomList(int room, int budget) {
    World& world = getWorld();
    unsigned long rooms = world.sizeRoom();

    // No room is listed twice, so this is the most the list can hold.
    if (roomList.capacity() < rooms)
        roomList.reserve(rooms);
    if (listedAt.size() < rooms)
        listedAt.resize(rooms);

    if (room < -1) {
        buildRoomList(findRoom(Camera::getPosition()), budget);
        return;
    }

    if (room == -1) {
        for (unsigned long i = 0; i < rooms; i++) {
            Room* r = world.getRoom(i);
            if (Camera::boxInFrustum(r->getBoundingBox()))
                addToList(i, r);
        }
        return;
    }

    if (static_cast<unsigned long>(room) >= rooms) {
        reportBadRoom(room, -1);
        return;
    }

    Room* r = world.getRoom(static_cast<unsigned long>(room));
    if (!Camera::boxInFrustum(r->getBoundingBox()))
        return;
    addToList(static_cast<unsigned long>(room), r);

    for (unsigned long p = 0; p < r->sizePortals(); p++) {
        int adjoining = r->getPortal(p).getAdjoiningRoom();
        if ((adjoining < 0) || (static_cast<unsigned long>(adjoining) >= rooms)) {
            reportBadRoom(adjoining, room);
            continue;
        }
        Room* next = world.getRoom(static_cast<unsigned long>(adjoining));
        if (isListed(static_cast<unsigned long>(adjoining), next))
            continue;
        if (budget > 0) {
            budget--;
            buildRoomList(adjoining, budget);
        }
    }
}

void Render::setMode(RenderMode m) {
    mode = m;
}

void Render::drawTexture(float x, float y, float w, float h, glm::vec4 color, unsigned int texture,
                         TextureStorage s) {
    static ShaderBuffer vert, uv;

    glm::vec2 positions[6] = {
        glm::vec2(x, y + h), glm::vec2(x + w, y + h), glm::vec2(x, y),
        glm::vec2(x + w, y), glm::vec2(x, y),         glm::vec2(x + w, y + h),
    };
    static glm::vec2 coords[6] = {
        glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 0.0f),
        glm::vec2(1.0f, 0.0f), glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 1.0f),
    };
    vert.bufferData(6, sizeof(glm::vec2), positions);
    uv.bufferData(6, sizeof(glm::vec2), coords);

    Shader::drawGL(vert, uv, color, texture, s, GL_TRIANGLES, nullptr, Shader::textShader);
}

namespace {

void modeCombo() {
    static const char* modeStrings[] = {"Splash", "Texture", "Wireframe", "Solid"};
    static const RenderMode modeOfItem[] = {Splash, Texture, Wireframe, Solid};

    int item = 0;
    if (Render::mode == Texture)
        item = 1;
    else if (Render::mode == Wireframe)
        item = 2;
    else if (Render::mode == Solid)
        item = 3;
    if (ImGui::Combo("Render Mode##render", &item, modeStrings, 4) && (item >= 0) && (item < 4))
        Render::mode = modeOfItem[item];
}

void cameraSwitches() {
    ImGui::Separator();
    ImGui::TextUnformatted("Camera:");
    settingCheckbox(
        {"Update Frustum##render", Camera::getUpdateViewFrustum, Camera::setUpdateViewFrustum});
    ImGui::SameLine();
    ImGui::Checkbox("Show Frustum##render", &Render::displayViewFrustum);
    ImGui::SameLine();
    settingCheckbox({"Overlay", Camera::getShowOverlay, Camera::setShowOverlay});
    if (ImGui::Button("Reset Room ID"))
        Camera::setRoom(-1);
}

void boundingBoxSwitches() {
    ImGui::Separator();
    ImGui::TextUnformatted("Bounding Boxes:");
    settingCheckboxRow({
        {"Room##bbox", Room::getShowBoundingBox, Room::setShowBoundingBox},
        {"StaticMesh##bbox", StaticMesh::getShowBoundingBox, StaticMesh::setShowBoundingBox},
        {"Font##bbox", Font::getShowFontBox, Font::setShowFontBox},
    });
}

void renderableSwitches() {
    ImGui::Separator();
    ImGui::TextUnformatted("Renderable Objects:");
    ImGui::TextUnformatted("Room: ");
    ImGui::SameLine();
    settingCheckboxRow({
        {"Geometry##renderroom", Room::getShowRoomGeometry, Room::setShowRoomGeometry},
        {"Models##renderroom", Room::getShowRoomModels, Room::setShowRoomModels},
        {"Sprites##renderroom", Room::getShowRoomSprites, Room::setShowRoomSprites},
    });

    ImGui::TextUnformatted("Entity: ");
    ImGui::SameLine();
    settingCheckboxRow({
        {"Sprites##renderentity", Entity::getShowEntitySprites, Entity::setShowEntitySprites},
        {"Meshes##renderentity", Entity::getShowEntityMeshes, Entity::setShowEntityMeshes},
        {"Models##renderentity", Entity::getShowEntityModels, Entity::setShowEntityModels},
    });
}

void newSplashAndMenuButtons() {
    ImGui::Separator();
    if (ImGui::Button("New Splash##render"))
        TextureManager::initializeSplash();
    ImGui::SameLine();
    if (ImGui::Button("New Menu##render"))
        Menu::initialize();
}

} // namespace

void Render::displayUI() {
    if (!ImGui::CollapsingHeader("Render Settings##render"))
        return;

    modeCombo();
    cameraSwitches();
    boundingBoxSwitches();
    renderableSwitches();
    newSplashAndMenuButtons();
}
