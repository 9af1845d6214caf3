// Run-time settings, key bindings and frame timing. The millisecond timer is
// replaced by a fake one that the tests move by hand.
#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "RunTime.h"
#include "imgui_internal.h"
#include "support/GuiContext.h"
#include "support/LogCapture.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/time.h"

namespace {
unsigned long fakeNow = 0;
} // namespace

unsigned long systemTimerGet() {
    return fakeNow;
}
void systemTimerReset() {
    fakeNow = 0;
}

namespace {

// One frame of `ms` milliseconds ending now.
void frame(unsigned long ms) {
    fakeNow += ms;
    RunTime::updateFPS();
}

} // namespace

// Runs first: the state before RunTime::initialize.
TEST(RunTime, BeforeInitialize) {
    EXPECT_EQ(RunTime::getBaseDir(), "");
    EXPECT_EQ(RunTime::getPakDir(), "");
    EXPECT_EQ(RunTime::getAudioDir(), "");
    EXPECT_EQ(RunTime::getDataDir(), "");
    EXPECT_FALSE(RunTime::isRunning());
    EXPECT_FALSE(RunTime::getShowFPS());
    for (int a = 0; a < ActionEventCount; a++)
        EXPECT_EQ(RunTime::getKeyBinding(static_cast<ActionEvents>(a)), 0);
    EXPECT_EQ(RunTime::getFPS(), 0u);
    EXPECT_EQ(RunTime::getLastFrameTime(), 0.0f);
}

TEST(RunTime, DefaultsFromTheHomeDirectory) {
    ASSERT_EQ(setenv("HOME", "/home/tester", 1), 0);
    RunTime::initialize();

    EXPECT_EQ(RunTime::getBaseDir(), "/home/tester/.Quillmoor");
    EXPECT_EQ(RunTime::getPakDir(), "/home/tester/.Quillmoor/paks");
    EXPECT_EQ(RunTime::getAudioDir(), "/home/tester/.Quillmoor/music");
    EXPECT_EQ(RunTime::getDataDir(), "/home/tester/.Quillmoor/data");
    EXPECT_TRUE(RunTime::getShowFPS());
    EXPECT_FALSE(RunTime::isRunning());

    const KeyboardButton defaults[ActionEventCount] = {
        KeyEscape, KeyQ,       KeyBackquote, KeyW,       KeyS,       KeyA,
        KeyD,      KeyUnknown, KeyUnknown,   KeyUnknown, KeyUnknown, KeyUnknown,
    };
    for (int a = 0; a < ActionEventCount; a++)
        EXPECT_EQ(RunTime::getKeyBinding(static_cast<ActionEvents>(a)), defaults[a])
            << "action " << a;
}

TEST(RunTime, SettersStoreTextUnchanged) {
    RunTime::initialize();
    RunTime::setBaseDir("~/elsewhere");
    EXPECT_EQ(RunTime::getBaseDir(), "~/elsewhere"); // no expansion
    // The derived defaults are not recomputed.
    EXPECT_EQ(RunTime::getPakDir(), "/home/tester/.Quillmoor/paks");

    RunTime::setPakDir("relative/paks/");
    RunTime::setAudioDir("");
    RunTime::setDataDir("/data");
    EXPECT_EQ(RunTime::getPakDir(), "relative/paks/");
    EXPECT_EQ(RunTime::getAudioDir(), "");
    EXPECT_EQ(RunTime::getDataDir(), "/data");

    RunTime::setRunning(true);
    EXPECT_TRUE(RunTime::isRunning());
    RunTime::setRunning(false);
    RunTime::setShowFPS(false);
    EXPECT_FALSE(RunTime::getShowFPS());
}

TEST(RunTime, ActionsMayShareAKey) {
    RunTime::initialize();
    RunTime::setKeyBinding(ActionJump, KeySpace);
    RunTime::setKeyBinding(ActionWalk, KeySpace);
    EXPECT_EQ(RunTime::getKeyBinding(ActionJump), KeySpace);
    EXPECT_EQ(RunTime::getKeyBinding(ActionWalk), KeySpace);
    EXPECT_EQ(RunTime::getKeyBinding(ActionCrouch), KeyUnknown);
    RunTime::initialize(); // back to the defaults
    EXPECT_EQ(RunTime::getKeyBinding(ActionJump), KeyUnknown);
}

TEST(RunTimeDeathTest, ActionPastTheCountIsRefused) {
    // The assertion report goes to standard output; the death test reads stderr.
    EXPECT_DEATH((dup2(2, 1), RunTime::getKeyBinding(ActionEventCount)),
                 "event < ActionEventCount");
    EXPECT_DEATH((dup2(2, 1), RunTime::setKeyBinding(ActionEventCount, KeyA)),
                 "event < ActionEventCount");
}

// The worked cases, in one run of frames (the counters carry over).
TEST(RunTime, FrameTiming) {
    fakeNow = 0;
    ASSERT_EQ(RunTime::getFPS(), 0u);

    // 12 frames of 17 ms: 204 ms on the 12th frame gives 12 * 1000 / 204 = 58.
    for (int i = 0; i < 11; i++) {
        frame(17);
        ASSERT_EQ(RunTime::getFPS(), 0u) << "frame " << i + 1;
    }
    frame(17);
    EXPECT_EQ(RunTime::getFPS(), 58u);
    EXPECT_FLOAT_EQ(RunTime::getLastFrameTime(), 0.017f);

    // One frame of 250 ms alone: 4.
    frame(250);
    EXPECT_EQ(RunTime::getFPS(), 4u);
    EXPECT_TRUE(RunTime::getHistoryFPS().empty()); // 454 ms so far

    frame(16);
    EXPECT_FLOAT_EQ(RunTime::getLastFrameTime(), 0.016f);
    EXPECT_EQ(RunTime::getFPS(), 4u); // 16 ms are not enough for a new figure

    // 1500 ms: one history entry counting the 15 frames of that window, not two.
    frame(1500);
    ASSERT_EQ(RunTime::getHistoryFPS().size(), 1u);
    EXPECT_EQ(RunTime::getHistoryFPS()[0], 15.0f);
    EXPECT_EQ(RunTime::getFPS(), 1u); // 2 frames in 1516 ms

    // The next second starts afresh.
    for (int i = 0; i < 10; i++)
        frame(100);
    ASSERT_EQ(RunTime::getHistoryFPS().size(), 2u);
    EXPECT_EQ(RunTime::getHistoryFPS()[1], 10.0f);
    EXPECT_EQ(RunTime::getFPS(), 10u);
}

// The debug sections with every history length that changes what is drawn.
TEST(RunTime, DebugSectionsDrawWithAnyHistory) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

    for (int frames = 0; frames < 25; frames++) {
        ImGui::NewFrame();
        ImGui::Begin("Engine");
        // Both sections open.
        ImGui::GetStateStorage()->SetInt(ImGui::GetID("RunTime Settings"), 1);
        ImGui::GetStateStorage()->SetInt(ImGui::GetID("Performance"), 1);
        RunTime::display();
        ImGui::End();
        ImGui::Render();
        frame(1000); // one more history entry each time
    }
    EXPECT_GE(RunTime::getHistoryFPS().size(), 25u);
    ImGui::DestroyContext();
}

namespace {

// The "RunTime Settings" section, open, in a window filling the GUI display.
void settingsFrame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("Engine");
    ImGui::SetNextItemOpen(true);
    RunTime::display();
    ImGui::End();
    ImGui::EndFrame();
}

// The id the GUI gives `label` inside the window; an integer field's text
// field is its "" inside the field's own id scope.
ImGuiID itemID(const char* label, bool integerField) {
    ImGui::NewFrame();
    ImGui::Begin("Engine");
    ImGuiID id = 0;
    if (integerField) {
        ImGui::PushID(label);
        id = ImGui::GetID("");
        ImGui::PopID();
    } else {
        id = ImGui::GetID(label);
    }
    ImGui::End();
    ImGui::EndFrame();
    return id;
}

// Moves the pointer down the window's left part until it is over the item.
bool pointAt(ImGuiID item) {
    ImGuiIO& io = ImGui::GetIO();
    for (float y = 0.0f; y < io.DisplaySize.y; y += 3.0f) {
        io.MousePos = ImVec2(100.0f, y);
        settingsFrame();
        if (GImGui->HoveredId == item)
            return true;
    }
    return false;
}

// Clicks the item (Ctrl held for a slider's text input) and types `text` into
// it: a field selects its text when it takes the focus, so typing replaces it.
void typeInto(const char* label, bool integerField, const char* text) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = KeyEnter;
    ImGuiID item = itemID(label, integerField);
    ASSERT_TRUE(pointAt(item)) << label;
    io.KeyCtrl = !integerField;
    io.MouseDown[0] = true;
    settingsFrame();
    io.MouseDown[0] = false;
    io.KeyCtrl = false;
    settingsFrame();
    ASSERT_EQ(GImGui->ActiveId, item) << label;

    io.AddInputCharactersUTF8(text);
    settingsFrame();
    io.KeysDown[KeyEnter] = true;
    settingsFrame();
    io.KeysDown[KeyEnter] = false;
    settingsFrame();
}

} // namespace

// A size typed into the fields goes through the window's own check, which
// refuses a size below one pixel, a side past what GL draws and more pixels
// than a window may have (no window here: GL's limit is 16384 each).
TEST(RunTime, SizeFieldsRefuseWhatTheWindowCannotBe) {
    const struct {
        const char* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {"Width##runtime", "16385",
         "set-size-Error: 16385x480 is larger than 16384x16384, the most GL can draw"},
        {"Height##runtime", "12961",
         "set-size-Error: 640x12961 has 8295040 pixels, more than the 8294400 a window may have"},
        {"Width##runtime", "2000000000",
         "set-size-Error: 2000000000x480 is larger than 16384x16384, the most GL can draw"},
        {"Height##runtime", "2000000000",
         "set-size-Error: 640x2000000000 is larger than 16384x16384, the most GL can draw"},
        {"Width##runtime", "0",
         "set-size-Error: 0x480 is smaller than 1x1, the least a window can be"},
        {"Height##runtime", "0",
         "set-size-Error: 640x0 is smaller than 1x1, the least a window can be"},
        {"Width##runtime", "-5",
         "set-size-Error: -5x480 is smaller than 1x1, the least a window can be"},
        {"Height##runtime", "-5",
         "set-size-Error: 640x-5 is smaller than 1x1, the least a window can be"},
        // Past what an int holds: named as typed, not as what wraps into one.
        {"Width##runtime", "99999999999",
         "set-size-Error: 99999999999x480 is larger than 16384x16384, the most GL can draw"},
        {"Height##runtime", "-99999999999",
         "set-size-Error: 640x-99999999999 is smaller than 1x1, the least a window can be"},
        {"Width##runtime", "4294967297",
         "set-size-Error: 4294967297x480 is larger than 16384x16384, the most GL can draw"},
    };
    for (const auto& c : cases) {
        createGuiContext(ImVec2(800, 600));
        Window::setSize(glm::ivec2(640, 480));
        LogCapture log;
        typeInto(c.field, true, c.typed);
        EXPECT_EQ(Window::getSize(), glm::ivec2(640, 480)) << c.field << " " << c.typed;
        EXPECT_TRUE(log.containsExact(c.message)) << log.text();
        ImGui::DestroyContext();
    }
}

// The largest windows there may be are taken, the longest side GL draws
// included (no window here: nothing is drawn).
TEST(RunTime, SizeFieldsTakeTheLargestWindow) {
    createGuiContext(ImVec2(800, 600));
    Window::setSize(glm::ivec2(640, 480));
    LogCapture log;
    typeInto("Width##runtime", true, "3840");
    typeInto("Height##runtime", true, "2160");
    EXPECT_EQ(Window::getSize(), glm::ivec2(3840, 2160));
    typeInto("Height##runtime", true, "506");
    typeInto("Width##runtime", true, "16384");
    EXPECT_EQ(Window::getSize(), glm::ivec2(16384, 506));
    EXPECT_FALSE(log.contains("set-size-Error")) << log.text();
    Window::setSize(glm::ivec2(640, 480));
    ImGui::DestroyContext();
}

// A volume typed into the slider stays within the slider's range: the audio
// layer refuses a negative gain.
TEST(RunTime, VolumeTypedIntoTheSliderStaysInItsRange) {
    const struct {
        const char* typed;
        float volume;
    } cases[] = {{"-1", 0.0f}, {"0.5", 0.5f}, {"1e39", 1.0f}};
    for (const auto& c : cases) {
        createGuiContext(ImVec2(800, 600));
        Sound::setVolume(0.25f);
        typeInto("Volume##runtime", false, c.typed);
        EXPECT_EQ(Sound::getVolume(), c.volume) << c.typed;
        ImGui::DestroyContext();
    }
    Sound::setVolume(1.0f);
}
