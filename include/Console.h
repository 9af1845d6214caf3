#ifndef QUILLMOOR_CONSOLE_H
#define QUILLMOOR_CONSOLE_H

#include <string>
#include <vector>

struct ImGuiInputTextCallbackData;

// The "Console" window: the recent log, filtered by level, and one input line
// running command lines with history (Up/Down) and completion (Tab).
class Console {
public:
    static void display();
    static int callback(ImGuiInputTextCallbackData* data);

    static void setVisible(bool v) { visible = v; }
    static bool isVisible() { return visible; }

    // Where "Log to File" adds the shown lines.
    static void setLogFile(const std::string& path) { logFile = path; }
    static const std::string& getLogFile() { return logFile; }

    static const int bufferLength = 256;

    // The console is shown and its input line has the keyboard, or takes it
    // with the next frame.
    static bool lineHasKeyboard();
    // The console's line takes the keyboard in this frame: it asked for it in
    // the last one and does not have it yet.
    static bool lineTakingKeyboard();

private:
    static void drawFilterBoxes();
    static void drawCopyButtons();
    static void drawLogLines();
    static void drawInputLine(bool wasShown);
    static void runLine();
    static int editLine(ImGuiInputTextCallbackData* data);
    static bool escapePressed();
    static void escapeLine(bool hadText, unsigned int input);

    static bool visible;
    static char buffer[bufferLength];
    static unsigned long lastLogLength;
    static std::vector<std::string> lastCommands;
    static long lastCommandIndex;
    static std::string bufferedCommand;
    static unsigned int lineId;
    static bool lineTakesKeyboard;
    static std::string logFile;
};

#endif
