#include "engine/base/object.h"

#include <vector>

namespace engine {

namespace {

// One slot per live object; a slot's generation moves on when its object dies,
// so stale ids stop resolving. Freed slots are reused.
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // index 0 stays empty: the null id
    std::vector<uint32_t> free;
    int live = 0;
};

SlotTable& table() {
    static SlotTable* t = new SlotTable;  // never destroyed: objects may die during exit
    return *t;
}

}  // namespace

Object::Object() {
    SlotTable& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = uint32_t(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
    ++t.live;
}

Object::~Object() {
    SlotTable& t = table();
    Slot& slot = t.slots[id_.index];
    slot.object = nullptr;
    if (++slot.generation == 0) slot.generation = 1;
    t.free.push_back(id_.index);
    --t.live;
}

void Object::release() {
    if (--refs_ <= 0) delete this;
}

Object* Object::lookup(ObjectId id) {
    if (id.isNull()) return nullptr;
    const SlotTable& t = table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

int Object::liveCount() {
    return table().live;
}

}  // namespace engine
