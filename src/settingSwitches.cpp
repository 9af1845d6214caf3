/*
 * Shows setting switches as GUI checkboxes, writing a value back only when its box is toggled.
 */
#include "settingSwitches.h"

#include <imgui.h>

void settingCheckbox(const SettingSwitch& setting) {
    bool value = setting.get();
    if (ImGui::Checkbox(setting.label, &value))
        setting.set(value);
}

void settingCheckboxRow(std::initializer_list<SettingSwitch> row) {
    bool first = true;
    for (const SettingSwitch& setting : row) {
        // Each box after the first joins the same line.
        if (!first)
            ImGui::SameLine();
        first = false;
        settingCheckbox(setting);
    }
}
