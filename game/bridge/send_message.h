// Outgoing bridge messages to the app's Java part.
#pragma once

#include <string>

namespace engine {
class Value;
}

// Sends {"calling_method_name": methodName, "calling_method_params": params}
// (params left out when null) as compact, ASCII-escaped JSON to the installed
// Java part and reports it as a `bridge_out` event. An empty name sends nothing.
void SendMessageWithParams(const std::string& methodName, engine::Value* params = nullptr);
