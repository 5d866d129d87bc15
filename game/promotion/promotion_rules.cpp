/*
 * Turns the two rule texts into plain structs by cutting views of the input at fixed separators
 * and copying the pieces into strings at the end. Parsing doesn't report failure: a missing field
 * or marker leaves its member empty or false, so callers must check for empty values themselves.
 * Both parsers rely on split() returning at least one piece.
 */
#include "game/promotion/promotion_rules.h"

#include <climits>
#include <vector>

namespace {

constexpr char kFieldSeparator = '|';
constexpr char kLabelSeparator = '=';
constexpr char kListSeparator = ',';
constexpr std::string_view kSwitchOn = "on";
constexpr std::string_view kIdsOpen = "<ids>";
constexpr std::string_view kIdsClose = "</ids>";
constexpr std::string_view kImageOpen = "<img>";
constexpr std::string_view kImageClose = "</img>";
constexpr int kStartFields = 9;

// Empty pieces are kept, so positions stay stable: "a,,b" gives "a", "", "b", and empty text gives
// one empty piece. The views point into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The value of a "label=value" field: the text after its last "=" (the whole
// field when it has none).
std::string_view fieldValue(std::string_view field) {
    size_t eq = field.rfind(kLabelSeparator);
    return eq == std::string_view::npos ? field : field.substr(eq + 1);
}

}  // namespace

int ruleInteger(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps `value` far below the long long limit, however long the
        // digit run is.
        if (value > INT_MAX) return INT_MAX;
    }
    return int(value);
}

StartRules parseStartRules(std::string_view text) {
    StartRules rules;
    std::vector<std::string_view> fields = split(text, kFieldSeparator);
    rules.fieldCount = int(fields.size());
    // Views start out empty, so fields beyond the end of a short text read as empty and their
    // switches as off.
    std::string_view values[kStartFields];
    for (int i = 0; i < kStartFields && i < int(fields.size()); ++i)
        values[i] = fieldValue(fields[i]);

    rules.panelSwitchA = values[0] == kSwitchOn;
    rules.panelSwitchB = values[1] == kSwitchOn;
    rules.useCase = values[2];
    rules.load = values[3];
    rules.show = values[4];
    // Ids 1 to 3 are the pieces that a "," ends; id 4 is the text after the
    // last ",". A short list leaves the missing ones empty.
    std::vector<std::string_view> ids = split(values[5], kListSeparator);
    // With "7,8" only index 0 passes the test, giving "7", "", "", "8"; with five ids the fourth
    // is dropped.
    for (size_t i = 0; i < 3 && i + 1 < ids.size(); ++i) rules.newAppIds[i] = ids[i];
    rules.newAppIds[3] = ids.back();
    rules.newImageUrl = values[6];
    rules.adStoreId = values[7];
    rules.adImageUrl = values[8];
    return rules;
}

ExitRules parseExitRules(std::string_view text) {
    ExitRules rules;
    std::vector<std::string_view> pieces = split(text, kListSeparator);

    std::string_view first = pieces[0];
    // Taking the last marker means that the id cannot contain one itself.
    size_t open = first.rfind(kIdsOpen);
    if (open != std::string_view::npos) rules.ids[0] = first.substr(open + kIdsOpen.size());
    if (pieces.size() > 1) rules.ids[1] = pieces[1];
    if (pieces.size() > 2) rules.ids[2] = pieces[2];
    if (pieces.size() > 3) {
        std::string_view fourth = pieces[3];
        size_t close = fourth.find(kIdsClose);
        if (close != std::string_view::npos) rules.ids[3] = fourth.substr(0, close);
        size_t img = fourth.rfind(kImageOpen);
        if (img != std::string_view::npos) {
            // The closing marker is searched for only after the opening one. Both must lie in the
            // fourth piece, so an address containing a comma is left empty.
            std::string_view rest = fourth.substr(img + kImageOpen.size());
            size_t end = rest.find(kImageClose);
            if (end != std::string_view::npos) rules.imageUrl = rest.substr(0, end);
        }
    }
    return rules;
}
