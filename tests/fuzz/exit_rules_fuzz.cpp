// The exit-rules grammar on arbitrary text: no crash, and no id or address
// carries a separator or a marker it was cut at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/promotion/promotion_rules.h"

namespace {
void require(bool ok) {
    if (!ok) __builtin_trap();
}
bool holds(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ExitRules r = parseExitRules(text);
    for (const std::string& id : r.ids) require(!holds(id, ","));
    require(!holds(r.ids[0], "<ids>"));
    require(!holds(r.ids[3], "</ids>"));
    require(!holds(r.imageUrl, "</img>") && !holds(r.imageUrl, "<img>"));
    return 0;
}
