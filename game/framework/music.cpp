/*
 * Plays music and effects through the engine's audio under two flags, and runs the on/off sound
 * button. The flags are copied from the store at construction, so a toggle on one object reaches
 * others only when they are built later. A tap goes from the menu item to menuSoundCallback and on
 * to toggleSound, which updates the store, the member, the volume and the button's pictures.
 * Switching sound off mutes the music by volume and does not stop the track.
 */
#include "game/framework/music.h"

#include <utility>

#include "engine/actions/action.h"
#include "engine/context_services.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "game/framework/settings_keys.h"

namespace {
constexpr const char* kSoundOnPicture = "soundOn.png";
constexpr const char* kSoundOffPicture = "soundOff.png";
constexpr const char* kSoundItemName = "soundItem";
constexpr const char* kSoundMenuName = "soundMenu";
constexpr int kSoundMenuZ = 2;
constexpr float kEffectPitch = 1.0f;
constexpr float kEffectPan = 0.0f;
constexpr float kEffectGain = 1.0f;

// A Music is always mixed into an engine object (a screen layer or a popup);
// deferred calls hold a weak handle to that object so they never reach a dead one.
engine::Weak<engine::Object> ownerOf(Music* music) {
    // Music is not an engine object itself, so this casts across to the object it is mixed into.
    // It works only once that object is fully built: inside Music's constructor the cast would
    // give null.
    return engine::Weak<engine::Object>(dynamic_cast<engine::Object*>(music));
}
}  // namespace

Music::Music(engine::Context& ctx) : engine_(ctx) {
    settings = &ctx.settings;
    soundOn = keys::read(*settings, keys::kSoundState);
    effectOn = keys::read(*settings, keys::kEffectState);
    ctx.audio.setMusicVolume(soundOn ? 1.0f : 0.0f);
}

Music::~Music() = default;

void Music::playbackGroundMusic(const char* file) {
    // Nothing starts while sound is off, and toggleSound changes only the volume, so music that
    // was refused here needs another call after sound is switched on.
    if (soundOn) engine_.audio.playMusic(file, true);
}

void Music::stopbackGroundMusic() {
    if (soundOn) engine_.audio.stopMusic();
}

void Music::setbackGroundMusicVolume(float volume) {
    engine_.audio.setMusicVolume(volume);
}

bool Music::isBackGroundMusicPlaying() const {
    return engine_.audio.isMusicPlaying();
}

unsigned Music::playEffect(const char* file, bool loop) {
    // 0 means that nothing was played. toggleSound does not touch effectOn.
    if (!effectOn) return 0;
    return engine_.audio.playEffect(file, loop, kEffectPitch, kEffectPan, kEffectGain);
}

void Music::stopEffect(unsigned id) {
    engine_.audio.stopEffect(id);
}

void Music::stopAllEffect() {
    engine_.audio.stopAllEffects();
}

void Music::playEffectWithDelay(const char* file, float delay, engine::Layer* layer) {
    if (!layer) return;
    // The file name is copied: the caller's text need not outlive the wait.
    auto owner = ownerOf(this);
    // The wait belongs to `layer`, which may outlive this object, hence the owner check before
    // `this` is used. effectOn is tested when the wait ends, not when the effect is scheduled.
    layer->runAction(engine::act::sequence(
        {engine::act::wait(delay), engine::act::call([this, owner, name = std::string(file)] {
             if (owner.alive()) playEffect(name.c_str(), false);
         })}));
}

void Music::addSoundButton(engine::Vec2 position, engine::Layer* layer) {
    if (!layer) return;
    const char* picture = soundOn ? kSoundOnPicture : kSoundOffPicture;
    auto owner = ownerOf(this);
    auto item = engine::MenuItem::create(engine_, picture, picture,
                                         [this, owner](engine::MenuItem* sender) {
                                             if (owner.alive()) menuSoundCallback(sender);
                                         });
    item->setName(kSoundItemName);
    item->setPosition(position);
    auto menu = engine::Menu::create(engine_, {item.get()});
    menu->setName(kSoundMenuName);
    menu->setPosition(0, 0);
    layer->addChild(menu, kSoundMenuZ);
    soundItem = item.get();
    soundMenu = menu.get();
    // A second button takes over these handles; taps on the earlier one then fail the sender test
    // in menuSoundCallback.
    soundItemHandle_ = soundItem;
    soundMenuHandle_ = soundMenu;
}

void Music::addSoundButton(float x, float y, engine::Layer* layer) {
    addSoundButton(engine::Vec2(x, y), layer);
}

void Music::menuSoundCallback(engine::MenuItem* sender) {
    if (sender && sender == soundItemHandle_.get()) toggleSound();
}

void Music::toggleSound() {
    // While the touch flag is off a tap changes nothing, neither the state nor the picture.
    if (!keys::read(*settings, keys::kTouchState)) return;
    const char* picture;
    if (soundOn) {
        settings->setBool(keys::kSoundState, false);
        soundOn = false;
        setbackGroundMusicVolume(0.0f);
        picture = kSoundOffPicture;
    } else {
        settings->setBool(keys::kSoundState, true);
        soundOn = true;
        setbackGroundMusicVolume(1.0f);
        picture = kSoundOnPicture;
    }
    // If the button is already gone, the new state still holds and only the pictures are skipped.
    if (engine::MenuItem* item = soundItemHandle_.get()) {
        // A sprite has one parent, so each look gets its own sprite of the picture.
        item->setNormalImage(engine::Sprite::create(engine_, picture));
        item->setSelectedImage(engine::Sprite::create(engine_, picture));
    }
}

void Music::showSoundBtn() {
    if (engine::Menu* menu = soundMenuHandle_.get()) {
        menu->setVisible(true);
        menu->setEnabled(true);
    }
}

void Music::hideSoundBtn() {
    // Hidden and disabled go together, so an unseen button takes no taps; showSoundBtn reverses
    // both. Without a live button both calls do nothing.
    if (engine::Menu* menu = soundMenuHandle_.get()) {
        menu->setVisible(false);
        menu->setEnabled(false);
    }
}
