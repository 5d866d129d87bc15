// The publisher's two promotion rule texts and how they are read. The promotion
// panel and the exit dialog read the stored texts with these same functions.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Start rules: nine "label=value" fields separated by "|". Only the value (the
// text after the field's last "=") is read, by position.
struct StartRules {
    bool panelSwitchA = false;             // field 1: exactly "on"
    bool panelSwitchB = false;             // field 2: exactly "on"
    std::string useCase;                   // field 3, as text
    std::string load;                      // field 4
    std::string show;                      // field 5
    std::array<std::string, 4> newAppIds;  // field 6: "id1,id2,id3,id4"
    std::string newImageUrl;               // field 7: the new-apps picture, may be empty
    std::string adStoreId;   // field 8: the app the ad picture advertises, may be empty
    std::string adImageUrl;  // field 9: the ad picture, may be empty
    int fieldCount = 0;      // fields found, at most nine are read
};

// Exit rules: "<ids>id0,id1,id2,id3</ids><img>address</img>".
struct ExitRules {
    std::array<std::string, 4> ids;
    std::string imageUrl;
};

StartRules parseStartRules(std::string_view text);
ExitRules parseExitRules(std::string_view text);

// Leading decimal digits as an integer (no digits gives 0); clamped to the int
// range instead of overflowing.
int ruleInteger(std::string_view text);
