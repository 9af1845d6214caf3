/*
 * Keeps a level's sounds in four static lists and plays them. A sound id leads through the map to
 * a detail, whose sample leads to a buffer index in Sound; getIndex walks that chain, and the
 * other methods rely on it. The add methods fill the lists as the level loads. prepareSources then
 * gives every mapped detail a source and starts every positioned SoundSource, and playSound plays
 * a detail's source by id, so it needs prepareSources to have run first. clear empties the lists
 * and Sound together, and display draws ImGui debugging tables of the lists.
 */
#include "SoundManager.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

#include <imgui.h>

#include "Camera.h"
#include "Log.h"
#include "system/Sound.h"

namespace {

// A table's title row. The column offsets are set on the first frame only, so
// the user can drag them afterwards.
void tableHeader(const char* id, std::initializer_list<const char*> titles,
                 std::initializer_list<float> offsets, bool& offsetsSet) {
    // One column per title; with the border flag on, the user can resize them.
    ImGui::Columns(static_cast<int>(titles.size()), id, true);
    for (const char* title : titles) {
        ImGui::Text("%s", title);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    if (!offsetsSet) {
        int column = 1;
        // Offsets start at column 1 because column 0 sits at the left edge, so a table passes one
        // offset fewer than its titles: the four-title details table passes three.
        for (float offset : offsets)
            ImGui::SetColumnOffset(column++, offset);
        offsetsSet = true;
    }
}

// Draws only the rows of a table that are in view, however long it is; the
// others take their place in the scrolled height. The GUI measures the first
// row and takes every row to be as high: each row is one line of buttons.
template <typename DrawRow> void drawRowsInView(unsigned long count, DrawRow drawRow) {
    ImGuiListClipper clipper;
    // The clipper counts in int, so a longer list is cut off at INT_MAX rows.
    clipper.Begin(static_cast<int>(std::min<unsigned long>(count, INT_MAX)));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++)
            drawRow(static_cast<unsigned long>(i));
}

} // namespace

// These lists are static, so every caller shares one set until clear empties it.
std::vector<SoundSource> SoundManager::soundSources;
std::vector<int> SoundManager::soundMap;
std::vector<SoundDetail> SoundManager::soundDetails;
std::vector<int> SoundManager::sampleIndices;

void SoundSource::prepare() {
    // The one-argument form makes its own capped log, used for this one source alone.
    CappedLog failures(LOG_ERROR);
    prepare(failures);
}

void SoundSource::prepare(CappedLog& failures) {
    // -1 means not yet tried. After one attempt the source is either a Sound source or -2, so
    // later calls return at once and a failed source is not retried.
    if (source != -1)
        return;

    float volume = 0.0f;
    // Only the volume is wanted here; the detail is not asked for.
    const int buffer = SoundManager::getIndex(id, &volume, nullptr);
    if ((buffer < 0) || (buffer >= Sound::numBuffers())) {
        failures.line() << "Invalid SoundSource ID (" << buffer << ", " << Sound::numBuffers()
                        << ")!\n";
        source = -2;
        return;
    }

    // Only a buffer within Sound's count reaches this call.
    source = Sound::addSource(buffer, volume, false, true);
    if (source < 0) {
        source = -2;
        return;
    }
    if (Sound::sourceAt(source, pos) < 0)
        failures.line() << "Error positioning SoundSource " << id << "\n";
}

void SoundSource::play() {
    // The flag is set even without a source, so the table shows the state the user chose.
    playing = true;
    if (source >= 0)
        Sound::play(source, false);
}

void SoundSource::stop() {
    playing = false;
    if (source >= 0)
        Sound::stop(source);
}

void SoundManager::addSoundSource(glm::vec3 pos, int id, int flags) {
    soundSources.emplace_back(pos, id, flags);
}

void SoundManager::addSoundMapEntry(int index) {
    soundMap.push_back(index);
}

void SoundManager::addSoundDetail(int sample, float volume) {
    soundDetails.emplace_back(sample, volume);
}

void SoundManager::addSampleIndex(int index) {
    sampleIndices.push_back(index);
}

// Each failed step of the chain has its own code from -1 to -7, and any valid buffer is zero or
// more. For example, id 3 with soundMap[3] = 7, detail 7 holding sample 12, and sampleIndices[12]
// = 40 returns 40.
int SoundManager::getIndex(int id, float* volume, SoundDetail** detail) {
    if (id < 0)
        return -1;
    if (static_cast<unsigned long>(id) >= soundMap.size())
        return -2;
    const int entry = soundMap[static_cast<unsigned long>(id)];
    if (entry < 0)
        return -3;
    if (static_cast<unsigned long>(entry) >= soundDetails.size())
        return -4;

    // Volume and detail are filled in before the sample is checked, so a caller gets them even
    // when -5, -6 or -7 is returned.
    SoundDetail& d = soundDetails[static_cast<unsigned long>(entry)];
    if (detail != nullptr)
        *detail = &d;
    if (volume != nullptr)
        *volume = d.getVolume();

    const int sample = d.getSample();
    if (sample < 0)
        return -5;
    if (static_cast<unsigned long>(sample) >= sampleIndices.size())
        return -6;
    const int buffer = sampleIndices[static_cast<unsigned long>(sample)];
    if (buffer < 0)
        return -7;
    return buffer;
}

int SoundManager::prepareSources() {
    CappedLog addFailures(LOG_ERROR, "Error adding SoundSources: ", " more!\n");
    for (unsigned long i = 0; i < soundMap.size(); i++) {
        float volume = 0.0f;
        SoundDetail* detail = nullptr;
        const int buffer = getIndex(static_cast<int>(i), &volume, &detail);
        // An id whose chain fails, or whose buffer Sound lacks, keeps whatever source its detail
        // already had.
        if ((buffer < 0) || (buffer >= Sound::numBuffers()))
            continue;
        const int source = Sound::addSource(buffer, volume, true, false);
        if (source < 0)
            addFailures.line() << "Error adding SoundSource " << buffer << "\n";
        // A negative source from a failed add is stored as well; the details table then shows no
        // Play button for that detail.
        detail->setSource(source);
    }
    addFailures.close();

    CappedLog failures(LOG_ERROR, "SoundSources: ", " more could not play!\n");
    for (SoundSource& s : soundSources) {
        s.prepare(failures);
        // play runs even when prepare failed; it then only marks the source as playing, with
        // nothing sent to Sound.
        s.play();
    }
    failures.close();
    Sound::closeRepeatedErrors();
    return 0;
}

int SoundManager::playSound(int id) {
    // Checked here as well as in getIndex, so an out-of-range id returns -1 whatever code getIndex
    // would give.
    if ((id < 0) || (static_cast<unsigned long>(id) >= soundMap.size()))
        return -1;
    SoundDetail* detail = nullptr;
    const int buffer = getIndex(id, nullptr, &detail);
    if ((buffer < 0) || (buffer >= Sound::numBuffers()))
        return -2;
    // Uses the source that prepareSources stored in the detail.
    Sound::play(detail->getSource(), true);
    return 0;
}

void SoundManager::clear() {
    soundSources.clear();
    soundMap.clear();
    soundDetails.clear();
    sampleIndices.clear();
    // Sound is cleared with the lists, so no buffer index outlives the map that pointed to it.
    Sound::clear();
}

// Each section draws only while it is open.
void SoundManager::display() {
    if (ImGui::CollapsingHeader("Sound Sources"))
        displaySources();
    if (ImGui::CollapsingHeader("Sound Details"))
        displayDetails();
    if (ImGui::CollapsingHeader("Sound Map Player"))
        displayMapPlayer();
}

void SoundManager::displaySources() {
    // Static per table, so the column widths are set once per run and kept from level to level.
    static bool offsets = false;
    tableHeader("soundsources", {"No", "ID", "Flags", "Pos", "Tools"},
                {40.0f, 80.0f, 130.0f, 350.0f}, offsets);
    drawRowsInView(soundSources.size(), [](unsigned long i) {
        SoundSource& s = soundSources[i];
        const glm::vec3 pos = s.getPos();
        ImGui::Text("%03d", static_cast<int>(i));
        ImGui::NextColumn();
        ImGui::Text("%d", s.getID());
        ImGui::NextColumn();
        ImGui::Text("0x%X", static_cast<unsigned int>(s.getFlags()));
        ImGui::NextColumn();
        ImGui::Text("%.1f %.1f %.1f", pos.x, pos.y, pos.z);
        ImGui::NextColumn();
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Button("Warp"))
            Camera::setPosition(pos);
        ImGui::SameLine();
        if (ImGui::Button("Play"))
            playSound(s.getID());
        ImGui::SameLine();
        if (s.isPlaying()) {
            if (ImGui::Button("Stop"))
                s.stop();
        } else {
            if (ImGui::Button("Start"))
                s.play();
        }
        ImGui::PopID();
        ImGui::NextColumn();
    });
    ImGui::Columns(1);
}

void SoundManager::displayDetails() {
    static bool offsets = false;
    tableHeader("sounddetails", {"No", "Vol", "Sample", "Tools"}, {40.0f, 80.0f, 180.0f}, offsets);
    drawRowsInView(soundDetails.size(), [](unsigned long i) {
        SoundDetail& d = soundDetails[i];
        const int sample = d.getSample();
        ImGui::Text("%03d", static_cast<int>(i));
        ImGui::NextColumn();
        ImGui::Text("%.2f", d.getVolume());
        ImGui::NextColumn();
        if ((sample >= 0) && (static_cast<unsigned long>(sample) < sampleIndices.size()))
            ImGui::Text("%03d --> %03d", sample, sampleIndices[static_cast<unsigned long>(sample)]);
        else
            ImGui::Text("%03d --> ???", sample);
        ImGui::NextColumn();
        ImGui::PushID(static_cast<int>(i));
        if (d.getSource() >= 0) {
            if (ImGui::Button("Play"))
                Sound::play(d.getSource(), true);
        } else {
            // As high as a row with its button: the clipper takes one height for all.
            ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));
        }
        ImGui::PopID();
        ImGui::NextColumn();
    });
    ImGui::Columns(1);
}

void SoundManager::displayMapPlayer() {
    if (!Sound::getEnabled()) {
        ImGui::Text("Please enable Sound first!");
        if (ImGui::Button("Enable Sound!"))
            Sound::setEnabled(true);
        return;
    }
    if (Sound::numBuffers() == 0) {
        ImGui::Text("No Sounds currently loaded!");
        return;
    }
    static int index = 0;
    // -1 when the map is empty.
    const int last = static_cast<int>(soundMap.size()) - 1;
    ImGui::Text("Map");
    ImGui::SameLine();
    ImGui::PushItemWidth(ImGui::GetWindowWidth() * 0.5f);
    ImGui::SliderInt("##soundslide", &index, 0, last, "%.0f");
    ImGui::PopItemWidth();
    ImGui::SameLine();
    ImGui::PushButtonRepeat(true);
    // Plus past the last entry wraps to 0, and minus below 0 wraps to the last. With five entries,
    // last is 4, so plus at 4 gives 0 and minus at 0 gives 4.
    if (ImGui::Button("+##soundplus")) {
        // Compared as unsigned: a negative index also wraps to 0.
        if ((index < 0) || (index >= last))
            index = 0;
        else
            index++;
    }
    ImGui::SameLine();
    if (ImGui::Button("-##soundminus")) {
        if (index <= 0)
            index = last;
        else
            index--;
    }
    ImGui::PopButtonRepeat();
    ImGui::SameLine();
    if (ImGui::Button("Play##soundplay"))
        playSound(index);
    ImGui::SameLine();
    // Shows the buffer the chosen id leads to, or getIndex's negative code for the step that
    // failed.
    ImGui::Text("%d", getIndex(index, nullptr, nullptr));
}
