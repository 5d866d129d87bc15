// The whole day's layout as a small child meets it, read from node dumps: one
// just before every touch of the QA scripts (the item touched is the one the
// game offers at that moment) and one every second of every longer wait.
//
// - Every offered item and every button shown is a target of at least 80 x 80
//   points in its layer's own design points (before the banner squeeze), but
//   for the rows of the exceptions table below, none under 60 x 60.
// - Buttons offered together do not overlap, and no drag or rub item rests on
//   its target (a drop or a rub fires when the boxes meet).
// - Buttons, titles and labels that are on the screen lie wholly inside it.
// - No bubble's text runs under the bubble's face, and no offered item (nor
//   the sand castle) rests on a sister's face.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "level_play.h"
#include "tests/temp_folder.h"

namespace {

constexpr double kTarget = 80;   // points, each side
constexpr double kFloor = 60;    // no target is smaller, exceptions included
constexpr double kSlack = 0.5;   // rounding of positions and scales

struct Exception {
    const char* path;  // the end of the node's path in the dump
    double width, height;
    const char* reason;
};

// Targets smaller than 80 x 80, each with why the layout leaves no more room.
const Exception kExceptions[] = {
    {"/homeButton", 60, 60,
     "button bar: home, next, camera and sound stand 70 points apart, and 30 points from the "
     "screen's edge in the car ride, painting and beach levels; the same pictures serve every "
     "level and the map, so 60 is the most that keeps each bar apart and on the screen"},
    {"/nextButton", 60, 60, "button bar, as home"},
    {"/cameraButton", 60, 60, "button bar, as home"},
    {"/soundItem", 60, 60,
     "the sound button of the bar and of the menus: on the main menu it stands 30 points above "
     "the bottom edge"},
    {"/homeItem", 60, 60, "the photo screen's home shows the button bar's home picture"},
    {"/MakeUp/grid/girdbtn1", 80, 76,
     "make-up page arrow: the grid's top slot ends 4 points under it"},
    {"/MakeUp/grid/girdbtn2", 80, 68,
     "make-up page arrow: it stands 34 points above the bottom edge"},
};

const Exception* exceptionFor(const std::string& path) {
    for (const Exception& e : kExceptions) {
        const std::string end = e.path;
        if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
            return &e;
    }
    return nullptr;
}

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double top() const { return y + h; }
    bool overlaps(const Box& o) const {
        return x < o.right() - kSlack && o.x < right() - kSlack && y < o.top() - kSlack &&
               o.y < top() - kSlack;
    }
    bool insideScreen() const {
        return x >= -kSlack && y >= -kSlack && right() <= 960 + kSlack && top() <= 640 + kSlack;
    }
    bool onScreen() const { return x < 960 && right() > 0 && y < 640 && top() > 0; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << std::lround(b.x) << ", " << std::lround(b.y) << ", " << std::lround(b.w)
               << " x " << std::lround(b.h) << "]";
}

struct Node {
    std::string name, type, texture;
    bool shown = false;  // visible, not transparent, and so are all its ancestors
    double scaleX = 1, scaleY = 1;
    Box box;  // design space, as the screen shows it
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

std::unique_ptr<Node> readNode(json_t* j, Node* parent) {
    auto n = std::make_unique<Node>();
    auto str = [&](const char* key) {
        const char* s = json_string_value(json_object_get(j, key));
        return std::string(s ? s : "");
    };
    auto num = [&](const char* key, size_t i) {
        return json_number_value(json_array_get(json_object_get(j, key), i));
    };
    n->name = str("name");
    n->type = str("type");
    n->texture = str("texture");
    n->shown = json_is_true(json_object_get(j, "visible")) &&
               json_number_value(json_object_get(j, "opacity")) > 0 &&
               (!parent || parent->shown);
    n->scaleX = num("scale", 0);
    n->scaleY = num("scale", 1);
    n->box = {num("box", 0), num("box", 1), num("box", 2), num("box", 3)};
    n->parent = parent;
    size_t i;
    json_t* child;
    json_array_foreach(json_object_get(j, "children"), i, child)
        n->children.push_back(readNode(child, n.get()));
    return n;
}

struct Dump {
    std::unique_ptr<Node> root;
    const Node* layer = nullptr;  // the screen's layer: the scene's first layer child

    // A box in the layer's own design points (the banner squeezes the layer).
    Box inLayer(const Box& b) const {
        if (!layer || layer->scaleX == 0 || layer->scaleY == 0) return b;
        return {(b.x - layer->box.x) / layer->scaleX, (b.y - layer->box.y) / layer->scaleY,
                b.w / layer->scaleX, b.h / layer->scaleY};
    }

    // The node a script path names: the first step breadth first, each further
    // step a direct child, trying the next match of the first step when one fails.
    const Node* find(const std::string& path) const {
        std::vector<std::string> steps;
        std::stringstream in(path);
        for (std::string s; std::getline(in, s, '/');) steps.push_back(s);
        std::vector<const Node*> queue{root.get()};
        for (size_t q = 0; q < queue.size(); ++q) {
            const Node* n = queue[q];
            for (const auto& c : n->children) queue.push_back(c.get());
            if (n->name != steps[0]) continue;
            const Node* at = n;
            for (size_t s = 1; at && s < steps.size(); ++s) {
                const Node* next = nullptr;
                for (const auto& c : at->children)
                    if (c->name == steps[s]) {
                        next = c.get();
                        break;
                    }
                at = next;
            }
            if (at) return at;
        }
        return nullptr;
    }

    template <class F>
    void each(F f) const {
        std::vector<const Node*> stack{root.get()};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            f(*n);
            for (const auto& c : n->children) stack.push_back(c.get());
        }
    }
};

Dump readDump(const std::string& file) {
    Dump d;
    json_t* j = json_load_file(file.c_str(), 0, nullptr);
    if (!j) return d;
    d.root = readNode(j, nullptr);
    json_decref(j);
    for (const auto& c : d.root->children)
        if (c->type == "layer") {
            d.layer = c.get();
            break;
        }
    return d;
}

// One dump of the day: before a touch (with what it touches) or during a wait.
struct Moment {
    std::string file;
    int level = 0;        // 0: menus and the photo screen
    std::string command;  // "" during a wait
    std::string path;     // the item the touch starts on
    std::string target;   // where a drag or a rub goes
};

const char* const kTouches[] = {"tap-node", "drag-node", "rub-node"};

// The day's script with its dumps, and the moments they show.
std::string withDumps(const std::string& script, int level, const std::string& folder,
                      std::vector<Moment>& moments) {
    std::istringstream in(script);
    std::string line, out;
    auto dump = [&](const std::string& command, const std::string& path,
                    const std::string& target) {
        Moment m{folder + "/" + std::to_string(moments.size()) + ".json", level, command, path,
                 target};
        out += "dump " + m.file + "\n";
        moments.push_back(m);
    };
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string command, path, target;
        words >> command >> path >> target;
        if (std::find(std::begin(kTouches), std::end(kTouches), command) != std::end(kTouches))
            dump(command, path, command == "tap-node" ? "" : target);
        if (command == "wait" && std::stod(path) > 1) {
            double left = std::stod(path);
            for (; left > 1; left -= 1) {
                out += "wait 1\n";
                dump("", "", "");
            }
            out += "wait " + std::to_string(left) + "\n";
            continue;
        }
        out += line + "\n";
    }
    return out;
}

std::string afterMapButton(const std::string& name) {
    const std::string text = levelplay::readScript(name);
    const size_t tap = text.find("\ntap-node btn");
    return text.substr(text.find('\n', tap + 1) + 1);
}

// Buttons the game makes in code and the choice buttons of the screens' grids
// and popups (by their names), besides the nodes of the button and menu types.
const std::regex kButtonNames(
    "homeButton|nextButton|cameraButton|soundItem|home|next|replay|capture|btn[0-9]+|girlBtn[0-9]|"
    "girdbtn[0-9]|gridbtn[0-9]|griditem[0-9]+|eatitem[0-9]+|gridItem_.*|2ndBtn[0-9]|yes|no|"
    "btnOk|privacyBtn");
// Titles and labels that must stay whole on the screen.
const std::regex kTitleNames("titlePicture|moreFun|Play|newImg|newAppImages|popup|wellDone");
// The sisters' faces: the girls' own face nodes and the bubbles' faces.
const std::regex kFaceNames("face|popupFace|popFace|girl[12]Head");
// What a level leaves standing beside the sisters besides its items.
const std::regex kPlacedNames("sandHouse|MoveHouse");

bool isButton(const Node& n) {
    // The piano frame's "btn0" and "btn1" in the picnic are where the new keys go.
    if (n.parent && n.parent->name == "frame") return false;
    return n.type == "button" || n.type == "menu_item" ||
           (n.type == "sprite" && std::regex_match(n.name, kButtonNames));
}

bool within(const Node& n, const Node& ancestor) {
    for (const Node* p = &n; p; p = p->parent)
        if (p == &ancestor) return true;
    return false;
}

bool contains(const Box& outer, const Box& inner) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.right() <= outer.right() + kSlack && inner.top() <= outer.top() + kSlack;
}

// Whether `n` lies on a board whose own picture hides `face` (the painting's
// easel in front of the sisters, say): then the two never meet on the screen.
bool onABoardOver(const Node& n, const Node& face) {
    for (const Node* board = n.parent; board && board->parent; board = board->parent) {
        if (within(face, *board)) return false;
        for (const auto& c : board->children)
            if (c->shown && c->type == "sprite" && !within(n, *c) && contains(c->box, face.box))
                return true;
    }
    return false;
}

// The text layers' boxes of every picture that has a recipe, as fractions of
// the drawing (top left origin), and each picture's transparent margin.
struct Pictures {
    std::map<std::string, std::vector<Box>> texts;
    std::map<std::string, std::pair<double, double>> size, margin;
};

Pictures readPictures() {
    Pictures p;
    for (const auto& e : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(MP_SOURCE_DIR) / "resources")) {
        if (e.path().extension() != ".json" || e.path().string().find("/manifest/") !=
                                                    std::string::npos)
            continue;
        json_t* j = json_load_file(e.path().c_str(), 0, nullptr);
        const char* key;
        json_t* value;
        json_object_foreach(json_object_get(j, "pictures"), key, value) {
            json_t* size = json_object_get(value, "size");
            json_t* margin = json_object_get(value, "margin");
            if (size)
                p.size[key] = {json_number_value(json_array_get(size, 0)),
                               json_number_value(json_array_get(size, 1))};
            if (margin)
                p.margin[key] = {json_number_value(json_array_get(margin, 0)),
                                 json_number_value(json_array_get(margin, 1))};
        }
        json_object_foreach(json_object_get(j, "recipes"), key, value) {
            size_t i;
            json_t* layer;
            json_array_foreach(value, i, layer) {
                if (!json_object_get(layer, "text")) continue;
                json_t* b = json_object_get(layer, "box");
                auto at = [&](size_t k, double d) {
                    return b ? json_number_value(json_array_get(b, k)) : d;
                };
                p.texts[key].push_back({at(0, 0), at(1, 0), at(2, 1), at(3, 1)});
            }
        }
        json_decref(j);
    }
    return p;
}

// Where a picture's text layer lies on the screen, from the box of the node
// that shows the picture (its margin is no part of the drawing).
Box textOnScreen(const Pictures& pictures, const Node& n, const Box& fraction) {
    Box drawing = n.box;
    auto size = pictures.size.find(n.texture);
    auto margin = pictures.margin.find(n.texture);
    if (size != pictures.size.end() && margin != pictures.margin.end()) {
        const double sx = n.box.w / (size->second.first + 2 * margin->second.first);
        const double sy = n.box.h / (size->second.second + 2 * margin->second.second);
        drawing = {n.box.x + margin->second.first * sx, n.box.y + margin->second.second * sy,
                   size->second.first * sx, size->second.second * sy};
    }
    return {drawing.x + fraction.x * drawing.w,
            drawing.top() - (fraction.y + fraction.h) * drawing.h, fraction.w * drawing.w,
            fraction.h * drawing.h};
}

std::string pathOf(const Node& n) {
    std::string path = n.name;
    for (const Node* p = n.parent; p; p = p->parent) path = p->name + "/" + path;
    return path;
}

}  // namespace

TEST(DayLayout, TargetsAreLargeAndWholeAndNothingCoversAFaceOrAWord) {
    const std::string folder = testfolder::make("mp_day_layout");
    std::vector<Moment> moments;
    std::string script = withDumps("wait 7.5\ntap-node Play\nwait 2.5\n", 0, folder, moments);
    const char* const popupNext = "tap-node next\n";
    for (int n = 1; n <= 10; ++n) {
        const std::string file = "level" + std::to_string(n) + ".txt";
        std::string part = n == 1 ? levelplay::readScript(file) : afterMapButton(file);
        // Levels 4, 5 and 10 end on their own next or photo buttons.
        if (n != 4 && n != 5 && n != 10) part += popupNext;
        script += withDumps(part, n, folder, moments);
    }
    script += withDumps("wait 1\ntap-node homeItem\nwait 1\n", 0, folder, moments);

    const frames::Run run = levelplay::play(script, {.start = ""});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_EQ(run.count("missing"), 0u);

    std::vector<Dump> dumps;
    for (const Moment& m : moments) {
        dumps.push_back(readDump(m.file));
        ASSERT_TRUE(dumps.back().root) << m.file;
    }

    // A node at rest: a bobbing or pulsing node is measured at the scale it
    // shows most often in its level, so its bob does not make it larger.
    std::map<std::pair<int, std::string>, std::map<std::pair<long, long>, int>> scales;
    for (size_t i = 0; i < dumps.size(); ++i)
        dumps[i].each([&](const Node& n) {
            if (n.shown)
                ++scales[{moments[i].level, pathOf(n)}][{std::lround(n.scaleX * 1000),
                                                          std::lround(n.scaleY * 1000)}];
        });
    auto atRest = [&](int level, const Node& n, const Box& b) {
        // The most frequent scale a little under the present one (a bob grows by
        // at most a fifth); scales far under it are the node growing in or out.
        auto thousandths = [](long v) { return static_cast<double>(std::abs(v)); };
        std::pair<long, long> rest{std::lround(n.scaleX * 1000), std::lround(n.scaleY * 1000)};
        const double nowX = thousandths(rest.first), nowY = thousandths(rest.second);
        if (nowX == 0 || nowY == 0) return b;
        int best = 0;
        for (const auto& [scale, count] : scales[{level, pathOf(n)}]) {
            const double x = thousandths(scale.first), y = thousandths(scale.second);
            if (count > best && x <= nowX && x * 1.25 >= nowX && y <= nowY && y * 1.25 >= nowY)
                rest = scale, best = count;
        }
        const double kx = thousandths(rest.first) / nowX;
        const double ky = thousandths(rest.second) / nowY;
        return Box{b.x + b.w * (1 - kx) / 2, b.y + b.h * (1 - ky) / 2, b.w * kx, b.h * ky};
    };
    // Each fault once, by the level and the node's path.
    std::set<std::string> reported;
    auto report = [&](const Moment& m, const Node& n, const std::string& what,
                      const std::string& detail = "") {
        const std::string key = "level " + std::to_string(m.level) + " " + pathOf(n) + ": " + what;
        if (reported.insert(key).second) ADD_FAILURE() << key << detail << " (" << m.file << ")";
    };
    auto checkSize = [&](const Moment& m, const Node& n, const Box& rest) {
        const Exception* e = exceptionFor(pathOf(n));
        const double w = e ? e->width : kTarget, h = e ? e->height : kTarget;
        std::ostringstream what, measured;
        what << "a target under " << w << " x " << h << " points";
        measured << ": " << std::lround(rest.w) << " x " << std::lround(rest.h);
        if (rest.w < w - kSlack || rest.h < h - kSlack) report(m, n, what.str(), measured.str());
        ASSERT_GE(w, kFloor);
        ASSERT_GE(h, kFloor);
    };

    const Pictures pictures = readPictures();
    size_t offered = 0, buttons = 0, texts = 0;
    for (size_t i = 0; i < dumps.size(); ++i) {
        const Dump& d = dumps[i];
        const Moment& m = moments[i];
        std::vector<const Node*> faces;
        d.each([&](const Node& n) {
            if (n.shown && std::regex_match(n.name, kFaceNames) && n.box.w > 0 && n.box.onScreen())
                faces.push_back(&n);
        });
        // Whether `b` (layer space) covers a face that is not part of `n` itself.
        auto onAFace = [&](const Node& n, const Box& b) -> const Node* {
            for (const Node* face : faces)
                if (!within(*face, n) && !onABoardOver(n, *face) && b.overlaps(d.inLayer(face->box)))
                    return face;
            return nullptr;
        };
        if (!m.command.empty()) {
            const Node* item = d.find(m.path);
            ASSERT_TRUE(item) << m.path << " in " << m.file;
            const Box rest = atRest(m.level, *item, d.inLayer(item->box));
            ++offered;
            checkSize(m, *item, rest);
            if (const Node* face = onAFace(*item, rest))
                report(m, *item, "rests on the face " + pathOf(*face));
            // A drop or a rub fires when the boxes meet: never where the item rests.
            // (The make-up girl's own drag, the eye following the finger, has no target.)
            const Node* target = m.target.empty() ? nullptr : d.find(m.target);
            if (target && item->box.w < 960 && rest.overlaps(d.inLayer(target->box)))
                report(m, *item, "rests on its target " + m.target);
        }
        // The buttons offered together at a touch: one tap means one of them.
        if (!m.command.empty()) {
            std::vector<const Node*> shownButtons;
            d.each([&](const Node& n) {
                if (n.shown && n.box.onScreen() && isButton(n)) shownButtons.push_back(&n);
            });
            for (size_t a = 0; a < shownButtons.size(); ++a)
                for (size_t b = a + 1; b < shownButtons.size(); ++b) {
                    const Node& one = *shownButtons[a];
                    const Node& other = *shownButtons[b];
                    if (!within(one, other) && !within(other, one) &&
                        atRest(m.level, one, d.inLayer(one.box))
                            .overlaps(atRest(m.level, other, d.inLayer(other.box))))
                        report(m, one, "overlaps " + pathOf(other));
                }
        }
        d.each([&](const Node& n) {
            if (!n.shown || !n.box.onScreen()) return;
            if (std::regex_match(n.name, kPlacedNames))
                if (const Node* face = onAFace(n, d.inLayer(n.box)))
                    report(m, n, "stands on the face " + pathOf(*face));
            if (isButton(n)) {
                ++buttons;
                checkSize(m, n, atRest(m.level, n, d.inLayer(n.box)));
            }
            // Whole on the screen when the player is to act, not while sliding in.
            if (!m.command.empty() && (isButton(n) || std::regex_match(n.name, kTitleNames)) &&
                !n.box.insideScreen()) {
                std::ostringstream where;
                where << " at " << n.box;
                report(m, n, "cut by the screen's edge", where.str());
            }
            // A bubble's words and the face beside them are children of one node.
            auto words = pictures.texts.find(n.texture);
            if (words == pictures.texts.end() || !n.parent) return;
            for (const auto& sister : n.parent->children) {
                if (!sister->shown || !std::regex_match(sister->name, kFaceNames)) continue;
                for (const Box& fraction : words->second) {
                    ++texts;
                    const Box text = textOnScreen(pictures, n, fraction);
                    if (text.overlaps(sister->box)) {
                        std::ostringstream where;
                        where << ": words at " << text << ", the face at " << sister->box;
                        report(m, n, "words under the bubble's face", where.str());
                    }
                }
            }
        });
    }
    // The day offered its items, showed its buttons and spoke in its bubbles.
    EXPECT_GT(offered, 200u);
    EXPECT_GT(buttons, 1000u);
    EXPECT_GT(texts, 10u);
}
