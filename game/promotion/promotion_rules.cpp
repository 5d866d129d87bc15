#include "game/promotion/promotion_rules.h"

StartRules parseStartRules(std::string_view) {
    return {};
}
ExitRules parseExitRules(std::string_view) {
    return {};
}
int ruleInteger(std::string_view) {
    return 0;
}
