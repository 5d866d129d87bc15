// Node tree: lookups and missing-child reports, draw order, lifecycle of added
// and removed children.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

using namespace engine;

namespace {

class Probe : public Node {
public:
    explicit Probe(std::vector<std::string>* log) : log_(log) {}
    void onEnter() override { log_->push_back(name() + ":enter"); }
    void onReady() override { log_->push_back(name() + ":ready"); }
    void onExit() override { log_->push_back(name() + ":exit"); }

private:
    std::vector<std::string>* log_;
};

using CoreNode = CoreTest;

}  // namespace

TEST_F(CoreNode, MissingChildIsReportedWithInheritedSourceFileAndPlaceholder) {
    Ref<Node> root = Node::create(ctx());
    root->setSourceFile("MainMenu.csb");
    Ref<Node> panel = Node::create(ctx());
    root->addChild(panel, 0, "panel");
    Ref<Node> play = Node::create(ctx());
    panel->addChild(play, 0, "play");

    EXPECT_EQ(root->childPath("panel/play"), play.get());
    EXPECT_EQ(root->child("panel"), panel.get());
    EXPECT_TRUE(events.empty());

    Node* absent = panel->child("ghost");
    ASSERT_NE(absent, nullptr);
    EXPECT_TRUE(absent->isPlaceholder());
    absent->setPosition(1, 2);  // usable like any node
    EXPECT_TRUE(root->childPath("panel/nothing")->isPlaceholder());
    EXPECT_EQ(root->childAs<Layer>("panel"), nullptr);  // wrong type: reported too
    EXPECT_EQ(root->findChild("ghost"), nullptr);       // the quiet lookup reports nothing

    ASSERT_EQ(journal({"missing"}, "name").size(), 3u);
    const auto& e = events[0];
    EXPECT_EQ(e.ev, "missing");
    EXPECT_EQ(field(e, "kind"), "node");
    EXPECT_EQ(field(e, "name"), "ghost");
    EXPECT_EQ(field(e, "in"), "MainMenu.csb");
    EXPECT_TRUE(logged("missing node ghost in MainMenu.csb"));
}

// A node made without an engine keeps the placeholders it hands out itself, so
// they go with it instead of piling up for the rest of the process.
TEST_F(CoreNode, PlaceholdersOfANodeWithoutAnEngineGoWithIt) {
    int before = Object::liveCount();
    {
        Ref<Node> bare = make<Node>();
        EXPECT_EQ(bare->context(), nullptr);
        EXPECT_TRUE(bare->child("ghost")->isPlaceholder());
        EXPECT_TRUE(bare->childPath("a/b")->isPlaceholder());
        EXPECT_EQ(Object::liveCount(), before + 3);
    }
    EXPECT_EQ(Object::liveCount(), before);
}

TEST_F(CoreNode, SortedChildrenByZThenInsertion) {
    Ref<Node> parent = Node::create(ctx());
    const std::pair<const char*, int> kids[] = {{"a", 1}, {"b", 0}, {"c", 1}, {"d", -1}, {"e", 0}};
    for (auto [name, z] : kids) parent->addChild(Node::create(ctx()).get(), z, name);
    auto names = [&] {
        std::string s;
        for (const auto& c : parent->sortedChildren()) s += c->name();
        return s;
    };
    EXPECT_EQ(names(), "dbeac");
    parent->findChild("b")->setZ(2);
    EXPECT_EQ(names(), "deacb");
}

TEST_F(CoreNode, AddedAndRemovedChildrenFollowTheRunningParent) {
    std::vector<std::string> log;
    Ref<Scene> scene = Scene::create(ctx());
    Ref<Probe> root = make<Probe>(&log);
    root->setName("root");
    scene->addChild(root);
    Ref<Probe> early = make<Probe>(&log);
    early->setName("early");
    root->addChild(early);
    runtime().stage.runFirst(scene);
    EXPECT_EQ(log,
              (std::vector<std::string>{"early:enter", "root:enter", "early:ready", "root:ready"}));
    log.clear();
    Ref<Probe> late = make<Probe>(&log);
    late->setName("late");
    root->addChild(late);  // parent ready: entered and ready at once
    EXPECT_TRUE(late->running() && late->isReady());
    root->removeChild(late);
    EXPECT_FALSE(late->running());
    EXPECT_EQ(late->parent(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"late:enter", "late:ready", "late:exit"}));
    runtime().stage.clear();  // the probes write into `log`, which ends with this test
}
