// The null Parameters panel: the controls it was given and whether it is shown. Tests on the
// null platform read them here and change values as a user would.
#pragma once

#include "editor/ParamView.h"

#include <string>
#include <vector>

struct NullParamsState {
    bool exists = false;
    bool shown = false;
    std::vector<ParamControl> controls;
    int builds = 0; // how many times setControls was called
    std::vector<std::string> presets;
};

const NullParamsState& nullParams();
void nullParamsChange(const std::string& name, const std::string& value);
void nullParamsReset();
void nullParamsSave(const std::string& name);
void nullParamsLoad(const std::string& name);
