// The app's Java part as the native side sees it: whatever receives the
// outgoing bridge messages. On a device it is the JNI class; on the desktop a
// simulation or a journal-only sink; with none installed messages are only
// reported as `bridge_out` events.
#pragma once

#include <memory>
#include <string>

class JavaSide {
public:
    virtual ~JavaSide();
    // One outgoing message: the exact JSON text SendMessageWithParams built.
    virtual void receive(const std::string& json) = 0;
    // Called by the host at the start of every frame with ctx().time(), so
    // a simulated Java part can deliver its answers in virtual time.
    virtual void update(double now) { (void)now; }
};

// Installs the Java part (null removes it). The previous one is destroyed.
void setJavaSide(std::unique_ptr<JavaSide> side);
// The installed Java part, or null.
JavaSide* javaSide();

// Who may hand a message in through the bridge's entry point. A platform side
// with its own thread rule (the Android library) installs one: `enter` answers
// whether a message may run now on the calling thread and logs when not;
// `leave` follows every admitted message. Without one, a message runs only on
// the thread that made the runtime. Safe to read from any thread.
struct NativeCallRule {
    bool (*enter)() = nullptr;
    void (*leave)() = nullptr;
};
void setNativeCallRule(NativeCallRule rule);
NativeCallRule nativeCallRule();
