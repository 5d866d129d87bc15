/*
 * Runs a spa level as one fixed chain of steps: soap, shower, towel, shampoo and mask twice each,
 * shower and towel twice more, the picker twice, then ear stick, ear drops, ear cleaner and comb.
 * An armed flag marks the step that may be touched; finishing it clears the flag, and a delayed
 * sequence plays the next hint and arms the next step, so at most one flag is set at a time.
 * Tapped steps run on timers alone, while dragged ones go through touch began, moved and ended
 * until enough rubbing is counted. The numbered overlays carry the result of one step to the next.
 */
#include "game/levels/twin_spa.h"

#include "engine/actions/action.h"
#include "game/levels/rubbing.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kShelfFile = "TwinSpa2.csb";
constexpr const char* kPopupFile = "TwinSpaPopUp.csb";
constexpr std::array<const char*, 2> kGirlFiles = {"TwinSpaGirl1.csb", "TwinSpaGirl2.csb"};
constexpr const char* kEarFile = "TwinSpaEarCleaning.csb";
// Looked up from each girl's own node, so both girl files must keep this same bone path.
constexpr const char* kTanglePath = "MainBone/BodyBone/faceBone/HairBone/hairKha";

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPopupTalk = "sounds/spaScene/popup.mp3";
constexpr const char* kSoapStart = "sounds/soapstr.mp3";
constexpr const char* kShowerStart = "sounds/showerstr.mp3";
constexpr const char* kShowerRun = "sounds/showerrun.mp3";
constexpr const char* kTowelRub = "sounds/towelrub.mp3";
constexpr const char* kShampooStart = "sounds/shampoostr.mp3";
constexpr const char* kShampooDrop = "sounds/shampoo-drop.mp3";
constexpr const char* kMaskRub = "sounds/mask-rub.mp3";
constexpr const char* kLeafPicker = "sounds/leaf-picker.mp3";
constexpr const char* kEarsStart = "sounds/ears-cleaningstr.mp3";
constexpr const char* kGerms1 = "sounds/germs1.mp3";
constexpr const char* kGerms2 = "sounds/germs2.mp3";
constexpr const char* kEarsClean = "sounds/ears-clean-dust.mp3";
constexpr const char* kCombingStart = "sounds/combingstr.mp3";
constexpr const char* kBrushHair = "sounds/brush_hair.mp3";
constexpr const char* kCombingDone = "sounds/combing-done.mp3";

// Item indexes.
constexpr int kSoap = 0, kShower = 1, kTowel = 2, kShampoo = 3, kPicker = 4, kEarStick = 5,
              kComb = 6;
// Indexes into earItems_, whose nodes are named from one: kEarCleaner is 1 and stands for "item2"
// under earBg.
constexpr int kEarDrops = 0, kEarCleaner = 1;

// Frames at which a tapped item's hint stops.
constexpr int kSoapFrame = 40;
// Indexed by pass, and each pass has its own hint clip: ShowerAni1, ShowerAni2, ShowerAni1Again,
// ShowerAni2Again. A change to one of those clips on the scene timeline may need a new frame here.
constexpr std::array<int, 4> kShowerFrames = {90, 350, 1080, 1360};
// Passes 0 and 1 share the clip TowalAni and passes 2 and 3 share TowalAniAgain, so the frames
// come in equal pairs.
constexpr std::array<int, 4> kTowelFrames = {610, 610, 1640, 1640};
constexpr std::array<int, 2> kShampooFrames = {660, 820};
constexpr std::array<int, 2> kMaskFrames = {980, 1030};
// Counts on the shelf timeline. The soap and ear drops frames are also 40, but belong to the scene
// and ear timelines, so the three values are independent.
constexpr int kPickerFrame = 40;
constexpr int kEarStickFrame = 470;
constexpr int kEarDropsFrame = 40;
constexpr int kEarCleanerFrame = 350;
constexpr int kCombFrame = 520;

// Overlays ("dummy0" ... "dummy7") each pass works on.
constexpr std::array<int, 2> kSoapOverlay = {0, 2};
// Each towel pass wipes the layer the shower of the same number faded in, so this list must stay
// equal to kShowerFadesIn.
constexpr std::array<int, 4> kTowelOverlay = {1, 3, 6, 7};
constexpr std::array<int, 2> kMaskOverlay = {4, 5};
// Showers 0 and 1 remove the layers soap built up (0 and 2). Showers 2 and 3 remove the mask
// layers in reverse order: pass 2 fades out dummy5, which mask pass 1 worked on, and pass 3 fades
// out dummy4.
constexpr std::array<int, 4> kShowerFadesOut = {0, 2, 5, 4};
constexpr std::array<int, 4> kShowerFadesIn = {1, 3, 6, 7};
// Wet layers start transparent; the showers fade them in.
constexpr std::array<int, 4> kTransparentAtStart = {1, 3, 6, 7};
// The comb touches girl 1's tangle over "dummy2" and girl 2's over "dummy0".
constexpr std::array<int, 2> kCombTarget = {2, 0};
// Must match the five second wait in tapShower, which stops the water sound and celebrates when
// the fades end.
constexpr double kShowerFadeSeconds = 5;

// Home points, scene coordinates.
constexpr Vec2 kSoapHome{67.78f, 235.91f};
constexpr Vec2 kTowelHome{255.7f, 188.22f};
// Indexed by pass; each pass has its own hand node, unlike soap and towel, which reuse one node
// and one home point.
constexpr std::array<Vec2, 2> kMaskHome = {Vec2{703.54f, 491.22f}, Vec2{344.02f, 517.74f}};
constexpr Vec2 kEarCleanerHome{657.3f, 225.4f};
constexpr Vec2 kCombHome{758.16f, 105.33f};

// Hand pointer positions.
constexpr Vec2 kHandAtRightGirl{523, 425};
constexpr Vec2 kHandAtLeftGirl{171, 425};

constexpr double kHintAfterRelease = 0.5;

}  // namespace

// The base must succeed first, because loadContent looks everything up under sceneRoot.
bool GamePlaySceneTwinSpa::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    loadContent();
    LoadButton();
    return true;
}

// Copies the flags and counters into named entries. Only dragged steps appear under dragged, since
// the tapped ones have no drag flag.
void GamePlaySceneTwinSpa::reportState(PlayState& state) const {
    PlayState::add(state.armed, "soap", soapArmed);
    PlayState::add(state.armed, "shower", showerArmed);
    PlayState::add(state.armed, "towel", towelArmed);
    PlayState::add(state.armed, "shampoo", shampooArmed);
    PlayState::add(state.armed, "mask", maskArmed);
    PlayState::add(state.armed, "picker", pickerArmed);
    PlayState::add(state.armed, "earStick", earStickArmed);
    PlayState::add(state.armed, "earItem", earItemArmed);
    PlayState::add(state.armed, "comb", combArmed);
    PlayState::add(state.dragged, "soap", soapDragging);
    PlayState::add(state.dragged, "towel", towelDragging);
    PlayState::add(state.dragged, "mask", maskDragging);
    // The 1 in this name is the zero-based index of the cleaner in earItems_, although the field
    // itself is numbered 2.
    PlayState::add(state.dragged, "earItem1", earItem2Dragging);
    PlayState::add(state.dragged, "comb", combDragging);
    // Writes one entry per pass with the index appended to the group name, so soapCount becomes
    // "soap0" and "soap1".
    auto count = [&](const char* group, std::span<const int> counts) {
        for (size_t i = 0; i < counts.size(); ++i)
            state.counts[group + std::to_string(i)] = counts[i];
    };
    count("soap", soapCount);
    count("towel", towelCount);
    count("mask", maskCount);
    // Ear and comb each keep a single counter for all their spots, so their names carry no index.
    state.counts["ear"] = earCount;
    state.counts["comb"] = combCount;
}

// Fills the node and timeline fields that every later step uses without checking, so it must run
// before the intro or any touch. Numbering differs by group: girls, hands, dirt and ear items
// count from one, while dummies and items count from zero.
void GamePlaySceneTwinSpa::loadContent() {
    engine::Node* root = sceneRoot;
    spaBg_ = root->child("SpaBg");
    shelfTimeline_ = attachTimeline(spaBg_, kShelfFile);
    popUp_ = root->child("PopUp");
    popupTimeline_ = attachTimeline(popUp_, kPopupFile);
    engine::Node* tub = root->child("tubback");
    for (int g = 0; g < 2; ++g) {
        girls_[g] = tub->child(numbered("girl", g + 1));
        girlTimelines_[g] = attachTimeline(girls_[g], kGirlFiles[g]);
        tangles_[g] = girls_[g]->childPath(kTanglePath);
        maskHands_[g] = root->child(numbered("HandRub", g + 1));
        // Hidden until the step before each mask pass shows the hand and arms it.
        maskHands_[g]->setVisible(false);
    }
    for (int i = 0; i < 8; ++i) dummies_[i] = root->child(numbered("dummy", i));
    for (int i : kTransparentAtStart) dummies_[i]->setOpacity(0);
    // Items 0 to 3 hang under the scene root and 4 to 6 under the shelf node, so the order of the
    // item indexes decides where each is searched. A new item must go on the correct side of
    // kPicker.
    for (int i = 0; i <= kShampoo; ++i) items_[i] = root->child(numbered("item", i));
    for (int i = kPicker; i <= kComb; ++i) items_[i] = spaBg_->child(numbered("item", i));
    earBg_ = root->child("earBg");
    earTimeline_ = attachTimeline(earBg_, kEarFile);
    for (int d = 0; d < 3; ++d) dirt_[d] = earBg_->child(numbered("dirt", d + 1));
    for (int e = 0; e < 2; ++e) earItems_[e] = earBg_->child(numbered("item", e + 1));
}

// --- intro -------------------------------------------------------------------

void GamePlaySceneTwinSpa::levelIntro() {
    // The first step is armed only in the popup's callback, so until then no item reacts to a
    // touch.
    popupIntro(popUp_, popupTimeline_, kPopupTalk, 2, [this] {
        playEffect(kSoapStart, false);
        sceneTimeline->play("soapAni", true);
        soapArmed[0] = true;
    });
    // Idle loop for both girls in step with each other: 0.5 s, Breath, 2 s, WipperAni, 6 s, which
    // gives a cycle of 8.5 s. It is separate from the step chain and goes on throughout.
    runAction(act::forever(act::sequence({act::wait(0.5), step([this] {
                                              for (auto& t : girlTimelines_)
                                                  t->play("Breath", false);
                                          }),
                                          act::wait(2), step([this] {
                                              for (auto& t : girlTimelines_)
                                                  t->play("WipperAni", false);
                                          }),
                                          act::wait(6)})));
}

// --- touches -------------------------------------------------------------------

bool GamePlaySceneTwinSpa::levelTouchBegan(Vec2 point) {
    // The armed flag is tested before the hit, so nodes of steps that are not due are never
    // hit-tested.
    auto tapped = [&](engine::Node* node, bool armed) { return armed && hits(node, point); };
    // Both passes of soap, shampoo and picker test the same node; only the armed flag tells which
    // pass the touch belongs to.
    for (int pass = 0; pass < 2; ++pass) {
        if (tapped(items_[kSoap], soapArmed[pass])) {
            playEffect(kSelection, false);
            pickSoap(pass);
            return true;
        }
        if (tapped(items_[kShampoo], shampooArmed[pass])) {
            playEffect(kSelection, false);
            tapShampoo(pass);
            return true;
        }
        if (tapped(maskHands_[pass], maskArmed[pass])) {
            playEffect(kSelection, false);
            pickMask(pass);
            return true;
        }
        if (tapped(items_[kPicker], pickerArmed[pass])) {
            playEffect(kSelection, false);
            tapPicker(pass);
            return true;
        }
    }
    for (int pass = 0; pass < 4; ++pass) {
        if (tapped(items_[kShower], showerArmed[pass])) {
            playEffect(kSelection, false);
            tapShower(pass);
            return true;
        }
        if (tapped(items_[kTowel], towelArmed[pass])) {
            pickTowel(pass);
            return true;
        }
    }
    if (tapped(items_[kEarStick], earStickArmed))
        tapEarStick();
    else if (tapped(earItems_[kEarDrops], earItemArmed[kEarDrops]))
        tapEarDrops();
    else if (tapped(earItems_[kEarCleaner], earItemArmed[kEarCleaner]))
        pickEarCleaner();
    else if (tapped(items_[kComb], combArmed))
        pickComb();
    // The touch is accepted even when nothing was hit. With no drag flag set, the move and end
    // handlers then do nothing.
    return true;
}

// Moves whichever tool is being dragged and counts rubbing only while its box meets the overlay of
// the current pass. When a rub reports Finished, the matching done method clears the drag flag, so
// later moves of the same touch are ignored.
void GamePlaySceneTwinSpa::levelTouchMoved(Vec2 point) {
    for (int pass = 0; pass < 2; ++pass) {
        if (!soapDragging[pass]) continue;
        engine::Node& soap = *items_[kSoap];
        engine::Node& foam = *dummies_[kSoapOverlay[pass]];
        dragTo(&soap, point);
        if (!boxesMeet(&soap, &foam)) continue;
        // The pointer has done its job once the tool reaches the overlay. This repeats on each
        // overlapping move.
        hideHand();
        if (rubbing::buildUp(foam, soapCount[pass], *this, kTowelRub) == rubbing::Outcome::Finished)
            soapDone(pass);
    }
    for (int pass = 0; pass < 4; ++pass) {
        if (!towelDragging[pass]) continue;
        engine::Node& towel = *items_[kTowel];
        engine::Node& wet = *dummies_[kTowelOverlay[pass]];
        dragTo(&towel, point);
        if (!boxesMeet(&towel, &wet)) continue;
        hideHand();
        if (rubbing::wipe(wet, towelCount[pass], *this, kTowelRub) == rubbing::Outcome::Finished)
            towelDone(pass);
    }
    // No hideHand here, because pickMask never shows the pointer.
    for (int pass = 0; pass < 2; ++pass) {
        if (!maskDragging[pass]) continue;
        engine::Node& hand = *maskHands_[pass];
        engine::Node& mask = *dummies_[kMaskOverlay[pass]];
        dragTo(&hand, point);
        if (!boxesMeet(&hand, &mask)) continue;
        if (rubbing::buildUp(mask, maskCount[pass], *this, kMaskRub) == rubbing::Outcome::Finished)
            maskDone(pass);
    }
    // No box test at this point: rubEar hands the cleaner and the dirt spots to wipeSpots, as
    // rubComb does for the comb.
    if (earItem2Dragging) {
        dragTo(earItems_[kEarCleaner], point);
        rubEar();
    }
    if (combDragging) {
        dragTo(items_[kComb], point);
        rubComb();
    }
}

void GamePlaySceneTwinSpa::levelTouchEnded(Vec2) {
    releaseDrags();
}

// Ends an unfinished drag: clears the flag and sends the tool home with the clip name of its hint.
// A step finished in mid-drag has already cleared its flag and moved its tool, so it is skipped
// here. The armed flag stays set, so the tool can be picked up again, and its counter is not
// reset.
void GamePlaySceneTwinSpa::releaseDrags() {
    for (int pass = 0; pass < 2; ++pass) {
        if (!soapDragging[pass]) continue;
        soapDragging[pass] = false;
        hideHand();
        flyHome(items_[kSoap], kSoapHome, sceneTimeline, "soapAni", kHintAfterRelease,
                soapArmed[pass]);
    }
    for (int pass = 0; pass < 4; ++pass) {
        if (!towelDragging[pass]) continue;
        towelDragging[pass] = false;
        hideHand();
        // The clip must be the one that armed this pass: passes 0 and 1 use TowalAni, 2 and 3
        // TowalAniAgain.
        flyHome(items_[kTowel], kTowelHome, sceneTimeline, pass < 2 ? "TowalAni" : "TowalAniAgain",
                kHintAfterRelease, towelArmed[pass]);
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (!maskDragging[pass]) continue;
        maskDragging[pass] = false;
        flyHome(maskHands_[pass], kMaskHome[pass], sceneTimeline, numbered("HandRubAni", pass + 1),
                kHintAfterRelease, maskArmed[pass]);
    }
    if (earItem2Dragging) {
        earItem2Dragging = false;
        flyHome(earItems_[kEarCleaner], kEarCleanerHome, earTimeline_, "StickAni",
                kHintAfterRelease, earItemArmed[kEarCleaner]);
    }
    if (combDragging) {
        combDragging = false;
        flyHome(items_[kComb], kCombHome, shelfTimeline_, "CombAni", kHintAfterRelease, combArmed);
    }
}

// --- soap, shower, towel, shampoo ------------------------------------------------------

void GamePlaySceneTwinSpa::pickSoap(int pass) {
    // The running hint is stopped so that the timeline and the finger don't both control the item.
    // The other pick methods follow the same pattern.
    pick(items_[kSoap]);
    sceneTimeline->stopAt(kSoapFrame);
    showHand();
    soapDragging[pass] = true;
}

// Disarms at once, so the soap cannot be picked up during the two second pause. Pass 0 leads to
// the second soap pass, and pass 1 to the first shower.
void GamePlaySceneTwinSpa::soapDone(int pass) {
    soapArmed[pass] = false;
    soapDragging[pass] = false;
    // Places the pointer for the next pass that shows it: after pass 0 the second soap, after pass
    // 1 the first towel, as showers show no pointer.
    moveHand(pass == 0 ? kHandAtRightGirl : kHandAtLeftGirl);
    ExplosionParticalPlay();
    items_[kSoap]->runAction(act::moveTo(kFlyHomeSeconds, kSoapHome));
    runSteps({act::wait(2), step([this, pass] {
                  if (pass == 0) {
                      playEffect(kSoapStart, false);
                      sceneTimeline->play("soapAni", true);
                      soapArmed[1] = true;
                  } else {
                      playEffect(kShowerStart, false);
                      sceneTimeline->play("ShowerAni1", true);
                      showerArmed[0] = true;
                  }
              })});
}

void GamePlaySceneTwinSpa::tapShower(int pass) {
    static constexpr std::array<const char*, 4> kWorking = {
        "ShowerWorking1", "ShowerWorking2", "ShowerWorking1Again", "ShowerWorking2Again"};
    showerArmed[pass] = false;
    sceneTimeline->stopAt(kShowerFrames[pass]);
    sceneTimeline->play(kWorking[pass], false);
    runSteps({act::wait(0.5), step([this, pass] {
                  playEffect(kShowerRun, true);
                  // Crossfades the old layer into the wet one. For pass 0, dummy0 goes and dummy1
                  // comes, which is the layer towel pass 0 then wipes.
                  dummies_[kShowerFadesOut[pass]]->runAction(act::fadeOut(kShowerFadeSeconds));
                  dummies_[kShowerFadesIn[pass]]->runAction(act::fadeIn(kShowerFadeSeconds));
              }),
              act::wait(5), step([this] {
                  stopAllEffect();
                  ExplosionParticalPlay();
              }),
              act::wait(1), step([this, pass] {
                  // Showers run in pairs: pass 0 arms 1 and pass 2 arms 3. Pass 1 goes on to towel
                  // 0, while pass 3, the default case, goes on to towel 2.
                  switch (pass) {
                      case 0:
                          playEffect(kShowerStart, false);
                          sceneTimeline->play("ShowerAni2", true);
                          showerArmed[1] = true;
                          break;
                      case 1:
                          sceneTimeline->play("TowalAni", true);
                          towelArmed[0] = true;
                          break;
                      case 2:
                          playEffect(kShowerStart, false);
                          sceneTimeline->play("ShowerAni2Again", true);
                          showerArmed[3] = true;
                          break;
                      default:
                          // Towel pass 1 left the pointer at the right girl, so it is put back
                          // before towel pass 2.
                          moveHand(kHandAtLeftGirl);
                          sceneTimeline->play("TowalAniAgain", true);
                          towelArmed[2] = true;
                  }
              })});
}

void GamePlaySceneTwinSpa::pickTowel(int pass) {
    pick(items_[kTowel]);
    sceneTimeline->stopAt(kTowelFrames[pass]);
    showHand();
    towelDragging[pass] = true;
}

// Sends the towel home and picks the follower by pass: 0 arms towel 1, 1 arms the first shampoo, 2
// arms towel 3, and 3, the default case, arms the picker on the shelf timeline.
void GamePlaySceneTwinSpa::towelDone(int pass) {
    towelArmed[pass] = false;
    towelDragging[pass] = false;
    moveHand(kHandAtRightGirl);
    ExplosionParticalPlay();
    items_[kTowel]->runAction(act::moveTo(kFlyHomeSeconds, kTowelHome));
    runSteps({act::wait(2), step([this, pass] {
                  switch (pass) {
                      case 0:
                          sceneTimeline->play("TowalAni", true);
                          towelArmed[1] = true;
                          break;
                      case 1:
                          playEffect(kShampooStart, false);
                          sceneTimeline->play("ShampooAni1", true);
                          shampooArmed[0] = true;
                          break;
                      case 2:
                          sceneTimeline->play("TowalAniAgain", true);
                          towelArmed[3] = true;
                          break;
                      default:
                          playEffect(kTowelRub, false);
                          shelfTimeline_->play("pulkerAni1", true);
                          pickerArmed[0] = true;
                  }
              })});
}

// Timed from the tap: the drop sound starts at 0.5 s and is stopped at 2.5 s, and the next step is
// armed at 3.5 s. Pass 1 leads to the first mask hand, which must be made visible before it can be
// used.
void GamePlaySceneTwinSpa::tapShampoo(int pass) {
    shampooArmed[pass] = false;
    sceneTimeline->stopAt(kShampooFrames[pass]);
    sceneTimeline->play(pass == 0 ? "ShamooWorking1" : "ShamooWorking2", false);
    runSteps({act::wait(0.5), step([this] { playEffect(kShampooDrop, true); }), act::wait(2),
              step([this] {
                  stopAllEffect();
                  ExplosionParticalPlay();
              }),
              act::wait(1), step([this, pass] {
                  if (pass == 0) {
                      playEffect(kShampooStart, false);
                      sceneTimeline->play("ShampooAni2", true);
                      shampooArmed[1] = true;
                  } else {
                      maskHands_[0]->setVisible(true);
                      sceneTimeline->play("HandRubAni1", true);
                      maskArmed[0] = true;
                  }
              })});
}

// --- face mask ------------------------------------------------------------------------

void GamePlaySceneTwinSpa::pickMask(int pass) {
    pick(maskHands_[pass]);
    sceneTimeline->stopAt(kMaskFrames[pass]);
    maskDragging[pass] = true;
}

void GamePlaySceneTwinSpa::maskDone(int pass) {
    maskArmed[pass] = false;
    maskDragging[pass] = false;
    if (pass == 0) stopAllEffect();
    ExplosionParticalPlay();
    // Each hand node serves one pass only, so it stays hidden from here on.
    maskHands_[pass]->setVisible(false);
    maskHands_[pass]->runAction(act::moveTo(kFlyHomeSeconds, kMaskHome[pass]));
    runSteps({act::wait(2), step([this, pass] {
                  if (pass == 0) {
                      maskHands_[1]->setVisible(true);
                      sceneTimeline->play("HandRubAni2", true);
                      maskArmed[1] = true;
                  } else {
                      // The second mask pass starts the second round of showers, at pass 2, which
                      // washes the mask layers off.
                      playEffect(kShowerStart, false);
                      sceneTimeline->play("ShowerAni1Again", true);
                      showerArmed[2] = true;
                  }
              })});
}

// --- leaf picker and ears -----------------------------------------------------------------

void GamePlaySceneTwinSpa::tapPicker(int pass) {
    // Four snips are timed to the working clip, and the waits add up. In pass 0 they fall at 0.5,
    // 1.17, 2.67 and 3.33 s and pass 1 is armed at 5.33 s. In pass 1 they fall at 0.5, 1.17, 3.17
    // and 3.83 s, and the ear stick is armed at 6.83 s. A changed clip length needs new waits.
    pickerArmed[pass] = false;
    shelfTimeline_->stopAt(kPickerFrame);
    shelfTimeline_->play(pass == 0 ? "pulkerWorking1" : "pulkerWorking2", false);
    auto snip = [this] { return step([this] { playEffect(kLeafPicker, false); }); };
    if (pass == 0) {
        runSteps({act::wait(0.5), snip(), act::wait(0.6666), snip(), act::wait(1.5), snip(),
                  act::wait(0.6666), snip(), act::wait(2), step([this] {
                      shelfTimeline_->play("pulkerAni2", true);
                      pickerArmed[1] = true;
                  })});
        return;
    }
    runSteps({act::wait(0.5), snip(), act::wait(0.6666), snip(), act::wait(2), snip(),
              act::wait(0.6666), snip(), act::wait(1), step([this] { ExplosionParticalPlay(); }),
              act::wait(2), step([this] {
                  shelfTimeline_->play("earStickAni", true);
                  earStickArmed = true;
              })});
}

void GamePlaySceneTwinSpa::tapEarStick() {
    earStickArmed = false;
    shelfTimeline_->stopAt(kEarStickFrame);
    sceneTimeline->play("EarBgComing", false);
    // The ear panel is brought in by the scene timeline, but its items are animated by their own.
    // The drops are armed only after 1.3333 s, so they cannot be tapped before that.
    runSteps({act::wait(1.3333), step([this] {
                  playEffect(kEarsStart, false);
                  earTimeline_->play("itemAni0", true);
                  earItemArmed[kEarDrops] = true;
              })});
}

void GamePlaySceneTwinSpa::tapEarDrops() {
    earItemArmed[kEarDrops] = false;
    earTimeline_->stopAt(kEarDropsFrame);
    earTimeline_->play("itemWorkink", false);
    // Two rounds of drops, sounding from 0.5 to 2.5 s and from 3 to 5 s. The cleaner comes in at 7
    // s and is armed at 8 s, after its entry clip has had a second to play.
    runSteps({act::wait(0.5), step([this] { playEffect(kShampooDrop, true); }), act::wait(2),
              step([this] {
                  // Stop before play: the other way round, stopAllEffect would cut off the germ
                  // sound just started.
                  stopAllEffect();
                  playEffect(kGerms1, false);
              }),
              act::wait(0.5), step([this] { playEffect(kShampooDrop, true); }), act::wait(2),
              step([this] {
                  stopAllEffect();
                  playEffect(kGerms2, false);
                  ExplosionParticalPlay();
              }),
              act::wait(2), step([this] { earTimeline_->play("stickCome", false); }), act::wait(1),
              step([this] {
                  earTimeline_->play("StickAni", true);
                  earItemArmed[kEarCleaner] = true;
              })});
}

void GamePlaySceneTwinSpa::pickEarCleaner() {
    pick(earItems_[kEarCleaner]);
    earTimeline_->stopAt(kEarCleanerFrame);
    earItem2Dragging = true;
}

void GamePlaySceneTwinSpa::rubEar() {
    // Checked once per move, after every spot, so the step ends once.
    if (wipeSpots(earItems_[kEarCleaner], dirt_, dirtClean, earCount, kTowelRub)) earDone();
}

// Clears both flags before anything else, so the lifted finger finds no drag to release. The panel
// leaves after 0.5 s and the comb on the shelf is armed at 2 s.
void GamePlaySceneTwinSpa::earDone() {
    earItemArmed[kEarCleaner] = false;
    earItem2Dragging = false;
    stopAllEffect();
    playEffect(kEarsClean, false);
    ExplosionParticalPlay();
    earItems_[kEarCleaner]->runAction(act::moveTo(kFlyHomeSeconds, kEarCleanerHome));
    runSteps({act::wait(0.5), step([this] { sceneTimeline->play("EarBgOut", false); }),
              act::wait(1.5), step([this] {
                  playEffect(kCombingStart, false);
                  shelfTimeline_->play("CombAni", true);
                  combArmed = true;
              })});
}

// --- combing --------------------------------------------------------------------------------

void GamePlaySceneTwinSpa::pickComb() {
    pick(items_[kComb]);
    shelfTimeline_->stopAt(kCombFrame);
    combDragging = true;
}

void GamePlaySceneTwinSpa::rubComb() {
    // Pairs tangles_[0] with dummy2 and tangles_[1] with dummy0. The first two showers faded these
    // overlays out long before, so here they serve only as touch zones.
    const std::array<engine::Node*, 2> zones = {dummies_[kCombTarget[0]], dummies_[kCombTarget[1]]};
    // Checked once per move, after both tangles, so only one popup can open.
    if (wipeSpots(items_[kComb], zones, tangles_, tangleClean, combCount, kBrushHair)) combDone();
}

// Last step of the chain: nothing is armed afterwards, and the level-up popup opens after two
// seconds.
void GamePlaySceneTwinSpa::combDone() {
    combArmed = false;
    combDragging = false;
    ExplosionParticalPlay();
    playEffect(kCombingDone, false);
    items_[kComb]->runAction(act::moveTo(kFlyHomeSeconds, kCombHome));
    runSteps({act::wait(2), step([this] { openLevelUp(); })});
}
