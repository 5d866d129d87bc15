// Pixel-accurate hit tests: draw into an off-screen texture, read pixels back.
// One process-wide instance, made on the engine of the first screen built and
// released when that engine tears down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base/geometry.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

class PixelCollision {
public:
    // Reads an area of the frame buffer being drawn when the renderer reaches it.
    class PixelReaderNode : public engine::Node {
    public:
        static engine::Ref<PixelReaderNode> create(engine::Context& ctx, engine::Vec2 point);
        PixelReaderNode();
        ~PixelReaderNode() override;
        // Grows `buffer` (never shrinks it) when the new area is larger, then keeps `size`.
        void setReadSize(engine::Size size);
        void draw(engine::DrawContext& ctx) override;
        const char* typeName() const override { return "pixel_reader"; }

        std::function<void()> readCommand;
        engine::Vec2 readPoint;    // lower-left corner of the area, in pixels
        engine::Size readSize;     // (0, 0) when built
        std::unique_ptr<uint8_t[]> buffer;  // 4 bytes (R, G, B, A) per pixel
        size_t bufferBytes = 0;

    private:
        void read();
    };

    static PixelCollision* getInstance(engine::Context& ctx);
    static void destroyInstance();

    // True when the pixel of `sprite` under `point` (in the sprite's parent
    // space) has a non-zero red component as drawn.
    bool collidesWithPoint(engine::Sprite* sprite, engine::Vec2 point);
    // Bounding boxes, refined by a pixel test when `pixelPerfect`.
    bool collidesWithSprite(engine::Sprite* a, engine::Sprite* b, bool pixelPerfect);
    bool collidesWithSprite(engine::Sprite* a, engine::Sprite* b);
    // Overlap of two world rectangles, in pixels.
    engine::Rect getIntersection(const engine::Rect& r1, const engine::Rect& r2) const;

    engine::Ref<engine::ShaderProgram> solidColorProgram;
    engine::Ref<engine::RenderTexture> renderTexture;
    engine::Ref<PixelReaderNode> pixelReader;

private:
    explicit PixelCollision(engine::Context& ctx);
    engine::Context& ctx() const { return ctx_; }
    engine::Context& ctx_;
    // False (logged once) where there is nothing to draw with.
    bool canDraw();
    bool warned_ = false;
};

// Shader files of the solid-colour program, and its attribute bindings.
inline constexpr const char* kSolidColorVertexFile = "shader/SolidColorShader.vsh";
inline constexpr const char* kSolidColorFragmentFile = "shader/SolidColorShader.fsh";
