#include "Console.h"

#include <new>

#include <cstring>
#include <string_view>

#include "ActionRouter.h"
#include "ConsoleLogView.h"
#include "Log.h"
#include "Menu.h"
#include "commands/Command.h"
#include "global/global.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "utils/WriteQueue.h"
#include "utils/safeWrite.h"
#include "utils/memoryReserve.h"

bool Console::visible = false;
char Console::buffer[Console::bufferLength] = {0};
unsigned long Console::lastLogLength = 0;
std::vector<std::string> Console::lastCommands;
long Console::lastCommandIndex = -1;
std::string Console::bufferedCommand;
unsigned int Console::lineId = 0;
bool Console::lineTakesKeyboard = false;
std::string Console::logFile;

namespace {

bool visibleLogs[LOG_COUNT] = {true, true, true, true, true};
bool scrollToBottom = false;
bool logToTTY = false, logToClipboard = false, logToFile = false;

// Whether this frame copies the shown lines out.
bool copyAsked() {
    return logToTTY || logToClipboard || logToFile;
}

// The GUI library keeps no undo steps for edits made through the callback or
// while the field is inactive: its recorded steps then name positions in a
// text that is gone, and undoing one writes past the line. Whenever the
// console replaces the line, the field forgets them.
void forgetUndoSteps(ImGuiInputTextState* state) {
    if (state == nullptr)
        return;
    state->Stb.undostate.undo_point = 0;
    state->Stb.undostate.undo_char_point = 0;
    state->Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
    state->Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
}

// Replaces the whole line by `text` and puts the cursor at its end. A text
// that does not fit leaves the line as it is. Only called for the active
// field, whose editing state is the context's one.
void replaceLine(ImGuiInputTextCallbackData* data, const std::string& text) {
    if (static_cast<int>(text.size()) >= data->BufSize)
        return;
    data->DeleteChars(0, data->BufTextLen);
    if (!text.empty())
        data->InsertChars(0, text.c_str());
    data->CursorPos = data->BufTextLen;
    forgetUndoSteps(&GImGui->InputTextState);
}

// Starts the GUI's capture of the lines drawn next, if a copy was asked for;
// true when a capture runs. A copy for the file is gathered in the GUI's
// buffer and written by the program: the library's own file writer follows a
// link at the name, waits on a pipe and checks no write.
bool startCopy() {
    if (logToTTY) {
        ImGui::LogToTTY();
        return true;
    }
    if (logToClipboard) {
        ImGui::LogToClipboard();
        return true;
    }
    if (!logToFile)
        return false;
    ImGui::LogToBuffer();
    return true;
}

void reportCopy(const WriteResult& result) {
    if ((result.error == writeTaken) || (result.error == writeNotCreated))
        Log::get(LOG_ERROR) << "Could not open log file \"" << result.name << "\"! ("
                            << result.reason << ")" << '\n';
    else if (result.error != 0)
        Log::get(LOG_ERROR) << "Error writing log file \"" << result.name << "\"! ("
                            << result.reason << ")" << '\n';
}

// Hands the captured lines to the writer thread, which adds them to the log
// file whole or not at all; a failure is logged when it reports back.
void writeCopyToFile(const std::string& path) {
    const ImGuiTextBuffer& copy = GImGui->LogBuffer;
    std::string reason;
    if (queueAppendToFile(path, std::string(copy.begin(), copy.end()), reportCopy, reason) != 0)
        reportCopy(WriteResult{writeQueueFull, path, reason});
}

void finishCopy(bool capturing) {
    if (!copyAsked())
        return;
    if (capturing && (GImGui->LogType == ImGuiLogType_Buffer))
        writeCopyToFile(Console::getLogFile());
    if (capturing)
        ImGui::LogFinish();
    logToTTY = logToClipboard = logToFile = false;
}

// Gives the keyboard to the item just drawn, from the next frame on. The GUI
// library's own request for it (SetKeyboardFocusHere(-1)) goes astray after a
// Tab that found no item holding the keyboard: the library keeps the first
// item that Tab reached and hands the keyboard to that one instead, in
// whatever window it stands, for as long as no other Tab comes. A request for
// the next item sets the request's direction forward, which that leftover
// never overrides; the request for the item just drawn replaces it at once.
void focusItemJustDrawn() {
    ImGui::SetKeyboardFocusHere(0);
    ImGui::SetKeyboardFocusHere(-1);
}

} // namespace

void Console::display() {
    // Whether the console was shown in the last frame, and whether its input
    // line was drawn then: when it was not, the line takes the keyboard.
    static bool shown = false;
    static bool inputShown = false;
    if (!visible) {
        shown = inputShown = lineTakesKeyboard = false;
        return;
    }

    // Opened, it comes to the front whole, however it was left when it closed.
    if (!shown) {
        ImGui::SetNextWindowCollapsed(false);
        ImGui::SetNextWindowFocus();
    }
    shown = true;
    ImGui::SetNextWindowSize(ImVec2(600, 400), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Console", &visible)) {
        inputShown = lineTakesKeyboard = false;
        ImGui::End();
        return;
    }

    if (lastLogLength != Log::size()) {
        lastLogLength = Log::size();
        scrollToBottom = true;
    }
    drawFilterBoxes();
    drawCopyButtons();
    ImGui::Separator();
    drawLogLines();
    drawInputLine(inputShown);
    inputShown = true;

    ImGui::End();
}

void Console::drawFilterBoxes() {
    ImGui::Checkbox("Error##log", &visibleLogs[LOG_ERROR]);
    ImGui::SameLine();
    ImGui::Checkbox("Warning##log", &visibleLogs[LOG_WARNING]);
    ImGui::SameLine();
    ImGui::Checkbox("User##log", &visibleLogs[LOG_USER]);
    ImGui::SameLine();
    ImGui::Checkbox("Info##log", &visibleLogs[LOG_INFO]);
    ImGui::SameLine();
    ImGui::Checkbox("Debug##log", &visibleLogs[LOG_DEBUG]);
}

void Console::drawCopyButtons() {
    if (ImGui::Button("Log to TTY"))
        logToTTY = true;
    ImGui::SameLine();
    if (ImGui::Button("Log to Clipboard"))
        logToClipboard = true;
    ImGui::SameLine();
    if (ImGui::Button("Log to File"))
        logToFile = true;
}

// A copy holds every line the filter shows, whole; the view draws only the
// lines in view.
void Console::drawLogLines() {
    ImGui::BeginChild("ConsoleText", ImVec2(0, -ImGui::GetTextLineHeightWithSpacing() * 2), false);
    if (copyAsked()) {
        bool capturing = startCopy();
        for (unsigned long i = Log::firstKept(); capturing && (i < Log::size()); i++) {
            const LogEntry& entry = Log::getEntry(i);
            if (visibleLogs[entry.level])
                ImGui::LogText("%s" IM_NEWLINE, entry.text.c_str());
        }
        finishCopy(capturing);
    }

    static ConsoleLogView view;
    bool measured = view.draw(visibleLogs);

    // Entries measured in this frame may wrap again in the next one (a
    // console opened over entries logged while it was closed gains its
    // scroll bar then): the end is aimed at until the heights hold still.
    if (scrollToBottom) {
        ImGui::SetScrollHereY(1.0f);
        scrollToBottom = measured;
    }
    ImGui::EndChild();
}

void Console::drawInputLine(bool wasShown) {
    // Characters of this frame reach the line before its editing keys do.
    bool hadText = (buffer[0] != '\0') || !ImGui::GetIO().InputQueueCharacters.empty();
    bool wasActive = (lineId != 0) && (GImGui->ActiveId == lineId);
    bool entered = ImGui::InputText("Command", buffer, bufferLength,
                                    ImGuiInputTextFlags_EnterReturnsTrue |
                                        ImGuiInputTextFlags_CallbackCompletion |
                                        ImGuiInputTextFlags_CallbackHistory,
                                    &Console::callback);
    ImGuiID input = ImGui::GetItemID();
    lineId = input;
    bool hovered = ImGui::IsItemHovered();
    // Escape makes the line let go of the keyboard; while the console is in
    // front and no other item holds the keyboard, the line takes it back.
    bool regain = !ImGui::IsItemActive() && (GImGui->ActiveId == 0) &&
                  ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    if (wasActive && !ImGui::IsItemActive() && escapePressed())
        escapeLine(hadText, input);
    if (entered) {
        runLine();
        // Enter makes the field let go of the keyboard, so the buffer is its
        // text again and may be emptied here; the editing state it keeps for
        // its next activation must forget the old text's undo steps.
        buffer[0] = '\0';
        forgetUndoSteps(ImGui::GetInputTextState(input));
    }

    lineTakesKeyboard = hovered || entered || !wasShown || regain;
    if (lineTakesKeyboard) {
        focusItemJustDrawn();
        // The line takes the keyboard only in the next frame (after Enter it
        // lets go for that long): keys of that frame are still the console's,
        // not layer toggles.
        ImGui::CaptureKeyboardFromApp(true);
    }
}

bool Console::escapePressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
}

// Escape on the line empties it, and on an empty line it is the menu's key
// as anywhere else (when it is bound to the menu); the line keeps the keyboard
// either way. The field has let go of the keyboard by now, so its buffer may be
// changed here.
void Console::escapeLine(bool hadText, unsigned int input) {
    if (!hadText) {
        if (keyMatches(KeyEscape, ActionMenu))
            Menu::setVisible(!Menu::isVisible());
        return;
    }
    buffer[0] = '\0';
    forgetUndoSteps(ImGui::GetInputTextState(input));
    lastCommandIndex = -1;
}

bool Console::lineHasKeyboard() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (!visible || (g == nullptr) || (lineId == 0))
        return false;
    return (g->ActiveId == lineId) || (lineTakesKeyboard && (g->ActiveId == 0));
}

bool Console::lineTakingKeyboard() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    return visible && lineTakesKeyboard && (g != nullptr) && (lineId != 0) &&
           (g->ActiveId != lineId);
}

// Echoes and runs the entered line, keeps it in the history and ends browsing.
void Console::runLine() {
    // The command itself fails alone when memory runs out; so do the echo
    // and the history around it, and the console goes on.
    OwnCatchScope ownCatch;
    try {
        std::string line = buffer;
        Log::get(LOG_USER) << "> " << line << '\n';
        if (!line.empty()) {
            int error = Command::command(line);
            if (error != 0)
                Log::get(LOG_USER) << "Error code: " << error << '\n';
            if (lastCommands.empty() || (lastCommands.back() != line))
                lastCommands.push_back(line);
        }
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory running \"", buffer, "\"!"});
    }
    lastCommandIndex = -1;
    scrollToBottom = true;
    bufferedCommand.clear();
}

// Tab and the history keys: one that finds no memory leaves the line as it
// is, and the handler allocates nothing (an exception must not cross the
// GUI's edit of the line).
int Console::callback(ImGuiInputTextCallbackData* data) {
    OwnCatchScope ownCatch;
    try {
        return editLine(data);
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory editing the console's line!"});
        return 0;
    }
}

int Console::editLine(ImGuiInputTextCallbackData* data) {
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
            if (lastCommandIndex == -1)
                bufferedCommand.assign(data->Buf, static_cast<size_t>(data->BufTextLen));
            lastCommandIndex++;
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
        if (entry != std::string_view(data->Buf, static_cast<size_t>(data->BufTextLen)))
            replaceLine(data, entry);
    }
    data->CursorPos = data->BufTextLen;
    return 0;
}
