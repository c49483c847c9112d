/*
 * A ParamView with no window: each call the editor makes is recorded in the file-wide gState,
 * which tests read through nullParams(). The nullParams functions pass user actions on to the
 * listener given at creation. Creating a view resets the state, and destroying it resets it again
 * and drops the listener, after which those functions do nothing.
 */
#include "editor/null/NullParams.h"

namespace {

NullParamsState gState;
ParamViewListener* gListener = nullptr;

class NullParamView : public ParamView {
public:
    ~NullParamView() override {
        gState = NullParamsState();
        gListener = nullptr;
    }
    void setControls(const std::vector<ParamControl>& controls) override {
        gState.controls = controls;
        // Only setControls counts, so a test can tell a rebuild from a plain value update through
        // setValues.
        ++gState.builds;
    }
    void setValues(const std::vector<ParamControl>& controls) override {
        gState.controls = controls;
    }
    void setPresets(const std::vector<std::string>& names) override { gState.presets = names; }
    void show(bool shown) override { gState.shown = shown; }
    bool visible() const override { return gState.shown; }
};

} // namespace

ParamView* paramViewCreate(ParamViewListener* listener) {
    gState = NullParamsState();
    gState.exists = true;
    gListener = listener;
    return new NullParamView;
}

const NullParamsState& nullParams() {
    return gState;
}

void nullParamsChange(const std::string& name, const std::string& value) {
    if (gListener) gListener->paramChanged(name, value);
}

void nullParamsReset() {
    if (gListener) gListener->paramsReset();
}

void nullParamsSave(const std::string& name) {
    if (gListener) gListener->presetSave(name);
}

void nullParamsLoad(const std::string& name) {
    if (gListener) gListener->presetLoad(name);
}
