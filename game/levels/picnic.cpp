/*
 * Drives the picnic as a chain of offer, pick and drop steps. An offer arms an item and starts its
 * hint; a touch picks the armed item up, moves drag it, and once its box meets its target the drop
 * disarms it and schedules the next offer. Lifting the finger earlier sends the item home still
 * armed. The armed and dragging flags link the touch handlers to these steps, and picks_ tells a
 * late hint that it is stale. Nodes made in init wait in pending_ until onEnter adds them and
 * attaches sceneTimeline, which levelIntro and the later steps need.
 */
#include "game/levels/picnic.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/content/scene_file.h"
#include "engine/context_services.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kSceneFile = "picnic.csb";
// These files supply only the timelines of the girls and the car; the nodes they animate are
// children of the picnic scene.
constexpr const char* kGirl1File = "MainGirl1.csb";
constexpr const char* kGirl2File = "MainGirl2.csb";
constexpr const char* kCarFile = "Maincar.csb";
constexpr const char* kHomePicture = "home.png";
constexpr const char* kNextPicture = "next.png";
constexpr const char* kExplosionFile = "particles/explosion.plist";
constexpr const char* kTouchTrailFile = "particles/tinyExp.plist";

// Sounds.
constexpr const char* kExplosionSound = "sounds/explosion.mp3";
constexpr const char* kDragDishes = "sounds/picnic-fun/drag-dishes.mp3";
// Indexed by plate in dropPlate, so it needs one entry for each of the kPlates plates.
constexpr const char* kDishesPlaced[] = {
    "sounds/picnic-fun/speaking/apply-when-dishes-draged (5).mp3",
    "sounds/picnic-fun/speaking/apply-when-dishes-draged (6).mp3",
    "sounds/picnic-fun/speaking/apply-when-dishes-draged (1).mp3",
    "sounds/picnic-fun/speaking/apply-when-dishes-draged (2).mp3"};
constexpr const char* kYummy = "sounds/picnic-fun/speaking/yummy-fruits-place.mp3";
constexpr const char* kFontsPlaced1 = "sounds/picnic-fun/speaking/sound-fonts-placed (1).mp3";
constexpr const char* kFontsPlaced2 = "sounds/picnic-fun/speaking/sound-fonts-placed (2).mp3";
constexpr const char* kFontsPlaced3 = "sounds/picnic-fun/speaking/sound-fonts-placed (3).mp3";
// Indexed by dish in dropFood and by book in dropBook, so it must cover both kFoods and kBooks.
// There are three recordings for four places, so the last entry repeats the first.
constexpr const char* kFourPlaced[] = {kFontsPlaced1, kFontsPlaced2, kFontsPlaced3, kFontsPlaced1};
constexpr const char* kWhileEating1 = "sounds/picnic-fun/speaking/while-eating (1).mp3";
constexpr const char* kWhileEating2 = "sounds/picnic-fun/speaking/while-eating (2).mp3";
constexpr const char* kEat = "sounds/picnic-fun/eat2.mp3";
// The two sounds of each eating tap, started together.
constexpr const char* kEatingSounds[][2] = {
    {kWhileEating1, kEat}, {kWhileEating2, kEat}, {kEat, kWhileEating1}, {kWhileEating2, kEat}};
constexpr const char* kNewPianoButton = "sounds/picnic-fun/add-new-piano-button.mp3";
constexpr const char* kDragBroken = "sounds/picnic-fun/drag-un-order-buttons.mp3";
// Indexed by broken button in dropRough, one entry for each of the kPianoButtons.
constexpr const char* kBrokenInBin[] = {
    "sounds/picnic-fun/speaking/apply-when-dishes-draged (1).mp3",
    "sounds/picnic-fun/speaking/apply-when-dishes-draged (2).mp3"};
constexpr const char* kPianoOutOfOrder = "sounds/picnic-fun/speaking/piano-out-of-order.mp3";
constexpr const char* kPlaceFont = "sounds/picnic-fun/place-sound-font.mp3";
constexpr const char* kSpeakPlaceFont = "sounds/picnic-fun/speaking/place-sound-font.mp3";
constexpr const char* kBookOpen = "sounds/picnic-fun/speaking/book-open.mp3";
// startExpressionLoop appends the number and the extension: index 7 gives "expressions/7.mp3".
constexpr const char* kExpressionPrefix = "expressions/";

// Button bar and emitters.
constexpr Vec2 kHome{40, 550};
constexpr Vec2 kNext{40, 410};
constexpr Vec2 kSoundButton{40, 480};
// Shared by the scene root, the explosion and the touch trail's first position, so moving it
// shifts all three.
constexpr Vec2 kCentre{480, 320};
// The scene root goes in at 0, so the buttons lie above the picture and both emitters above the
// buttons.
constexpr int kZButton = 1;
constexpr int kZExplosion = 5;
constexpr int kZTouchTrail = 6;

// Main-timeline frames at which a picked plate or dish stops its hint.
constexpr std::array<int, 4> kPlateFrames = {35, 120, 240, 360};
constexpr std::array<int, 4> kFoodFrames = {540, 660, 780, 900};

// Home points, scene coordinates.
constexpr std::array<Vec2, 4> kPlateHome = {Vec2{934.33f, 156.38f}, Vec2{884.56f, 170.79f},
                                            Vec2{885.72f, 139.34f}, Vec2{825.67f, 153.12f}};
constexpr std::array<Vec2, 4> kFoodHome = {Vec2{858.1f, 132.62f}, Vec2{798.66f, 157.3f},
                                           Vec2{896.34f, 154.77f}, Vec2{843.68f, 115.24f}};
// These points and the ones below must be where the scene file places the items, since a released
// item glides to the point given here and not to a remembered position.
constexpr std::array<Vec2, 2> kRoughHome = {Vec2{344.07f, 270.77f}, Vec2{555.11f, 266.84f}};
constexpr std::array<Vec2, 2> kPianoButtonHome = {Vec2{338.56f, 58.22f}, Vec2{502.24f, 60.24f}};
constexpr std::array<Vec2, 4> kBookHome = {Vec2{267.72f, 84.39f}, Vec2{360.4f, 79.39f},
                                           Vec2{454.07f, 82.38f}, Vec2{547.74f, 82.38f}};

// Timing and motion.
constexpr double kGlideHomeSeconds = 0.5;
// Counted from the release, like the glide. It has to stay longer than kGlideHomeSeconds, or a bob
// would start while the item is still on its way.
constexpr double kHintAgainSeconds = 1.0;
constexpr float kBobHeight = 7;
constexpr float kBobSlow = 0.3f;
constexpr float kBobFast = 0.25f;
// A whole turn relative to the current angle, so a placed item ends at the angle it started from.
constexpr float kTurn = 360;
constexpr double kTurnSeconds = 0.5;
constexpr double kIntroDelay = 3;
constexpr double kGirlsBreath = 0.5;
constexpr double kGirlsPaint = 2;
// Closes the girls' round: 0.5 + 2 + 14.6666 gives 17.1666 s before "Breath" starts its next wait.
constexpr double kGirlsRest = 14.6666;
constexpr double kExpressionDelay = 2;
// With the 2 s before the sound, a round lasts 12 s, so expressions start about 2, 14 and 26 s
// after the loop begins.
constexpr double kExpressionRest = 10;

}  // namespace

// The skeleton's set-up has no scene file for this level (its row has none);
// the level loads its own and keeps it, with the bar and emitters, until entered.
bool GamePlayScenePicnic::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    buildBarAndEmitters();
    loadContent();
    // Comes after loadContent because the loop's steps play girl1Timeline_ and girl2Timeline_,
    // which are set there.
    startGirlsLoop();
    return true;
}

// Reports the flags under fixed item names. The placed dishes and the two call buttons appear only
// as armed, because they are tapped and have no dragging flag.
void GamePlayScenePicnic::reportState(PlayState& state) const {
    PlayState::add(state.armed, "plate", plateArmed);
    PlayState::add(state.armed, "food", foodArmed);
    PlayState::add(state.armed, "placedFood", placedFoodArmed);
    PlayState::add(state.armed, "pianoCall", pianoCallArmed);
    PlayState::add(state.armed, "rough", roughArmed);
    PlayState::add(state.armed, "pianoButton", pianoButtonArmed);
    PlayState::add(state.armed, "bookCall", bookCallArmed);
    PlayState::add(state.armed, "book", bookArmed);
    PlayState::add(state.dragged, "plate", plateDragging);
    PlayState::add(state.dragged, "food", foodDragging);
    PlayState::add(state.dragged, "rough", roughDragging);
    PlayState::add(state.dragged, "pianoButton", pianoButtonDragging);
    PlayState::add(state.dragged, "book", bookDragging);
}

// Each node is made here but handed to pending_ instead of the layer. The members keep plain
// pointers, so the reference in pending_ is what keeps a node alive once the local one goes out of
// scope.
void GamePlayScenePicnic::buildBarAndEmitters() {
    engine::Ref<engine::Sprite> home = engine::Sprite::create(ctx(), kHomePicture);
    home->setPosition(kHome);
    homeButton = home.get();
    pending_.push_back({home, kZButton, "homeButton"});

    engine::Ref<engine::Sprite> next = engine::Sprite::create(ctx(), kNextPicture);
    next->setPosition(kNext);
    nextButton = next.get();
    pending_.push_back({next, kZButton, "nextButton"});

    engine::Ref<engine::ParticleEmitter> blast =
        engine::ParticleEmitter::create(ctx(), kExplosionFile);
    blast->setPosition(kCentre);
    explosionParticle = blast.get();
    pending_.push_back({blast, kZExplosion, "explosionParticle"});

    engine::Ref<engine::ParticleEmitter> trail =
        engine::ParticleEmitter::create(ctx(), kTouchTrailFile);
    trail->setPosition(kCentre);
    touchParticle = trail.get();
    pending_.push_back({trail, kZTouchTrail, "touchParticle"});
}

// Loads the picnic scene and looks up its items by name. The names must match the nodes in the
// scene file, so a node renamed there has to be renamed here too.
void GamePlayScenePicnic::loadContent() {
    engine::Ref<engine::Node> root = engine::loadSceneFile(ctx(), kSceneFile);
    root->setAnchor({0.5f, 0.5f});
    root->setPosition(kCentre);
    sceneRoot = root.get();
    // The null name makes onEnter add the root without a name.
    pending_.push_back({root, 0, nullptr});

    girl1_ = root->child("girl1");
    girl1Timeline_ = attachTimeline(girl1_, kGirl1File);
    girl2_ = root->child("girl2");
    girl2Timeline_ = attachTimeline(girl2_, kGirl2File);
    car_ = root->child("CarBg");
    carTimeline_ = attachTimeline(car_, kCarFile);
    carTimeline_->play("CarANi", true);
    root->child("picnicPlateInBasket")->setVisible(false);

    for (int i = 0; i < kPlates; ++i) {
        plates_[i] = root->child(numbered("plate", i));
        platePlaced_[i] = root->child(numbered("platePlaced", i));
    }
    for (int i = 0; i < kFoods; ++i) {
        foods_[i] = root->child(numbered("food", i));
        // The same node is the drop target of the dish and later the one tapped in eatFood.
        foodPlaced_[i] = root->child(numbered("food", i) + "Placed");
    }
    pianoCall_ = root->child("2ndBtn0");
    bookCall_ = root->child("2ndBtn1");
    binFront_ = root->child("binFront");
    frame_ = root->child("frame");
    for (int i = 0; i < kPianoButtons; ++i) {
        rough_[i] = root->child(numbered("roughBtn", i));
        pianoButtons_[i] = root->child(numbered("pianoBtn", i));
        // The slots are children of the frame, not of the root, so frame_ must be looked up first
        // and their boxes are in the frame's space.
        slots_[i] = frame_->child(numbered("btn", i));
    }
    for (int i = 0; i < kBooks; ++i) {
        bookButtons_[i] = root->child(numbered("bookBtn", i));
        books_[i] = root->child(numbered("book", i));
    }
}

void GamePlayScenePicnic::onEnter() {
    // Entered once per scene; a second entering adds nothing twice.
    if (!contentAdded_) {
        // Guards the loop and the timeline as well as the nodes: without it a second entering
        // would start another expression loop beside the first.
        contentAdded_ = true;
        for (Pending& p : pending_) {
            if (p.name)
                addChild(p.node, p.z, p.name);
            else
                addChild(p.node, p.z);
        }
        // The nodes now belong to the layer, so the level drops its own references and keeps just
        // the plain pointers.
        pending_.clear();
        addSoundButton(kSoundButton, this);
        // Both emitters start silent: the explosion waits for explosion() to restart it.
        explosionParticle->stop();
        touchParticle->stop();
        // Until this line sceneTimeline is not attached, so nothing that runs from init may play a
        // clip on it.
        sceneTimeline = attachTimeline(sceneRoot, kSceneFile);
        startExpressionLoop();
    }
    LevelScene::onEnter();  // black entry sprite
    loadInterAd(this, nullptr);
}

// --- background loops ------------------------------------------------------------

void GamePlayScenePicnic::startGirlsLoop() {
    // Both girls get the same clips from the same step, which keeps them in time with each other.
    // The clips do not loop by themselves; the endless sequence starts them anew.
    runAction(act::forever(act::sequence({act::wait(kGirlsBreath), step([this] {
                                              girl1Timeline_->play("Breath", false);
                                              girl2Timeline_->play("Breath", false);
                                          }),
                                          act::wait(kGirlsPaint), step([this] {
                                              girl1Timeline_->play("PaintinAni", false);
                                              girl2Timeline_->play("PaintinAni", false);
                                          }),
                                          act::wait(kGirlsRest)})));
}

void GamePlayScenePicnic::startExpressionLoop() {
    // Only this loop writes the index, so the call 2 s later plays the number drawn.
    runAction(act::forever(act::sequence(
        {step([this] { expressionIndex = ctx().random.range(0, kExpressionSounds - 1); }),
         act::wait(kExpressionDelay), step([this] {
             // The string is built when the step runs, not when the loop is set up, so it uses the
             // number drawn 2 s before.
             const std::string sound = kExpressionPrefix + std::to_string(expressionIndex) + ".mp3";
             playEffect(sound.c_str(), false);
         }),
         act::wait(kExpressionRest)})));
}

// --- helpers -------------------------------------------------------------------------

void GamePlayScenePicnic::explosion() {
    playEffect(kExplosionSound, false);
    // One emitter serves every explosion, so a restart begins the burst again instead of adding a
    // second one.
    explosionParticle->restart();
}

void GamePlayScenePicnic::bob(engine::Node* node, float seconds) {
    // Only the height changes, by 7; the sideways amount is 0. The callers end a bob with
    // stopAllActions, either directly or through pick.
    shakeNode(node, 0, kBobHeight, seconds);
}

void GamePlayScenePicnic::pick(engine::Node* item) {
    item->stopAllActions();
    // One counter serves plates, dishes, piano buttons and books, so picking any of them silences
    // a waiting hint of any other. It is only compared for equality and is not reset.
    ++picks_;
}

void GamePlayScenePicnic::glideHome(engine::Node* item, Vec2 home, std::function<void()> hint,
                                    std::function<bool()> stillOffered) {
    // Moves to a fixed point, not by an offset, so it ends in the right place wherever the finger
    // let go or a bob was cut short.
    item->runAction(act::moveTo(kGlideHomeSeconds, home));
    // Remembers the count at the release. If it is 3 now and the item is picked again within the
    // second, picks_ is 4 when the step runs and the hint is skipped; the next release schedules
    // its own.
    const int serial = picks_;
    runSteps({act::wait(kHintAgainSeconds),
              step([this, serial, hint = std::move(hint), stillOffered = std::move(stillOffered)] {
                  if (serial == picks_ && stillOffered()) hint();
              })});
}

// --- intro and touches -------------------------------------------------------------

void GamePlayScenePicnic::levelIntro() {
    // The basket comes 3 s after the start and plate 0 is offered 1 s later, at 4 s. Nothing is
    // armed before that, so earlier touches find no item.
    runSteps({act::wait(kIntroDelay), step([this] { sceneTimeline->play("basketCome", false); }),
              act::wait(1), step([this] { offerPlate(0); })});
}

// Every armed item is tested, in the order of the item table; the level arms
// one at a time, so at most one reacts.
bool GamePlayScenePicnic::levelTouchBegan(Vec2 point) {
    // Checks the flag before the hit test, so an item that is not on offer does not react even if
    // it lies under the finger.
    auto touched = [&](engine::Node* node, bool armed) { return armed && hits(node, point); };
    // None of the picks and taps below arms another item at once; the next offer comes from a step
    // at least 1 s later. One touch therefore cannot run through two stages, although all the
    // loops are tested.
    for (int i = 0; i < kPlates; ++i)
        if (touched(plates_[i], plateArmed[i]) && !plateDragging[i]) pickPlate(i);
    for (int i = 0; i < kFoods; ++i)
        if (touched(foods_[i], foodArmed[i]) && !foodDragging[i]) pickFood(i);
    for (int i = 0; i < kFoods; ++i)
        if (touched(foodPlaced_[i], placedFoodArmed[i])) eatFood(i);
    if (touched(pianoCall_, pianoCallArmed)) tapPianoCall();
    for (int i = 0; i < kPianoButtons; ++i)
        if (touched(rough_[i], roughArmed[i]) && !roughDragging[i]) pickRough(i);
    for (int i = 0; i < kPianoButtons; ++i)
        if (touched(pianoButtons_[i], pianoButtonArmed[i]) && !pianoButtonDragging[i])
            pickPianoButton(i);
    if (touched(bookCall_, bookCallArmed)) tapBookCall();
    for (int i = 0; i < kBooks; ++i)
        if (touched(bookButtons_[i], bookArmed[i]) && !bookDragging[i]) pickBook(i);
    return true;
}

void GamePlayScenePicnic::levelTouchMoved(Vec2 point) {
    touchParticle->setPosition(point);
    for (int i = 0; i < kPlates; ++i) {
        if (!plateDragging[i]) continue;
        dragTo(plates_[i], point);
        // An overlap of the two boxes is enough; the finger need not lift. The drop clears the
        // dragging flag, so the next move leaves this plate alone.
        if (boxesMeet(plates_[i], platePlaced_[i])) dropPlate(i);
    }
    for (int i = 0; i < kFoods; ++i) {
        if (!foodDragging[i]) continue;
        dragTo(foods_[i], point);
        if (boxesMeet(foods_[i], foodPlaced_[i])) dropFood(i);
    }
    for (int i = 0; i < kPianoButtons; ++i) {
        if (!roughDragging[i]) continue;
        dragTo(rough_[i], point);
        // Both broken buttons share the bin as their target, unlike the other items, which have a
        // target of their own.
        if (boxesMeet(rough_[i], binFront_)) dropRough(i);
    }
    for (int i = 0; i < kPianoButtons; ++i) {
        if (!pianoButtonDragging[i]) continue;
        dragTo(pianoButtons_[i], point);
        // The slot lies inside "frame": its box is carried into the scene root's space,
        // where the button's own box is.
        if (pianoButtons_[i]->boundingBox().intersects(getChildRect(frame_, slots_[i])))
            dropPianoButton(i);
    }
    for (int i = 0; i < kBooks; ++i) {
        if (!bookDragging[i]) continue;
        dragTo(bookButtons_[i], point);
        if (boxesMeet(bookButtons_[i], books_[i])) dropBook(i);
    }
}

void GamePlayScenePicnic::levelTouchEnded(Vec2) {
    touchParticle->stop();
    // Items dropped during the move have already lost their dragging flag, so only those that
    // missed their target are handled.
    releaseDrags();
}

// Every item still on the finger glides home and is offered again 1 s later;
// it stays armed, so it can be picked again at once.
void GamePlayScenePicnic::releaseDrags() {
    for (int i = 0; i < kPlates; ++i) {
        if (!plateDragging[i]) continue;
        // Cuts the sound started by the pick. It is reached only if something was being dragged,
        // so lifting the finger after a plain tap leaves the sounds running.
        stopAllEffect();
        plateDragging[i] = false;
        // Undoes what pickPlate showed; the next pick shows it again.
        platePlaced_[i]->setVisible(false);
        // The plate's hint is a looping clip on sceneTimeline, not a bob on the node, so it has to
        // be started again by name. It plays only if plate i is still armed.
        glideHome(
            plates_[i], kPlateHome[i],
            [this, i] { sceneTimeline->play(numbered("basketPlateAnim", i), true); },
            [this, i] { return plateArmed[i]; });
    }
    for (int i = 0; i < kFoods; ++i) {
        if (!foodDragging[i]) continue;
        stopAllEffect();
        foodDragging[i] = false;
        foodPlaced_[i]->setVisible(false);
        glideHome(
            foods_[i], kFoodHome[i],
            [this, i] { sceneTimeline->play(numbered("foodAnim", i), true); },
            [this, i] { return foodArmed[i]; });
    }
    for (int i = 0; i < kPianoButtons; ++i) {
        if (!roughDragging[i]) continue;
        stopAllEffect();
        roughDragging[i] = false;
        // pickRough opened the basket, so a release without a drop has to close it.
        sceneTimeline->play("closeBasket", false);
        glideHome(
            rough_[i], kRoughHome[i], [this, i] { bob(rough_[i], kBobSlow); },
            [this, i] { return roughArmed[i]; });
    }
    for (int i = 0; i < kPianoButtons; ++i) {
        if (!pianoButtonDragging[i]) continue;
        stopAllEffect();
        pianoButtonDragging[i] = false;  // its slot marker stays shown
        glideHome(
            pianoButtons_[i], kPianoButtonHome[i], [this, i] { bob(pianoButtons_[i], kBobSlow); },
            [this, i] { return pianoButtonArmed[i]; });
    }
    for (int i = 0; i < kBooks; ++i) {
        if (!bookDragging[i]) continue;
        stopAllEffect();
        bookDragging[i] = false;
        books_[i]->setVisible(false);
        glideHome(
            bookButtons_[i], kBookHome[i], [this, i] { bob(bookButtons_[i], kBobSlow); },
            [this, i] { return bookArmed[i]; });
    }
}

// --- plates ------------------------------------------------------------------------

void GamePlayScenePicnic::offerPlate(int i) {
    // Only this flag makes the plate react to a touch; the clip below is just the hint.
    plateArmed[i] = true;
    sceneTimeline->play(numbered("basketPlateAnim", i), true);
}

void GamePlayScenePicnic::pickPlate(int i) {
    pick(plates_[i]);
    playEffect(kDragDishes, false);
    plateDragging[i] = true;
    // Ends the looping hint at the frame listed for this plate; left running, it would go on
    // hinting during the drag.
    sceneTimeline->stopAt(kPlateFrames[i]);
    // Shows the target while the plate is dragged. It stays visible after a drop and is hidden
    // again by releaseDrags after a miss.
    platePlaced_[i]->setVisible(true);
}

// Runs from levelTouchMoved while the finger is still down. Clearing the dragging flag keeps
// releaseDrags from gliding the plate home later, and clearing the armed flag keeps it from being
// picked again. The other drops follow the same pattern.
void GamePlayScenePicnic::dropPlate(int i) {
    playEffect(kDishesPlaced[i], false);
    plateDragging[i] = false;
    plateArmed[i] = false;
    plates_[i]->setVisible(false);
    sceneTimeline->play(numbered("basketPlateW", i), false);
    // Plates 0 to 2 lead to the next plate after 2 s: the explosion at 1 s, the offer at 2 s.
    if (i + 1 < kPlates) {
        runSteps({act::wait(1), step([this] { explosion(); }), act::wait(1),
                  step([this, i] { offerPlate(i + 1); })});
        return;
    }
    // The last plate leads on to the food: explosion at 1 s, "foodComes" at 2 s and dish 0 at 3 s.
    // That clip loops until offerFood plays the dish's own hint.
    runSteps({act::wait(1), step([this] { explosion(); }), act::wait(1),
              step([this] { sceneTimeline->play("foodComes", true); }), act::wait(1), step([this] {
                  offerFood(0);
                  playEffect(kYummy, false);
              })});
}

// --- food ----------------------------------------------------------------------------

void GamePlayScenePicnic::offerFood(int i) {
    foodArmed[i] = true;
    sceneTimeline->play(numbered("foodAnim", i), true);
}

void GamePlayScenePicnic::pickFood(int i) {
    pick(foods_[i]);
    foodDragging[i] = true;
    // Same part as in pickPlate: the looping hint on sceneTimeline must end when the finger takes
    // the dish.
    sceneTimeline->stopAt(kFoodFrames[i]);
    foodPlaced_[i]->setVisible(true);
    playEffect(kDragDishes, false);
}

void GamePlayScenePicnic::dropFood(int i) {
    playEffect(kFourPlaced[i], false);
    foodDragging[i] = false;
    foodArmed[i] = false;
    foods_[i]->setVisible(false);
    foods_[i]->setOpacity(0);
    sceneTimeline->play(numbered("foodW", i), false);
    // The choice is made when the step runs, 2 s after the drop: dishes 0 to 2 offer the next
    // dish, dish 3 starts the eating with the first placed dish.
    runSteps({act::wait(1), step([this] { explosion(); }), act::wait(1), step([this, i] {
                  if (i + 1 < kFoods)
                      offerFood(i + 1);
                  else
                      offerPlacedFood(0);
              })});
}

// --- eating ---------------------------------------------------------------------------

void GamePlayScenePicnic::offerPlacedFood(int i) {
    placedFoodArmed[i] = true;
    // Hints on the node itself, so sceneTimeline stays free for the eating clips.
    bob(foodPlaced_[i], kBobFast);
}

void GamePlayScenePicnic::eatFood(int i) {
    // Disarmed first, so a second tap on the same dish does not start its clip and sounds again.
    placedFoodArmed[i] = false;
    foodPlaced_[i]->stopAllActions();
    sceneTimeline->play(numbered("food", i) + "Eating", false);
    playEffect(kEatingSounds[i][0], false);
    playEffect(kEatingSounds[i][1], false);
    // Dishes 0 to 2 offer the next one after 1 s. The last one brings in the two call buttons at 1
    // s and arms the piano call at 2 s; the book call stays unarmed until the piano is done.
    if (i + 1 < kFoods) {
        runSteps({act::wait(1), step([this, i] { offerPlacedFood(i + 1); })});
        return;
    }
    runSteps({act::wait(1), step([this] { sceneTimeline->play("2ndBtnsCome", false); }),
              act::wait(1), step([this] {
                  pianoCallArmed = true;
                  bob(pianoCall_, kBobFast);
              })});
}

// --- piano ------------------------------------------------------------------------------

void GamePlayScenePicnic::tapPianoCall() {
    pianoCallArmed = false;
    pianoCall_->stopAllActions();
    sceneTimeline->play("pianoCome", false);
    playEffect(kNewPianoButton, false);
    // Leaves "pianoCome" 1 s before the first broken button can be picked.
    runSteps({act::wait(1), step([this] { offerRough(0); })});
}

void GamePlayScenePicnic::offerRough(int i) {
    roughArmed[i] = true;
    bob(rough_[i], kBobSlow);
}

void GamePlayScenePicnic::pickRough(int i) {
    playEffect(kDragBroken, false);
    roughDragging[i] = true;
    pick(rough_[i]);
    // Opens the basket for the drag; either releaseDrags or the delayed step in dropRough closes
    // it.
    sceneTimeline->play("openBasket", false);
}

void GamePlayScenePicnic::dropRough(int i) {
    playEffect(kBrokenInBin[i], false);
    roughDragging[i] = false;
    roughArmed[i] = false;
    rough_[i]->setVisible(false);
    sceneTimeline->play(numbered("put", i), false);
    // "put" and "closeBasket" play on the same timeline, so the closing waits 1 s to give the
    // first clip its time.
    runSteps({act::wait(1), step([this] { sceneTimeline->play("closeBasket", false); }),
              act::wait(1), step([this, i] {
                  explosion();
                  // Button 0 leads to the second broken one. Button 1 ends the clearing, so the
                  // first new button is offered, 2 s after the drop.
                  if (i == 0) {
                      offerRough(1);
                      return;
                  }
                  offerPianoButton(0);
                  playEffect(kPianoOutOfOrder, false);
              })});
}

void GamePlayScenePicnic::offerPianoButton(int i) {
    pianoButtonArmed[i] = true;
    bob(pianoButtons_[i], kBobSlow);
}

void GamePlayScenePicnic::pickPianoButton(int i) {
    playEffect(kPlaceFont, false);
    pianoButtonDragging[i] = true;
    pick(pianoButtons_[i]);
    // The slot is shown at the first pick and no later step here hides it, so it is already
    // visible when the button is picked again.
    slots_[i]->setVisible(true);
}

void GamePlayScenePicnic::dropPianoButton(int i) {
    pianoButtonDragging[i] = false;
    pianoButtonArmed[i] = false;
    pianoButtons_[i]->setVisible(false);
    // The dragged button has just been hidden; from here the slot node stands for it and makes the
    // turn.
    slots_[i]->runAction(act::rotateBy(kTurnSeconds, kTurn));
    if (i == 0) {
        playEffect(kFontsPlaced1, false);
        runSteps({act::wait(1), step([this] {
                      explosion();
                      offerPianoButton(1);
                  })});
        return;
    }
    playEffect(kFontsPlaced2, false);
    // After the second new button the piano leaves at 1.5 s and the book call is armed at 2.5 s.
    runSteps({act::wait(1.5), step([this] {
                  explosion();
                  sceneTimeline->play("pianoBack", false);
              }),
              act::wait(1), step([this] {
                  bookCallArmed = true;
                  bob(bookCall_, kBobSlow);
              })});
}

// --- books --------------------------------------------------------------------------------

void GamePlayScenePicnic::tapBookCall() {
    playEffect(kSpeakPlaceFont, false);
    bookCallArmed = false;
    bookCall_->stopAllActions();
    sceneTimeline->play("bookCome", false);
    playEffect(kBookOpen, false);
    // Arms book 0 here and not through offerBook, so its first bob uses kBobFast, 0.25 against
    // 0.3. After a missed drop it bobs with kBobSlow like the others.
    runSteps({act::wait(1), step([this] {
                  bookArmed[0] = true;
                  bob(bookButtons_[0], kBobFast);
              })});
}

// Reached only from dropBook, so it serves books 1 to 3.
void GamePlayScenePicnic::offerBook(int i) {
    bookArmed[i] = true;
    bob(bookButtons_[i], kBobSlow);
}

void GamePlayScenePicnic::pickBook(int i) {
    bookDragging[i] = true;
    pick(bookButtons_[i]);
    // Marks the book's place during the drag; releaseDrags hides it after a miss, while a drop
    // leaves it standing as the placed book.
    books_[i]->setVisible(true);
    playEffect(kPlaceFont, false);
}

void GamePlayScenePicnic::dropBook(int i) {
    playEffect(kFourPlaced[i], false);
    bookDragging[i] = false;
    bookArmed[i] = false;
    bookButtons_[i]->setVisible(false);
    books_[i]->runAction(act::rotateBy(kTurnSeconds, kTurn));
    // Books 0 to 2 offer the next book 2.5 s after the drop, with the explosion at 1.5 s.
    if (i + 1 < kBooks) {
        runSteps({act::wait(1.5), step([this] { explosion(); }), act::wait(1),
                  step([this, i] { offerBook(i + 1); })});
        return;
    }
    // The last book ends the level: explosion at 1.5 s, "bookBack" at 2.5 s and openLevelUp at 4
    // s, which leaves the clip 1.5 s to play.
    runSteps({act::wait(1.5), step([this] { explosion(); }), act::wait(1),
              step([this] { sceneTimeline->play("bookBack", false); }), act::wait(1.5),
              step([this] { openLevelUp(); })});
}
