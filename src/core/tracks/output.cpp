/*
 * Holds the audio-output rows as static tables and works out, for a given box, which form a row
 * takes and what a change of it writes. A row goes through resolve first, which tests its
 * condition and picks the branch for the box model. When its element changes, the row's handler
 * name goes to handler_steps, which returns an ordered list of writes, saves and rebuilds for the
 * caller to run. The table and the handlers share the model lists, so a model that gets a
 * selection for a downmix row also has the selected value written, not a truth value.
 */
#include "core/tracks/output.h"

#include <algorithm>

namespace kiv::tracks {
namespace {

// Receivers of other makers whose drivers take the richer choices.
const std::vector<const char*> kDreamModels = {"dm900", "dm920", "dm7080", "dm800"};
const std::vector<const char*> kGigaModels = {"gbquad4k", "gbue4k", "gbx34k"};

const std::vector<Choice> kFourDownmix = {{"downmix", "Downmix"},
                                          {"passthrough", "Passthrough"},
                                          {"multichannel", "convert to multi-channel PCM"},
                                          {"hdmi_best", "use best / controlled by HDMI"}};
const std::vector<Choice> kEightDownmix = {{"downmix", "Downmix"},
                                           {"passthrough", "Passthrough"},
                                           {"multichannel", "convert to multi-channel PCM"},
                                           {"force_ac3", "convert to AC3"},
                                           {"force_dts", "convert to DTS"},
                                           {"use_hdmi_cacenter", "use_hdmi_cacenter"},
                                           {"wide", "wide"},
                                           {"extrawide", "extrawide"}};
const std::vector<Choice> kOutputs = {{"none", "Off"}, {"hdmi", "HDMI"}, {"spdif", "SPDIF"}, {"dac", "DAC"}};

// Without models it matches every box, so it has to stand last in a row's branches. The choices
// stay empty because a switch has none.
const Branch kOnOff = {{}, Kind::OnOff, {}};

// One selection for every model. An empty list is passed for AAC transcoding, whose row sets
// registry_choices so that its choices come from the registry instead.
std::vector<Branch> any(std::vector<Choice> choices) { return {{{}, Kind::Selection, std::move(choices)}}; }

const std::vector<OutputEntry>& before() {
    using E = OutputEntry;
    // Built on the first call, copying the choice lists above, so that call must come after this
    // file's constants are initialised. Later calls return the same rows, which keeps references
    // and branch pointers into them valid. Within a row the order of the branches counts:
    // model-specific ones first, the one without models last.
    static const std::vector<OutputEntry> rows = {
        {E::Capability, "CanDownmixAC3", "AC3 downmix", "downmix_ac3", "changeAC3Downmix",
         {{kDreamModels, Kind::Selection, kFourDownmix}, kOnOff}},
        {E::Capability, "CanDownmixDTS", "DTS downmix", "downmix_dts", "changeDTSDownmix", {kOnOff}},
        {E::Capability, "CanDownmixAAC", "AAC downmix", "downmix_aac", "changeAACDownmix",
         {{kDreamModels, Kind::Selection, kFourDownmix}, {kGigaModels, Kind::Selection, kEightDownmix}, kOnOff}},
        {E::Capability, "CanDownmixAACPlus", "AAC plus downmix", "downmix_aacplus", "changeAACDownmixPlus",
         any(kEightDownmix)},
        {E::Capability, "CanAACTranscode", "AAC transcoding", "transcodeaac", "setAACTranscode", any({}), true},
        {E::Capability, "CanAC3plusTranscode", "AC3plus transcoding", "transcodeac3plus", "setAC3plusTranscode",
         {{kDreamModels,
           Kind::Selection,
           {{"use_hdmi_caps", "controlled by HDMI"},
            {"force_ac3", "convert to AC3"},
            {"multichannel", "convert to multi-channel PCM"},
            {"hdmi_best", "use best / controlled by HDMI"},
            {"force_ddp", "force AC3plus"}}},
          {kGigaModels,
           Kind::Selection,
           {{"downmix", "Downmix"},
            {"passthrough", "Passthrough"},
            {"force_ac3", "convert to AC3"},
            {"multichannel", "convert to multi-channel PCM"},
            {"force_dts", "convert to DTS"}}},
          {{}, Kind::Selection, {{"use_hdmi_caps", "controlled by HDMI"}, {"force_ac3", "convert to AC3"}}}}},
        {E::Capability, "CanPcmMultichannel", "PCM Multichannel", "pcm_multichannel", "changePCMMultichannel",
         {{kDreamModels, Kind::Selection, kFourDownmix}, kOnOff}},
        {E::Capability, "CanDTSHD", "DTS HD downmix", "dtshd", "setDTSHD",
         {{{"dm7080", "dm820"},
           Kind::Selection,
           {{"use_hdmi_caps", "controlled by HDMI"}, {"force_dts", "convert to DTS"}}},
          {{},
           Kind::Selection,
           {{"downmix", "Downmix"},
            {"force_dts", "convert to DTS"},
            {"use_hdmi_caps", "controlled by HDMI"},
            {"multichannel", "convert to multi-channel PCM"},
            {"hdmi_best", "use best / controlled by HDMI"}}}}},
        {E::Capability, "CanWMAPRO", "WMA Pro downmix", "wmapro", "setWMAPro", any(kFourDownmix)},
        {E::Capability, "CanBTAudio", "Enable BT Audio", "btaudio", "changeBTAudio", {kOnOff}},
    };
    return rows;
}

// The std::string on one side makes == compare the characters, not the pointers. The match is
// exact and case-sensitive: "dm9" does not match "dm900".
bool holds(const std::vector<const char*>& models, const std::string& model) {
    return std::any_of(models.begin(), models.end(), [&](const char* m) { return model == m; });
}

}  // namespace

const std::vector<OutputEntry>& rows_before_tracks() { return before(); }

const OutputEntry& channel_row() {
    // It has no capability name, so its condition has to stay AudioChannel: resolve would
    // otherwise turn the null pointer into a std::string.
    static const OutputEntry row = {OutputEntry::AudioChannel, nullptr, "Audio Channel", "channelmode", "changeMode",
                                    any({{"0", "left"}, {"1", "stereo"}, {"2", "right"}})};
    return row;
}

const std::vector<OutputEntry>& rows_after_tracks() {
    using E = OutputEntry;
    static const std::vector<OutputEntry> rows = {
        {E::Capability, "Can3DSurround", "3D Surround", "surround_3d", "change3DSurround", any(kOutputs)},
        {E::SpeakerPosition, "Can3DSpeaker", "3D Surround Speaker Position", "surround_3d_speaker",
         "change3DSurroundSpeaker", any({{"center", "center"}, {"wide", "wide"}, {"extrawide", "extra wide"}})},
        {E::Capability, "CanAutoVolume", "Auto Volume Level", "autovolume", "changeAutoVolume", any(kOutputs)},
    };
    return rows;
}

// The result points into `entry.branches`, so it lives only as long as the entry does; for the
// static tables that is the rest of the program.
const Branch* resolve(const OutputEntry& entry, Box& box) {
    if (entry.condition != OutputEntry::AudioChannel) {
        if (!box.capable(entry.capability)) return nullptr;
        // the stored setting, not the surround row's element: a change there counts at the next build
        if (entry.condition == OutputEntry::SpeakerPosition && box.stored_equals("surround_3d", "none"))
            return nullptr;
    }
    // The first match wins. For the AAC downmix row "dm900" gets the four choices, "gbue4k" the
    // eight, and any other model falls through to the on/off switch.
    for (const Branch& b : entry.branches)
        if (b.models.empty() || holds(b.models, box.model())) return &b;
    // Reached only by an entry without a catch-all branch; each row in the tables above ends with
    // one.
    return nullptr;
}

// ---------------------------------------------------------------- change handlers

std::vector<Step> handler_steps(const std::string& handler, bool value_true, Box& box) {
    const Step::Value truth = value_true ? Step::True : Step::False;
    // For selections: the element's own value, such as "passthrough", is written as it stands.
    // Writing a truth value here would lose the choice.
    auto plain = [](const char* key) {
        return std::vector<Step>{{Step::SetValue, key, Step::Unchanged}, {Step::Save, key}};
    };
    // For on/off switches: the new value is written as true or false.
    auto boolean = [&](const char* key) { return std::vector<Step>{{Step::SetValue, key, truth}, {Step::Save, key}}; };
    // Assigned only when the new value is not empty; saved in every case.
    auto when_set = [&](const char* key) {
        std::vector<Step> steps;
        if (value_true) steps.push_back({Step::Assign, key, Step::Unchanged});
        steps.push_back({Step::Save, key});
        return steps;
    };

    // On a box outside kDreamModels with supportPcmMultichannel, switching on gives: downmix_ac3
    // true, pcm_multichannel false, save both, rebuild. Switching off gives the same steps without
    // the write to pcm_multichannel.
    if (handler == "changeAC3Downmix") {
        std::vector<Step> steps;
        // Here the row is a selection, whose value may be "passthrough" just as well as "downmix",
        // so it does not touch multichannel PCM.
        if (holds(kDreamModels, box.model())) {
            steps.push_back({Step::SetValue, "downmix_ac3", Step::Unchanged});
        } else {
            steps.push_back({Step::SetValue, "downmix_ac3", truth});
            // downmixing AC3 and multichannel PCM exclude each other; switching downmix off
            // leaves multichannel PCM as it is
            if (value_true && box.capable("supportPcmMultichannel"))
                steps.push_back({Step::SetValue, "pcm_multichannel", Step::False});
        }
        // The saves come after both writes, so what is stored is the new pair of values.
        steps.push_back({Step::Save, "downmix_ac3"});
        if (box.capable("supportPcmMultichannel")) steps.push_back({Step::Save, "pcm_multichannel"});
        // Comes last, so that the page is built again from settings already written and saved.
        steps.push_back({Step::Rebuild, ""});
        return steps;
    }
    if (handler == "changeDTSDownmix") return boolean("downmix_dts");
    if (handler == "changeAACDownmix") {
        // Both model lists have to be tested, as the AAC row is a selection for either. The model
        // is asked once and kept for the two tests.
        const std::string model = box.model();
        return holds(kDreamModels, model) || holds(kGigaModels, model) ? plain("downmix_aac") : boolean("downmix_aac");
    }
    if (handler == "changeAACDownmixPlus") return plain("downmix_aacplus");
    if (handler == "setAACTranscode") return plain("transcodeaac");
    if (handler == "setAC3plusTranscode") return plain("transcodeac3plus");
    if (handler == "setWMAPro") return plain("wmapro");
    if (handler == "setDTSHD") return plain("dtshd");
    if (handler == "changePCMMultichannel") {
        // Must agree with the branches of the CanPcmMultichannel row: a selection on kDreamModels,
        // a switch elsewhere.
        auto steps = holds(kDreamModels, box.model()) ? plain("pcm_multichannel") : boolean("pcm_multichannel");
        steps.push_back({Step::Rebuild, ""});
        return steps;
    }
    // Assigned whatever the new value is; when_set would skip the assignment on switching off and
    // save the old value.
    if (handler == "changeBTAudio") return {{Step::Assign, "btaudio", Step::Unchanged}, {Step::Save, "btaudio"}};
    // The value "none" is a non-empty text, so choosing Off is assigned like any other choice.
    if (handler == "change3DSurround") return when_set("surround_3d");
    if (handler == "change3DSurroundSpeaker") return when_set("surround_3d_speaker");
    if (handler == "changeAutoVolume") return when_set("autovolume");
    return {};
}

}  // namespace kiv::tracks
