/*
 * Keeps the Parameters panel in step with the script runner through one file-scope Panel, which is
 * both the view's listener and the per-frame driver. Changes from the view gather in a pending
 * list that holds one entry per name with the latest value. frame() applies them to the parameter
 * store only while no script runs, then runs the script once. It then rebuilds the controls when
 * the kept program or its text differs from what was shown, or only refreshes their values when
 * the run count moved. The view is made on the first toggle and never deleted.
 */
#include "editor/ParamPanel.h"

#include "editor/ParamView.h"
#include "engine/Console.h"
#include "modeller/ParamPresets.h"
#include "modeller/ParamStore.h"
#include "modeller/ScriptText.h"
#include "modeller/ScriptRunner.h"

#include <utility>

namespace {

class Panel : public ParamViewListener {
public:
    // A repeated name overwrites its earlier entry in place, so a dragged slider leaves one entry
    // with the last value: width=3 then width=4 gives one pair, width=4.
    void paramChanged(const std::string& name, const std::string& value) override {
        for (auto& p : pending_) {
            if (p.first == name) {
                p.second = value;
                return;
            }
        }
        pending_.emplace_back(name, value);
    }
    // Drops pending changes so they are not applied on top of the reset, which itself waits for
    // frame().
    void paramsReset() override {
        pending_.clear();
        reset_ = true;
    }

    // An empty name saves nothing. The values saved are the ones the controls show: each
    // parameter's last-run value, or its initial value.
    void presetSave(const std::string& name) override {
        if (name.empty()) return;
        PresetValues values;
        for (const ParamControl& c : controls())
            values.emplace_back(c.param.name, c.value);
        const std::string file = presetFileFor(scriptTextPath());
        std::string error;
        if (!presetWrite(file, name, values, &error)) {
            conPrintf("%s\n", error.c_str());
            return;
        }
        conPrintf("saved the set %s in %s\n", name.c_str(), file.c_str());
        if (view_) view_->setPresets(presetNames(file));
    }
    void presetLoad(const std::string& name) override {
        const std::string file = presetFileFor(scriptTextPath());
        PresetValues values;
        if (!presetRead(file, name, &values)) {
            conPrintf("%s has no set %s\n", file.c_str(), name.c_str());
            return;
        }
        // Only names the current script still declares become pending changes; other entries in
        // the set are skipped silently, and nothing runs until the next frame.
        for (const auto& [global, text] : values)
            for (const ScriptParam& p : params_)
                if (p.name == global) paramChanged(global, text);
    }

    ParamView* view() {
        if (!view_) view_ = paramViewCreate(this);
        return view_;
    }
    bool visible() const { return view_ && view_->visible(); }

    void frame() {
        // While a run is in progress the changes stay pending for a later frame. A value whose
        // global the kept program lacks, or whose text does not fit its type, is reported and
        // skipped, yet the script still runs with the rest.
        if ((reset_ || !pending_.empty()) && !scriptRunning()) {
            if (reset_) paramStoreReset();
            const CodeProgram* program = scriptKeptProgram();
            for (const auto& p : pending_) {
                const std::string type = program ? paramGlobalType(*program, p.first) : "";
                if (type.empty() || !paramValueFits(type, p.second))
                    conPrintf("%s cannot take %s\n", p.first.c_str(), p.second.c_str());
                else
                    paramStoreSet(p.first, p.second);
            }
            reset_ = false;
            pending_.clear();
            runScript();
        }
        if (!visible()) return;
        const CodeProgram* program = scriptKeptProgram();
        // Comparing the text as well as the pointer rebuilds the controls after a changed text
        // even when the program pointer is the same.
        if (program && (program != shownProgram_ || scriptKeptText() != shownText_)) {
            shownProgram_ = program;
            shownText_ = scriptKeptText();
            params_ = scriptParams(shownText_, *program);
            shownRun_ = scriptRunCount();
            view_->setControls(controls());
            view_->setPresets(presetNames(presetFileFor(scriptTextPath())));
        } else if (program && scriptRunCount() != shownRun_) {
            shownRun_ = scriptRunCount();
            view_->setValues(controls());
        }
    }

    // Rebuilt at the next frame, as after a compile.
    void forget() { shownProgram_ = nullptr; }

private:
    // Each control starts at its parameter's initial value and takes the value of the same-named
    // global from the last run when there is one; with several matches the later one wins.
    std::vector<ParamControl> controls() const {
        std::vector<ParamControl> out;
        const std::vector<ParamValue>& last = scriptLastGlobals();
        for (const ScriptParam& p : params_) {
            ParamControl c{p, p.initial};
            for (const ParamValue& v : last)
                if (v.name == p.name) c.value = v.value;
            out.push_back(std::move(c));
        }
        return out;
    }

    // Lives as long as the program: its window goes with the toolkit's.
    ParamView* view_ = nullptr;
    std::vector<std::pair<std::string, std::string>> pending_;
    bool reset_ = false;
    const CodeProgram* shownProgram_ = nullptr;
    std::string shownText_;
    int shownRun_ = -1;
    std::vector<ScriptParam> params_;
};

Panel gPanel;

} // namespace

// While hidden, frame() stops updating the shown state, so forget() makes the next frame rebuild
// the controls from scratch.
void paramPanelToggle() {
    ParamView* view = gPanel.view();
    if (!view) return;
    const bool show = !view->visible();
    view->show(show);
    if (show) gPanel.forget();
}

bool paramPanelVisible() {
    return gPanel.visible();
}

void paramPanelFrame() {
    gPanel.frame();
}
