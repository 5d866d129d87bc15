/*
 * Passes events to one process-wide subscriber. report() turns borrowed field views into an owned
 * Event and hands it to emit(); missing() goes through report() and also writes a log line.
 */
#include "engine/base/trace.h"

#include "engine/base/log.h"

namespace engine::trace {

namespace {
Subscriber& subscriber() {
    // Never destroyed, so reporting during exit still finds a valid function object.
    static Subscriber* s = new Subscriber;
    return *s;
}
// An event keeps its own copy of every text.
FieldValue owned(const ValueView& v) {
    // The cases follow the order of alternatives in ValueView; changing that order means changing
    // them too.
    switch (v.index()) {
        case 0:
            return nullptr;
        case 1:
            return std::get<bool>(v);
        case 2:
            return std::get<int64_t>(v);
        case 3:
            return std::get<double>(v);
        default:
            return std::string(std::get<std::string_view>(v));
    }
}

}  // namespace

void subscribe(Subscriber s) {
    subscriber() = std::move(s);
}
void unsubscribe() {
    subscriber() = nullptr;
}
bool enabled() {
    return bool(subscriber());
}

void emit(const Event& event) {
    // A copy, so a subscriber may unsubscribe from inside its own call.
    if (Subscriber s = subscriber()) s(event);
}

void report(const char* ev, std::initializer_list<FieldView> fields) {
    if (!enabled()) return;
    Event event{ev, {}};
    event.fields.reserve(fields.size());
    for (const FieldView& f : fields) event.fields.push_back({f.key, owned(f.value)});
    emit(event);
}

void missing(const char* kind, const std::string& name, const std::string& in) {
    report("missing", {{"kind", kind}, {"name", name}, {"in", in}});
    // logLine reports as well, so a subscriber gets a "log" event after the "missing" one.
    logLine("missing %s %s in %s", kind, name.c_str(), in.c_str());
}

}  // namespace engine::trace
