// The one trace hook: every observable event of the engine and the game is
// reported here. The host's journal subscribes; with no subscriber nothing is built.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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

// Convenience: emit only when someone listens. Usage:
//   trace::report("effect", {{"file", file}, {"loop", loop}, {"id", int64_t(id)}});
void report(const char* ev, std::vector<Field> fields);

// The `missing` event: kind is "file", "node" or "animation".
void missing(const char* kind, const std::string& name, const std::string& in);

}  // namespace engine::trace
