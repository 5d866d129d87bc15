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
    // Called by the host at the start of every frame with runtime().time(), so
    // a simulated Java part can deliver its answers in virtual time.
    virtual void update(double now) { (void)now; }
};

// Installs the Java part (null removes it). The previous one is destroyed.
void setJavaSide(std::unique_ptr<JavaSide> side);
// The installed Java part, or null.
JavaSide* javaSide();
