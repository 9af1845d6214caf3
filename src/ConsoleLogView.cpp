#include "ConsoleLogView.h"

#include <algorithm>

#include "global/global.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace {

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The entries' colours, by level.
const ImVec4 levelColors[LOG_COUNT] = {
    ImVec4(0.5f, 0.75f, 1.0f, 1.0f), // user
    ImVec4(1.0f, 0.0f, 0.0f, 1.0f),  // error
    ImVec4(1.0f, 1.0f, 0.0f, 1.0f),  // warning
    ImVec4(1.0f, 1.0f, 1.0f, 1.0f),  // info
    ImVec4(0.0f, 1.0f, 0.0f, 1.0f),  // debug
};

} // namespace

std::string ConsoleLogView::shownText(const std::string& text) {
    if (text.size() <= shownBytes)
        return text;
    size_t cut = shownBytes;
    while ((cut > 0) && continuationByte(text[cut]))
        cut--; // never in the middle of a character
    long rest = std::count_if(text.begin() + static_cast<long>(cut), text.end(),
                              [](char c) { return !continuationByte(c); });
    return text.substr(0, cut) + " ... (" + std::to_string(rest) + " more characters)";
}

// Drops the rows of entries the log no longer keeps, measures new entries,
// and all of them again when the wrap width or the font changed; true when
// it measured any.
bool ConsoleLogView::update(float wrapWidth) {
    float fontSize = ImGui::GetFontSize();
    if ((wrapWidth != measuredWidth) || (fontSize != measuredFontSize)) {
        rows.clear();
        first = Log::firstKept();
        measuredWidth = wrapWidth;
        measuredFontSize = fontSize;
    }
    while ((first < Log::firstKept()) && !rows.empty()) {
        rows.pop_front();
        first++;
    }
    if (rows.empty())
        first = Log::firstKept();
    bool measured = (first + rows.size() < Log::size());
    for (unsigned long i = first + rows.size(); i < Log::size(); i++) {
        const std::string& text = Log::getEntry(i).text;
        Row r{0.0f, (text.size() > shownBytes) ? shownText(text) : std::string()};
        const std::string& shown = r.shortened.empty() ? text : r.shortened;
        r.height =
            ImGui::CalcTextSize(shown.c_str(), shown.c_str() + shown.size(), false, wrapWidth).y;
        rows.push_back(std::move(r));
    }
    return measured;
}

void ConsoleLogView::drawEntry(unsigned long entry) const {
    const LogEntry& e = Log::getEntry(entry);
    const std::string& shown = row(entry).shortened.empty() ? e.text : row(entry).shortened;
    ImGui::PushStyleColor(ImGuiCol_Text, levelColors[e.level]);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Space for entries not drawn is kept by empty items of their height (each
// item is followed by the item spacing).
bool ConsoleLogView::draw(const bool levels[LOG_COUNT]) {
    bool measured = update(ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), 0.0f));
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const ImRect view = ImGui::GetCurrentWindow()->ClipRect;
    float y = ImGui::GetCursorScreenPos().y;
    float skipped = 0.0f;
    auto skip = [&skipped, spacing]() {
        if (skipped > 0.0f)
            ImGui::Dummy(ImVec2(0.0f, skipped - spacing));
        skipped = 0.0f;
    };
    for (unsigned long i = first; i < Log::size(); i++) {
        const LogEntry& e = Log::getEntry(i);
        assertLessThan(e.level, LOG_COUNT);
        if (!levels[e.level])
            continue;
        float height = row(i).height + spacing;
        if ((y + height > view.Min.y) && (y < view.Max.y)) {
            skip();
            drawEntry(i);
        } else {
            skipped += height;
        }
        y += height;
    }
    skip();
    return measured;
}
