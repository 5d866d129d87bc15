// Background music and sound effects under the two sound flags, and the on/off
// sound button. Mixed into every screen.
#pragma once

#include <string>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {
class Context;
class Layer;
class Menu;
class MenuItem;
class Settings;
}  // namespace engine

class Music {
public:
    // Reads the two sound flags from the store of `ctx` and plays through its audio.
    explicit Music(engine::Context& ctx);
    virtual ~Music();

    void playbackGroundMusic(const char* file);
    void stopbackGroundMusic();
    void setbackGroundMusicVolume(float volume);
    bool isBackGroundMusicPlaying() const;

    unsigned playEffect(const char* file, bool loop = false);
    void stopEffect(unsigned id);
    void stopAllEffect();
    // Runs on `layer`: wait `delay` s, then playEffect(file). Ends with the layer.
    void playEffectWithDelay(const char* file, float delay, engine::Layer* layer);

    void addSoundButton(engine::Vec2 position, engine::Layer* layer);
    void addSoundButton(float x, float y, engine::Layer* layer);
    void menuSoundCallback(engine::MenuItem* sender);
    void toggleSound();
    void showSoundBtn();
    void hideSoundBtn();

    bool soundOn = false;
    bool effectOn = false;
    engine::MenuItem* soundItem = nullptr;  // owned by the layer's node tree
    engine::Menu* soundMenu = nullptr;      // owned by the layer's node tree
    engine::Settings* settings = nullptr;

private:
    engine::Context& engine_;
    // Weak twins of the two pointers above: the button may be removed with its
    // layer while this object lives on, so later calls check these.
    engine::Weak<engine::MenuItem> soundItemHandle_;
    engine::Weak<engine::Menu> soundMenuHandle_;
};
