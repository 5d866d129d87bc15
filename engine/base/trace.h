// The one trace hook: every observable event of the engine and the game is
// reported here. The host's journal subscribes. With no subscriber report()
// builds nothing: its fields are views of the caller's values, copied into an
// Event only when someone listens.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::trace {

using FieldValue = std::variant<std::nullptr_t, bool, int64_t, double, std::string>;

struct Field {
    std::string key;
    FieldValue value;
};

struct Event {
    std::string ev;  // journal event name: "scene", "setting", "effect", "anim", ...
    std::vector<Field> fields;
};

using Subscriber = std::function<void(const Event&)>;

void subscribe(Subscriber subscriber);
void unsubscribe();
bool enabled();
void emit(const Event& event);

// A field as the caller hands it in: valid for the duration of the call.
using ValueView = std::variant<std::nullptr_t, bool, int64_t, double, std::string_view>;
struct FieldView {
    const char* key;
    ValueView value;
};

// Emits `ev` when someone listens. Usage:
//   trace::report("effect", {{"file", file}, {"loop", loop}, {"id", int64_t(id)}});
// A value that must be worked out only for the trace (a name looked up, text
// put together) is worked out under `if (trace::enabled())`.
void report(const char* ev, std::initializer_list<FieldView> fields);

// The `missing` event: kind is "file", "node" or "animation".
void missing(const char* kind, const std::string& name, const std::string& in);

}  // namespace engine::trace
