// The host's script language on arbitrary text, parsing only: every command is
// checked and handed to a target that records nothing, over a small node tree
// so that node paths are looked up; no file is read or written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/script_runner.h"
#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace {

class QuietTarget : public ScriptTarget {
public:
    QuietTarget() {
        root_ = engine::make<engine::Node>();
        for (const char* name : {"board", "item", "cup"}) {
            engine::Ref<engine::Node> child = engine::make<engine::Node>();
            child->setName(name);
            child->setSize(engine::Size(40, 30));
            child->setPosition(engine::Vec2(100, 100));
            engine::Node* parent =
                root_->children().empty() ? root_.get() : root_->children().front().get();
            parent->addChild(child);
        }
    }
    void runFrame() override { ++frames_; }
    void touch(engine::TouchPhase, engine::Vec2) override {}
    void key(engine::KeyCode) override {}
    void background() override { background_ = true; }
    void foreground() override { background_ = false; }
    bool inBackground() const override { return background_; }
    void bridge(const std::string&) override {}
    void setSetting(const std::string&, const engine::Settings::Stored&) override {}
    engine::Node* scene() override { return root_.get(); }
    bool screenshot(const std::string&, std::string& error) override {
        error = "parse only";
        return false;
    }
    bool ended() const override { return false; }

private:
    engine::Ref<engine::Node> root_;
    long frames_ = 0;
    bool background_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;
    QuietTarget target;
    ScriptRunner runner(target, 1);
    runner.setParseOnly(true);
    std::string text(reinterpret_cast<const char*>(data), size);
    if (runner.run(text, "fuzz.txt") == ScriptRunner::Result::Error &&
        runner.error().rfind("script error: fuzz.txt:", 0) != 0)
        __builtin_trap();  // every error names the script and the line
    return 0;
}
