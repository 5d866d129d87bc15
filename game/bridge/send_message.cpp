/*
 * Builds a message as a jansson tree, dumps it to text and passes that text on. The trace event
 * comes before delivery, so it is recorded even when no Java part is installed.
 */
#include "game/bridge/send_message.h"

#include <jansson.h>

#include <cstdlib>

#include "engine/base/trace.h"
#include "engine/base/value.h"
#include "game/bridge/java_side.h"
#include "game/bridge/ndk_helper.h"

namespace {
constexpr const char* kMethodNameKey = "calling_method_name";
constexpr const char* kMethodParamsKey = "calling_method_params";
}  // namespace

void SendMessageWithParams(const std::string& methodName, engine::Value* params) {
    if (methodName.empty()) return;

    json_t* name = json_stringn(methodName.data(), methodName.size());
    if (!name) return;  // not valid UTF-8: the Java part could not read it either
    json_t* root = json_object();
    json_object_set_new(root, kMethodNameKey, name);
    if (params) {
        // Parameters that cannot be converted are left out, and the message still goes.
        if (json_t* p = NDKHelper::GetJsonFromObject(params))
            json_object_set_new(root, kMethodParamsKey, p);
    }
    char* text = json_dumps(root, JSON_COMPACT | JSON_ENSURE_ASCII);
    json_decref(root);
    if (!text) return;
    std::string json(text);
    // json_dumps allocates with malloc by default, hence free().
    free(text);

    engine::trace::report("bridge_out", {{"json", json}});
    if (JavaSide* side = javaSide()) side->receive(json);
}
