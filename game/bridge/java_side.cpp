#include "game/bridge/java_side.h"

#include <atomic>

namespace {
std::atomic<bool (*)()> gRuleEnter{nullptr};
std::atomic<void (*)()> gRuleLeave{nullptr};

std::unique_ptr<JavaSide>& installed() {
    static std::unique_ptr<JavaSide> side;
    return side;
}
}  // namespace

JavaSide::~JavaSide() = default;

void setJavaSide(std::unique_ptr<JavaSide> side) {
    // Move the old one out first so a destructor that sends nothing but
    // inspects javaSide() sees the new state.
    std::unique_ptr<JavaSide> old = std::move(installed());
    installed() = std::move(side);
}

JavaSide* javaSide() {
    return installed().get();
}

void setNativeCallRule(NativeCallRule rule) {
    gRuleLeave = rule.leave;
    gRuleEnter = rule.enter;
}

NativeCallRule nativeCallRule() {
    return {gRuleEnter.load(), gRuleLeave.load()};
}
