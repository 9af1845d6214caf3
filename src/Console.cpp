#include "Console.h"

#include <cstdio>
#include <cstring>

#include "Log.h"
#include "commands/Command.h"
#include "global/global.h"
#include "imgui.h"

bool Console::visible = false;
char Console::buffer[Console::bufferLength] = {0};
unsigned long Console::lastLogLength = 0;
std::vector<std::string> Console::lastCommands;
long Console::lastCommandIndex = -1;
std::string Console::bufferedCommand;

namespace {

// Replaces the whole line by `text` and puts the cursor at its end. A text
// that does not fit leaves the line as it is.
void replaceLine(ImGuiInputTextCallbackData* data, const std::string& text) {
    if (static_cast<int>(text.size()) >= data->BufSize)
        return;
    data->DeleteChars(0, data->BufTextLen);
    if (!text.empty())
        data->InsertChars(0, text.c_str());
    data->CursorPos = data->BufTextLen;
}

// The GUI library asserts when its log file cannot be opened, so the file is
// tried first.
bool logFileUsable() {
    const char* name = ImGui::GetIO().LogFilename;
    if ((name == nullptr) || (name[0] == '\0'))
        return false;
    std::FILE* f = std::fopen(name, "ab");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

void Console::display() {
    // Whether the input line was drawn in the last frame: when it was not,
    // the console has just been opened and the line takes the keyboard.
    static bool inputShown = false;
    if (!visible) {
        inputShown = false;
        return;
    }

    static bool visibleLogs[LOG_COUNT] = {true, true, true, true, true};
    static bool scrollToBottom = false;
    static bool logToTTY = false, logToClipboard = false, logToFile = false;

    ImGui::SetNextWindowSize(ImVec2(600, 400), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Console", &visible)) {
        inputShown = false;
        ImGui::End();
        return;
    }

    if (lastLogLength != Log::size()) {
        lastLogLength = Log::size();
        scrollToBottom = true;
    }

    ImGui::Checkbox("Error##log", &visibleLogs[LOG_ERROR]);
    ImGui::SameLine();
    ImGui::Checkbox("Warning##log", &visibleLogs[LOG_WARNING]);
    ImGui::SameLine();
    ImGui::Checkbox("User##log", &visibleLogs[LOG_USER]);
    ImGui::SameLine();
    ImGui::Checkbox("Info##log", &visibleLogs[LOG_INFO]);
    ImGui::SameLine();
    ImGui::Checkbox("Debug##log", &visibleLogs[LOG_DEBUG]);

    if (ImGui::Button("Log to TTY"))
        logToTTY = true;
    ImGui::SameLine();
    if (ImGui::Button("Log to Clipboard"))
        logToClipboard = true;
    ImGui::SameLine();
    if (ImGui::Button("Log to File"))
        logToFile = true;

    ImGui::Separator();
    ImGui::BeginChild("ConsoleText", ImVec2(0, -ImGui::GetTextLineHeightWithSpacing() * 2), false);

    bool capturing = false;
    if (logToTTY) {
        ImGui::LogToTTY();
        capturing = true;
    } else if (logToClipboard) {
        ImGui::LogToClipboard();
        capturing = true;
    } else if (logToFile) {
        if (logFileUsable()) {
            ImGui::LogToFile();
            capturing = true;
        } else {
            const char* name = ImGui::GetIO().LogFilename;
            Log::get(LOG_ERROR) << "Could not open log file \"" << (name ? name : "") << "\"!"
                                << '\n';
        }
    }

    static const ImVec4 colors[LOG_COUNT] = {
        ImVec4(0.5f, 0.75f, 1.0f, 1.0f), // user
        ImVec4(1.0f, 0.0f, 0.0f, 1.0f),  // error
        ImVec4(1.0f, 1.0f, 0.0f, 1.0f),  // warning
        ImVec4(1.0f, 1.0f, 1.0f, 1.0f),  // info
        ImVec4(0.0f, 1.0f, 0.0f, 1.0f),  // debug
    };
    for (unsigned long i = 0; i < Log::size(); i++) {
        LogEntry& entry = Log::getEntry(i);
        assertLessThan(entry.level, LOG_COUNT);
        if (!visibleLogs[entry.level])
            continue;
        ImGui::PushStyleColor(ImGuiCol_Text, colors[entry.level]);
        ImGui::TextWrapped("%s", entry.text.c_str());
        ImGui::PopStyleColor();
    }

    if (logToTTY || logToClipboard || logToFile) {
        if (capturing)
            ImGui::LogFinish();
        logToTTY = logToClipboard = logToFile = false;
    }

    if (scrollToBottom) {
        ImGui::SetScrollHereY(1.0f);
        scrollToBottom = false;
    }
    ImGui::EndChild();

    bool focusInput = false;
    if (ImGui::InputText("Command", buffer, bufferLength,
                         ImGuiInputTextFlags_EnterReturnsTrue |
                             ImGuiInputTextFlags_CallbackCompletion |
                             ImGuiInputTextFlags_CallbackHistory,
                         &Console::callback)) {
        std::string line = buffer;
        Log::get(LOG_USER) << "> " << line << '\n';
        if (!line.empty()) {
            int error = Command::command(line);
            if (error != 0)
                Log::get(LOG_USER) << "Error code: " << error << '\n';
            if (lastCommands.empty() || (lastCommands.back() != line))
                lastCommands.push_back(line);
        }
        lastCommandIndex = -1;
        buffer[0] = '\0';
        scrollToBottom = true;
        bufferedCommand.clear();
        focusInput = true;
    }

    if (ImGui::IsItemHovered() || focusInput || !inputShown) {
        ImGui::SetKeyboardFocusHere(-1);
        // The line takes the keyboard only in the next frame (after Enter it
        // lets go for that long): keys of that frame are still the console's,
        // not layer toggles.
        ImGui::CaptureKeyboardFromApp(true);
    }
    inputShown = true;

    ImGui::End();
}

int Console::callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        std::string completion = Command::autoComplete(std::string(data->Buf, data->BufTextLen));
        if (!completion.empty())
            replaceLine(data, completion);
        return 0;
    }

    if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory)
        return 0;

    long count = static_cast<long>(lastCommands.size());
    long before = lastCommandIndex;
    if (data->EventKey == ImGuiKey_UpArrow) {
        if (lastCommandIndex < count - 1) {
            lastCommandIndex++;
            if (lastCommandIndex == 0)
                bufferedCommand = std::string(data->Buf, data->BufTextLen);
        }
    } else if (data->EventKey == ImGuiKey_DownArrow) {
        if (lastCommandIndex > -1)
            lastCommandIndex--;
    } else {
        return 0;
    }

    if (lastCommandIndex < 0) {
        // Not browsing, before or after: the typed line stays. Leaving the
        // history brings back the line that was being typed.
        if (before >= 0)
            replaceLine(data, bufferedCommand);
    } else if (lastCommandIndex < count) {
        const std::string& entry =
            lastCommands.at(static_cast<unsigned long>(count - 1 - lastCommandIndex));
        if (entry != std::string(data->Buf, data->BufTextLen))
            replaceLine(data, entry);
    }
    data->CursorPos = data->BufTextLen;
    return 0;
}
