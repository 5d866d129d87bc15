// The scene-file loader: the node tree, nested files, missing and broken
// content, and the limits on hostile files.
#include <unistd.h>

#include <functional>

#include "content_test_support.h"
#include "engine/content/timeline.h"
#include "engine/scene/editor_button.h"
#include "engine/scene/particle_emitter.h"
#include "engine/scene/sprite.h"

using engine::Node;
using engine::Ref;

namespace {

// Covers both spellings of the pair fields: "scale": 2 on Play sets x and y alike, while Sized
// gives [1.5, 0.5] per axis. Fields a node leaves out, such as the anchor of Play and of bg1, are
// there to show the defaults.
const char* const kMenu = R"({
  "format": 1,
  "root": { "name": "Menu", "type": "node", "size": [960, 640], "anchor": [0.5, 0.5],
    "children": [
      { "name": "Play", "type": "sprite", "picture": "home.png", "position": [480, 200],
        "scale": 2, "rotation": 15, "opacity": 128, "color": [10, 20, 30], "z": 3 },
      { "name": "Sized", "type": "sprite", "picture": "home.png", "size": [40, 30],
        "scale": [1.5, 0.5], "skew": [5, 6], "visible": false },
      { "name": "btn1", "type": "button", "picture": "home.png", "position": [100, 300] },
      { "name": "Stars", "type": "particles", "file": "particles/none.plist" },
      { "name": "bg1", "type": "node", "position": [1, 2],
        "children": [ { "name": "Ani1", "type": "node", "anchor": [0.25, 0.75] } ] }
    ] }
})";

}  // namespace

TEST_F(ContentTest, BuildsTheNodeTreeWithFieldsAndDefaults) {
    copyPicture("home.png");  // 60 x 60
    // Written below scenes/ but asked for by its bare name, so this also covers the lookup in that
    // folder. sourceFile() then reports the name as asked for, without the folder.
    write("scenes/Menu.csb", kMenu);
    Ref<Node> root = engine::loadSceneFile(ctx(), "Menu.csb");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "Menu");
    EXPECT_EQ(root->sourceFile(), "Menu.csb");
    EXPECT_EQ(root->size(), engine::Size(960, 640));
    EXPECT_EQ(root->anchor(), engine::Vec2(0.5f, 0.5f));
    // Counts direct children only; Ani1 sits under bg1 and is not among the five. It is an ASSERT
    // because the lookups below dereference their results.
    ASSERT_EQ(root->children().size(), 5u);

    auto* play = dynamic_cast<engine::Sprite*>(root->findChild("Play"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->position(), engine::Vec2(480, 200));
    // Play gives no "size", so the 60 x 60 of the copied picture becomes the node's size. The
    // scale of 2 is kept apart and does not turn it into 120.
    EXPECT_EQ(play->size(), engine::Size(60, 60));  // the picture's size
    EXPECT_EQ(play->anchor(), engine::Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(play->scaleX(), 2);
    EXPECT_FLOAT_EQ(play->scaleY(), 2);
    EXPECT_FLOAT_EQ(play->rotation(), 15);
    EXPECT_EQ(play->opacity(), 128);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(play->color(), (engine::Color3{10, 20, 30}));
    EXPECT_EQ(play->z(), 3);
    EXPECT_EQ(play->textureFile(), "home.png");

    Node* sized = root->findChild("Sized");
    // A size in the file wins over the picture's own 60 x 60.
    EXPECT_EQ(sized->size(), engine::Size(40, 30));
    EXPECT_FLOAT_EQ(sized->scaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sized->scaleY(), 0.5f);
    EXPECT_FLOAT_EQ(sized->skewX(), 5);
    EXPECT_FALSE(sized->visible());

    EXPECT_NE(dynamic_cast<engine::EditorButton*>(root->findChild("btn1")), nullptr);
    // The test writes no particles/none.plist, yet the emitter node must still be made with its
    // proper type.
    EXPECT_NE(dynamic_cast<engine::ParticleEmitter*>(root->findChild("Stars")), nullptr);
    Node* ani = root->childPath("bg1/Ani1");
    // childPath hands out a placeholder when a step is not found, so a non-null pointer proves
    // nothing; this check shows that the real node was reached.
    EXPECT_FALSE(ani->isPlaceholder());
    EXPECT_EQ(ani->anchor(), engine::Vec2(0.25f, 0.75f));
    EXPECT_EQ(root->findChild("bg1")->anchor(), engine::Vec2(0, 0));  // nodes default to (0, 0)
    EXPECT_EQ(ani->sourceFile(), "Menu.csb");
}

// What is cached is the parsed file, not the nodes: two loads share the parse but build separate
// trees, so changing one cannot disturb the other.
TEST_F(ContentTest, EachLoadGivesAFreshTreeAndTheCacheCanBeCleared) {
    write("A.csb", R"({"root": {"name": "A", "type": "node"}})");
    Ref<Node> a1 = engine::loadSceneFile(ctx(), "A.csb");
    Ref<Node> a2 = engine::loadSceneFile(ctx(), "A.csb");
    // Both Refs are still held here, so the addresses cannot match merely through memory being
    // reused.
    EXPECT_NE(a1.get(), a2.get());
    write("A.csb", R"({"root": {"name": "B", "type": "node"}})");
    EXPECT_EQ(engine::loadSceneFile(ctx(), "A.csb")->name(), "A");  // parsed once, kept
    engine::clearSceneFileCache(ctx());
    EXPECT_EQ(engine::loadSceneFile(ctx(), "A.csb")->name(), "B");
}

// The nested file's root becomes the child itself, with no extra node between them. Fields written
// in the outer entry replace those of the nested root (name girl1 over GirlRoot, position [200,
// 100] over [5, 5]), fields the entry leaves out stay, and the children of both are kept.
TEST_F(ContentTest, NestedFileIsLoadedWithTheOuterFieldsApplied) {
    write("Girl.csb", R"({"root": {"name": "GirlRoot", "type": "node", "position": [5, 5],
        "scale": 0.5, "children": [{"name": "lip", "type": "node"}]}})");
    write("Main.csb", R"({"root": {"name": "Main", "type": "node", "children": [
        {"name": "girl1", "type": "file", "file": "Girl.csb", "position": [200, 100], "z": 4,
         "children": [{"name": "extra", "type": "node"}]}]}})");
    Ref<Node> root = engine::loadSceneFile(ctx(), "Main.csb");
    Node* girl = root->findChild("girl1");
    ASSERT_NE(girl, nullptr);
    EXPECT_EQ(girl->position(), engine::Vec2(200, 100));
    EXPECT_FLOAT_EQ(girl->scaleX(), 0.5f);  // kept from the nested file
    EXPECT_EQ(girl->z(), 4);
    EXPECT_NE(girl->findChild("lip"), nullptr);
    EXPECT_NE(girl->findChild("extra"), nullptr);
    // The node counts as coming from the nested file, not from Main.csb, so its source differs
    // from that of the tree around it.
    EXPECT_EQ(girl->sourceFile(), "Girl.csb");
    EXPECT_TRUE(missing.empty());
}

// A reference to a file that is already being built higher up the same chain is not followed. The
// child stays in the tree under its own name but empty, and a `missing` event is recorded.
// Self.csb covers the direct case; A.csb and B.csb cover a loop through a second file, which a
// check against only the immediate parent would not catch.
TEST_F(ContentTest, CyclicNestedFilesAreRefused) {
    write("Self.csb", R"({"root": {"name": "S", "type": "node", "children": [
        {"name": "again", "type": "file", "file": "Self.csb"}]}})");
    write("A.csb", R"({"root": {"name": "A", "type": "node", "children": [
        {"name": "b", "type": "file", "file": "B.csb"}]}})");
    write("B.csb", R"({"root": {"name": "B", "type": "node", "children": [
        {"name": "a", "type": "file", "file": "A.csb"}]}})");

    Ref<Node> self = engine::loadSceneFile(ctx(), "Self.csb");
    ASSERT_NE(self->findChild("again"), nullptr);
    EXPECT_TRUE(self->findChild("again")->children().empty());
    Ref<Node> a = engine::loadSceneFile(ctx(), "A.csb");
    Node* b = a->findChild("b");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->findChild("a"), nullptr);
    EXPECT_TRUE(b->findChild("a")->children().empty());
    // The third field is the file holding the refused reference. Loading A.csb builds A, then B,
    // and is stopped at B's reference back to A, hence {"file", "A.csb", "B.csb"}.
    EXPECT_EQ(missing,
              (std::vector<Missing>{{"file", "Self.csb", "Self.csb"}, {"file", "A.csb", "B.csb"}}));
}

// Every way a file can be unusable gives an empty node, a do-nothing timeline
// and one `missing` file event naming it.
TEST_F(ContentTest, UnusableFilesGiveAnEmptyNodeAndADoNothingTimeline) {
    struct Case {
        const char* what;
        const char* text;  // null: the file does not exist
    };
    // Each text fails at a different stage: reading, parsing, the shape of the top level, the
    // format number, or a value. The format 2 case has a sound root and is refused for its number
    // alone. 1e400 does not fit a double (the largest is about 1.8e308) and spoils the whole file,
    // unlike the 1e300 in the clamping test below, which is merely cut down.
    const Case cases[] = {
        {"not there", nullptr},
        {"not JSON", "{\"root\": {\"name\": "},
        {"empty", ""},
        {"not an object", "[1, 2]"},
        {"no root", R"({"format": 1})"},
        {"root not an object", R"({"root": 3})"},
        {"newer format", R"({"format": 2, "root": {"name": "x", "type": "node"}})"},
        {"NaN", R"({"root": {"name": "x", "type": "node", "position": [NaN, 1]}})"},
        {"beyond double", R"({"root": {"name": "x", "type": "node", "position": [1e400, 1]}})"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name for each case matters, because a parsed file is kept by name and a shared
        // one could answer with an earlier case's result.
        std::string name = "Bad" + std::to_string(i++) + ".csb";
        if (c.text) write(name, c.text);
        // Cleared per case so that the exact comparison below sees only this load. The third field
        // there is empty because the file was asked for directly, not from another file.
        missing.clear();
        Ref<Node> root = engine::loadSceneFile(ctx(), name);
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->children().empty());
        EXPECT_EQ(root->size(), engine::Size(0, 0));
        EXPECT_EQ(missing, (std::vector<Missing>{{"file", name, ""}}));

        Ref<engine::Timeline> tl = engine::loadTimeline(ctx(), name);
        ASSERT_TRUE(tl);
        tl->runOn(root);
        tl->play("Any", true);
        tl->stopAt(10);
        EXPECT_FALSE(tl->playing());
        // Comparing the last event after stopAt also shows that stopAt itself reported nothing:
        // the latest entry is still the unknown animation from play.
        EXPECT_EQ(missing.back(), (Missing{"animation", "Any", name}));
        // A lookup in the empty node is survived and names the file.
        Node* child = root->child("Play");
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->isPlaceholder());
        EXPECT_EQ(missing.back(), (Missing{"node", "Play", name}));
    }
}

TEST_F(ContentTest, EveryLookupOfANameThatIsNotThereIsSurvived) {
    write("Level.csb", R"({"root": {"name": "L", "type": "node", "children": [
        {"name": "bg", "type": "node", "children": [{"name": "home", "type": "node"}]},
        {"name": "odd", "type": "layer3d"},
        {"name": "nested", "type": "file", "file": "Nowhere.csb"}]},
      "timeline": {"animations": [{"name": "enter", "start": 0, "end": 10}],
        "tracks": [{"node": "ghost", "property": "opacity",
                    "keys": [{"frame": 0, "value": 0}, {"frame": 10, "value": 255}]}]}})");
    Ref<Node> root = engine::loadSceneFile(ctx(), "Level.csb");
    // An unknown type is reported as a "node" event carrying the node's name, "odd", not the type
    // string "layer3d". The events follow the order of the children in the file.
    EXPECT_EQ(missing, (std::vector<Missing>{{"node", "odd", "Level.csb"},
                                             {"file", "Nowhere.csb", "Level.csb"}}));
    ASSERT_NE(root->findChild("odd"), nullptr);  // a plain node stands in
    missing.clear();

    Ref<engine::Timeline> tl = engine::loadTimeline(ctx(), "Level.csb");
    tl->runOn(root);
    tl->runOn(root);  // bound again: reported again, once per run
    EXPECT_EQ(missing, (std::vector<Missing>{{"node", "ghost", "Level.csb"},
                                             {"node", "ghost", "Level.csb"}}));
    missing.clear();

    // The file has only "enter". An unknown name starts nothing, so no animation event is
    // recorded, only a `missing` one.
    tl->play("exit", false);
    EXPECT_FALSE(tl->playing());
    EXPECT_TRUE(anims.empty());
    EXPECT_TRUE(root->child("Title")->isPlaceholder());
    EXPECT_TRUE(root->childPath("bg/refresh")->isPlaceholder());
    // bg/home exists and only the last step fails, yet the event below carries the whole path that
    // was asked for.
    EXPECT_TRUE(root->childPath("bg/home/deeper")->isPlaceholder());
    // Unlike child, childAs gives null on a type mismatch, since a plain placeholder could not
    // stand in for a Sprite. The caller has to test the result.
    EXPECT_EQ(root->childAs<engine::Sprite>("bg"), nullptr);  // there, but not a sprite
    root->child("Title")->setPosition(1, 2);                  // using the placeholder is harmless
    // One entry per failed lookup, in call order. "Title" appears twice because it was looked up
    // twice; repeats are not merged.
    EXPECT_EQ(missing, (std::vector<Missing>{{"animation", "exit", "Level.csb"},
                                             {"node", "Title", "Level.csb"},
                                             {"node", "bg/refresh", "Level.csb"},
                                             {"node", "bg/home/deeper", "Level.csb"},
                                             {"node", "bg", "Level.csb"},
                                             {"node", "Title", "Level.csb"}}));
    // Runs the engine on with the placeholders handed out and a track that found no node, to show
    // that neither upsets later frames.
    frames(3);
}

// Out-of-range numbers are pulled to the nearest limit and the file stays usable, so there is a
// log line but no `missing` event. The limits seen here are 1e5 for a position, 1e4 for a scale,
// 1e6 for a rotation and 0 to 255 for opacity and colour parts.
TEST_F(ContentTest, HugeNumbersAreClampedWithALogLine) {
    write("Huge.csb", R"({"root": {"name": "H", "type": "node", "position": [1e300, -1e300],
        "scale": 1e30, "opacity": 9000, "rotation": -1e200, "z": 1e12, "color": [-5, 300, 7]}})");
    Ref<Node> root = engine::loadSceneFile(ctx(), "Huge.csb");
    EXPECT_EQ(root->position(), engine::Vec2(1e5f, -1e5f));
    EXPECT_FLOAT_EQ(root->scaleX(), 1e4f);
    EXPECT_EQ(root->opacity(), 255);
    EXPECT_FLOAT_EQ(root->rotation(), -1e6f);
    EXPECT_EQ(root->color(), (engine::Color3{0, 255, 7}));
    // The eight are two for position, one each for scale, opacity, rotation and z, and two for
    // colour (-5 and 300; the 7 is in range). The single scale number counts once although it sets
    // both axes.
    EXPECT_TRUE(loggedContaining("Huge.csb: 8 value(s) out of range clamped"));
    EXPECT_TRUE(missing.empty());
}

TEST_F(ContentTest, DeepTreesAreRefusedAndNothingHangs) {
    // Opens `depth` nodes around one leaf, then closes each with "]}". Every node adds two levels
    // of JSON brackets, so nested(200) is some 400 brackets deep and must still load: the limit of
    // 256 cannot be one on raw brackets.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += R"({"name": "n", "type": "node", "children": [)";
        s += R"({"name": "leaf", "type": "node"})";
        for (int i = 0; i < depth; ++i) s += "]}";
        return R"({"root": )" + s + "}";
    };
    write("Ok.csb", nested(200));
    write("Deep.csb", nested(300));
    write("Deeper.csb", nested(10000));
    EXPECT_FALSE(engine::loadSceneFile(ctx(), "Ok.csb")->children().empty());
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(engine::loadSceneFile(ctx(), "Deep.csb")->children().empty());
    // Checked before Deeper.csb is loaded, so only Deep.csb can have caused the line.
    EXPECT_TRUE(loggedContaining("nested deeper than 256"));
    EXPECT_TRUE(engine::loadSceneFile(ctx(), "Deeper.csb")->children().empty());
    EXPECT_EQ(missing.size(), 2u);
}

// Neither the depth limit nor the cycle check helps here: the chain is only seven files deep and
// no file contains itself. The growth comes from width, ten to the power of six leaves, so a limit
// on the total number of nodes has to stop it.
TEST_F(ContentTest, FilesNestingEachOtherManyTimesOverAreCutOff) {
    // Ten copies of the next file on each of six levels: a million nodes asked for, a hundred
    // thousand made.
    for (int level = 0; level < 6; ++level) {
        std::string children;
        for (int i = 0; i < 10; ++i)
            children += std::string(i ? "," : "") + R"({"name": "c", "type": "file", "file": "L)" +
                        std::to_string(level + 1) + R"(.csb"})";
        write("L" + std::to_string(level) + ".csb",
              R"({"root": {"name": "r", "type": "node", "children": [)" + children + "]}}");
    }
    // Ends the chain: the files of level 5 refer to L6, which has no children.
    write("L6.csb", R"({"root": {"name": "leaf", "type": "node"}})");
    Ref<Node> root = engine::loadSceneFile(ctx(), "L0.csb");
    EXPECT_TRUE(loggedContaining("more than 100000 nodes"));
    // A std::function because the lambda calls itself by name, which a lambda declared with auto
    // cannot do. Each node counts itself, so the root is included in the total.
    std::function<size_t(const Node*)> count = [&](const Node* n) {
        size_t total = 1;
        for (const auto& c : n->children()) total += count(c.get());
        return total;
    };
    size_t nodes = count(root.get());
    // The lower bound shows that the nodes made before the cut-off are kept rather than the whole
    // tree being thrown away; the upper bound is the limit itself.
    EXPECT_GT(nodes, 50000u);
    EXPECT_LE(nodes, 100000u);
}

TEST_F(ContentTest, FilesOver64MegabytesAreRefusedUnread) {
    std::string path = root + "/Big.csb";
    write("Big.csb", R"({"root": {"name": "B", "type": "node"}})");
    // Extends the file to 67,108,865 bytes, one more than 64 MB, without writing them. The ASSERT
    // matters: had truncate failed, the file would be a small valid scene.
    ASSERT_EQ(truncate(path.c_str(), (64 << 20) + 1), 0);  // sparse: cheap to make
    Ref<Node> node = engine::loadSceneFile(ctx(), "Big.csb");
    // The start of the file names its root "B", so an empty name shows that none of its content
    // was used.
    EXPECT_EQ(node->name(), "");
    EXPECT_TRUE(loggedContaining("Big.csb refused: larger than 64 MB"));
    EXPECT_EQ(missing, (std::vector<Missing>{{"file", "Big.csb", ""}}));
}

// One call gives both the tree and the timeline. The last argument does not have to name an
// existing file; it is the name that reports use, as the event for bad.csb shows.
TEST_F(ContentTest, SceneFromTextBuildsWithoutAFile) {
    engine::LoadedScene s = engine::sceneFromText(
        ctx(),
        R"({"root": {"name": "T", "type": "node", "children": [{"name": "k", "type": "node"}]},
            "timeline": {"animations": [{"name": "go", "start": 0, "end": 4}]}})",
        "text.csb");
    EXPECT_EQ(s.root->name(), "T");
    EXPECT_TRUE(s.timeline->hasAnimation("go"));
    engine::LoadedScene bad = engine::sceneFromText(ctx(), "nope", "bad.csb");
    EXPECT_TRUE(bad.root->children().empty());
    EXPECT_FALSE(bad.timeline->hasAnimation("go"));
    // A single event, although both the tree and the timeline of the bad text had to be replaced
    // by empty ones. The good text before it added none.
    EXPECT_EQ(missing, (std::vector<Missing>{{"file", "bad.csb", ""}}));
}
