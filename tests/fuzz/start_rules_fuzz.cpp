// The start-rules grammar on arbitrary text: no crash, and every value it
// hands out is a clean piece of one field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/promotion/promotion_rules.h"

namespace {
// A trap ends the process on the spot, so the fuzzer keeps the input that broke the rule.
void require(bool ok) {
    if (!ok) __builtin_trap();
}
bool holds(std::string_view s, char c) {
    return s.find(c) != std::string_view::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    StartRules r = parseStartRules(text);
    // Bars separate fields, so n bars make n + 1 of them: "a|b|" has three, and empty text still
    // has one.
    require(r.fieldCount == int(std::count(text.begin(), text.end(), '|')) + 1);
    for (std::string_view v : {std::string_view(r.useCase), std::string_view(r.load),
                               std::string_view(r.show), std::string_view(r.newImageUrl),
                               std::string_view(r.adStoreId), std::string_view(r.adImageUrl)})
        require(!holds(v, '|') && !holds(v, '='));
    // The ids come from a comma-separated list, so a comma left inside one means the split missed
    // it.
    for (const std::string& id : r.newAppIds)
        require(!holds(id, '|') && !holds(id, '=') && !holds(id, ','));
    // The number must not be negative whatever the text is, including an empty or non-numeric
    // value.
    for (const std::string& v : {r.useCase, r.load, r.show}) require(ruleInteger(v) >= 0);
    return 0;
}
