// The receiver's audio-output rows of the audio page and their change handlers. Each row's
// element is made anew at every build from the stored config.av value; its handler writes and
// saves that setting the moment the user changes the value (the plans are in core/tracks).
#include "core/tracks/output.h"
#include "trackmenu.h"

namespace kiv::trackmenu {
namespace {

// A config.av element the image lacks.
struct MissingSetting {
    // The bare name under config.av, used for the note written when the row is left out.
    std::string key;
};

// Turns a missing attribute into MissingSetting, so that build_rows can drop one row and go on. A
// config without av ends the same way.
py::object av_setting(const std::string& key) {
    try {
        return global("config").attr("av").attr(key.c_str());
    } catch (py::error_already_set& e) {
        // Other Python errors are real failures and travel on unchanged.
        if (!e.matches(PyExc_AttributeError)) throw;
        throw MissingSetting{key};
    }
}

// The box as BoxInfo answers it.
struct HostBox : tracks::Box {
    // Fetched once for each HostBox, while every question below still asks BoxInfo anew.
    py::object box_info = global("BoxInfo");
    // Any true answer counts as capable; None, 0 or an empty text counts as lacking.
    bool capable(const std::string& name) override { return truthy(box_info.attr("getItem")(name)); }
    std::string model() override { return py::str(box_info.attr("getItem")("model")); }
    // Compares with a Python string, so a stored boolean True does not equal "True". It can throw
    // MissingSetting, which is why build_rows calls resolve inside its try.
    bool stored_equals(const std::string& key, const std::string& value) override {
        return py::object(av_setting(key).attr("value")).equal(py::str(value));
    }
};

// Keeps a plain flag or a text from being used as a list of choices. A dict is accepted because
// ConfigSelection takes one as well.
bool is_choices(const py::handle& value) {
    return PyList_Check(value.ptr()) || PyTuple_Check(value.ptr()) || PyDict_Check(value.ptr());
}

// One row: the element from the stored value, kept on the screen's settings, its handler as the
// notifier (not called now: building writes nothing), the row appended.
void build_row(const py::object& self, const tracks::OutputEntry& e, const tracks::Branch& b, py::object choices,
               py::object default_value, Lists& lists) {
    py::object element;
    // An on/off row has no use for choices, so whatever was passed for them is ignored.
    if (b.kind == tracks::Kind::OnOff) {
        element = global("ConfigOnOff")(py::arg("default") = default_value);
    } else {
        // None means that the branch brings its own choices. Choices that came from BoxInfo are
        // used as they are, without translation.
        if (choices.is_none()) {
            py::list listed;
            // Just the label is translated; the value has to stay as it is, because it is what
            // gets stored.
            for (const tracks::Choice& c : b.choices) listed.append(py::make_tuple(c.value, tr(c.label)));
            choices = listed;
        }
        element = global("ConfigSelection")(py::arg("choices") = choices, py::arg("default") = default_value);
    }
    py::object settings = self.attr("settings");
    // Replaces the element of the previous build under the same key.
    settings.attr(e.key) = element;
    // The handler is looked up by name on the screen, so it must be registered in
    // add_audio_output. An immediate call could also run a Rebuild step and enter fillList again
    // while the list is being built.
    settings.attr(e.key).attr("addNotifier")(self.attr(e.handler), py::arg("initial_call") = false);
    // The third field is None here, where a plugin row carries its action.
    lists.settings.append(global("getConfigListEntry")(tr(e.label), settings.attr(e.key), py::none()));
}

// The try stands inside the loop, so a missing setting costs its own row and the following ones
// are still built.
void build_rows(const py::object& self, const std::vector<tracks::OutputEntry>& entries, Lists& lists) {
    HostBox box;
    for (const tracks::OutputEntry& e : entries) {
        try {
            // A null branch means that the row does not apply to this box. It is skipped without a
            // note, unlike a missing setting.
            const tracks::Branch* b = tracks::resolve(e, box);
            if (b == nullptr) continue;
            py::object stored = av_setting(e.key);
            py::object choices = py::none();
            // The capability's value is itself the list of choices here. If it is something else,
            // such as a plain True, no selection could be made from it.
            if (e.registry_choices) {
                choices = box.box_info.attr("getItem")(e.capability);
                if (!is_choices(choices)) {
                    host::log_note("AudioSelection.fillList",
                                   std::string(e.capability) + " gives no choices: its row is left out");
                    continue;
                }
            }
            // The stored value becomes the default of the new element, so the row opens on the
            // current setting without anything being written.
            build_row(self, e, *b, choices, stored.attr("value"), lists);
        } catch (const MissingSetting& missing) {
            // an image without the setting: the row is left out, as on a box that lacks it
            host::log_note("AudioSelection.fillList",
                           "the image has no config.av." + missing.key + ": the row \"" + e.label + "\" is left out");
        }
    }
}

// ---------------------------------------------------------------- handlers

void run_steps(const py::object& self, const py::object& element, const char* handler) {
    HostBox box;
    // Read once before the first step, so a Rebuild, which replaces the row elements, cannot
    // change what later steps write.
    py::object value = element.attr("value");
    for (const tracks::Step& s : tracks::handler_steps(handler, truthy(value), box)) {
        // Handled ahead of the lookup, since a rebuild concerns the screen and no setting.
        if (s.op == tracks::Step::Rebuild) {
            self.attr("fillList")();
            continue;
        }
        py::object setting = global("config").attr("av").attr(s.key.c_str());
        // Unchanged passes on the user's value as it is, so a chosen text stays a text; the other
        // plans write a Python True or False in its place.
        py::object written = s.value == tracks::Step::Unchanged ? value : py::bool_(s.value == tracks::Step::True);
        switch (s.op) {
            case tracks::Step::SetValue:
                setting.attr("setValue")(written);
                break;
            case tracks::Step::Assign:
                setting.attr("value") = written;
                break;
            // Saves what the setting holds at this moment, so a plan has to place it after the
            // write.
            case tracks::Step::Save:
                setting.attr("save")();
                break;
            case tracks::Step::Rebuild:
                break;
        }
    }
}

// Makes a separate function for each name, because the notifier passes the element but not which
// handler was meant.
template <const char* Name>
void handler(py::object self, py::object element) {
    run_steps(self, element, Name);
}

// Named arrays are needed because a string literal cannot be a template argument. Each text is
// both the Python method name and the key given to handler_steps, so the two cannot drift apart.
constexpr char k3DSurround[] = "change3DSurround";
constexpr char k3DSpeaker[] = "change3DSurroundSpeaker";
constexpr char kAutoVolume[] = "changeAutoVolume";
constexpr char kAC3Downmix[] = "changeAC3Downmix";
constexpr char kBTAudio[] = "changeBTAudio";
constexpr char kPCMMultichannel[] = "changePCMMultichannel";
constexpr char kAACDownmix[] = "changeAACDownmix";
constexpr char kAACDownmixPlus[] = "changeAACDownmixPlus";
constexpr char kAC3plusTranscode[] = "setAC3plusTranscode";
constexpr char kWMAPro[] = "setWMAPro";
constexpr char kDTSHD[] = "setDTSHD";
constexpr char kDTSDownmix[] = "changeDTSDownmix";
constexpr char kAACTranscode[] = "setAACTranscode";

// The channel acts on the playing service only; nothing is stored.
void change_mode(py::object self, py::object mode) {
    // The attribute does not exist until a channel row has been tried, hence the default of None.
    py::object channel = py::getattr(self, "audioChannel", py::none());
    if (mode.is_none() || !truthy(channel)) return;
    // The row's values are text, so "1" is turned into the number 1 for the service.
    channel.attr("selectChannel")(py::int_(mode.attr("value")));
}

}  // namespace

// The rows are split around the tracks part because their place in the list matters: the first
// four rows decide the colour keys.
void build_output_rows_before(const py::object& self, Lists& lists) {
    build_rows(self, tracks::rows_before_tracks(), lists);
}

void build_output_rows_after(const py::object& self, Lists& lists) {
    build_rows(self, tracks::rows_after_tracks(), lists);
}

// The channel is kept even when it is empty, so that change_mode does not act on the channel of an
// earlier service.
void build_channel_row(const py::object& self, const py::object& service, Lists& lists) {
    py::object channel = service.attr("audioChannel")();
    self.attr("audioChannel") = channel;
    if (!truthy(channel)) return;
    const tracks::OutputEntry& e = tracks::channel_row();
    // Made into text to match the values of the choices; a bare number would not equal any of
    // them.
    py::object current = py::str(channel.attr("getCurrentChannel")());
    // The first branch is taken without asking resolve, so the channel entry must have at least
    // one.
    build_row(self, e, e.branches.front(), py::none(), current, lists);
}

// The texts in py::arg are the keyword names of the Python methods. They differ between handlers,
// though each one receives the changed element.
void add_audio_output(ClassBuilder& c) {
    c.def(k3DSurround, &handler<k3DSurround>, py::arg("surround_3d"))
        .def(k3DSpeaker, &handler<k3DSpeaker>, py::arg("surround_3d_speaker"))
        .def(kAutoVolume, &handler<kAutoVolume>, py::arg("autovolume"))
        .def(kAC3Downmix, &handler<kAC3Downmix>, py::arg("downmix"))
        .def(kBTAudio, &handler<kBTAudio>, py::arg("btaudio"))
        .def(kPCMMultichannel, &handler<kPCMMultichannel>, py::arg("multichan"))
        .def(kAACDownmix, &handler<kAACDownmix>, py::arg("downmix"))
        .def(kAACDownmixPlus, &handler<kAACDownmixPlus>, py::arg("downmix"))
        .def(kAC3plusTranscode, &handler<kAC3plusTranscode>, py::arg("transcode"))
        .def(kWMAPro, &handler<kWMAPro>, py::arg("downmix"))
        .def(kDTSHD, &handler<kDTSHD>, py::arg("downmix"))
        .def(kDTSDownmix, &handler<kDTSDownmix>, py::arg("downmix"))
        .def(kAACTranscode, &handler<kAACTranscode>, py::arg("transcode"))
        .def("changeMode", &change_mode, py::arg("mode"));
}

}  // namespace kiv::trackmenu
