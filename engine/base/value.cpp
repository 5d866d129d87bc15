/*
 * Finds dictionary entries without inserting absent keys; the pointer get() returns is borrowed
 * and relies on the dictionary keeping its reference.
 */
#include "engine/base/value.h"

namespace engine {

Value* ValueDictionary::get(const std::string& key) const {
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second.get();
}

std::string ValueDictionary::getString(const std::string& key, const std::string& fallback) const {
    Value* v = get(key);
    if (!v || v->kind() != Kind::String) return fallback;
    return static_cast<ValueString*>(v)->text();
}

}  // namespace engine
