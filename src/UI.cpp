#include "UI.h"

#include <cstddef>
#include <new>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "ActionRouter.h"
#include "Camera.h"
#include "Console.h"
#include "Game.h"
#include "GuiSettingsFile.h"
#include "GuiWindowFit.h"
#include "GuiInputQueue.h"
#include "Log.h"
#include "Menu.h"
#include "Render.h"
#include "RunTime.h"
#include "SkeletalModel.h"
#include "SoundManager.h"
#include "TextureManager.h"
#include "TextureViewer.h"
#include "World.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "system/Shader.h"
#include "system/Window.h"
#include "utils/WriteQueue.h"
#include "utils/memoryReserve.h"
#include "utils/safeWrite.h"
#include "utils/time.h"

bool UI::visible = false;
int UI::fontTex = -1;
std::string UI::iniFilename;
std::string UI::logFilename;
std::list<UI::KeyEvent> UI::keyboardEvents;
bool UI::clickReached = false;
std::list<UI::MotionEvent> UI::motionEvents;
bool UI::metaKeyIsActive = false;

namespace {

// The GUI library's memory comes from operator new, never a null pointer
// that it would write through, and never an exception through it: the memory
// reserve serves a refusal, and with none left the program ends. Set before
// any context exists.
void* guiAllocate(size_t size, void*) {
    NoUnwindScope library;
    return ::operator new(size);
}

void guiFree(void* memory, void*) {
    ::operator delete(memory);
}

struct GuiAllocator {
    GuiAllocator() { ImGui::SetAllocatorFunctions(guiAllocate, guiFree); }
} guiAllocator;

GuiInputQueue guiInput;

// The GUI's frame of this turn of the main loop has begun and may be built.
bool guiFrameBegun = false;

// The GUI's vertex streams are bound for drawing.
bool guiBuffersBound = false;

// The keys the GUI reads, by its own names: editing keys (some of which may
// move the keyboard focus to a field), and the letters of its Ctrl shortcuts.
enum class GuiKeyKind { Editing, FocusEditing, Shortcut };
const struct {
    ImGuiKey_ gui;
    KeyboardButton key;
    GuiKeyKind kind;
} guiKeys[] = {
    {ImGuiKey_Tab, KeyTab, GuiKeyKind::FocusEditing},
    {ImGuiKey_LeftArrow, KeyLeft, GuiKeyKind::Editing},
    {ImGuiKey_RightArrow, KeyRight, GuiKeyKind::Editing},
    {ImGuiKey_UpArrow, KeyUp, GuiKeyKind::Editing},
    {ImGuiKey_DownArrow, KeyDown, GuiKeyKind::Editing},
    {ImGuiKey_Home, KeyHome, GuiKeyKind::Editing},
    {ImGuiKey_End, KeyEnd, GuiKeyKind::Editing},
    {ImGuiKey_Delete, KeyDel, GuiKeyKind::Editing},
    {ImGuiKey_Backspace, KeyBackspace, GuiKeyKind::Editing},
    {ImGuiKey_Enter, KeyEnter, GuiKeyKind::FocusEditing},
    {ImGuiKey_Escape, KeyEscape, GuiKeyKind::FocusEditing},
    {ImGuiKey_A, KeyA, GuiKeyKind::Shortcut},
    {ImGuiKey_C, KeyC, GuiKeyKind::Shortcut},
    {ImGuiKey_V, KeyV, GuiKeyKind::Shortcut},
    {ImGuiKey_X, KeyX, GuiKeyKind::Shortcut},
    {ImGuiKey_Y, KeyY, GuiKeyKind::Shortcut},
    {ImGuiKey_Z, KeyZ, GuiKeyKind::Shortcut},
};

// Tells the queue which of our key codes the GUI reads.
void describeGuiKeys() {
    static bool described = false;
    if (described)
        return;
    described = true;
    for (const auto& k : guiKeys) {
        if (k.kind == GuiKeyKind::Editing)
            guiInput.setEditingKey(k.key);
        else if (k.kind == GuiKeyKind::FocusEditing)
            guiInput.setFocusEditingKey(k.key);
        else
            guiInput.setShortcutKey(k.key);
    }
    guiInput.setCtrlKey(KeyLeftCtrl);
    guiInput.setCtrlKey(KeyRightCtrl);
    guiInput.setShiftKey(KeyLeftShift);
    guiInput.setShiftKey(KeyRightShift);
    guiInput.setKeySink(&UI::keyReachedGUI);
    guiInput.setFocusCheck(&UI::keyWouldToggle);
    guiInput.setFieldTakesKeyboard(&Console::lineTakingKeyboard);
    guiInput.setButtonSink(&UI::buttonReachedGUI);
}

// The GUI library of this generation needs an explicit context; it is made on
// first use so that input can be handed to the GUI from the start.
ImGuiIO& guiIO() {
    if (ImGui::GetCurrentContext() == nullptr)
        ImGui::CreateContext();
    describeGuiKeys();
    return ImGui::GetIO();
}

ActionRouter actions(&Game::handleAction);
FrameClock guiClock;

GuiLayers layersShown() {
    GuiLayers shown;
    shown.debug = UI::isVisible();
    shown.console = Console::isVisible();
    shown.menu = Menu::isVisible();
    return shown;
}

bool layerShown() {
    return layersShown().any();
}

// While no layer is shown, every layer key opens one.
bool opensALayer(KeyboardButton key) {
    return keyMatches(key, ActionMenu) || keyMatches(key, ActionDebug) ||
           keyMatches(key, ActionConsole);
}

bool opensALayerByCode(int key) {
    return opensALayer(static_cast<KeyboardButton>(key));
}

// Shift, Ctrl, Alt and AltGr (the right Alt key), followed press by press in
// the order the GUI gets them.
const KeyboardButton modifierKeys[] = {KeyLeftShift, KeyRightShift, KeyLeftCtrl,
                                       KeyRightCtrl, KeyLeftAlt,    KeyRightAlt};
const size_t modifierCount = sizeof(modifierKeys) / sizeof(modifierKeys[0]);
bool modifierDown[modifierCount] = {false};

// Whether a modifier is held once this transition has reached the GUI.
bool modifierHeldWith(KeyboardButton key, bool pressed) {
    bool held = false;
    for (size_t i = 0; i < modifierCount; i++)
        held = held || ((key == modifierKeys[i]) ? pressed : modifierDown[i]);
    return held;
}

void followModifiers(KeyboardButton key, bool pressed) {
    for (size_t i = 0; i < modifierCount; i++) {
        if (key == modifierKeys[i])
            modifierDown[i] = pressed;
    }
}

bool isSystemKey(KeyboardButton key) {
    return (key == KeyLeftGui) || (key == KeyRightGui);
}

// Who holds the keyboard as a key reaches the GUI: the item active now. The
// GUI's own answer (WantCaptureKeyboard) dates from the start of the last
// frame, before a field that let go of the keyboard in it did so.
KeyboardFocus keyboardFocus() {
    const ImGuiContext& g = *GImGui;
    if (Console::lineHasKeyboard())
        return KeyboardFocus::ConsoleLine;
    if (g.ActiveId == 0)
        return KeyboardFocus::None;
    if (g.ActiveId == g.InputTextState.ID)
        return KeyboardFocus::TextField;
    return KeyboardFocus::OtherItem;
}

// What the key toggles, after the toggles of the keys queued before it.
GuiLayers toggledBy(const UI::KeyEvent& event, const std::list<UI::KeyEvent>& queued) {
    LayersAhead ahead{layersShown(), keyboardFocus()};
    for (const UI::KeyEvent& e : queued)
        ahead.take(e.toggled);
    KeyContext context;
    context.systemKeyHeld = event.systemKeyHeld;
    context.modifierHeld = event.modifierHeld;
    context.focus = ahead.focus;
    return GuiLayers::toggledBy(event.key, event.pressed, context, ahead.shown);
}

// The first event of a frame (or its end, when there is none) hands on what
// waited for this frame.
void beginEvents() {
    if (!actions.beginFrame())
        return;
    guiIO();
    guiInput.nextFrame();
}

const char* getClipboardText(void*) {
    return Window::getClipboard();
}

void setClipboardText(void*, const char* text) {
    Window::setClipboard(text);
}

void applyStyle() {
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(2, 2);
    style.WindowRounding = 9;
    style.FramePadding = ImVec2(2, 1);
    style.ItemSpacing = ImVec2(2, 2);
    style.ItemInnerSpacing = ImVec2(1, 1);
    style.TouchExtraPadding = ImVec2(0, 0);
    style.IndentSpacing = 3;
    style.ScrollbarSize = 10;

    // Where the library merged colours, the first of the merged ones is used:
    // combo boxes and tooltips share PopupBg (the combo colour), check boxes
    // use the frame colours and the column lines are separators. Close buttons
    // have no colours of their own in this library.
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = ImVec4(0.9f, 0.9f, 0.9f, 1.0f);
    c[ImGuiCol_WindowBg] = ImVec4(0.0f, 0.0f, 0.0f, 1.0f);
    c[ImGuiCol_Border] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    c[ImGuiCol_BorderShadow] = ImVec4(0.0f, 0.0f, 0.0f, 0.6f);
    c[ImGuiCol_FrameBg] = ImVec4(0.8f, 0.8f, 0.8f, 0.3f);
    c[ImGuiCol_TitleBg] = ImVec4(0.5f, 0.7f, 1.0f, 0.45f);
    c[ImGuiCol_TitleBgCollapsed] = ImVec4(0.4f, 0.65f, 1.0f, 0.2f);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0.4f, 0.65f, 1.0f, 0.15f);
    c[ImGuiCol_ScrollbarGrab] = ImVec4(0.4f, 0.65f, 1.0f, 0.3f);
    c[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.4f, 0.65f, 1.0f, 0.4f);
    c[ImGuiCol_ScrollbarGrabActive] = ImVec4(1.0f, 0.16f, 0.16f, 0.4f);
    c[ImGuiCol_PopupBg] = ImVec4(0.2f, 0.2f, 0.2f, 0.99f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(1.0f, 0.4f, 0.4f, 0.45f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.65f, 0.5f, 0.5f, 0.55f);
    c[ImGuiCol_CheckMark] = ImVec4(0.9f, 0.9f, 0.9f, 0.5f);
    c[ImGuiCol_SliderGrab] = ImVec4(1.0f, 1.0f, 1.0f, 0.3f);
    c[ImGuiCol_SliderGrabActive] = ImVec4(1.0f, 0.2f, 0.22f, 1.0f);
    c[ImGuiCol_Button] = ImVec4(1.0f, 0.2f, 0.2f, 0.6f);
    c[ImGuiCol_ButtonHovered] = ImVec4(1.0f, 0.2f, 0.18f, 1.0f);
    c[ImGuiCol_ButtonActive] = ImVec4(1.0f, 0.0f, 0.0f, 1.0f);
    c[ImGuiCol_Header] = ImVec4(0.21f, 0.54f, 1.0f, 0.45f);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.22f, 0.56f, 1.0f, 0.8f);
    c[ImGuiCol_HeaderActive] = ImVec4(0.0f, 0.31f, 1.0f, 1.0f);
    c[ImGuiCol_Separator] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    c[ImGuiCol_SeparatorHovered] = ImVec4(0.6f, 0.4f, 0.4f, 1.0f);
    c[ImGuiCol_SeparatorActive] = ImVec4(0.8f, 0.5f, 0.5f, 1.0f);
    c[ImGuiCol_ResizeGrip] = ImVec4(1.0f, 1.0f, 1.0f, 0.3f);
    c[ImGuiCol_ResizeGripHovered] = ImVec4(1.0f, 1.0f, 1.0f, 0.6f);
    c[ImGuiCol_ResizeGripActive] = ImVec4(1.0f, 1.0f, 1.0f, 0.9f);
    c[ImGuiCol_PlotLines] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    c[ImGuiCol_PlotLinesHovered] = ImVec4(0.9f, 0.7f, 0.0f, 1.0f);
    c[ImGuiCol_PlotHistogram] = ImVec4(0.9f, 0.7f, 0.0f, 1.0f);
    c[ImGuiCol_PlotHistogramHovered] = ImVec4(1.0f, 0.6f, 0.0f, 1.0f);
    c[ImGuiCol_TextSelectedBg] = ImVec4(0.0f, 0.0f, 1.0f, 0.35f);
}

GuiWindowFit windowFit;

} // namespace

int UI::initialize() {
    iniFilename = RunTime::getBaseDir() + "/imgui.ini";
    logFilename = RunTime::getBaseDir() + "/imgui_log.txt";

    ImGuiIO& io = guiIO();
    glm::ivec2 size = Window::getSize();
    io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
    io.DeltaTime = 1.0f / 60.0f;
    // Both files are read and written by the program itself, never through a
    // link and with every write checked; without a file name of its own the
    // GUI library opens none.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    removeUnfinishedWrites(iniFilename);
    GuiSettingsFile::load(iniFilename);
    Console::setLogFile(logFilename);
    // The renderer honours each draw call's vertex offset, so a draw list may
    // hold more vertices than 16-bit indices reach.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

    for (const auto& k : guiKeys)
        io.KeyMap[k.gui] = k.key;

    // Copy and paste go through the window's clipboard; the window learns
    // where text is typed, to place an input method's candidate window there.
    io.GetClipboardTextFn = getClipboardText;
    io.SetClipboardTextFn = setClipboardText;
    io.ImeSetInputScreenPosFn = Window::inputPositionCallback;
    Window::setTextStartCheck(&opensALayer);

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    fontTex = TextureManager::loadBufferSlot(pixels, static_cast<unsigned int>(width),
                                             static_cast<unsigned int>(height), ColorMode::RGBA, 32,
                                             TextureStorage::SYSTEM, -1, true);
    io.Fonts->TexID = TextureManager::getBufferManager(fontTex, TextureStorage::SYSTEM);

    applyStyle();
    return 0;
}

void UI::shutdown() {
    // Writes the window-settings file a last time and releases the GUI, also
    // when the file finds no memory.
    if (ImGui::GetCurrentContext() != nullptr) {
        OwnCatchScope ownCatch;
        try {
            GuiSettingsFile::save(iniFilename, &windowFit);
        } catch (std::bad_alloc&) {
            Log::outOfMemory(LOG_ERROR, {"Out of memory saving \"", iniFilename.c_str(), "\"!"});
        }
        ImGui::DestroyContext();
    }
}

void UI::setSize(glm::ivec2 size) {
    guiIO().DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
}

// ----------------------------------------------------------------------------
// Input routing

void UI::handleKeyboard(KeyboardButton key, bool pressed) {
    beginEvents();
    guiInput.key(key, pressed);
}

UI::KeyEvent UI::judgeKey(KeyboardButton key, bool pressed) {
    guiIO();
    bool systemKeyHeld = isSystemKey(key) ? pressed : metaKeyIsActive;
    KeyEvent event{key, pressed, systemKeyHeld, modifierHeldWith(key, pressed), GuiLayers()};
    event.toggled = toggledBy(event, keyboardEvents);
    return event;
}

bool UI::keyWouldToggle(int key) {
    return judgeKey(static_cast<KeyboardButton>(key), true).toggled.any();
}

bool UI::keyReachedGUI(int code, bool pressed) {
    KeyboardButton key = static_cast<KeyboardButton>(code);
    KeyEvent event = judgeKey(key, pressed);
    // Queued first: a key that finds no memory here has changed nothing, and
    // the GUI's queue offers it again.
    keyboardEvents.push_back(event);
    if (isSystemKey(key))
        metaKeyIsActive = pressed;
    followModifiers(key, pressed);

    // A press that toggles a layer (see eventsFinished) moves the keyboard
    // focus.
    return event.toggled.any();
}

void UI::buttonReachedGUI(int, bool) {
    clickReached = true;
}

void UI::handleText(char* text, bool editing) {
    beginEvents();
    if (editing || (text == nullptr))
        return;
    // Characters past the GUI's 16-bit range arrive as U+FFFD.
    guiInput.characters(text);
}

void UI::handleMouseClick(unsigned int x, unsigned int y, KeyboardButton button, bool released) {
    beginEvents();
    int index = -1;
    switch (button) {
    case KeyLeftMouse:
        index = 0;
        break;
    case KeyRightMouse:
        index = 1;
        break;
    case KeyMiddleMouse:
        index = 2;
        break;
    case KeyFourthMouse:
        index = 3;
        break;
    case KeyFifthMouse:
        index = 4;
        break;
    default:
        break;
    }
    if (index >= 0)
        guiInput.mouseButton(index, !released, static_cast<float>(x), static_cast<float>(y));
    else
        guiInput.mousePosition(static_cast<float>(x), static_cast<float>(y));
}

void UI::handleMouseMotion(int xrel, int yrel, int xabs, int yabs) {
    beginEvents();
    guiInput.mousePosition(static_cast<float>(xabs), static_cast<float>(yabs));
    motionEvents.push_back({xrel, yrel, xabs, yabs});
}

void UI::handleMouseScroll(int xrel, int yrel) {
    (void)xrel;
    beginEvents();
    guiIO().MouseWheel += static_cast<float>(yrel);
}

void UI::handleControllerAxis(float value, KeyboardButton axis) {
    beginEvents();
    Game::handleControllerAxis(value, axis);
}

void UI::handleControllerButton(KeyboardButton button, bool released) {
    beginEvents();
    if (visible || Console::isVisible())
        return;

    if (Menu::isVisible()) {
        switch (button) {
        case KeyControllerA:
            handleKeyboard(KeyEnter, !released);
            break;
        case KeyControllerDpadUp:
            handleKeyboard(KeyUp, !released);
            break;
        case KeyControllerDpadDown:
            handleKeyboard(KeyDown, !released);
            break;
        case KeyControllerDpadLeft:
            handleKeyboard(KeyLeft, !released);
            break;
        case KeyControllerDpadRight:
            handleKeyboard(KeyRight, !released);
            break;
        case KeyControllerStart:
            if (!released)
                Menu::setVisible(false);
            break;
        default:
            break;
        }
        return;
    }

    ActionEvents action = ActionEventCount;
    switch (button) {
    case KeyControllerA:
        action = ActionJump;
        break;
    case KeyControllerB:
        action = ActionCrouch;
        break;
    case KeyControllerX:
        action = ActionUse;
        break;
    case KeyControllerY:
        action = ActionHolster;
        break;
    case KeyControllerLeftShoulder:
        action = ActionWalk;
        break;
    case KeyControllerDpadUp:
        action = ActionForward;
        break;
    case KeyControllerDpadDown:
        action = ActionBackward;
        break;
    case KeyControllerDpadLeft:
        action = ActionLeft;
        break;
    case KeyControllerDpadRight:
        action = ActionRight;
        break;
    case KeyControllerStart:
        if (!released) {
            Menu::setVisible(true);
            actions.layersShown(layerShown());
        }
        return;
    default:
        return;
    }
    actions.route(action, released);
}

// The GUI's frame begins outside every catch: the library cannot be
// unwound. Where memory runs out routing the input, what is still queued
// waits for the next frame: a key record is removed once routed, so none is
// lost or routed twice. The handler allocates nothing.
void UI::eventsFinished() {
    beginGuiFrame();
    {
        OwnCatchScope ownCatch;
        try {
            routeQueuedInput();
        } catch (std::bad_alloc&) {
            Log::outOfMemory(LOG_ERROR,
                             {"Out of memory routing input; the rest waits for the next frame!"});
        }
    }
    ImGui::GetIO().MouseWheel = 0.0f;
    actions.endFrame(layerShown());
}

void UI::beginGuiFrame() {
    guiFrameBegun = false;
    beginEvents();
    ImGuiIO& io = guiIO();
    glm::ivec2 size = Window::getSize();
    io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));

    // Key repeat and double clicks follow the GUI's clock: real time.
    io.DeltaTime = guiClock.tick();

    ImGui::NewFrame();
    guiFrameBegun = true;
}

void UI::routeQueuedInput() {
    ImGuiIO& io = ImGui::GetIO();
    // A layer opened since the last frame by other means (a GUI button).
    actions.layersShown(layerShown());

    bool motionReachesGame = !layerShown();
    while (!motionEvents.empty()) {
        MotionEvent motion = motionEvents.front();
        motionEvents.pop_front();
        if (motionReachesGame)
            Game::handleMouseMotion(motion.xrel, motion.yrel, motion.x, motion.y);
    }

    while (!keyboardEvents.empty()) {
        const KeyEvent& event = keyboardEvents.front();
        if (!layerShown())
            actions.routeKey(event.key, event.pressed);

        const GuiLayers& toggled = event.toggled;
        if (toggled.debug)
            visible = !visible;
        if (toggled.console)
            Console::setVisible(!Console::isVisible());
        if (toggled.menu)
            Menu::setVisible(!Menu::isVisible());

        actions.layersShown(layerShown());
        keyboardEvents.pop_front();
    }

    // A click that reached the GUI in this frame, where the GUI got it.
    bool clicked = clickReached;
    clickReached = false;

    if ((visible || Console::isVisible()) && !io.WantCaptureMouse && clicked) {
        visible = false;
        Console::setVisible(false);
    }
    // A layer key still waiting behind earlier input will open a layer: what
    // is typed meanwhile has to keep its characters.
    bool wantText = layerShown() || guiInput.holdsPress(&opensALayerByCode);
    if (Window::getTextInput() != wantText)
        Window::setTextInput(wantText);

    bool wantGrab = !layerShown();
    if (Window::getMousegrab() != wantGrab)
        Window::setMousegrab(wantGrab);
}

// ----------------------------------------------------------------------------
// Drawing

namespace {

// The frame rate and the camera's place, at the lower left corner.
void displayFrameRateOverlay(glm::ivec2 size) {
    ImGui::SetNextWindowSize(ImVec2(0, 0), ImGuiCond_FirstUseEver);
    // It never takes the keyboard's window focus: shown again as the menu
    // closes, it would take it from the console.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("Debug Overlay", nullptr, flags)) {
        glm::vec3 p = Camera::getPosition();
        glm::vec2 r = Camera::getRotation();
        ImGui::Text("%lu FPS", RunTime::getFPS());
        ImGui::Text("X: %.1f (%.2f)", p.x, r.x);
        ImGui::Text("Y: %.2f (%.2f)", p.y, r.y);
        ImGui::Text("Z: %.2f (%d)", p.z, Camera::getRoom());
        ImGui::SetWindowPos(ImVec2(10, static_cast<float>(size.y) - ImGui::GetWindowSize().y - 10));
    }
    ImGui::End();
}

// The GUI library's own demonstration window and style editor, shown from
// the "Engine" window's help section.
bool showTestWindow = false;
bool showStyleWindow = false;

void displayHelpSection() {
    if (!ImGui::CollapsingHeader("ImGui/Debug UI Help"))
        return;
    ImGui::ShowUserGuide();
    ImGui::Separator();
    if (ImGui::Button("Show/Hide Test Window"))
        showTestWindow = !showTestWindow;
    ImGui::SameLine();
    if (ImGui::Button("Show/Hide Style Editor"))
        showStyleWindow = !showStyleWindow;
}

// Draws one skeletal model into an off-screen texture and shows it.
void displayShaderTextureTest() {
    if (!ImGui::CollapsingHeader("ShaderTexture Test"))
        return;
    static ShaderTexture* st = nullptr;
    static int index = 0;
    static glm::vec3 pos(0.0f, 0.0f, 0.0f);
    static glm::vec3 rot(0.0f, 0.0f, 0.0f);
    static float zoom = 1.0f;
    static bool dirty = true;
    static bool redraw = false;
    static glm::mat4 MVP(1.0f);
    static glm::mat4 projection = glm::perspective(45.0f, 1.0f, 0.1f, 2000.0f);

    int models = static_cast<int>(getWorld().sizeSkeletalModel());
    ImGui::SliderInt("SkeletalModel", &index, 0, models - 1, "%d");
    if (ImGui::SliderFloat3("Position", &pos.x, -100.0f, 100.0f, "%.3f"))
        dirty = true;
    if (ImGui::SliderFloat3("Rotation", &rot.x, -6.0f, 6.0f, "%.3f"))
        dirty = true;
    if (ImGui::SliderFloat("Zoom", &zoom, -1.0f, 2.0f, "%.3f"))
        dirty = true;

    if (dirty) {
        glm::mat4 m = glm::rotate(projection, rot.z, glm::vec3(0.0f, 0.0f, 1.0f));
        m = glm::rotate(m, rot.x, glm::vec3(1.0f, 0.0f, 0.0f));
        m = glm::rotate(m, rot.y, glm::vec3(0.0f, 1.0f, 0.0f));
        m = glm::translate(m, pos);
        MVP = glm::scale(m, glm::vec3(zoom, zoom, zoom));
        redraw = true;
        dirty = false;
    }

    if ((index < 0) || (index >= models)) {
        ImGui::Text("No SkeletalModels loaded!");
    } else {
        SkeletalModel* m = getWorld().getSkeletalModel(static_cast<unsigned long>(index));
        if ((m->size() == 0) || (m->get(0).size() == 0)) {
            ImGui::Text("Selected SkeletalModel has no animation/frame!");
        } else {
            if (ImGui::Button("(Re)Create ShaderTexture...")) {
                // Forgotten first: a new one that finds no memory leaves none.
                delete st;
                st = nullptr;
                st = new ShaderTexture(512, 512);
                redraw = true;
            }
            if ((st != nullptr) && redraw) {
                st->clear();
                m->display(MVP, 0, 0, st);
                redraw = false;
                Log::get(LOG_DEBUG) << "Rendered new ShaderTexture!" << '\n';
            }
        }
    }

    if (st != nullptr) {
        float side = ImGui::GetColumnWidth(-1) * 2.0f / 3.0f;
        ImGui::Image(TextureManager::getBufferManager(st->getTexture(), TextureStorage::SYSTEM),
                     ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1),
                     ImVec4(0, 0, 0, 0));
    }
}

// The "Engine" window with every subsystem's section; its close box clears
// `open`.
void displayEngineWindow(bool* open) {
    ImGui::SetNextWindowSize(ImVec2(500, 600), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Engine", open)) {
        Render::displayUI();
        RunTime::display();
        TextureViewer::display();
        SoundManager::display();
        displayHelpSection();
        displayShaderTextureTest();
    }
    ImGui::End();

    if (showTestWindow)
        ImGui::ShowDemoWindow();
    if (showStyleWindow) {
        ImGui::Begin("Style Editor");
        ImGui::ShowStyleEditor();
        ImGui::End();
    }
}

} // namespace

void UI::display() {
    // Only the frame the events began.
    if (!guiFrameBegun)
        return;
    guiFrameBegun = false;
    // What the writer thread finished is told here, before the console draws.
    fileWrites().deliver();
    windowFit.fitWindows();
    if (RunTime::getShowFPS() && !Menu::isVisible())
        displayFrameRateOverlay(Window::getSize());
    if (Game::isLoaded())
        Camera::displayUI();
    Console::display();
    Menu::display();
    if (visible)
        displayEngineWindow(&visible);

    ImGui::Render();
    GuiSettingsFile::saveIfWanted(iniFilename, &windowFit);
    ImDrawData* data = ImGui::GetDrawData();
    if (data != nullptr)
        renderImGui(data->CmdLists, data->CmdListsCount);
}

namespace {

ShaderBuffer guiPositions, guiUVs, guiColors;

// This library indexes its vertices; every index is turned into its vertex,
// three per triangle, and uploaded.
void uploadVertices(const ImDrawList* list, const ImDrawCmd& cmd) {
    static std::vector<glm::vec2> positions, uvs;
    static std::vector<glm::vec4> colors;
    positions.clear();
    uvs.clear();
    colors.clear();
    for (unsigned int i = 0; i < cmd.ElemCount; i++) {
        unsigned int n = cmd.IdxOffset + i;
        assertLessThan(n, static_cast<unsigned int>(list->IdxBuffer.Size));
        unsigned int v = cmd.VtxOffset + list->IdxBuffer[static_cast<int>(n)];
        assertLessThan(v, static_cast<unsigned int>(list->VtxBuffer.Size));
        const ImDrawVert& vertex = list->VtxBuffer[static_cast<int>(v)];
        positions.emplace_back(vertex.pos.x, vertex.pos.y);
        uvs.emplace_back(vertex.uv.x, vertex.uv.y);
        colors.emplace_back(static_cast<float>(vertex.col & 0xFF) / 255.0f,
                            static_cast<float>((vertex.col >> 8) & 0xFF) / 255.0f,
                            static_cast<float>((vertex.col >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((vertex.col >> 24) & 0xFF) / 255.0f);
    }
    guiPositions.bufferData(positions);
    guiUVs.bufferData(uvs);
    guiColors.bufferData(colors);
    guiPositions.bindBuffer(0, 2);
    guiUVs.bindBuffer(1, 2);
    guiColors.bindBuffer(Shader::textTintLocation, 4);
    guiBuffersBound = true;
}

// The clip rectangle as a scissor box (GL counts rows from the bottom); false
// when it is empty.
bool scissorTo(const ImVec4& clip, int windowHeight) {
    int x = static_cast<int>(clip.x);
    int y = static_cast<int>(static_cast<float>(windowHeight) - clip.w);
    int w = static_cast<int>(clip.z - clip.x);
    int h = static_cast<int>(clip.w - clip.y);
    if ((w <= 0) || (h <= 0))
        return false;
    glScissor(x, y, w, h);
    return true;
}

void drawCommand(const ImDrawList* list, const ImDrawCmd& cmd, glm::ivec2 size) {
    if (cmd.UserCallback != nullptr) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
            cmd.UserCallback(list, &cmd);
        return;
    }
    if (cmd.ElemCount == 0)
        return;
    uploadVertices(list, cmd);
    BufferManager* bm = static_cast<BufferManager*>(cmd.TextureId);
    assertTrue(bm != nullptr);
    Shader::textShader.loadUniform(1, bm->getTextureID(), bm->getTextureStorage());
    if (scissorTo(cmd.ClipRect, size.y))
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(cmd.ElemCount));
}

// The GUI draws in window pixels over the whole window, in the text program
// with its colour left white: the vertices bring their own.
void beginGuiDrawing(glm::ivec2 size) {
    glEnable(GL_SCISSOR_TEST);
    Shader::set2DState(true, true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    Shader::textShader.use();
    Shader::textShader.loadUniform(
        0, glm::vec2(static_cast<float>(size.x), static_cast<float>(size.y)));
    Shader::textShader.loadUniform(2, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void endGuiDrawing() {
    if (guiBuffersBound) {
        guiPositions.unbind(0);
        guiUVs.unbind(1);
        guiColors.unbind(Shader::textTintLocation);
        Shader::resetTextTint();
        guiBuffersBound = false;
    }
    Shader::set2DState(false, true);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

void UI::renderImGui(ImDrawList** lists, int count) {
    if ((count <= 0) || (lists == nullptr))
        return;
    glm::ivec2 size = Window::getSize();
    beginGuiDrawing(size);
    for (int l = 0; l < count; l++) {
        const ImDrawList* list = lists[l];
        if (list == nullptr)
            continue;
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            drawCommand(list, cmd, size);
    }
    endGuiDrawing();
}
