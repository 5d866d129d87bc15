// The links the promotion screens hand to the system: store pages of promoted
// apps, this game's own page and the publisher's privacy page. Every one of
// them goes through the grown-ups' check (ParentalGate).
#pragma once

#include <optional>
#include <string>

#include "engine/input/dispatcher.h"

namespace engine {
class Node;
}

namespace promo {

// This game's own id in the store.
inline constexpr const char* kOwnStoreId = "com.dezuzad.Mellowpine";

// "market://details?id=" and the id, trimmed of blanks. Nothing (and one log
// line) when the trimmed id holds anything but letters, digits, '.' and '_';
// an empty id gives the bare prefix.
std::optional<std::string> storeLink(const std::string& id);

// The publisher's privacy page on the promotion server.
std::string privacyPage();

// Opens the store page of `id` through the grown-ups' check, shown on the
// screen of `host`. An id that gives no link opens nothing.
void openStorePage(engine::Node* host, const std::string& id);
// Opens the privacy page through the check.
void openPrivacyPage(engine::Node* host);

// The keys that count as the back key: back, escape and backspace.
bool isBackKey(engine::KeyCode key);

}  // namespace promo
