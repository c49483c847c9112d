// What a window implementation gives the Parameters panel: a window of controls, one per
// parameter of the script. Two exist, chosen when a program is linked, as for the editor:
// editor/fltk (sliders, choice menus, number and text boxes, checkboxes) and editor/null
// (controls that are never drawn, for tests on the null platform). ParamPanel.cpp decides
// what the controls show and what a change does.
#pragma once

#include "modeller/ScriptParams.h"

#include <string>
#include <vector>

// One control: the parameter as the comments describe it, and the value to show.
struct ParamControl {
    ScriptParam param;
    std::string value;
};

class ParamViewListener {
public:
    virtual ~ParamViewListener() = default;
    // The user gave a parameter a value (while a slider is dragged, at every move).
    virtual void paramChanged(const std::string& name, const std::string& value) = 0;
    // The Reset button.
    virtual void paramsReset() = 0;
    // Save and Load with a set's name: the values shown go to the script's preset file
    // under that name, or the set's values are given to the script.
    virtual void presetSave(const std::string& name) = 0;
    virtual void presetLoad(const std::string& name) = 0;
};

class ParamView {
public:
    virtual ~ParamView() = default;
    // New controls for a newly compiled script.
    virtual void setControls(const std::vector<ParamControl>& controls) = 0;
    // New values for the same controls, in the same order (after a run); a control the user
    // is holding keeps what it shows.
    virtual void setValues(const std::vector<ParamControl>& controls) = 0;
    // The names of the sets in the script's preset file.
    virtual void setPresets(const std::vector<std::string>& names) = 0;
    virtual void show(bool shown) = 0;
    virtual bool visible() const = 0;
};

// Creates the panel's window, hidden; null when it cannot be made.
ParamView* paramViewCreate(ParamViewListener* listener);
