/*
 * Answers hit tests by drawing sprites into an off-screen texture and looking at the bytes read
 * back. The point test draws one sprite and checks the red byte of one pixel. The sprite test
 * compares world boxes first, then draws one sprite in red and the other in blue and searches for
 * a pixel holding both. Both tests share one texture, one reader node and its buffer, so they must
 * run one after the other, and the renderer has to be flushed before the buffer is examined.
 */
#include "game/framework/pixel_collision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/log.h"
#include "engine/context_services.h"
#include "engine/render/capture.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

PixelCollision* gInstance = nullptr;

constexpr const char* kNoRendererLog = "PixelCollision: no renderer, pixel tests answer no hit";
constexpr const char* kRedUniform = "u_color_red";
constexpr const char* kBlueUniform = "u_color_blue";
constexpr uint8_t kMinAlpha = 50;

// The world box of a sprite: its (0, 0, w, h) carried by its node-to-world transform.
Rect worldBox(Sprite* s) {
    Size size = s->size();
    return s->toWorld().apply(Rect(0, 0, size.width, size.height));
}

// A sprite without a parent is taken to sit directly in world space.
Affine parentWorld(Node* n) { return n->parent() ? n->parent()->toWorld() : Affine::identity(); }

}  // namespace

// --- PixelReaderNode ----------------------------------------------------------

Ref<PixelCollision::PixelReaderNode> PixelCollision::PixelReaderNode::create(Context& ctx,
                                                                             Vec2 point) {
    Ref<PixelReaderNode> node = make<PixelReaderNode>();
    node->setContext(ctx);
    node->readPoint = point;
    return node;
}

PixelCollision::PixelReaderNode::PixelReaderNode() {
    // The command holds a bare `this`, so the reader must stay alive until the renderer has run
    // it; PixelCollision keeps it in pixelReader.
    readCommand = [this] { read(); };
    setReadSize({1, 1});
}

PixelCollision::PixelReaderNode::~PixelReaderNode() = default;

void PixelCollision::PixelReaderNode::setReadSize(Size size) {
    // Areas are compared, not sides: going from 10x10 to 20x5 keeps the same 400 bytes. The buffer
    // thus has room for 4 bytes per pixel of readSize.
    if (size.width * size.height > readSize.width * readSize.height) {
        size_t bytes = size_t(4.0 * double(size.width) * double(size.height));
        buffer.reset(new uint8_t[bytes]());
        bufferBytes = bytes;
    }
    readSize = size;
}

// Only queues the read; the buffer is filled when the renderer reaches the command.
void PixelCollision::PixelReaderNode::draw(DrawContext& ctx) { ctx.command(readCommand); }

void PixelCollision::PixelReaderNode::read() {
    int w = int(readSize.width), h = int(readSize.height);
    // Fractions are cut off, so an area of 10.7 x 4.2 reads 10 x 4 pixels. An area less than one
    // pixel wide or high reads nothing and leaves the buffer as it was.
    if (w <= 0 || h <= 0 || size_t(w) * size_t(h) * 4 > bufferBytes) return;
    readTargetPixels(int(readPoint.x), int(readPoint.y), w, h, buffer.get());
}

// --- PixelCollision -------------------------------------------------------------

PixelCollision* PixelCollision::getInstance(Context& ctx) {
    if (!gInstance) {
        gInstance = new PixelCollision(ctx);
        // `ctx` counts only on the call that creates the instance. The hook deletes it with that
        // engine, since it keeps a reference to the context and owns render objects.
        ctx.addTeardownHook([] { PixelCollision::destroyInstance(); });
    }
    return gInstance;
}

void PixelCollision::destroyInstance() {
    delete gInstance;
    // Cleared so that a repeated call does no harm and a later getInstance builds a new instance.
    gInstance = nullptr;
}

PixelCollision::PixelCollision(Context& ctx) : ctx_(ctx) {
    // Cheap and free of GL: the program reads its sources now and compiles on
    // first use; the render texture makes its frame buffer when first drawn into.
    solidColorProgram =
        ShaderProgram::createFromFiles(ctx.files, kSolidColorVertexFile, kSolidColorFragmentFile,
                                       {{"a_position", kAttribPosition},
                                        {"a_color", kAttribColor},
                                        {"a_texCoord", kAttribTexCoord}});
    Size visible = ctx.view.visibleSize();
    // The size is fixed here, and collidesWithSprite finds no pixel hits outside it.
    renderTexture = RenderTexture::create(ctx, int(visible.width), int(visible.height));
    pixelReader = PixelReaderNode::create(ctx, {0, 0});
}

bool PixelCollision::canDraw() {
    if (ctx().renderer()) return true;
    if (!warned_) {
        warned_ = true;
        logLine("%s", kNoRendererLog);
    }
    return false;
}

bool PixelCollision::collidesWithPoint(Sprite* sprite, Vec2 point) {
    if (!sprite || !canDraw()) return false;
    Node* parent = sprite->parent();
    renderTexture->begin(Color4{0, 0, 0, 0});
    // Only red and alpha are written; green and blue keep the zeros of the clear.
    renderTexture->setWriteMask(true, false, false, true);
    // Drawn with its parent's full transform, so a scaled or rotated parent
    // places it where it is seen.
    renderTexture->draw(sprite, parentWorld(sprite));
    // `point` is in the parent's space while the sprite is drawn in world space, so it is
    // converted to match.
    Vec2 world = parent ? parent->toWorldSpace(point) : point;
    pixelReader->readPoint = world;  // design points are render-texture pixels
    pixelReader->setReadSize({1, 1});
    renderTexture->draw(pixelReader);
    renderTexture->end();
    ctx().renderer()->flush();
    // The texture is shared, and collidesWithSprite needs the blue channel, so the full mask is
    // put back once the queued draws have run.
    renderTexture->setWriteMask(true, true, true, true);
    // Byte 0 is red: a pixel drawn as pure blue counts as no hit.
    return pixelReader->buffer[0] != 0;
}

bool PixelCollision::collidesWithSprite(Sprite* a, Sprite* b) { return collidesWithSprite(a, b, true); }

bool PixelCollision::collidesWithSprite(Sprite* a, Sprite* b, bool pixelPerfect) {
    if (!a || !b) return false;
    Rect boxA = worldBox(a), boxB = worldBox(b);
    // The cheap test comes first. Boxes that do not meet settle the answer without drawing, and so
    // does `pixelPerfect` being false, which therefore works without a renderer.
    if (!boxA.intersects(boxB)) return false;
    if (!pixelPerfect) return true;
    if (!canDraw()) return false;

    // Only pixels inside the render texture can be drawn, so the read stays
    // inside it however large the sprites are.
    Rect inter = getIntersection(boxA, boxB);
    Rect target(0, 0, float(renderTexture->width()), float(renderTexture->height()));
    // An overlap from x = -20 to 30 is cut to 0 to 30, which is 30 pixels wide. If nothing is left
    // after the cut, the answer is no hit.
    float x0 = std::max(inter.minX(), target.minX()), y0 = std::max(inter.minY(), target.minY());
    float x1 = std::min(inter.maxX(), target.maxX()), y1 = std::min(inter.maxY(), target.maxY());
    if (x1 <= x0 || y1 <= y0) return false;
    inter = Rect(x0, y0, x1 - x0, y1 - y0);
    size_t n = size_t(inter.size.width * inter.size.height);

    ShaderProgram* programA = a->program();
    ShaderProgram* programB = b->program();
    BlendMode blendA = a->blend(), blendB = b->blend();
    Ref<ShaderProgram> program = solidColorProgram;
    renderTexture->begin(Color4{0, 0, 0, 0});
    a->setProgram(program);
    // Additive blending lets the second sprite add its blue to the first one's red; covering it
    // would lose the overlap.
    a->setBlend(BlendMode::Additive);
    b->setProgram(program);
    b->setBlend(BlendMode::Additive);
    // Both sprites share one program, so the colours are set by queued commands placed before each
    // draw. Set directly, the second pair of values would already be in force when the first
    // sprite is drawn.
    renderTexture->addCommand(a->globalZ(), [program] {
        program->setUniformInt(kRedUniform, 255);
        program->setUniformInt(kBlueUniform, 0);
    });
    renderTexture->draw(a, parentWorld(a));
    renderTexture->addCommand(b->globalZ(), [program] {
        program->setUniformInt(kRedUniform, 0);
        program->setUniformInt(kBlueUniform, 255);
    });
    renderTexture->draw(b, parentWorld(b));
    pixelReader->readPoint = inter.origin;
    pixelReader->setReadSize(inter.size);
    // Clears the results of earlier tests, because the read may fill less than is scanned: a 10.5
    // x 4 overlap gives n = 42 but reads 40 pixels, and the last two must be zero.
    std::memset(pixelReader->buffer.get(), 0, pixelReader->bufferBytes);
    renderTexture->draw(pixelReader);
    renderTexture->end();
    // The queued draws run here, so the sprites keep the solid colour program until this is done.
    ctx().renderer()->flush();
    // Each sprite gets back exactly what it had.
    a->setProgram(programA);
    a->setBlend(blendA);
    b->setProgram(programB);
    b->setBlend(blendB);

    const uint8_t* px = pixelReader->buffer.get();
    n = std::min(n, pixelReader->bufferBytes / 4);
    for (size_t i = 0; i < n; ++i, px += 4) {
        // Red comes from `a` and blue from `b`, so both together mark a shared pixel. (255, 0,
        // 255, 200) is a hit; the same colours with alpha 50 are not, as the limit itself is
        // excluded.
        if (px[0] != 0 && px[2] != 0 && px[3] > kMinAlpha) return true;
    }
    return false;
}

Rect PixelCollision::getIntersection(const Rect& r1, const Rect& r2) const {
    float x = std::max(r1.minX(), r2.minX());
    float y = std::max(r1.minY(), r2.minY());
    // Spans of 0 to 10 and 6 to 20 give x = 6 and w = 4. Spans that do not meet, such as 0 to 10
    // and 15 to 20, come to -5, so callers check for an overlap first.
    float w = std::min(r1.maxX(), r2.maxX()) - x;
    float h = std::min(r1.maxY(), r2.maxY()) - y;
    // Design points are pixels of the render texture (content scale 1).
    constexpr float kContentScale = 1;
    return Rect(x * kContentScale, y * kContentScale, w * kContentScale, h * kContentScale);
}
