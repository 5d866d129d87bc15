// Holds back what C libraries print on standard error while a device is being
// opened. The sound and video libraries (and the ALSA, PulseAudio or Wayland
// client libraries under them) write whole pages of complaints when there is no
// sound card or no display; the host reports such a failure in one line of its
// own instead.
#pragma once

class QuietStderr {
public:
    // Points file descriptor 2 at /dev/null until the object goes.
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;  // the real standard error, put back at the end
};
