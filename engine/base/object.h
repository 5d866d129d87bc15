// Intrusive reference counting and weak handles for every engine object.
//
// Every Object owns a slot in a process-wide table. A Weak<T> keeps the slot
// index and its generation; when the object dies the generation moves on, so a
// weak handle to a dead object answers null instead of pointing at freed memory.
#pragma once

#include <cstdint>
#include <utility>

namespace engine {

struct ObjectId {
    uint32_t index = 0;       // 0 is never used, so a default id is null
    uint32_t generation = 0;
    bool isNull() const { return index == 0; }
    bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void retain() { ++refs_; }
    // Drops one reference; the object deletes itself when none is left.
    void release();
    int refCount() const { return refs_; }
    ObjectId id() const { return id_; }

    // The live object behind an id, or null once it has been destroyed.
    static Object* lookup(ObjectId id);
    // Number of live objects (tests use it to prove that a teardown leaks nothing).
    static int liveCount();

private:
    int refs_ = 0;
    ObjectId id_;
};

// Strong, intrusive pointer. Holding one keeps the object alive.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) { if (p_) p_->retain(); }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    ~Ref() { reset(); }
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }

    void reset() { if (p_) { T* p = p_; p_ = nullptr; p->release(); } }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    operator T*() const { return p_; }

private:
    T* p_ = nullptr;
};

// Weak handle: never keeps the object alive, never dangles.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) : id_(p ? p->id() : ObjectId{}) {}
    T* get() const { return static_cast<T*>(Object::lookup(id_)); }
    bool alive() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }

private:
    ObjectId id_;
};

// Allocates an object and returns the first strong reference to it.
template <class T, class... Args>
Ref<T> make(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace engine
