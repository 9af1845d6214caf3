#include "GuiSettingsSections.h"

#include <cstdio>

#include "Log.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace {

enum class SectionType { None, Window, Table, Other };

// A line "[Type][Name]" as the GUI reads one: the type up to the first ']',
// the name from the '[' after it to the last character, the line's final
// ']'. Anything else starting with '[' is no header, and its section goes on.
bool parseHeader(std::string line, std::string& type, std::string& name) {
    if ((line.size() < 2) || (line.front() != '[') || (line.back() != ']'))
        return false;
    line.back() = '\0';
    const char* nameEnd = line.data() + line.size() - 1;
    const char* typeEnd = ImStrchrRange(line.data() + 1, nameEnd, ']');
    const char* nameStart =
        (typeEnd != nullptr) ? ImStrchrRange(typeEnd + 1, nameEnd, '[') : nullptr;
    if (nameStart == nullptr)
        return false;
    // The GUI reads both as C strings: each ends at its first NUL, if any.
    type = std::string(line.c_str() + 1, typeEnd).c_str();
    name = std::string(nameStart + 1, nameEnd).c_str();
    return true;
}

// The type's handler decides, as in the GUI: looked up by the type's hash.
SectionType sectionType(const std::string& type) {
    const ImGuiSettingsHandler* handler = ImGui::FindSettingsHandler(type.c_str());
    if (handler == nullptr)
        return SectionType::Other;
    if (handler->TypeHash == ImHashStr("Window"))
        return SectionType::Window;
    if (handler->TypeHash == ImHashStr("Table"))
        return SectionType::Table;
    return SectionType::Other;
}

// The column count of a table section's name "0x<id>,<count>", read as the
// GUI reads it; false when the GUI would not take the name at all.
bool tableColumns(const std::string& name, int& columns) {
    unsigned int id = 0;
    return std::sscanf(name.c_str(), "0x%08X,%d", &id, &columns) == 2;
}

void checkTable(const std::string& name, const std::string& path, uint64_t lineNumber,
                CappedLog& refused) {
    int columns = 0;
    if (!tableColumns(name, columns) || ((columns >= 1) && (columns <= IMGUI_TABLE_MAX_COLUMNS)))
        return;
    refused.line() << "GUI settings \"" << path << "\" line " << lineNumber << ": a table of "
                   << columns << " columns, outside the 1 to " << IMGUI_TABLE_MAX_COLUMNS
                   << " a table can have; passed over" << '\n';
}

} // namespace

GuiSettingsSections guiSettingsSections(const std::string& text, const std::string& path) {
    GuiSettingsSections kept;
    CappedLog refused(LOG_ERROR, "GUI settings \"" + path + "\": ",
                      " more tables of impossible column counts passed over\n");
    SectionType section = SectionType::None;
    uint64_t lineNumber = 1;
    // Lines end at '\n' or '\r'; runs of them are passed over.
    for (size_t begin = 0; begin < text.size();) {
        while ((begin < text.size()) && ((text[begin] == '\n') || (text[begin] == '\r')))
            lineNumber += (text[begin++] == '\n') ? 1 : 0;
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        const size_t lineBegin = begin, length = end - begin;
        begin = end;
        if ((length == 0) || (text[lineBegin] == ';'))
            continue;
        std::string type, name;
        if ((text[lineBegin] == '[') && parseHeader(text.substr(lineBegin, length), type, name)) {
            section = sectionType(type);
            if (section == SectionType::Window)
                kept.windowCount++;
            else if (section == SectionType::Table)
                checkTable(name, path, lineNumber, refused);
        }
        if (section == SectionType::Window)
            kept.windows.append(text, lineBegin, length).append(1, '\n');
    }
    return kept;
}
