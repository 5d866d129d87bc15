/*
 * Builds the store and privacy addresses and passes them to ParentalGate::openGuarded, which
 * decides whether a question comes first. A store id goes through storeLink on the way, so one
 * with a forbidden character stops there and never reaches the gate.
 */
#include "game/promotion/promo_links.h"

#include "engine/base/log.h"
#include "engine/services/http.h"
#include "game/promotion/parental_gate.h"

namespace {
constexpr const char* kStorePrefix = "market://details?id=";
constexpr const char* kPrivacyPath = "/PrivacyPolicy.php";
constexpr const char* kLogBadId = "store link not opened: bad store id \"%s\"";
constexpr size_t kLoggedIdLength = 64;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
}

// The id as it may appear in one log line: printable ASCII, cut short.
std::string loggable(const std::string& id) {
    std::string out;
    // Quotes are replaced because the log line puts the id between quotes. Bytes from 0x80 up fail
    // the range test whether char is signed or not.
    for (char c : id.substr(0, kLoggedIdLength))
        out.push_back(c >= 0x20 && c < 0x7F && c != '"' ? c : '?');
    if (id.size() > kLoggedIdLength) out += "...";
    return out;
}
}  // namespace

namespace promo {

std::optional<std::string> storeLink(const std::string& id) {
    size_t begin = 0, end = id.size();
    while (begin < end && isBlank(id[begin])) ++begin;
    while (end > begin && isBlank(id[end - 1])) --end;
    const std::string trimmed = id.substr(begin, end - begin);
    // Blanks were cut only from the ends: " com.a.b " passes as "com.a.b", while "com.a b" is
    // refused for its inner space. An empty id skips the loop.
    for (char c : trimmed) {
        if (!isIdChar(c)) {
            engine::logLine(kLogBadId, loggable(trimmed).c_str());
            return std::nullopt;
        }
    }
    return kStorePrefix + trimmed;
}

std::string privacyPage() {
    return engine::serverBase() + kPrivacyPath;
}

void openStorePage(engine::Node* host, const std::string& id) {
    if (std::optional<std::string> link = storeLink(id))
        ParentalGate::openGuarded(host, ParentalGate::Purpose::Store, *link);
}

void openPrivacyPage(engine::Node* host) {
    ParentalGate::openGuarded(host, ParentalGate::Purpose::Privacy, privacyPage());
}

bool isBackKey(engine::KeyCode key) {
    return key == engine::KeyCode::Back || key == engine::KeyCode::Escape ||
           key == engine::KeyCode::Backspace;
}

}  // namespace promo
