#ifndef QUILLMOOR_SETTINGSWITCHES_H
#define QUILLMOOR_SETTINGSWITCHES_H

#include <initializer_list>

// An on/off setting kept by its owner, shown in a debug panel as a checkbox
// read through `get` every frame and written through `set` only in the frame
// in which it is clicked.
struct SettingSwitch {
    const char* label;
    bool (*get)();
    void (*set)(bool);
};

void settingCheckbox(const SettingSwitch& setting);

// The checkboxes side by side on one line.
void settingCheckboxRow(std::initializer_list<SettingSwitch> row);

#endif
