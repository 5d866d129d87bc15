// The event dispatcher: one-by-one touch listeners (ordered by the draw order of
// the node they belong to, topmost first, with swallowing), key, acceleration
// and physics-contact listeners.
//
// Rules: while a scene transition runs no touch is delivered; one finger drives
// the game (touches of a second finger are ignored while the first is down);
// listeners removed from inside a handler stop receiving at once, the removal
// itself is applied after the dispatch.
#pragma once

#include <functional>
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

class TouchListener : public Object {
public:
    // Answer true to claim the touch: moved / ended / cancelled then go to this listener.
    std::function<bool(Touch&)> onBegan;
    std::function<void(Touch&)> onMoved;
    std::function<void(Touch&)> onEnded;
    std::function<void(Touch&)> onCancelled;
    // A claimed touch is not offered to lower listeners.
    bool swallow = false;
    bool removed() const { return removed_; }

private:
    friend class Dispatcher;
    Weak<Node> node_;
    bool removed_ = false;
};

enum class KeyCode { Back, Escape, Backspace, Other };

class KeyListener : public Object {
public:
    std::function<void(KeyCode)> onPressed;
    std::function<void(KeyCode)> onReleased;

private:
    friend class Dispatcher;
    Weak<Node> node_;
    bool removed_ = false;
};

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

class AccelerationListener : public Object {
public:
    std::function<void(const Acceleration&)> onAcceleration;

private:
    friend class Dispatcher;
    Weak<Node> node_;
    bool removed_ = false;
};

class PhysicsContact;

class ContactListener : public Object {
public:
    std::function<bool(PhysicsContact&)> onBegin;
    std::function<bool(PhysicsContact&)> onPreSolve;
    std::function<void(PhysicsContact&)> onPostSolve;

private:
    friend class Dispatcher;
    Weak<Node> node_;
    bool removed_ = false;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class Dispatcher {
public:
    // Each listener belongs to a node: it receives only while the node is
    // running, and is dropped when the node dies.
    void addTouchListener(TouchListener* listener, Node* node);
    void addKeyListener(KeyListener* listener, Node* node);
    void addAccelerationListener(AccelerationListener* listener, Node* node);
    void addContactListener(ContactListener* listener, Node* node);
    void removeTouchListener(TouchListener* listener);
    // Removes every listener of every kind.
    void removeAll();
    void setAccelerometerEnabled(bool on) { accelerometer_ = on; }
    bool accelerometerEnabled() const { return accelerometer_; }

    // Host events (design-space locations). `stage` tells whether a fade runs.
    void dispatchTouch(TouchPhase phase, int id, Vec2 location, Vec2 screen, const Stage& stage);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchAcceleration(const Acceleration& a);
    // Physics contacts (the edge boxes of the game never produce any).
    bool dispatchContactBegin(PhysicsContact& c);

    size_t touchListenerCount() const;
    size_t listenerCount() const;
    void clear();

private:
    struct TouchEntry {
        Ref<TouchListener> listener;
    };
    // Drops listeners marked removed (only between dispatches).
    void sweep();
    std::vector<Ref<TouchListener>> touch_;
    std::vector<Ref<KeyListener>> key_;
    std::vector<Ref<AccelerationListener>> accel_;
    std::vector<Ref<ContactListener>> contact_;
    std::vector<Ref<TouchListener>> claimed_;  // listeners holding the current touch
    int activeTouch_ = -1;
    Touch current_;
    int dispatching_ = 0;
    bool accelerometer_ = false;
};

}  // namespace engine
