/*
 * Checks which audio output rows a receiver offers and what changing one of them writes. Both
 * halves run against FakeBox, which answers capability, model and stored-setting questions from
 * its fields and logs them, so a test can check the questions as well as the results. For the
 * rows, build() resolves the entry tables into plain Built values and find() picks one by key. For
 * the handlers, describe() turns the returned steps into one line of text to compare with the
 * expected plan. Adding, dropping or reordering a question to the box can fail a test here even
 * when the rows stay the same.
 */
#include "core/tracks/output.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tracks = kiv::tracks;
using tracks::Kind;
using tracks::Step;

namespace {

// A box with a model, a set of capabilities and a stored 3D surround value; it keeps the
// questions asked, in order.
struct FakeBox : tracks::Box {
    std::string name;
    std::set<std::string> caps;
    // Starts as something other than "none", so a box with Can3DSpeaker shows the speaker row
    // unless a test changes this.
    std::string surround = "hdmi";
    // Three kinds of entry share this log: a bare capability name, "model", and "stored " followed
    // by the key.
    std::vector<std::string> asked;

    FakeBox(std::string model, std::set<std::string> capabilities) : name(std::move(model)), caps(std::move(capabilities)) {}
    bool capable(const std::string& n) override {
        asked.push_back(n);
        return caps.count(n) > 0;
    }
    std::string model() override {
        asked.push_back("model");
        return name;
    }
    // A key other than surround_3d compares unequal whatever the value, as this box stores no
    // other setting.
    bool stored_equals(const std::string& key, const std::string& value) override {
        asked.push_back("stored " + key);
        return key == "surround_3d" && surround == value;
    }
};

// One capability for each of the thirteen rows. The name supportPcmMultichannel, on which the
// changeAC3Downmix plans depend, is a different one and is not in this set.
const std::set<std::string> kAll = {"CanDownmixAC3", "CanDownmixDTS",  "CanDownmixAAC",      "CanDownmixAACPlus",
                                    "CanAACTranscode", "CanAC3plusTranscode", "CanPcmMultichannel", "CanDTSHD",
                                    "CanWMAPRO",       "CanBTAudio",     "Can3DSurround",      "Can3DSpeaker",
                                    "CanAutoVolume"};

// A resolved row reduced to what the tests compare. It holds copies, so it stays usable after the
// box is gone.
struct Built {
    std::string key;
    Kind kind;
    std::vector<std::string> values;
};

// Resolves the rows before the tracks and then those after them, keeping the order of the tables.
// Each call adds to box.asked, so a test that compares the questions needs a fresh box.
std::vector<Built> build(FakeBox& box) {
    std::vector<Built> out;
    auto add = [&](const std::vector<tracks::OutputEntry>& entries) {
        for (const auto& e : entries) {
            const tracks::Branch* b = tracks::resolve(e, box);
            // A null branch means that the entry has no row on this box, so it is left out instead
            // of being kept as an empty row.
            if (!b) continue;
            Built row{e.key, b->kind, {}};
            for (const auto& c : b->choices) row.values.push_back(c.value);
            out.push_back(row);
        }
    };
    add(tracks::rows_before_tracks());
    add(tracks::rows_after_tracks());
    return out;
}

// Gives the first row with the key, or null. The pointer reaches into rows, so it is valid only
// while that vector lives unchanged.
const Built* find(const std::vector<Built>& rows, const std::string& key) {
    for (const auto& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

using Values = std::vector<std::string>;
// The order within these lists counts, because vectors compare element by element.
const Values kFour = {"downmix", "passthrough", "multichannel", "hdmi_best"};
const Values kEight = {"downmix", "passthrough", "multichannel", "force_ac3", "force_dts", "use_hdmi_cacenter", "wide", "extrawide"};

}  // namespace

TEST(OutputRows, AllCapabilitiesInTheirOrder) {
    FakeBox box("korvan4k", kAll);
    std::vector<std::string> keys;
    for (const auto& r : build(box)) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"downmix_ac3", "downmix_dts", "downmix_aac", "downmix_aacplus",
                                              "transcodeaac", "transcodeac3plus", "pcm_multichannel", "dtshd", "wmapro",
                                              "btaudio", "surround_3d", "surround_3d_speaker", "autovolume"}));
}

TEST(OutputRows, NoCapabilityNoRowAndNoModelQuestion) {
    FakeBox box("dm920", {});
    EXPECT_TRUE(build(box).empty());
    for (const auto& q : box.asked) EXPECT_NE(q, "model");
    EXPECT_EQ(box.asked.size(), 13u);  // the capabilities only; the speaker row reads no setting
}

// Kinds and choices by model; model names compare exactly, so prefix and case variants are
// "any other model".
TEST(OutputRows, ModelTable) {
    // Holds what varies by model. An empty value list goes with an OnOff kind, whose branch
    // carries no choices. For PCM only the kind is compared, and for AC3plus and DTS-HD only the
    // values.
    struct Case {
        const char* model;
        Kind ac3;
        Values ac3_values;
        Kind aac;
        Values aac_values;
        Values ac3plus;
        Kind pcm;
        Values dtshd;
    };
    const Values dtshd_two = {"use_hdmi_caps", "force_dts"};
    const Values dtshd_five = {"downmix", "force_dts", "use_hdmi_caps", "multichannel", "hdmi_best"};
    const Values plus_dream = {"use_hdmi_caps", "force_ac3", "multichannel", "hdmi_best", "force_ddp"};
    const Values plus_giga = {"downmix", "passthrough", "force_ac3", "multichannel", "force_dts"};
    const Values plus_other = {"use_hdmi_caps", "force_ac3"};
    // dm7080 differs from dm920 only in dtshd, with two choices instead of five. dm820 has that
    // short list too, but plain on/off rows for AC3, AAC and PCM.
    const Case cases[] = {
        {"dm920", Kind::Selection, kFour, Kind::Selection, kFour, plus_dream, Kind::Selection, dtshd_five},
        {"dm7080", Kind::Selection, kFour, Kind::Selection, kFour, plus_dream, Kind::Selection, dtshd_two},
        {"dm820", Kind::OnOff, {}, Kind::OnOff, {}, plus_other, Kind::OnOff, dtshd_two},
        {"gbue4k", Kind::OnOff, {}, Kind::Selection, kEight, plus_giga, Kind::OnOff, dtshd_five},
        {"gbquad4k", Kind::OnOff, {}, Kind::Selection, kEight, plus_giga, Kind::OnOff, dtshd_five},
        {"korvan4k", Kind::OnOff, {}, Kind::OnOff, {}, plus_other, Kind::OnOff, dtshd_five},
        {"dm9200", Kind::OnOff, {}, Kind::OnOff, {}, plus_other, Kind::OnOff, dtshd_five},
        {"DM920", Kind::OnOff, {}, Kind::OnOff, {}, plus_other, Kind::OnOff, dtshd_five},
        {"dm70800", Kind::OnOff, {}, Kind::OnOff, {}, plus_other, Kind::OnOff, dtshd_five},
        {"gbue4kse", Kind::OnOff, {}, Kind::OnOff, {}, plus_other, Kind::OnOff, dtshd_five},
    };
    for (const Case& c : cases) {
        FakeBox box(c.model, kAll);
        const auto rows = build(box);
        // Adds the model to failure messages, since the checks below print only kinds and values.
        SCOPED_TRACE(c.model);
        // With kAll each of these keys resolves to a row on every listed model, which is what lets
        // the result of find() be used directly.
        EXPECT_EQ(find(rows, "downmix_ac3")->kind, c.ac3);
        EXPECT_EQ(find(rows, "downmix_ac3")->values, c.ac3_values);
        EXPECT_EQ(find(rows, "downmix_dts")->kind, Kind::OnOff);
        EXPECT_EQ(find(rows, "downmix_aac")->kind, c.aac);
        EXPECT_EQ(find(rows, "downmix_aac")->values, c.aac_values);
        EXPECT_EQ(find(rows, "downmix_aacplus")->values, kEight);  // every model
        EXPECT_EQ(find(rows, "transcodeac3plus")->values, c.ac3plus);
        EXPECT_EQ(find(rows, "pcm_multichannel")->kind, c.pcm);
        EXPECT_EQ(find(rows, "dtshd")->values, c.dtshd);
        EXPECT_EQ(find(rows, "wmapro")->values, kFour);
        EXPECT_EQ(find(rows, "btaudio")->kind, Kind::OnOff);
    }
}

TEST(OutputRows, AacTranscodingTakesTheRegistryChoices) {
    FakeBox box("korvan4k", {"CanAACTranscode"});
    const auto& entries = tracks::rows_before_tracks();
    for (const auto& e : entries)
        if (std::string(e.key) == "transcodeaac") {
            EXPECT_TRUE(e.registry_choices);
            // Registry choices still need a branch, only one whose own list is empty. The null
            // check must stop the test, because the next line dereferences the branch.
            ASSERT_NE(tracks::resolve(e, box), nullptr);
            EXPECT_TRUE(tracks::resolve(e, box)->choices.empty());
        }
}

TEST(OutputRows, SpeakerPositionFollowsTheStoredSurround) {
    const struct {
        std::set<std::string> caps;
        const char* stored;
        bool speaker;
    } cases[] = {
        {{"Can3DSpeaker"}, "hdmi", true},  // shown on its own, without the surround row
        {{"Can3DSpeaker"}, "none", false},
        {{"Can3DSpeaker", "Can3DSurround"}, "none", false},
        {{"Can3DSurround"}, "hdmi", false},
    };
    for (const auto& c : cases) {
        FakeBox box("korvan4k", c.caps);
        box.surround = c.stored;
        // The temporary vector from build() lives to the end of this expression, long enough for
        // the comparison with null. A pointer kept for later would dangle.
        EXPECT_EQ(find(build(box), "surround_3d_speaker") != nullptr, c.speaker) << c.stored;
        // In the last case the stored "hdmi" would allow the speaker row, yet this entry must be
        // absent from the log, as Can3DSpeaker is missing.
        const bool read = std::find(box.asked.begin(), box.asked.end(), "stored surround_3d") != box.asked.end();
        EXPECT_EQ(read, c.caps.count("Can3DSpeaker") > 0);  // read only after the capability
    }
}

TEST(OutputRows, TheModelIsAskedAfreshForEachListedBranch) {
    FakeBox box("korvan4k", {"CanDownmixAAC"});
    build(box);
    // Only CanDownmixAAC is granted, so only that entry goes on to the model. It asks twice, once
    // for each branch tied to certain models, and korvan4k matches neither. A refused capability
    // ends its entry after one question, so "stored surround_3d" does not appear after
    // Can3DSpeaker.
    EXPECT_EQ(box.asked, (std::vector<std::string>{"CanDownmixAC3", "CanDownmixDTS", "CanDownmixAAC", "model", "model",
                                                   "CanDownmixAACPlus", "CanAACTranscode", "CanAC3plusTranscode",
                                                   "CanPcmMultichannel", "CanDTSHD", "CanWMAPRO", "CanBTAudio",
                                                   "Can3DSurround", "Can3DSpeaker", "CanAutoVolume"}));
}

TEST(OutputRows, ChannelRowChoices) {
    const auto& row = tracks::channel_row();
    EXPECT_STREQ(row.key, "channelmode");
    // WritePlans expects an empty plan for this handler, so choosing a channel mode yields no
    // steps.
    EXPECT_STREQ(row.handler, "changeMode");
    // The loop below reads branch 0 by index, so a wrong count has to end the test here.
    ASSERT_EQ(row.branches.size(), 1u);
    Values values, labels;
    for (const auto& c : row.branches[0].choices) {
        values.push_back(c.value);
        labels.push_back(c.label);
    }
    // Values and labels are collected in one pass, so their positions pair them: "0" is left, "1"
    // stereo and "2" right.
    EXPECT_EQ(values, (Values{"0", "1", "2"}));
    EXPECT_EQ(labels, (Values{"left", "stereo", "right"}));
}

// ---------------------------------------------------------------- handlers

namespace {
// Writes a plan as text, the steps joined by "; ", so that one string comparison covers the
// operations, keys, values and order. A failure then shows both plans in full.
std::string describe(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps) {
        if (!out.empty()) out += "; ";
        switch (s.op) {
            case Step::SetValue: out += "set "; break;
            // Assign and SetValue both carry a value, yet they print as different words so that a
            // plan using one in place of the other fails.
            case Step::Assign: out += "assign "; break;
            case Step::Save: out += "save "; break;
            case Step::Rebuild: out += "rebuild"; break;
        }
        out += s.key;
        // Only these two steps print a value. "=value" means that the handler passes on what was
        // chosen, while "=True" and "=False" are truth values fixed by the plan.
        if (s.op == Step::SetValue || s.op == Step::Assign)
            out += s.value == Step::Unchanged ? "=value" : s.value == Step::True ? "=True" : "=False";
    }
    return out;
}
}  // namespace

TEST(Handlers, WritePlans) {
    const struct {
        const char* handler;
        const char* model;
        std::set<std::string> caps;
        // The flag handed to the handler. Where the plan says "=value" it does not show in the
        // text, but elsewhere it can change the steps: change3DSurround assigns and saves on true
        // and only saves on false.
        bool value;
        const char* steps;
    } cases[] = {
        // AC3 downmix: the chosen text on the four receivers; a truth value elsewhere, and on
        // then switches multichannel PCM off where the box has it
        {"changeAC3Downmix", "dm800", {"supportPcmMultichannel"}, true,
         "set downmix_ac3=value; save downmix_ac3; save pcm_multichannel; rebuild"},
        {"changeAC3Downmix", "dm800", {}, true, "set downmix_ac3=value; save downmix_ac3; rebuild"},
        {"changeAC3Downmix", "korvan4k", {"supportPcmMultichannel"}, true,
         "set downmix_ac3=True; set pcm_multichannel=False; save downmix_ac3; save pcm_multichannel; rebuild"},
        {"changeAC3Downmix", "korvan4k", {"supportPcmMultichannel"}, false,
         "set downmix_ac3=False; save downmix_ac3; save pcm_multichannel; rebuild"},
        {"changeAC3Downmix", "korvan4k", {}, true, "set downmix_ac3=True; save downmix_ac3; rebuild"},
        {"changeAC3Downmix", "gbue4k", {}, false, "set downmix_ac3=False; save downmix_ac3; rebuild"},
        {"changeDTSDownmix", "dm920", {}, true, "set downmix_dts=True; save downmix_dts"},
        {"changeAACDownmix", "gbue4k", {}, true, "set downmix_aac=value; save downmix_aac"},
        {"changeAACDownmix", "dm7080", {}, false, "set downmix_aac=value; save downmix_aac"},
        {"changeAACDownmix", "gbue4k ", {}, false, "set downmix_aac=False; save downmix_aac"},
        {"changeAACDownmixPlus", "korvan4k", {}, true, "set downmix_aacplus=value; save downmix_aacplus"},
        {"setAACTranscode", "korvan4k", {}, true, "set transcodeaac=value; save transcodeaac"},
        {"setAC3plusTranscode", "korvan4k", {}, true, "set transcodeac3plus=value; save transcodeac3plus"},
        {"setWMAPro", "korvan4k", {}, true, "set wmapro=value; save wmapro"},
        {"setDTSHD", "dm820", {}, true, "set dtshd=value; save dtshd"},
        {"changePCMMultichannel", "dm900", {}, true, "set pcm_multichannel=value; save pcm_multichannel; rebuild"},
        {"changePCMMultichannel", "Dm900", {}, true, "set pcm_multichannel=True; save pcm_multichannel; rebuild"},
        {"changePCMMultichannel", "korvan4k", {}, false, "set pcm_multichannel=False; save pcm_multichannel; rebuild"},
        {"changeBTAudio", "korvan4k", {}, false, "assign btaudio=value; save btaudio"},
        {"change3DSurround", "korvan4k", {}, true, "assign surround_3d=value; save surround_3d"},
        {"change3DSurround", "korvan4k", {}, false, "save surround_3d"},
        {"change3DSurroundSpeaker", "korvan4k", {}, true, "assign surround_3d_speaker=value; save surround_3d_speaker"},
        {"changeAutoVolume", "korvan4k", {}, false, "save autovolume"},
        {"changeMode", "korvan4k", {}, true, ""},
    };
    // Model names must match exactly here too: "gbue4k " with its trailing blank gives "=False"
    // where gbue4k passes the value on, and Dm900 gives "=True" where dm900 passes it on.
    // Switching AC3 downmix off on korvan4k still saves pcm_multichannel, although nothing sets it
    // in that plan.
    for (const auto& c : cases) {
        FakeBox box(c.model, c.caps);
        EXPECT_EQ(describe(tracks::handler_steps(c.handler, c.value, box)), c.steps) << c.handler << " " << c.model;
    }
}

TEST(Handlers, OnlyTheModelDependentOnesAskTheModel) {
    for (const char* h : {"changeDTSDownmix", "changeAACDownmixPlus", "setWMAPro", "changeBTAudio", "change3DSurround"}) {
        // dm920 has plans of its own in other handlers and kAll grants the row capabilities, so
        // the answers would be there to use. The empty log rules out capability and stored-setting
        // questions as well as the model.
        FakeBox box("dm920", kAll);
        tracks::handler_steps(h, true, box);
        EXPECT_TRUE(box.asked.empty()) << h;
    }
}
