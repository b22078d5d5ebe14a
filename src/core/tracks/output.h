// The receiver's audio-output rows of the audio page and what their change handlers write.
//
// Each row mirrors one receiver-wide audio setting (config.av.<key>) and is offered only when the
// box reports its capability; for some rows the box model decides the choices or whether the row
// is a selection or an on/off switch. The rows are plain data here; the module asks the box
// through `Box` in the order the host would be asked, creates the elements and runs the plans.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kiv::tracks {

// What the module asks the box while it builds or handles a row.
class Box {
public:
    virtual ~Box() = default;
    // BoxInfo.getItem(name), tested for truth.
    virtual bool capable(const std::string& name) = 0;
    // BoxInfo.getItem("model") as text, asked afresh each time.
    virtual std::string model() = 0;
    // Whether the stored config.av.<key> equals `value`.
    virtual bool stored_equals(const std::string& key, const std::string& value) = 0;
};

struct Choice {
    const char* value;
    const char* label;  // translated when the row is built
};

enum class Kind { Selection, OnOff };

struct Branch {
    std::vector<const char*> models;  // compared exactly; empty: any other model
    Kind kind;
    std::vector<Choice> choices;      // for a selection
};

struct OutputEntry {
    enum Condition {
        Capability,       // `capability` is reported
        SpeakerPosition,  // `capability` is reported and the stored 3D surround is not "none"
        AudioChannel,     // the service has audio tracks and an audio-channel interface
    };
    Condition condition;
    const char* capability;  // nullptr for the channel row
    const char* label;
    const char* key;         // attribute of the screen's settings, and of config.av (not the channel)
    const char* handler;     // the screen's method registered as the element's notifier
    std::vector<Branch> branches;
    bool registry_choices = false;  // the choices are what the registry holds under `capability`
};

// The rows before the audio channel and the tracks: downmix, transcoding, multichannel PCM,
// DTS-HD, WMA Pro, Bluetooth audio.
const std::vector<OutputEntry>& rows_before_tracks();
// The audio-channel row, built with the tracks.
const OutputEntry& channel_row();
// The rows after the tracks: 3D surround, speaker position, automatic volume.
const std::vector<OutputEntry>& rows_after_tracks();

// The branch of a row on this box, or nothing when the row is not offered. Asks the capability
// first and the model only when the capability holds (once per listed branch). The channel row
// is decided by the module (it needs the service); here it always resolves.
const Branch* resolve(const OutputEntry& entry, Box& box);

// ---------------------------------------------------------------- change handlers

struct Step {
    enum Op {
        SetValue,  // config.av.<key>.setValue(value)
        Assign,    // config.av.<key>.value = value
        Save,      // config.av.<key>.save()
        Rebuild,   // the page is built again
    } op;
    std::string key;
    enum Value { Unchanged, True, False } value = Unchanged;  // the element's value as it is, or a truth value
};

// The steps of a change handler (by its method name) for an element whose new value is
// `value_true` as a truth value. Asks the box only where the handler does. Empty for an unknown
// name and for the channel handler, which writes no setting.
std::vector<Step> handler_steps(const std::string& handler, bool value_true, Box& box);

}  // namespace kiv::tracks
