// The sound manager's lists, the sound id chain and the sources it asks the
// audio layer for (OpenAL's null driver: nothing is heard).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Camera.h"
#include "SoundManager.h"
#include "World.h"
#include "support/GuiContext.h"
#include "support/LogCapture.h"
#include "system/Sound.h"

namespace {

// A complete RIFF WAVE image: 16-bit mono PCM at 8 kHz, `samples` samples.
std::vector<unsigned char> makeWave(unsigned int samples) {
    std::vector<unsigned char> w;
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; i++)
            w.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&w](uint16_t v) {
        w.push_back(static_cast<unsigned char>(v));
        w.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&w](const char* t) {
        for (int i = 0; i < 4; i++)
            w.push_back(static_cast<unsigned char>(t[i]));
    };
    tag("RIFF");
    u32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    tag("data");
    u32(samples * 2);
    for (unsigned int i = 0; i < samples; i++)
        u16(static_cast<uint16_t>((i % 20) * 1000));
    return w;
}

class SoundManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        getWorld().destroy(); // no level: the sound lists stand alone
        setenv("ALSOFT_DRIVERS", "null", 0);
        audio = (Sound::initialize() == 0);
    }
    static void TearDownTestSuite() {
        SoundManager::clear();
        Sound::shutdown();
    }
    void SetUp() override { SoundManager::clear(); }

    static void loadBuffers(int count) {
        std::vector<unsigned char> wave = makeWave(64);
        for (int i = 0; i < count; i++)
            ASSERT_GE(Sound::loadBuffer(wave.data(), static_cast<unsigned int>(wave.size())), 0);
    }

    static bool audio;
};
bool SoundManagerTest::audio = false;

#define REQUIRE_AUDIO()                                                                            \
    if (!audio)                                                                                    \
    GTEST_SKIP() << "no audio device (ALSOFT_DRIVERS=null)"

TEST_F(SoundManagerTest, SoundIdChainStopsAtTheFirstBrokenLink) {
    // map: 0 -> detail 0, 1 -> none, 2 -> detail 3 (missing), 3..6 -> details 1..4
    for (int e : {0, -1, 5, 1, 2, 3, 4})
        SoundManager::addSoundMapEntry(e);
    SoundManager::addSoundDetail(0, 0.5f);  // sample 0 -> buffer 7
    SoundManager::addSoundDetail(-1, 0.6f); // negative sample
    SoundManager::addSoundDetail(2, 0.7f);  // sample past the list
    SoundManager::addSoundDetail(1, 0.8f);  // sample 1 -> no buffer
    SoundManager::addSoundDetail(0, 0.9f);
    SoundManager::addSampleIndex(7);
    SoundManager::addSampleIndex(-1);

    struct Case {
        int id, result;
        float volume; // written once the detail is known, even when a later link fails
    } cases[] = {{-1, -1, -1.0f}, {7, -2, -1.0f}, {1, -3, -1.0f}, {2, -4, -1.0f},
                 {3, -5, 0.6f},   {4, -6, 0.7f},  {5, -7, 0.8f},  {0, 7, 0.5f}};
    for (const Case& c : cases) {
        float volume = -1.0f;
        SoundDetail* detail = nullptr;
        EXPECT_EQ(SoundManager::getIndex(c.id, &volume, &detail), c.result) << "id " << c.id;
        EXPECT_FLOAT_EQ(volume, c.volume) << "id " << c.id;
        EXPECT_EQ(detail != nullptr, c.volume >= 0.0f) << "id " << c.id;
    }
    EXPECT_EQ(SoundManager::getIndex(0, nullptr, nullptr), 7);
}

TEST_F(SoundManagerTest, WithoutSamplesNoSourceIsMadeButEmittersCountAsPlaying) {
    SoundManager::addSoundMapEntry(0);
    SoundManager::addSoundDetail(0, 1.0f);
    SoundManager::addSampleIndex(0);
    SoundManager::addSoundSource(glm::vec3(1, 2, 3), 0, 0x40);
    SoundManager::addSoundSource(glm::vec3(4, 5, 6), 9, 0);

    LogCapture log;
    EXPECT_EQ(SoundManager::prepareSources(), 0);
    EXPECT_TRUE(log.containsExact("Invalid SoundSource ID (0, 0)!")) << log.text();
    EXPECT_TRUE(log.containsExact("Invalid SoundSource ID (-2, 0)!")) << log.text();
    EXPECT_EQ(SoundManager::getSoundDetail(0).getSource(), -1);
    for (unsigned long i = 0; i < SoundManager::sizeSoundSources(); i++) {
        EXPECT_EQ(SoundManager::getSoundSource(i).getSource(), -2);
        EXPECT_TRUE(SoundManager::getSoundSource(i).isPlaying());
    }
    EXPECT_EQ(SoundManager::playSound(0), -2);

    // A failed emitter is never prepared again.
    log.clear();
    SoundManager::getSoundSource(0).prepare();
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(SoundManager::getSoundSource(0).getSource(), -2);
}

TEST_F(SoundManagerTest, SourcesBecomeAudioSources) {
    REQUIRE_AUDIO();
    loadBuffers(2);
    for (int e : {0, 1, 0, 2})
        SoundManager::addSoundMapEntry(e);
    SoundManager::addSoundDetail(0, 0.5f);
    SoundManager::addSoundDetail(1, 1.0f);
    SoundManager::addSoundDetail(2, 1.0f);
    for (int b : {1, 0, 2}) // sample 2 names buffer 2, one past the loaded ones
        SoundManager::addSampleIndex(b);
    SoundManager::addSoundSource(glm::vec3(1024, -512, 2048), 1, 0);
    SoundManager::addSoundSource(glm::vec3(0), 3, 0);

    LogCapture log;
    EXPECT_EQ(SoundManager::prepareSources(), 0);

    // Ids 0, 1 and 2 are playable; ids 0 and 2 share detail 0, which keeps the
    // source made last. Id 3 resolves to buffer 2 and is refused.
    EXPECT_EQ(Sound::numSources(true), 3);
    EXPECT_EQ(SoundManager::getSoundDetail(0).getSource(), 2);
    EXPECT_EQ(SoundManager::getSoundDetail(1).getSource(), 1);
    EXPECT_EQ(SoundManager::getSoundDetail(2).getSource(), -1);

    EXPECT_EQ(Sound::numSources(false), 1);
    SoundSource& emitter = SoundManager::getSoundSource(0);
    EXPECT_EQ(emitter.getSource(), 0);
    EXPECT_TRUE(emitter.isPlaying());
    EXPECT_EQ(SoundManager::getSoundSource(1).getSource(), -2);
    EXPECT_TRUE(log.containsExact("Invalid SoundSource ID (2, 2)!")) << log.text();

    emitter.prepare(); // already prepared: nothing new
    EXPECT_EQ(Sound::numSources(false), 1);
    emitter.stop();
    EXPECT_FALSE(emitter.isPlaying());
    emitter.play();
    EXPECT_TRUE(emitter.isPlaying());

    EXPECT_EQ(SoundManager::playSound(0), 0);
    EXPECT_EQ(SoundManager::playSound(-1), -1);
    EXPECT_EQ(SoundManager::playSound(4), -1);
    EXPECT_EQ(SoundManager::playSound(3), -2);

    SoundManager::clear();
    EXPECT_EQ(SoundManager::sizeSoundSources() + SoundManager::sizeSoundMap() +
                  SoundManager::sizeSoundDetails() + SoundManager::sizeSampleIndices(),
              0u);
    EXPECT_EQ(Sound::numBuffers(), 0);
    EXPECT_EQ(Sound::numSources(true) + Sound::numSources(false), 0);
}

// Draws the panel in a headless GUI frame with its three sections open; any
// unbalanced GUI call would stop the program through the GUI's assertions.
void drawPanelFrame() {
    ImGui::NewFrame();
    ImGui::Begin("Engine");
    for (const char* header : {"Sound Sources", "Sound Details", "Sound Map Player"})
        ImGui::GetStateStorage()->SetInt(ImGui::GetID(header), 1);
    SoundManager::display();
    ImGui::End();
    ImGui::Render();
}

TEST_F(SoundManagerTest, PanelDrawsEmptyAndFilledLists) {
    createGuiContext(ImVec2(800, 600));

    Sound::setEnabled(false);
    drawPanelFrame();
    Sound::setEnabled(true);
    drawPanelFrame(); // no buffers

    if (audio)
        loadBuffers(1);
    for (int e : {0, -1})
        SoundManager::addSoundMapEntry(e);
    SoundManager::addSoundDetail(0, 1.0f);
    SoundManager::addSoundDetail(5, 1.0f);
    SoundManager::addSampleIndex(0);
    SoundManager::addSoundSource(glm::vec3(1, 2, 3), 0, 0xAB);
    SoundManager::prepareSources();
    drawPanelFrame();
    drawPanelFrame();
    ImGui::DestroyContext();
}

// One frame of the panel in an 800x600 "Engine" window with only the "Sound
// Sources" section open; `toEnd` scrolls it to its end from the next frame.
// `headers` gets the ids of the section headers.
void drawSourcesFrame(bool toEnd, std::vector<ImGuiID>& headers) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("Engine");
    headers.clear();
    for (const char* header : {"Sound Sources", "Sound Details", "Sound Map Player"})
        headers.push_back(ImGui::GetID(header));
    ImGui::GetStateStorage()->SetInt(headers[0], 1);
    SoundManager::display();
    if (toEnd)
        ImGui::SetScrollY(ImGui::GetScrollMaxY());
    ImGui::End();
    ImGui::Render();
}

// A long list is drawn only where it is in view, and every row of it can
// still be reached: at the end of the scrolled window the lowest "Warp"
// button is the last emitter's.
TEST_F(SoundManagerTest, TheLastOfManySourcesIsReachedAtTheScrollEnd) {
    const unsigned long count = 200000;
    for (unsigned long i = 0; i < count; i++)
        SoundManager::addSoundSource(glm::vec3(static_cast<float>(i), 0, 0), 0, 0);
    createGuiContext(ImVec2(800, 600));
    ImGuiIO& io = ImGui::GetIO();
    std::vector<ImGuiID> headers;
    drawSourcesFrame(false, headers);
    drawSourcesFrame(true, headers);

    // Clicks what is in view from the bottom row up, each row from the left
    // (column borders and the section headers passed over), until a click
    // moves the camera: the first button of the lowest row, its "Warp".
    const glm::vec3 start(-1.0f);
    Camera::setPosition(start);
    for (float y = 590.0f; (Camera::getPosition() == start) && (y > 0.0f); y -= 3.0f) {
        for (float x = 10.0f; (Camera::getPosition() == start) && (x < 790.0f); x += 15.0f) {
            io.MousePos = ImVec2(x, y);
            drawSourcesFrame(false, headers);
            ImGuiID hovered = GImGui->HoveredId;
            if ((hovered == 0) ||
                (std::find(headers.begin(), headers.end(), hovered) != headers.end()))
                continue;
            io.MouseDown[0] = true;
            drawSourcesFrame(false, headers);
            io.MouseDown[0] = false;
            drawSourcesFrame(false, headers);
        }
    }
    glm::vec3 warped = Camera::getPosition();
    EXPECT_EQ(static_cast<float>(count - 1), warped.x) << warped.y << " " << warped.z;
    ImGui::DestroyContext();
}

} // namespace
