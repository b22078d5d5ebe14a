// The control panel's rows as data: the eight categories of the main list and the detail rows of
// each category, with the two rows that depend on the receiver's capabilities. Texts are the
// English translation keys, misspellings included: a catalogue is keyed by them.
#pragma once

#include <string_view>
#include <vector>

namespace kiv::panel {

// Label colour escapes: one backslash, the letter c and eight hex digits (alpha, red, green, blue).
inline constexpr std::string_view kYellow = "\\c00ffbf00";
inline constexpr std::string_view kBlue = "\\c000e6583";
inline constexpr std::string_view kWhite = "\\c00ffffff";

enum class TitleKind {
    plain,    // the translated title
    heading,  // the yellow escape, then the translated title
    softcam,  // the yellow escape, then the screen's softcam line, untranslated
};

enum class DescriptionKind {
    plain,       // the translated description
    mount_text,  // the screen's storage text, translated once more
};

enum class Condition {
    always,
    lcd_skin,            // listed only when the capability "LCDSKINSetup" is true
    no_swap_by_default,  // listed only when the capability "SWAPbydefault" is false
};

struct RowSpec {
    std::string_view title;
    std::string_view description;
    std::string_view id;
    std::string_view icon;
    TitleKind title_kind = TitleKind::plain;
    DescriptionKind description_kind = DescriptionKind::plain;
    Condition condition = Condition::always;
};

struct Capabilities {
    bool lcd_skin = false;         // "LCDSKINSetup"
    bool swap_by_default = false;  // "SWAPbydefault"
};

// The eight category rows, in the main list's order.
const std::vector<RowSpec>& main_rows();

// The category ids in the order the screen class defines their builders.
const std::vector<std::string_view>& category_ids();
bool is_category(std::string_view id);

// Every row of a category's table, conditional ones included; empty for an unknown id.
const std::vector<RowSpec>& category_table(std::string_view id);
// The rows a builder appends now: the table without the rows whose condition does not hold.
std::vector<RowSpec> category_rows(std::string_view id, const Capabilities& caps);
bool listed(const RowSpec& row, const Capabilities& caps);

}  // namespace kiv::panel
