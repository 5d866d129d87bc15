// The event dispatcher: one-by-one touch listeners (ordered by the draw order of
// the node they belong to, topmost first, with swallowing), key, acceleration
// and physics-contact listeners, all kinds registered and removed alike.
//
// Rules: while a scene transition runs no touch is delivered; one finger drives
// the game (touches of a second finger are ignored while the first is down);
// listeners removed from inside a handler stop receiving at once, the removal
// itself is applied after the dispatch.
#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class Node;
class Stage;

struct Touch {
    int id = 0;
    Vec2 location;       // design space
    Vec2 startLocation;  // where the finger went down, design space
    Vec2 previous;       // the previous location, design space
    Vec2 screen;         // screen pixels, origin top left
};

// What every listener kind shares: the node it belongs to (it receives only
// while that node runs, never after it dies) and the mark that stops it at once
// when it is removed.
class Listener : public Object {
public:
    bool removed() const { return removed_; }

private:
    friend class Dispatcher;
    Weak<Node> node_;
    bool removed_ = false;
};

class TouchListener : public Listener {
public:
    // Answer true to claim the touch: moved / ended / cancelled then go to this listener.
    std::function<bool(Touch&)> onBegan;
    std::function<void(Touch&)> onMoved;
    std::function<void(Touch&)> onEnded;
    std::function<void(Touch&)> onCancelled;
    // A claimed touch is not offered to lower listeners.
    bool swallow = false;
};

enum class KeyCode { Back, Escape, Backspace, Other };

class KeyListener : public Listener {
public:
    std::function<void(KeyCode)> onPressed;
    std::function<void(KeyCode)> onReleased;
};

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

class AccelerationListener : public Listener {
public:
    std::function<void(const Acceleration&)> onAcceleration;
};

class PhysicsContact;

class ContactListener : public Listener {
public:
    // Begin and pre-solve answer whether the contact is accepted.
    std::function<bool(PhysicsContact&)> onBegin;
    std::function<bool(PhysicsContact&)> onPreSolve;
    std::function<void(PhysicsContact&)> onPostSolve;
};

template <class L>
concept ListenerKind = std::is_same_v<L, TouchListener> || std::is_same_v<L, KeyListener> ||
    std::is_same_v<L, AccelerationListener> || std::is_same_v<L, ContactListener>;

enum class TouchPhase { Began, Moved, Ended, Cancelled };
enum class ContactPhase { Begin, PreSolve, PostSolve };

class Dispatcher {
public:
    using Lists =
        std::tuple<std::vector<Ref<TouchListener>>, std::vector<Ref<KeyListener>>,
                   std::vector<Ref<AccelerationListener>>, std::vector<Ref<ContactListener>>>;

    // Each listener belongs to a node (see Listener); one added without a node
    // always receives. Adding a listener again moves it to `node` and lets it
    // receive again if it was removed.
    template <ListenerKind L>
    void add(L* listener, Node* node);
    template <ListenerKind L>
    void add(const Ref<L>& listener, Node* node) {
        add(listener.get(), node);
    }
    // The listener stops receiving at once, even inside the current dispatch.
    void remove(Listener* listener);
    // Removes every listener of every kind.
    void removeAll();
    // The listeners that receive now, each kept with its node; restore() lets
    // them receive again after a removeAll() (one whose node is gone stays silent).
    Lists registered() const;
    void restore(const Lists& listeners);
    void setAccelerometerEnabled(bool on) { accelerometer_ = on; }
    bool accelerometerEnabled() const { return accelerometer_; }

    // Host events (design-space locations). `stage` tells whether a fade runs.
    void dispatchTouch(TouchPhase phase, int id, Vec2 location, Vec2 screen, const Stage& stage);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchAcceleration(const Acceleration& a);
    // Physics contacts (the edge boxes of the game never produce any). Begin and
    // pre-solve answer false when any listener refuses the contact.
    bool dispatchContact(ContactPhase phase, PhysicsContact& c);

    size_t touchListenerCount() const;
    size_t listenerCount() const;
    void clear();

private:
    template <class L>
    std::vector<Ref<L>>& listOf() {
        return std::get<std::vector<Ref<L>>>(lists_);
    }
    template <class Fn>
    void forEachList(Fn&& fn) {
        std::apply([&](auto&... list) { (fn(list), ...); }, lists_);
    }
    static bool receives(const Listener& l);
    // Hands each listener of `list` that still receives to `deliver`, keeping
    // its node alive for the call; removals wait until no dispatch runs.
    template <class L, class Deliver>
    void each(std::vector<Ref<L>> list, Deliver&& deliver);
    // Drops listeners marked removed (only between dispatches).
    void sweep();
    // The touch listeners that receive now, topmost first.
    std::vector<Ref<TouchListener>> topmostFirst();
    // A first finger down: offered to the listeners topmost first until one
    // that claims it swallows it.
    void beginTouch(int id, Vec2 location, Vec2 screen);
    // The finger that is down moved or lifted: told to the listeners that claimed it.
    void followTouch(TouchPhase phase, Vec2 location, Vec2 screen);

    Lists lists_;
    std::vector<Ref<TouchListener>> claimed_;  // listeners holding the current touch
    int activeTouch_ = -1;
    Touch current_;
    int dispatching_ = 0;
    bool accelerometer_ = false;
};

}  // namespace engine
