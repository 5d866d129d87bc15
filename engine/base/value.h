// The engine value type: dictionaries, arrays and strings (with number and
// boolean kinds that the message bridge drops when it writes JSON).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/object.h"

namespace engine {

// kind() tells which subclass a value is, so code can check it and then static_cast, as getString
// does. Each concrete subclass must answer with its own Kind.
class Value : public Object {
public:
    enum class Kind { Dictionary, Array, String, Number, Boolean };
    virtual Kind kind() const = 0;
};

class ValueString : public Value {
public:
    explicit ValueString(std::string text) : text_(std::move(text)) {}
    Kind kind() const override { return Kind::String; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class ValueNumber : public Value {
public:
    explicit ValueNumber(double v) : value_(v) {}
    Kind kind() const override { return Kind::Number; }
    double value() const { return value_; }

private:
    double value_;
};

class ValueBoolean : public Value {
public:
    explicit ValueBoolean(bool v) : value_(v) {}
    Kind kind() const override { return Kind::Boolean; }
    bool value() const { return value_; }

private:
    bool value_;
};

class ValueArray : public Value {
public:
    Kind kind() const override { return Kind::Array; }
    // Taking the Ref by value and moving it in avoids a second retain when the caller passes a
    // temporary.
    void append(Ref<Value> v) { items_.push_back(std::move(v)); }
    const std::vector<Ref<Value>>& items() const { return items_; }

private:
    std::vector<Ref<Value>> items_;
};

class ValueDictionary : public Value {
public:
    Kind kind() const override { return Kind::Dictionary; }
    // Replaces an entry under the same key and drops the old value's reference. A null Ref is
    // stored as an entry, though get() then answers as for an absent key.
    void set(const std::string& key, Ref<Value> v) { items_[key] = std::move(v); }
    Value* get(const std::string& key) const;
    // The text of a string entry, or `fallback`.
    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    // std::map iterates in key order, not in the order of set() calls.
    const std::map<std::string, Ref<Value>>& items() const { return items_; }

private:
    std::map<std::string, Ref<Value>> items_;
};

}  // namespace engine
