#include "engine/base/trace.h"

#include "engine/base/log.h"

namespace engine::trace {

namespace {
Subscriber& subscriber() {
    static Subscriber* s = new Subscriber;
    return *s;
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

void report(const char* ev, std::vector<Field> fields) {
    if (!enabled()) return;
    emit(Event{ev, std::move(fields)});
}

void missing(const char* kind, const std::string& name, const std::string& in) {
    report("missing", {{"kind", std::string(kind)}, {"name", name}, {"in", in}});
    logLine("missing %s %s in %s", kind, name.c_str(), in.c_str());
}

}  // namespace engine::trace
