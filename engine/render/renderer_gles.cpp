// Batched GLES 2 drawing.
//
// A pass (the frame, or one render-texture section) collects quads and custom
// commands in tree order. When it runs, items are ordered by global z (stable,
// so tree order holds within one z), and consecutive quads with the same
// texture, program and blend mode go out in one draw call. Vertices are
// transformed on the CPU straight into clip space, so every program takes them as they are.
#include "engine/render/renderer_gles.h"

#include <GLES2/gl2.h>
#include <time.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

#include "engine/base/log.h"
#include "engine/render/gl_generation.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"

namespace engine {

namespace {

// One corner as drawRun() describes it to GL: position at byte 0, texture coordinates at 8, colour
// at 16. A change of fields or order has to be matched by those offsets. Colours are premultiplied
// except in Opaque quads.
struct Vertex {
    float x, y;
    float u, v;
    uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex) == 20);

// The pass's vertices. Grows by doubling and, unlike a vector, without
// clearing what it adds: every vertex is written right after it is appended.
class VertexArray {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Vertex* data() const { return data_.get(); }
    void clear() { size_ = 0; }
    Vertex* append4() {
        if (capacity_ - size_ < 4) grow();
        Vertex* out = data_.get() + size_;
        size_ += 4;
        return out;
    }

private:
    void grow() {
        size_t capacity = std::max<size_t>(capacity_ * 2, 256);
        std::unique_ptr<Vertex[]> bigger(new Vertex[capacity]);
        if (size_) std::copy(data_.get(), data_.get() + size_, bigger.get());
        data_ = std::move(bigger);
        capacity_ = capacity;
    }
    std::unique_ptr<Vertex[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

constexpr int kQuadsPerDraw = 16383;  // 16-bit indices
// Vertex buffers used in turn, one per pass: each keeps its storage and is
// rewritten in place, so a frame allocates nothing, and a buffer is written
// again only after the passes of the frames since have been handed on.
constexpr int kVertexBuffers = 3;

// What has to be bound to draw a quad. `batch` is the texture's batchKey(), so pictures on one
// atlas page can share a draw although `texture` differs. The pointers own nothing; Pass::keep
// holds the textures and programs.
struct QuadState {
    Texture* texture;
    const Object* batch;  // quads with the same key, program and blend share a draw
    ShaderProgram* program;
    BlendMode blend;
};

// One step of the draw order. Quad n owns vertices 4n to 4n + 3 of its pass, so vertices, quads
// and items have to grow together.
struct Item {
    float z;
    uint32_t index;  // quad index, or command index
    bool command;
};

struct Pass {
    RenderTexture* target = nullptr;  // null: the default frame buffer
    Ref<RenderTexture> keepTarget;
    Color4 clear{0, 0, 0, 255};
    float sx = 1, sy = 1;  // world -> clip scale
    bool mask[4] = {true, true, true, true};
    VertexArray vertices;
    std::vector<QuadState> quads;
    std::vector<Item> items;
    std::vector<std::function<void()>> commands;
    // Textures and programs referenced by the pass, kept alive until it has run.
    std::vector<Ref<Object>> keep;
    // Recently kept objects (direct-mapped by address), so a texture that
    // alternates with others is kept once, not once per quad.
    static constexpr size_t kKeptSlots = 64;
    Object* kept[kKeptSlots] = {};
    float lastZ = -FLT_MAX;
    bool needsSort = false;

    // clear() keeps the vectors' capacity, so a reused pass needn't grow them again. `kept` has to
    // be wiped along with `keep`: a leftover pointer would make keepAlive() skip an object that
    // the pass no longer holds.
    void reset() {
        target = nullptr;
        keepTarget.reset();
        vertices.clear();
        quads.clear();
        items.clear();
        commands.clear();
        keep.clear();
        std::fill(std::begin(kept), std::end(kept), nullptr);
        lastZ = -FLT_MAX;
        needsSort = false;
        for (bool& m : mask) m = true;
    }
    // The slot comes from the address: 0x1230 >> 4 is 291, and 291 % 64 is 35. Two objects sharing
    // a slot push each other out, which costs only repeated references in `keep`, never a missing
    // one.
    void keepAlive(Object* o) {
        Object*& slot = kept[(reinterpret_cast<uintptr_t>(o) >> 4) % kKeptSlots];
        if (slot == o) return;
        slot = o;
        keep.emplace_back(o);
    }
    // Only a falling z calls for a sort: 0, 0, 5 is in order already, while 0, 5, 0 sets the flag.
    void noteZ(float z) {
        if (z < lastZ) needsSort = true;
        lastZ = z;
    }
};

class GlesRenderer;

// Handed to Node::draw. Calls go on to the renderer, whose addQuad() reads world, opacity and
// globalZ back from this same object, so they have to be set before a node draws.
class BatchContext : public DrawContext {
public:
    explicit BatchContext(GlesRenderer* r) : renderer_(r) {}
    void quad(Texture* texture, Rect local, Rect uv, Color4 color, BlendMode blend,
              ShaderProgram* program) override;
    void command(std::function<void()> fn) override;

private:
    GlesRenderer* renderer_;
};

class GlesRenderer : public Renderer {
public:
    GlesRenderer() : context_(this) {}
    ~GlesRenderer() override {
        if (!ready_ || glGeneration_ != glGeneration()) return;  // names of a lost context
        for (GLuint& vbo : vbos_) {
            glDeleteBuffers(1, &vbo);
            glNameDeleted(GlObject::Buffer, vbo);
        }
        if (ibo_) glDeleteBuffers(1, &ibo_);
        if (white_) glDeleteTextures(1, &white_);
        glNameDeleted(GlObject::Buffer, ibo_);
        glNameDeleted(GlObject::Texture, white_);
    }

    void beginFrame(const View& view) override;
    void endFrame() override;
    DrawContext& drawContext() override { return context_; }
    bool passOpen() const override { return !open_.empty(); }
    void flush() override;
    int lastDrawCalls() const override { return lastDrawCalls_; }
    double lastBuildSeconds() const override { return lastBuild_; }
    void beginTarget(RenderTexture* target, Color4 clear) override;
    void endTarget() override;
    void queueCommand(float globalZ, std::function<void()> fn) override;
    void setWriteMask(bool r, bool g, bool b, bool a) override;

    void addQuad(Texture* texture, const Rect& local, const Rect& uv, Color4 color, BlendMode blend,
                 ShaderProgram* program);
    void addCommand(float z, std::function<void()> fn);

private:
    Pass* current() { return open_.empty() ? nullptr : open_.back(); }
    Pass* takePass();
    void run(Pass& pass);
    void setup();
    void bindTarget(Pass& pass);
    void drawRun(size_t firstQuad, size_t count, const QuadState& state);

    BatchContext context_;
    Pass screen_;
    Size screenSize_;  // of the frame being drawn
    std::vector<std::unique_ptr<Pass>> pool_;
    std::vector<Pass*> open_;
    std::vector<Pass*> ended_;
    std::vector<std::pair<float, std::function<void()>>> nextFrame_;
    std::vector<Vertex> sorted_;
    std::vector<Item> order_;
    Ref<ShaderProgram> default_;
    GLuint vbos_[kVertexBuffers] = {};
    size_t vboBytes_[kVertexBuffers] = {};  // storage each holds
    int nextVbo_ = 0;
    GLuint ibo_ = 0, white_ = 0;
    bool ready_ = false;
    unsigned glGeneration_ = 0;  // context generation the buffers were made in
    int drawCalls_ = 0;
    int lastDrawCalls_ = 0;
    double lastBuild_ = 0;
    double buildStart_ = 0;
    // Bound state while a pass runs (reset after custom commands).
    ShaderProgram* boundProgram_ = nullptr;
    GLuint boundTexture_ = 0;
    int boundBlend_ = -1;
};

void BatchContext::quad(Texture* texture, Rect local, Rect uv, Color4 color, BlendMode blend,
                        ShaderProgram* program) {
    renderer_->addQuad(texture, local, uv, color, blend, program);
}

void BatchContext::command(std::function<void()> fn) {
    renderer_->addCommand(globalZ, std::move(fn));
}

Pass* GlesRenderer::takePass() {
    for (auto& p : pool_) {
        Pass* candidate = p.get();
        bool busy = std::find(open_.begin(), open_.end(), candidate) != open_.end() ||
                    std::find(ended_.begin(), ended_.end(), candidate) != ended_.end();
        if (!busy) {
            candidate->reset();
            return candidate;
        }
    }
    pool_.push_back(std::make_unique<Pass>());
    return pool_.back().get();
}

void GlesRenderer::addQuad(Texture* texture, const Rect& local, const Rect& uv, Color4 color,
                           BlendMode blend, ShaderProgram* program) {
    Pass* pass = current();
    if (!pass) return;
    unsigned alpha = unsigned(color.a) * context_.opacity / 255;
    if (alpha == 0 && blend != BlendMode::Opaque) return;
    if (texture && texture->width() == 0) return;  // transparent placeholder
    Vertex c{};
    if (blend == BlendMode::Opaque) {
        c.r = color.r, c.g = color.g, c.b = color.b, c.a = uint8_t(alpha);
    } else {
        c.r = uint8_t(color.r * alpha / 255);
        c.g = uint8_t(color.g * alpha / 255);
        c.b = uint8_t(color.b * alpha / 255);
        c.a = uint8_t(alpha);
    }
    const Affine& m = context_.world;
    const float sx = pass->sx, sy = pass->sy;
    float u0 = uv.origin.x, u1 = uv.origin.x + uv.size.width;
    float vTop = uv.origin.y, vBottom = uv.origin.y + uv.size.height;
    if (texture && texture->flippedY()) {
        vTop = 1 - vTop;
        vBottom = 1 - vBottom;
    }
    if (texture && texture->packed()) {  // into the picture's cell of its atlas page
        const Rect& cell = texture->glRect();
        u0 = cell.origin.x + u0 * cell.size.width;
        u1 = cell.origin.x + u1 * cell.size.width;
        vTop = cell.origin.y + vTop * cell.size.height;
        vBottom = cell.origin.y + vBottom * cell.size.height;
    }
    const float xs[2] = {local.minX(), local.maxX()};
    const float ys[2] = {local.minY(), local.maxY()};
    const float us[2] = {u0, u1};
    const float vs[2] = {vBottom, vTop};
    Vertex* out = pass->vertices.append4();
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            float x = xs[i], y = ys[j];
            out[j * 2 + i] = Vertex{(m.a * x + m.c * y + m.tx) * sx - 1,
                                    (m.b * x + m.d * y + m.ty) * sy - 1,
                                    us[i],
                                    vs[j],
                                    c.r,
                                    c.g,
                                    c.b,
                                    c.a};
        }
    }
    // Keep what the pass points at alive until it has run.
    if (texture) pass->keepAlive(texture);
    if (program) pass->keepAlive(program);
    float z = context_.globalZ;
    pass->noteZ(z);
    pass->items.push_back(Item{z, uint32_t(pass->quads.size()), false});
    pass->quads.push_back(
        QuadState{texture, texture ? texture->batchKey() : nullptr, program, blend});
}

void GlesRenderer::addCommand(float z, std::function<void()> fn) {
    Pass* pass = current();
    if (!pass) {
        nextFrame_.emplace_back(z, std::move(fn));
        return;
    }
    pass->noteZ(z);
    pass->items.push_back(Item{z, uint32_t(pass->commands.size()), true});
    pass->commands.push_back(std::move(fn));
}

void GlesRenderer::queueCommand(float globalZ, std::function<void()> fn) {
    addCommand(globalZ, std::move(fn));
}

void GlesRenderer::beginTarget(RenderTexture* target, Color4 clear) {
    Pass* pass = takePass();
    pass->target = target;
    // A counted reference, so the target lives until its pass has run even if its owner lets go
    // after end().
    pass->keepTarget = target;
    pass->clear = clear;
    pass->sx = 2.0f / float(target->width());
    pass->sy = 2.0f / float(target->height());
    const bool* mask = target->writeMask();
    std::copy(mask, mask + 4, pass->mask);
    open_.push_back(pass);
}

// Closes the innermost off-screen pass. screen_ is stepped over because drawFrame() removes it
// itself, and an end without an open target does nothing.
void GlesRenderer::endTarget() {
    for (size_t i = open_.size(); i-- > 0;) {
        if (open_[i] != &screen_) {
            ended_.push_back(open_[i]);
            open_.erase(open_.begin() + long(i));
            return;
        }
    }
}

void GlesRenderer::setWriteMask(bool r, bool g, bool b, bool a) {
    Pass* pass = current();
    if (!pass) return;
    // With nothing queued, the pass's starting mask can simply be replaced. Later changes become
    // commands at the z of the last item, so they don't cause a sort by themselves.
    if (pass->items.empty()) {
        pass->mask[0] = r, pass->mask[1] = g, pass->mask[2] = b, pass->mask[3] = a;
        return;
    }
    // Something is queued already: the change takes effect from here on.
    addCommand(pass->lastZ, [r, g, b, a] { glColorMask(r, g, b, a); });
}

void GlesRenderer::setup() {
    // On a new context the buffers and the white texture are made again; the
    // old names are forgotten, not deleted.
    if (ready_ && glGeneration_ == glGeneration()) return;
    ready_ = true;
    glGeneration_ = glGeneration();
    default_ = ShaderProgram::createPositionTextureColor();
    glGenBuffers(kVertexBuffers, vbos_);
    for (GLuint vbo : vbos_) glNameMade(GlObject::Buffer, vbo);
    for (size_t& bytes : vboBytes_) bytes = 0;
    glGenBuffers(1, &ibo_);
    glNameMade(GlObject::Buffer, ibo_);
    std::vector<uint16_t> indices(size_t(kQuadsPerDraw) * 6);
    for (int q = 0; q < kQuadsPerDraw; ++q) {
        uint16_t b = uint16_t(q * 4);
        uint16_t* i = indices.data() + size_t(q) * 6;
        i[0] = b, i[1] = uint16_t(b + 1), i[2] = uint16_t(b + 2);
        i[3] = uint16_t(b + 2), i[4] = uint16_t(b + 1), i[5] = uint16_t(b + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glNameMade(GlObject::Texture, white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
}

void GlesRenderer::bindTarget(Pass& pass) {
    if (pass.target) {
        glBindFramebuffer(GL_FRAMEBUFFER, pass.target->framebuffer());
        glViewport(0, 0, pass.target->width(), pass.target->height());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, GLsizei(screenSize_.width), GLsizei(screenSize_.height));
    }
}

// Draws quads that lie side by side in the vertex buffer, binding only what differs from the
// previous run. run() has to have uploaded the vertices and called its bindStream first.
void GlesRenderer::drawRun(size_t firstQuad, size_t count, const QuadState& state) {
    GLuint handle = state.texture ? state.texture->glHandle() : white_;
    if (handle == 0) return;  // broken picture: transparent
    ShaderProgram* program =
        state.program && state.program->usable() ? state.program : default_.get();
    if (program != boundProgram_) {
        // A program that fails here gives way to the default one, and `boundProgram_` records the
        // one really in use.
        if (!program->use()) {
            program = default_.get();
            program->use();
        }
        boundProgram_ = program;
    }
    if (handle != boundTexture_) {
        glBindTexture(GL_TEXTURE_2D, handle);
        boundTexture_ = handle;
    }
    int blend = int(state.blend);
    if (blend != boundBlend_) {
        if (state.blend == BlendMode::Opaque) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            // GL_ONE for the source, because alpha is already multiplied into the colours.
            glBlendFunc(GL_ONE,
                        state.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        boundBlend_ = blend;
    }
    // ES 2 draws have no base vertex and the indices start at 0, so a long run is split and the
    // attribute pointers move instead. 20000 quads from the start of the buffer go out as 16383
    // and 3617, the second part beginning at byte 16383 * 4 * 20 = 1310640.
    while (count > 0) {
        size_t n = std::min(count, size_t(kQuadsPerDraw));
        const char* base = reinterpret_cast<const char*>(firstQuad * 4 * sizeof(Vertex));
        glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base);
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + 8);
        glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              base + 16);
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
        ++drawCalls_;
        firstQuad += n;
        count -= n;
    }
}

void GlesRenderer::run(Pass& pass) {
    setup();
    if (pass.target && pass.target->framebuffer() == 0) return;
    bindTarget(pass);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(pass.clear.r / 255.0f, pass.clear.g / 255.0f, pass.clear.b / 255.0f,
                 pass.clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColorMask(pass.mask[0], pass.mask[1], pass.mask[2], pass.mask[3]);
    if (pass.items.empty()) return;

    // Item order: tree order, or stable by global z when some node asked for it.
    const std::vector<Item>* items = &pass.items;
    const Vertex* stream = pass.vertices.data();
    size_t streamSize = pass.vertices.size();
    std::vector<uint32_t> quadSlot;  // quad index -> position in the stream
    if (pass.needsSort) {
        order_ = pass.items;
        std::stable_sort(order_.begin(), order_.end(),
                         [](const Item& a, const Item& b) { return a.z < b.z; });
        items = &order_;
        sorted_.clear();
        sorted_.reserve(pass.vertices.size());
        quadSlot.resize(pass.quads.size());
        for (const Item& item : order_) {
            if (item.command) continue;
            quadSlot[item.index] = uint32_t(sorted_.size() / 4);
            const Vertex* v = pass.vertices.data() + size_t(item.index) * 4;
            sorted_.insert(sorted_.end(), v, v + 4);
        }
        stream = sorted_.data();
        streamSize = sorted_.size();
    }

    const int slot = nextVbo_;
    nextVbo_ = (nextVbo_ + 1) % kVertexBuffers;
    const GLuint vbo = vbos_[slot];
    auto bindStream = [&] {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glEnableVertexAttribArray(kAttribPosition);
        glEnableVertexAttribArray(kAttribColor);
        glEnableVertexAttribArray(kAttribTexCoord);
        glActiveTexture(GL_TEXTURE0);
        boundProgram_ = nullptr;
        boundTexture_ = 0;
        boundBlend_ = -1;
    };
    if (streamSize) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const size_t bytes = streamSize * sizeof(Vertex);
        if (bytes > vboBytes_[slot]) {
            // Grown once by half again, so a scene that adds sprites a few at a
            // time does not make new storage every frame.
            vboBytes_[slot] = std::max(bytes + bytes / 2, size_t(64) << 10);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_[slot]), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), stream);
    }
    bindStream();

    size_t runStart = 0, runCount = 0;
    QuadState runState{};
    auto endRun = [&] {
        if (runCount) drawRun(runStart, runCount, runState);
        runCount = 0;
    };
    for (const Item& item : *items) {
        if (item.command) {
            endRun();
            pass.commands[item.index]();
            // A command may change any state: bind ours again.
            bindTarget(pass);
            bindStream();
            continue;
        }
        const QuadState& q = pass.quads[item.index];
        size_t slot = pass.needsSort ? quadSlot[item.index] : item.index;
        bool same = runCount && q.batch == runState.batch && q.program == runState.program &&
                    q.blend == runState.blend && slot == runStart + runCount;
        if (!same) {
            endRun();
            runStart = slot;
            runState = q;
        } else if (q.texture != runState.texture) {
            q.texture->glHandle();  // another picture of the same page: upload it if new
        }
        ++runCount;
    }
    endRun();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlesRenderer::flush() {
    // Passes run in the order they were ended.
    std::vector<Pass*> passes;
    passes.swap(ended_);
    for (Pass* pass : passes) {
        run(*pass);
        // Lets go of the target, textures and programs now, not when the pass is next used.
        pass->reset();
    }
    // Running a pass leaves its target bound, so the default frame buffer is put back for whatever
    // draws or reads next.
    if (!passes.empty()) glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Counts this thread's CPU time only, so waiting and other threads don't add to the figure.
double threadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void GlesRenderer::beginFrame(const View& view) {
    drawCalls_ = 0;
    flush();
    buildStart_ = threadCpuSeconds();
    screenSize_ = view.screenSize();
    Size design = view.designSize();
    screen_.reset();
    screen_.clear = Color4{0, 0, 0, 255};
    screen_.sx = 2.0f / design.width;
    screen_.sy = 2.0f / design.height;
    open_.erase(std::remove(open_.begin(), open_.end(), &screen_), open_.end());
    open_.push_back(&screen_);
    for (auto& [z, fn] : nextFrame_) addCommand(z, std::move(fn));
    nextFrame_.clear();
}

void GlesRenderer::endFrame() {
    if (std::find(open_.begin(), open_.end(), &screen_) == open_.end()) return;
    open_.erase(std::remove(open_.begin(), open_.end(), &screen_), open_.end());
    lastBuild_ = threadCpuSeconds() - buildStart_;
    run(screen_);
    screen_.keep.clear();
    lastDrawCalls_ = drawCalls_;
    // Hand the frame to the driver: off-screen surfaces are never swapped, and
    // the vertex buffers are rewritten in turn only once their frames are on their way.
    glFlush();
}

}  // namespace

// Makes no GL call, so a context needn't be current until the first pass runs.
std::unique_ptr<Renderer> createGlesRenderer() {
    return std::make_unique<GlesRenderer>();
}

}  // namespace engine
