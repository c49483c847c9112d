// The Parameters panel over FLTK: a scrolled column of controls, a heading for every group,
// each parameter's name with its description below it, and a Reset button at the top.
#include "editor/ParamView.h"
#include "platform/Platform.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Initial window size and layout units in pixels: kMargin pads the edges, kRow is the height of a
// control or button, kLabel the height of a name line.
constexpr int kWidth = 300;
constexpr int kHeight = 480;
constexpr int kMargin = 8;
constexpr int kRow = 24;
constexpr int kLabel = 18;

// A menu item's text as FLTK reads it literally: '/', '&', '_' and '\' escaped.
std::string menuText(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A backslash goes before each of these, so a choice "a/b" is added as "a\/b" and shows as
        // one item rather than a submenu.
        if (c == '/' || c == '&' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Integers are rounded to the nearest whole number, so 2.6 gives "3"; other numbers use %g, with
// six significant digits, so 0.1234567 gives "0.123457".
std::string numberText(double value, bool isInt) {
    if (isInt) return std::to_string(static_cast<long long>(std::lround(value)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

class ParamWindow;

// What a widget's callback needs: the window and the control's index.
struct Slot {
    ParamWindow* window;
    size_t index;
};

class ParamWindow : public Fl_Double_Window, public ParamView {
public:
    explicit ParamWindow(ParamViewListener* listener)
        : Fl_Double_Window(kWidth, kHeight, "Parameters"), listener_(listener) {
        reset_ = new Fl_Button(kMargin, kMargin, 56, kRow, "Reset");
        reset_->tooltip("give every parameter its initial value back");
        // The lambdas capture nothing, so they can serve as FLTK's plain function-pointer
        // callbacks; the window comes back through the user data instead.
        reset_->callback([](Fl_Widget*, void* self) {
            static_cast<ParamWindow*>(self)->listener_->paramsReset();
        }, this);
        preset_ = new Fl_Input_Choice(kMargin + 62, kMargin, 110, kRow);
        preset_->tooltip("the name of a set of values, kept in the script's .json file");
        auto* save = new Fl_Button(kMargin + 176, kMargin, 52, kRow, "Save");
        save->tooltip("save the values shown as the set named on the left");
        save->callback([](Fl_Widget*, void* self) {
            auto* w = static_cast<ParamWindow*>(self);
            w->listener_->presetSave(w->preset_->value());
        }, this);
        auto* load = new Fl_Button(kMargin + 232, kMargin, 52, kRow, "Load");
        load->tooltip("give the script the values of the set named on the left");
        load->callback([](Fl_Widget*, void* self) {
            auto* w = static_cast<ParamWindow*>(self);
            w->listener_->presetLoad(w->preset_->value());
        }, this);
        // The scroll fills the window below the button row: it starts after the top margin, the
        // row and a second margin.
        scroll_ = new Fl_Scroll(0, 2 * kMargin + kRow, kWidth, kHeight - 2 * kMargin - kRow);
        scroll_->type(Fl_Scroll::VERTICAL);
        // Ending both groups here keeps later widgets out of them until setControls opens the
        // scroll with begin().
        scroll_->end();
        end();
        // Only the scroll area grows with the window; the button row keeps its size.
        resizable(scroll_);
        size_range(200, 120);
        set_non_modal();
        // Escape is swallowed so it never closes the panel; any other close request only hides it,
        // keeping the window and its controls for the next show.
        callback([](Fl_Widget* w, void*) {
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            static_cast<ParamWindow*>(w)->hide();
        });
    }

    void setControls(const std::vector<ParamControl>& controls) override {
        // Deletes the previous controls' widgets, so the pointers in widgets_ are refilled below
        // before any use.
        scroll_->clear();
        widgets_.assign(controls.size(), nullptr);
        slots_.clear();
        // Reserved to the full count so push_back never reallocates: each widget's callback keeps
        // a pointer into slots_.
        slots_.reserve(controls.size());
        // A copy is kept because changed() later looks up a control's parameter by its index.
        controls_ = controls;
        scroll_->begin();
        // The scrollbar's width is kept free, so with the initial width of 300 and a 16-pixel
        // scrollbar controls are 268 wide.
        const int w = scroll_->w() - 2 * kMargin - Fl::scrollbar_size();
        // Children of an Fl_Scroll are placed in window coordinates, so y starts at the scroll's
        // own top.
        int y = scroll_->y() + 2;
        std::string group;
        for (size_t i = 0; i < controls.size(); ++i) {
            const ScriptParam& p = controls[i].param;
            // A heading starts each run of controls that share a group; leading controls with an
            // empty group get none, since group starts empty.
            if (p.group != group || (i == 0 && !p.group.empty())) {
                group = p.group;
                auto* heading = new Fl_Box(kMargin, y, w, kLabel + 4);
                heading->copy_label(group.c_str());
                heading->labelfont(FL_HELVETICA_BOLD);
                heading->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
                y += kLabel + 6;
            }
            auto* name = new Fl_Box(kMargin, y, w, kLabel);
            name->copy_label(p.name.c_str());
            name->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
            y += kLabel;
            if (!p.description.empty()) {
                // Wrapped to the panel's width, as tall as its lines.
                // (a tenth more than the bare width, for the ends of lines words leave empty).
                fl_font(FL_HELVETICA, 11);
                // Example: a description 400 pixels wide measures 440, which in a width of 268
                // gives (440 + 267) / 268 = 2 lines; with fl_height() 13 the box is 2 * 14 + 2 =
                // 30 high.
                const int textW = static_cast<int>(fl_width(p.description.c_str()) * 1.1);
                const int lines = std::max(1, (textW + w - 1) / w);
                const int height = std::max(kLabel - 4, lines * (fl_height() + 1) + 2);
                auto* about = new Fl_Box(kMargin, y, w, height);
                about->copy_label(p.description.c_str());
                about->labelsize(11);
                about->labelcolor(FL_DARK3);
                about->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
                y += height + 2;
            }
            slots_.push_back({this, i});
            // The widget is made after the name and description, so it sits at the y they leave.
            widgets_[i] = makeWidget(p, kMargin, y, w);
            widgets_[i]->callback(changed, &slots_.back());
            // A row's height plus an 8-pixel gap before the next control.
            y += kRow + 8;
        }
        scroll_->end();
        // Fills the new widgets with the controls' current values; here the sizes always match.
        setValues(controls);
        // Children added to a shown window are drawn only with the whole window.
        redraw();
    }

    void setValues(const std::vector<ParamControl>& controls) override {
        // Values for another set of controls are ignored; setControls must rebuild the widgets
        // first.
        if (controls.size() != widgets_.size()) return;
        for (size_t i = 0; i < controls.size(); ++i) {
            Fl_Widget* widget = widgets_[i];
            // The control under the mouse shows what the user is choosing.
            if (widget == Fl::pushed() || widget == Fl::focus()) continue;
            show(controls[i].param, widget, controls[i].value);
        }
    }

    void setPresets(const std::vector<std::string>& names) override {
        // The name in the text field is kept across refilling the menu, so a name being typed is
        // not lost.
        const std::string current = preset_->value();
        preset_->clear();
        for (const std::string& name : names)
            preset_->add(menuText(name).c_str());
        preset_->value(current.c_str());
    }

    void show(bool shown) override {
        if (!shown) {
            hide();
            return;
        }
        // The panel is placed only on its first show; later shows keep wherever the user moved it.
        if (!placed_) place();
        Fl_Double_Window::show();
    }
    bool visible() const override {
        return const_cast<ParamWindow*>(this)->shown() && Fl_Double_Window::visible();
    }

private:
    static bool isSlider(const ScriptParam& p) {
        // Only numeric parameters with a range become sliders; others fall through to a number
        // field.
        return p.annotation.kind == ParamAnnotation::RANGE && (p.type == "int" || p.type == "float");
    }
    static bool isChoice(const ScriptParam& p) {
        // A choices annotation with an empty list falls through to the type-based widgets.
        return p.annotation.kind == ParamAnnotation::CHOICES && !p.annotation.choices.empty();
    }

    // The order of checks decides the widget: a bool is always a check box, choices come before
    // the string field so text choices get a menu, and any other type gets a number field.
    Fl_Widget* makeWidget(const ScriptParam& p, int x, int y, int w) {
        const bool isInt = p.type == "int";
        if (p.type == "bool") return new Fl_Check_Button(x, y, w, kRow, "on");
        if (isChoice(p)) {
            auto* choice = new Fl_Choice(x, y, w, kRow);
            for (const std::string& c : p.annotation.choices)
                choice->add(menuText(c).c_str());
            return choice;
        }
        if (p.type == "string") {
            auto* input = new Fl_Input(x, y, w, kRow);
            // The callback fires on Enter or when the field loses focus, not on every keystroke.
            input->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
            return input;
        }
        if (isSlider(p)) {
            auto* slider = new Fl_Value_Slider(x, y, w, kRow);
            slider->type(FL_HOR_NICE_SLIDER);
            slider->bounds(p.annotation.min, p.annotation.max);
            double step = p.annotation.step;
            // Without a step, a round one near a hundredth of the range.
            const double span = p.annotation.max - p.annotation.min;
            // Example: range 0 to 5 gives 5 / 100 = 0.05, log10 -1.3, floor -2, step 0.01; an
            // empty or reversed range, where the log could not be taken, gets 1.
            if (step <= 0) step = isInt || span <= 0 ? 1 : std::pow(10, std::floor(std::log10(span / 100)));
            // Integer steps are whole and at least 1, so 2.4 becomes 2 and 0.3 becomes 1.
            if (isInt) step = std::max(1.0, std::round(step));
            slider->step(step);
            slider->textsize(12);
            // Every drag movement is reported; setValues leaves the pushed slider alone meanwhile.
            slider->when(FL_WHEN_CHANGED);
            return slider;
        }
        auto* number = new Fl_Value_Input(x, y, w, kRow);
        if (isInt) number->step(1);
        number->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
        return number;
    }

    // Values arrive as text. A choice matches by equal text or, for non-string types, by equal
    // number, so "1.0" selects "1"; the last match wins, and with none the selection stays as it
    // was.
    static void show(const ScriptParam& p, Fl_Widget* widget, const std::string& value) {
        if (p.type == "bool") {
            static_cast<Fl_Check_Button*>(widget)->value(value == "true" ? 1 : 0);
        } else if (isChoice(p)) {
            auto* choice = static_cast<Fl_Choice*>(widget);
            const auto& choices = p.annotation.choices;
            for (size_t k = 0; k < choices.size(); ++k) {
                const bool same = choices[k] == value ||
                                  (p.type != "string" && std::atof(choices[k].c_str()) ==
                                                              std::atof(value.c_str()));
                if (same) choice->value(static_cast<int>(k));
            }
        } else if (p.type == "string") {
            static_cast<Fl_Input*>(widget)->value(value.c_str());
        } else {
            // Sliders and number fields are both Fl_Valuator; text that is not a number reads as
            // 0.
            static_cast<Fl_Valuator*>(widget)->value(std::atof(value.c_str()));
        }
    }

    // Turns the widget's state back into text in the same form show() reads, then reports it under
    // the parameter's name.
    static void changed(Fl_Widget* widget, void* data) {
        const Slot* slot = static_cast<Slot*>(data);
        ParamWindow* self = slot->window;
        const ScriptParam& p = self->controls_[slot->index].param;
        std::string value;
        if (p.type == "bool") {
            value = static_cast<Fl_Check_Button*>(widget)->value() ? "true" : "false";
        } else if (isChoice(p)) {
            const int k = static_cast<Fl_Choice*>(widget)->value();
            // With no item selected, nothing is reported.
            if (k < 0 || static_cast<size_t>(k) >= p.annotation.choices.size()) return;
            value = p.annotation.choices[static_cast<size_t>(k)];
        } else if (p.type == "string") {
            value = static_cast<Fl_Input*>(widget)->value();
        } else {
            value = numberText(static_cast<Fl_Valuator*>(widget)->value(), p.type == "int");
        }
        self->listener_->paramChanged(p.name, value);
    }

    // To the right of the screen's other windows' right edge, top aligned with the first.
    void place() {
        placed_ = true;
        // Starts from the screen's top-left, which stays the place when no other window is shown.
        int right = Fl::x();
        int top = Fl::y();
        bool any = false;
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
            // Only other shown top-level windows count, not this panel or windows nested in
            // another.
            if (w == this || w->parent() || !w->shown()) continue;
            right = std::max(right, w->x() + w->w());
            if (!any) top = w->y();
            any = true;
        }
        // Kept on screen: with a window ending at 900 on a 1280-wide screen, x is min(908, 980) =
        // 908; ending at 1100, it is 980.
        const int x = std::min(right + 8, Fl::x() + Fl::w() - w());
        position(std::max(x, Fl::x()), top);
    }

    ParamViewListener* listener_;
    Fl_Button* reset_;
    Fl_Input_Choice* preset_;
    Fl_Scroll* scroll_;
    // Indexed like controls_; the widgets themselves belong to scroll_ and go with its clear().
    std::vector<Fl_Widget*> widgets_;
    std::vector<Slot> slots_;
    std::vector<ParamControl> controls_;
    bool placed_ = false;
};

} // namespace

// Returns nullptr when there is no display, so a caller must cope with having no panel.
ParamView* paramViewCreate(ParamViewListener* listener) {
    // FLTK would end the process if it had to open a display of its own.
    if (!platDisplayOpen()) return nullptr;
    return new ParamWindow(listener);
}
