// The OpenGL renderer. Sections:
//   1. GL helpers (programs, state baseline)     2. resources (meshes, textures, fonts)
//   3. render targets and quality                4. per-frame preparation (culling, batching)
//   5. the passes, in frame-graph order          6. read-back
#include "engine/render/renderer.h"

#include "engine/core/log.h"
#include "engine/render/cloud_noise.h"
#include "engine/render/font.h"
#include "engine/render/particles.h"
#include "engine/render/shaders_glsl.h"
#include "engine/render/sky_region.h"
#include "engine/render/ui_draw_list.h"

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace mud {

// ================================================================================================
// 1. GL helpers
// ================================================================================================

namespace {

// A linked vertex and fragment shader pair with its uniform locations cached by name. The Set
// overloads write to whichever program is current in GL, so glUseProgram with this id must come
// first. Copies would share one GL name, and Destroy must run while the context is still current.
class Program {
public:
  // Compiles both stages and links them, writing the reason to `error` on failure, so `error` must
  // not be null. The fragment stage isn't tried when the vertex stage failed, which keeps the
  // first message.
  bool Build(const char* name, const char* vertex, const char* fragment, std::string* error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name, error);
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, name, error) : 0;
    if (!vs || !fs) {
      if (vs) glDeleteShader(vs);
      return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Deleting an attached shader only marks it; GL frees it together with the program. Doing it
    // before the link check covers the failure path as well.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(id_, sizeof(log), nullptr, log);
      *error = std::string("link of ") + name + " failed: " + log;
      // The id stays set after a failed link, so Destroy can still release the program object.
      return false;
    }
    return true;
  }
  void Destroy() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
  }
  GLuint id() const { return id_; }
  // Looks a uniform up once and remembers the answer, including -1 for a name the linked program
  // doesn't use. GL silently ignores writes to location -1, so a uniform the shader compiler
  // dropped costs nothing and raises no error.
  GLint U(const char* uniform) {
    auto it = locations_.find(uniform);
    if (it != locations_.end()) return it->second;
    const GLint loc = glGetUniformLocation(id_, uniform);
    locations_.emplace(uniform, loc);
    return loc;
  }
  void Set(const char* u, int v) { glUniform1i(U(u), v); }
  void Set(const char* u, float v) { glUniform1f(U(u), v); }
  void Set(const char* u, glm::vec2 v) { glUniform2fv(U(u), 1, glm::value_ptr(v)); }
  // Fills a uniform array from its first element; `count` must be at least 1 because v[0] is read.
  void Set(const char* u, const glm::vec2* v, int count) { glUniform2fv(U(u), count, glm::value_ptr(v[0])); }
  void Set(const char* u, glm::vec3 v) { glUniform3fv(U(u), 1, glm::value_ptr(v)); }
  void Set(const char* u, const glm::mat4& m) { glUniformMatrix4fv(U(u), 1, GL_FALSE, glm::value_ptr(m)); }

private:
  // Returns the shader's name, or 0 after deleting the failed object and storing the driver's log,
  // cut to the buffer's 2047 characters.
  static GLuint Compile(GLenum type, const char* source, const char* name, std::string* error) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(s, sizeof(log), nullptr, log);
      *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader of " + name + ": " + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

// The state every pass starts from and must leave behind. Passes set what they need on entry, and
// the scope below restores this on exit, so no pass depends on what ran before it.
void ResetGlState() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0.0f, 0.0f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Counting down leaves unit 0 active, which is what later glBindTexture calls in the resource
  // code expect. Four units cover the three that CompositePass binds.
  for (int unit = 3; unit >= 0; --unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Declared first in a pass, this restores the baseline when the function is left, early returns
// included. It isn't copyable because a copy's destructor would reset the state in the middle of a
// pass.
struct PassScope {
  PassScope() = default;
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;
  ~PassScope() { ResetGlState(); }
};

void CheckGlErrors(const char* where) {
  // Logged once per kind so a broken driver does not flood the log every frame.
  static int reported = 0;
  // GL can hold several error flags, so the loop drains them to the end even after the limit of
  // eight logged lines. Left behind, an old error would be blamed on the next place that checks.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (reported < 8) {
      ++reported;
      char hex[16];
      std::snprintf(hex, sizeof(hex), "0x%04x", e);
      Log::Line(std::string("Renderer: GL error ") + hex + " after " + where);
    }
  }
}

// The vertex as uploaded: 12 bytes of position, 4 of signed normal and 4 of colour, 20 in total
// against 40 as floats. The fourth normal byte is padding that keeps the colour on a 4-byte
// boundary. CreateMesh describes this layout to GL through offsetof.
struct GpuVertex {
  float position[3];
  int8_t normal[4];
  uint8_t color[4];
};
static_assert(sizeof(GpuVertex) == 20);

// One drawn instance: the four matrix columns and a tint whose fourth value is opacity. That makes
// five vec4s, fed to vertex attributes 3 to 7 at 16-byte steps, so a new field means changing both
// CreateMesh and BindInstances.
struct InstanceGpu {
  float model[16];
  float tint[4];
};
static_assert(sizeof(InstanceGpu) == 80);

// One blob shadow: a matrix in attributes 0 to 3 and its strength in attribute 4, which BlobPass
// reads at byte 64.
struct BlobGpu {
  float model[16];
  float strength;
};
static_assert(sizeof(BlobGpu) == 68);

// One particle quad. ParticlePass reads position and size at byte 0, colour at 16 and rotation
// with shape at 20; the padding rounds the stride up to 32.
struct ParticleGpu {
  float centerSize[4];
  uint8_t color[4];
  float rotationShape[2];
  float pad;
};
static_assert(sizeof(ParticleGpu) == 32);

// Clamps before scaling so out-of-range colours saturate instead of wrapping. Rounding moves the
// material codes slightly: 0.75 becomes 191 and reads back as 0.749, 0.25 becomes 64 and reads
// back as 0.251, so an exact comparison with the original would fail.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
// Maps -1..1 to -127..127, leaving -128 unused so that opposite normals stay exact mirror images.
int8_t ToSnorm(float v) { return static_cast<int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }

// A plane with a unit normal: dot(n, point) + d is the signed distance, positive on the inner
// side.
struct Plane {
  glm::vec3 n;
  float d;
};

// Returns the planes in the order left, right, bottom, top, near, far. glm indexes a matrix by
// column first, so a row is gathered from the same component of all four columns.
std::array<Plane, 6> FrustumPlanes(const glm::mat4& m) {
  // Rows of the view-projection matrix combine into the six clip planes (normals point inward).
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  const glm::vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> planes;
  for (int i = 0; i < 6; ++i) {
    // Dividing the offset by the normal's length as well makes plane distances come out in metres,
    // which lets SphereVisible compare them directly with a radius.
    const float len = glm::length(glm::vec3(raw[i]));
    planes[i] = {glm::vec3(raw[i]) / len, raw[i].w / len};
  }
  return planes;
}

// Rejects a sphere once it lies wholly behind one plane: with radius 2, a centre 1.5 m outside is
// kept and one 2.5 m outside is dropped. A sphere just past a frustum corner can pass all six
// tests, which costs a wasted draw but hides nothing.
bool SphereVisible(const std::array<Plane, 6>& planes, glm::vec3 c, float r) {
  for (const Plane& p : planes) {
    if (glm::dot(p.n, c) + p.d < -r) return false;
  }
  return true;
}

// Whether a sphere swept `lengthM` along `dir` (a caster and the shadow it throws) may reach into the view: it
// is left out only when both ends of the sweep lie beyond one plane by more than the radius.
bool SweptSphereVisible(const std::array<Plane, 6>& planes, glm::vec3 c, float r, glm::vec3 dir, float lengthM) {
  const glm::vec3 end = c + dir * lengthM;
  for (const Plane& p : planes) {
    if (glm::dot(p.n, c) + p.d < -r && glm::dot(p.n, end) + p.d < -r) return false;
  }
  return true;
}

}  // namespace

// ================================================================================================
// 2. Resources
// ================================================================================================

struct MeshSlot {
  // A dead slot stays in the vector, so handles remain plain indices. Its generation survives too
  // and goes up on reuse, which is how a handle to the former mesh is told from one to the new
  // mesh.
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_INT;
  uint64_t sharedIndexKey = 0;  // non-zero: the index buffer is one of Impl::sharedIndices
  Bounds bounds;
  glm::vec3 center{0.0f};
  float radius = 0.0f;
  uint32_t generation = 0;
  bool alive = false;
  std::vector<MeshLod> lods;  // sorted by distance
};

// Follows the same index and generation scheme as MeshSlot, so an old handle is refused after its
// slot is reused.
struct TextureSlot {
  GLuint id = 0;
  uint32_t generation = 0;
  bool alive = false;
};

// `version` is the atlas version last uploaded; FontTextureFor uses all ones to mean that the
// texture has no storage yet.
struct FontTexture {
  GLuint id = 0;
  uint32_t version = 0;
};

// A culling survivor. `mesh` is the slot of the detail level chosen to draw, which can differ from
// the instance's own mesh. The pointer refers into the caller's frame description, so the entry is
// meaningful only while that frame is being prepared.
struct VisibleInstance {
  uint32_t mesh;
  float distance;
  const MeshInstance* instance;
};

// One instanced draw: `count` consecutive entries of the instance buffer starting at
// `firstInstance`. `nearest` is the distance of the closest one and serves only for ordering.
struct DrawGroup {
  uint32_t mesh;
  uint32_t firstInstance;
  uint32_t count;
  float nearest;
};

struct Renderer::Impl {
  // Programs and fixed objects.
  Program lit, litShadowed, depth, blob, sky, particle, bright, downsample, blur, blurWide, composite, compositeFiltered, ui, uiShapes;
  GLuint emptyVao = 0;
  // One buffer holds the instances of the opaque, shadow and see-through draws;
  // DrawGroup::firstInstance tells them apart.
  GLuint instanceVbo = 0;
  size_t instanceCapacity = 0;
  GLuint particleVao = 0, particleVbo = 0;
  GLuint blobVao = 0, blobVbo = 0;
  std::vector<BlobGpu> blobs;
  size_t particleCapacity = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint cloudTexture = 0;

  std::vector<MeshSlot> meshes{1};  // slot 0 is never used, so index 0 reads as null
  std::vector<uint32_t> freeMeshes;
  // Index lists meshes have in common (every terrain chunk of one detail level has the same grid: a few MB of
  // copies otherwise), one buffer each, counted. Found by a hash of the list, confirmed word for word against the
  // buffer itself, so no copy is kept here.
  struct SharedIndices {
    GLuint ibo = 0;
    int users = 0;
  };
  std::unordered_map<uint64_t, SharedIndices> sharedIndices;
  GLuint IndexBufferFor(const void* bytes, size_t size, GLenum type, uint64_t& sharedKey);
  void ReleaseIndexBuffer(MeshSlot& slot);
  std::vector<TextureSlot> textures{1};
  std::vector<uint32_t> freeTextures;
  std::unordered_map<uint32_t, FontTexture> fontTextures;

  // Targets.
  int quality = 2;
  bool bloom = false;
  float playerScale = 1.0f;  // the player's resolution scale, on top of the quality level's
  bool targetsDirty = true;
  // What the targets were made for: bloom, and whether the scene goes straight into the window (then the
  // scene texture is never made, nor the bloom chain without bloom: at 720p each full-size target is 3.5 MB).
  bool targetsBloom = false;
  bool direct = false;
  bool edgeFilter = false;  // the composite pass smooths the scene's edges (the level's edgeFilter)
  glm::ivec2 outputSize{0};
  glm::ivec2 sceneSize{0};
  int msaaSamples = 0;
  int maxSamples = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  GLuint bloomFbo[4] = {}, bloomTex[4] = {};
  glm::ivec2 bloomSize[4] = {};
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;

  // Per frame.
  std::vector<VisibleInstance> visible;
  std::vector<DrawGroup> groups;
  std::vector<DrawGroup> shadowGroups;
  std::vector<DrawGroup> seeThroughGroups;  // one instance each, farthest first
  std::vector<InstanceGpu> instanceData;
  std::vector<ParticleGpu> alphaParticles, additiveParticles;
  std::vector<std::pair<float, ParticleGpu>> sortScratch;
  RenderStats stats;
  bool frameRendered = false;
  bool profiling = false;
  // Measured once in Init. Without enough window depth the 3D passes can't draw to framebuffer 0,
  // so `direct` stays false.
  bool windowHasDepth = false;  // framebuffer 0 can take the scene directly
  GLuint drawFbo = 0;           // where this frame's 3D passes draw

  bool Init(std::string* error);
  void Shutdown();
  // Walks the detail list, nearest switch first, and keeps the last usable mesh whose distance has
  // been reached. With switches at 50 and 120 m and a scale of 0.6 they happen at 30 and 72 m, so
  // 40 m picks the first. The early break relies on SetMeshLods having sorted the list.
  uint32_t LodFor(uint32_t base, float distanceM, float scale) const {
    uint32_t chosen = base;
    for (const MeshLod& lod : meshes[base].lods) {
      if (distanceM < lod.fromDistanceM * scale) break;
      const MeshHandle h = lod.mesh;
      // Detail handles aren't checked when they are stored, so a mesh destroyed since then is
      // passed over here and the previous choice stands.
      if (h.index > 0 && h.index < meshes.size() && meshes[h.index].alive && meshes[h.index].generation == h.generation &&
          meshes[h.index].indexCount > 0) {
        chosen = h.index;
      }
    }
    return chosen;
  }
  void DestroyTargets();
  void EnsureTargets(glm::ivec2 drawable);
  GLuint MakeColorTexture(glm::ivec2 size, GLenum internal, GLenum format, GLenum type, bool linear);
  bool CheckFramebuffer(const char* what);
  void EnsureInstanceCapacity(size_t count);
  void BindInstances(const MeshSlot& mesh, uint32_t firstInstance);
  GLuint FontTextureFor(const Font& font);

  // Frame graph.
  void Prepare(const FrameDescription& frame, const glm::mat4& viewProj, float drawDistance,
               const glm::mat4& shadowViewProj, bool shadows, glm::vec3 sunDir);
  void PrepareParticles(const FrameDescription& frame, float drawDistance);
  void ShadowPass(const glm::mat4& shadowViewProj);
  void OpaquePass(const FrameDescription& frame, const glm::mat4& viewProj, const glm::mat4& shadowViewProj,
                  float fogStart, float fogEnd, bool shadows);
  void BlobPass(const glm::mat4& viewProj);
  void SkyPass(const FrameDescription& frame, const glm::mat4& viewProj);
  void SeeThroughPass(const FrameDescription& frame, const glm::mat4& viewProj, const glm::mat4& shadowViewProj,
                      float fogStart, float fogEnd, bool shadows);
  Program& UseLit(const FrameDescription& frame, const glm::mat4& viewProj, const glm::mat4& shadowViewProj,
                  float fogStart, float fogEnd, bool shadows);
  void ParticlePass(const glm::mat4& view, const glm::mat4& proj);
  void ResolvePass(bool direct);
  void BloomPass(const Environment& env);
  void CompositePass(bool withBloom, const Environment& env);
  void UiPass(const UiDrawList& list);
};

bool Renderer::Impl::Init(std::string* error) {
  struct Profile {
    Program* program;
    const char* name;
    const char* prefix;  // prepended to both stages (version line, defines)
    const char* vs;
    const char* fs;
    const char* fsPrefix = "";  // prepended to the fragment stage alone
  };
  const Profile specs[] = {
      {&lit, "lit", "#version 330 core\n", glsl::kLitVertex, glsl::kLitFragment},
      {&litShadowed, "lit shadowed", "#version 330 core\n#define SHADOWS\n", glsl::kLitVertex, glsl::kLitFragment},
      {&depth, "depth", "", glsl::kDepthVertex, glsl::kDepthFragment},
      {&blob, "blob", "", glsl::kBlobVertex, glsl::kBlobFragment},
      {&sky, "sky", "", glsl::kSkyVertex, glsl::kSkyFragment},
      {&particle, "particle", "", glsl::kParticleVertex, glsl::kParticleFragment},
      {&bright, "bright", "", glsl::kFullscreenVertex, glsl::kBrightFragment},
      {&downsample, "downsample", "", glsl::kFullscreenVertex, glsl::kDownsampleFragment},
      {&blur, "blur", "", glsl::kFullscreenVertex, glsl::kBlurFragment},
      {&blurWide, "blur wide", "", glsl::kFullscreenVertex, glsl::kBlurWideFragment},
      {&composite, "composite", "", glsl::kFullscreenVertex, glsl::kCompositeFragment, "#version 330 core\n"},
      {&compositeFiltered, "composite filtered", "", glsl::kFullscreenVertex, glsl::kCompositeFragment,
       "#version 330 core\n#define EDGE_FILTER\n"},
      {&ui, "ui", "", glsl::kUiVertex, glsl::kUiFragment},
      {&uiShapes, "ui shapes", "", glsl::kUiVertex, glsl::kUiShapeFragment},
  };
  for (const Profile& s : specs) {
    const std::string vs = std::string(s.prefix) + s.vs, fs = std::string(s.prefix) + s.fsPrefix + s.fs;
    if (!s.program->Build(s.name, vs.c_str(), fs.c_str(), error)) return false;
  }
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  GLint depthBits = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  windowHasDepth = depthBits >= 16;
  glGenVertexArrays(1, &emptyVao);
  glGenBuffers(1, &instanceVbo);

  glGenVertexArrays(1, &particleVao);
  glGenBuffers(1, &particleVbo);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }

  glGenVertexArrays(1, &blobVao);
  glGenBuffers(1, &blobVbo);
  glBindVertexArray(blobVao);
  glBindBuffer(GL_ARRAY_BUFFER, blobVbo);
  for (GLuint a = 0; a < 5; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glGenBuffers(1, &uiIbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, positionPx)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_UNSIGNED_SHORT, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, sdfEdge)));
  glBindVertexArray(0);

  // Smooth noise needs no mipmaps and no more than 32 texels per lattice cell to look the same as the maths.
  constexpr int kCloudTexels = 256;
  const std::vector<uint8_t> clouds = BakeCloudNoise(kCloudTexels);
  glGenTextures(1, &cloudTexture);
  glBindTexture(GL_TEXTURE_2D, cloudTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kCloudTexels, kCloudTexels, 0, GL_RED, GL_UNSIGNED_BYTE, clouds.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

  ResetGlState();
  CheckGlErrors("renderer setup");
  return true;
}

void Renderer::Impl::Shutdown() {
  DestroyTargets();
  for (MeshSlot& m : meshes) {
    if (!m.alive) continue;
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    if (!m.sharedIndexKey) glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [key, shared] : sharedIndices) glDeleteBuffers(1, &shared.ibo);
  sharedIndices.clear();
  for (TextureSlot& t : textures) {
    if (t.alive) glDeleteTextures(1, &t.id);
  }
  for (auto& [id, ft] : fontTextures) glDeleteTextures(1, &ft.id);
  for (Program* p : {&lit, &litShadowed, &depth, &blob, &sky, &particle, &bright, &downsample, &blur, &blurWide, &composite,
                     &compositeFiltered, &ui, &uiShapes})
    p->Destroy();
  glDeleteVertexArrays(1, &emptyVao);
  glDeleteVertexArrays(1, &particleVao);
  glDeleteVertexArrays(1, &uiVao);
  glDeleteVertexArrays(1, &blobVao);
  GLuint buffers[] = {instanceVbo, particleVbo, uiVbo, uiIbo, blobVbo};
  glDeleteBuffers(5, buffers);
  glDeleteTextures(1, &cloudTexture);
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Releasing GL objects here means the renderer has to be destroyed before its GL context.
Renderer::~Renderer() {
  if (impl_) impl_->Shutdown();
}

// Returns a working renderer, or null after logging the reason and, if `error` is given, storing
// it there. The caller must have made a GL context current.
std::unique_ptr<Renderer> Renderer::Create(std::string* error) {
  std::string why;
  std::unique_ptr<Renderer> r(new Renderer());
  if (r->impl_->Init(&why)) return r;
  // The destructor releases whatever Init made before it failed.
  Log::Line("Renderer: " + why);
  if (error) *error = why;
  return nullptr;
}

// Checks the mesh, packs its vertices, uploads them and records the whole attribute setup in a
// vertex array, so drawing needs little more than a bind. A refused mesh yields a null handle and
// takes no slot. The data is copied to GL, so the caller may drop it afterwards.
MeshHandle Renderer::CreateMesh(const MeshData& data) {
  const size_t n = data.positions.size();
  // The three vertex arrays are read in step below, so a shorter one would be read past its end.
  if (n == 0 || data.indices.empty() || data.normals.size() != n || data.colors.size() != n) {
    Log::Line("Renderer: CreateMesh given an empty or inconsistent mesh (" + std::to_string(n) + " positions, " +
              std::to_string(data.normals.size()) + " normals, " + std::to_string(data.colors.size()) + " colours)");
    return {};
  }
  // An index beyond the vertices would make the GPU fetch outside the buffer, which GL leaves
  // undefined.
  for (uint32_t i : data.indices) {
    if (i >= n) {
      Log::Line("Renderer: CreateMesh given an index past the vertices; mesh refused");
      return {};
    }
  }
  uint32_t index;
  // Freed slots are used again before the vector grows, which keeps it as long as the highest
  // number of meshes alive at once.
  if (!impl_->freeMeshes.empty()) {
    index = impl_->freeMeshes.back();
    impl_->freeMeshes.pop_back();
  } else {
    index = static_cast<uint32_t>(impl_->meshes.size());
    impl_->meshes.emplace_back();
  }
  // The reference is taken after any growth of the vector, because emplace_back can move the
  // slots.
  MeshSlot& slot = impl_->meshes[index];
  std::vector<GpuVertex> verts(n);
  for (size_t i = 0; i < n; ++i) {
    GpuVertex& v = verts[i];
    std::memcpy(v.position, &data.positions[i], sizeof(v.position));
    v.normal[0] = ToSnorm(data.normals[i].x);
    v.normal[1] = ToSnorm(data.normals[i].y);
    v.normal[2] = ToSnorm(data.normals[i].z);
    v.normal[3] = 0;
    for (int c = 0; c < 4; ++c) v.color[c] = ToByte(data.colors[i][c]);
  }
  glGenVertexArrays(1, &slot.vao);
  glGenBuffers(1, &slot.vbo);
  glBindVertexArray(slot.vao);
  glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(GpuVertex), verts.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, color)));
  // With at most 65535 vertices the highest index is 65534, so the list fits 16 bits and takes
  // half the memory. The index type stays in the slot because the draw calls need it.
  if (n <= 65535) {
    std::vector<uint16_t> small(data.indices.begin(), data.indices.end());
    slot.indexType = GL_UNSIGNED_SHORT;
    slot.ibo = impl_->IndexBufferFor(small.data(), small.size() * sizeof(uint16_t), slot.indexType, slot.sharedIndexKey);
  } else {
    slot.indexType = GL_UNSIGNED_INT;
    slot.ibo = impl_->IndexBufferFor(data.indices.data(), data.indices.size() * sizeof(uint32_t), slot.indexType,
                                     slot.sharedIndexKey);
  }
  // The VAO records the element buffer bound while it is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.ibo);
  // Per-instance attributes read from the shared instance buffer; offsets are set per draw.
  glBindBuffer(GL_ARRAY_BUFFER, impl_->instanceVbo);
  // Attributes 3 to 7 read the five vec4s of InstanceGpu at bytes 0, 16, 32, 48 and 64. Refilling
  // the instance buffer keeps its GL name, so this setup stays valid when the storage is replaced.
  for (GLuint a = 3; a <= 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceGpu), reinterpret_cast<void*>((a - 3) * 16));
  }
  // The vertex array must be unbound before the element buffer: the other way round, unbinding the
  // buffer would erase it from the mesh's vertex array and indexed draws would have no indices.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  slot.indexCount = static_cast<GLsizei>(data.indices.size());
  slot.bounds = data.ComputeBounds();
  slot.center = slot.bounds.Center();
  // Half the box diagonal encloses the box from its centre: a box of 2 by 4 by 4 has a diagonal of
  // 6 and so a radius of 3.
  slot.radius = glm::length(slot.bounds.Size()) * 0.5f;
  // The generation rises with each reuse of the slot, and 0 is skipped when the counter wraps, so
  // a live mesh has a generation of at least 1.
  slot.generation = std::max(slot.generation + 1, 1u);
  slot.alive = true;
  CheckGlErrors("CreateMesh");
  return {index, slot.generation};
}

// Returns a buffer holding these indices, either one already in use with identical content or a
// new one. `sharedKey` is set to the map key when the buffer is counted there, or to 0 when the
// caller alone owns it; ReleaseIndexBuffer decides by that value.
GLuint Renderer::Impl::IndexBufferFor(const void* bytes, size_t size, GLenum type, uint64_t& sharedKey) {
  // FNV-1a over the words, with their type folded in; 0 is kept for "not shared".
  uint64_t key = 1469598103934665603ull ^ type;
  const auto* b = static_cast<const unsigned char*>(bytes);
  // The hash runs byte by byte. Folding in the index type beforehand keeps 16-bit and 32-bit lists
  // with equal bytes from being taken for the same list.
  for (size_t i = 0; i < size; ++i) key = (key ^ b[i]) * 1099511628211ull;
  key = key ? key : 1;
  sharedKey = 0;
  auto it = sharedIndices.find(key);
  if (it != sharedIndices.end()) {
    GLint stored = 0;
    // The copy targets are used because CreateMesh has its vertex array bound during this call,
    // and binding GL_ELEMENT_ARRAY_BUFFER would change what that array records.
    glBindBuffer(GL_COPY_READ_BUFFER, it->second.ibo);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &stored);
    // Sizes are compared first, so the read-back below can't run past the end of the stored
    // buffer. Reading back may make the driver wait, but it happens only when the hash is already
    // known.
    bool same = static_cast<size_t>(stored) == size;
    if (same) {
      std::vector<unsigned char> there(size);
      glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(size), there.data());
      same = std::memcmp(there.data(), bytes, size) == 0;
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    if (same) {
      ++it->second.users;
      sharedKey = key;
      return it->second.ibo;
    }
  }
  GLuint ibo = 0;
  glGenBuffers(1, &ibo);
  glBindBuffer(GL_COPY_WRITE_BUFFER, ibo);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  // `it` still tells whether the key was free, since nothing has changed the map since the lookup.
  // When another list holds the key, the new buffer stays out of the map and `sharedKey` stays 0.
  if (it == sharedIndices.end()) {
    // The first of its kind: later meshes with the same list share it (a list that only hashes alike keeps its own).
    sharedIndices[key] = SharedIndices{ibo, 1};
    sharedKey = key;
  }
  return ibo;
}

// Gives up one mesh's claim on its index buffer. A private buffer is deleted at once; a shared one
// goes when its last user does, so destroying one terrain chunk leaves its neighbours drawable.
// The caller clears slot.ibo.
void Renderer::Impl::ReleaseIndexBuffer(MeshSlot& slot) {
  if (!slot.sharedIndexKey) {
    glDeleteBuffers(1, &slot.ibo);
    return;
  }
  auto it = sharedIndices.find(slot.sharedIndexKey);
  if (it != sharedIndices.end() && --it->second.users <= 0) {
    glDeleteBuffers(1, &it->second.ibo);
    sharedIndices.erase(it);
  }
  slot.sharedIndexKey = 0;
}

// A stale or null handle is ignored, so destroying a mesh twice does no harm. Other meshes may
// still list this one as a detail level; LodFor notices the dead slot or the changed generation
// and passes over it.
void Renderer::DestroyMesh(MeshHandle handle) {
  if (!IsValid(handle)) return;
  MeshSlot& slot = impl_->meshes[handle.index];
  glDeleteVertexArrays(1, &slot.vao);
  glDeleteBuffers(1, &slot.vbo);
  impl_->ReleaseIndexBuffer(slot);
  slot.vao = slot.vbo = slot.ibo = 0;
  slot.alive = false;
  slot.lods.clear();
  // The slot may be handed out again from here on, so its GL names and detail list have been
  // cleared first.
  impl_->freeMeshes.push_back(handle.index);
}

// Index 0 is the null handle. The generation check rejects handles to a former occupant of a
// reused slot.
bool Renderer::IsValid(MeshHandle h) const {
  return h.index > 0 && h.index < impl_->meshes.size() && impl_->meshes[h.index].alive &&
         impl_->meshes[h.index].generation == h.generation;
}

// An invalid handle gives zero-sized bounds at the origin, which a caller can't tell from a real
// mesh that small.
Bounds Renderer::MeshBounds(MeshHandle h) const { return IsValid(h) ? impl_->meshes[h.index].bounds : Bounds{}; }

// Replaces the whole list; an empty one turns detail levels off for this mesh. The distances are
// stored unscaled, because the quality level's factor is applied when LodFor reads them.
void Renderer::SetMeshLods(MeshHandle base, std::vector<MeshLod> lods) {
  if (!IsValid(base)) return;
  std::sort(lods.begin(), lods.end(), [](const MeshLod& a, const MeshLod& b) { return a.fromDistanceM < b.fromDistanceM; });
  impl_->meshes[base.index].lods = std::move(lods);
}

// Uploads tightly packed RGBA rows of width * height * 4 bytes, which GL copies before returning.
// No mipmaps are made, so `smooth` chooses only between linear and nearest sampling. Missing
// pixels or a size below 1 give a null handle.
TextureHandle Renderer::CreateTexture(int width, int height, const uint8_t* rgba, bool smooth) {
  if (width <= 0 || height <= 0 || !rgba) {
    Log::Line("Renderer: CreateTexture given no pixels");
    return {};
  }
  uint32_t index;
  if (!impl_->freeTextures.empty()) {
    index = impl_->freeTextures.back();
    impl_->freeTextures.pop_back();
  } else {
    index = static_cast<uint32_t>(impl_->textures.size());
    impl_->textures.emplace_back();
  }
  TextureSlot& slot = impl_->textures[index];
  glGenTextures(1, &slot.id);
  glBindTexture(GL_TEXTURE_2D, slot.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Skips 0 on wrap-around, as CreateMesh does.
  slot.generation = std::max(slot.generation + 1, 1u);
  slot.alive = true;
  return {index, slot.generation};
}

// UI commands that still hold the handle simply draw nothing, because UiPass checks the generation
// before it uses the texture.
void Renderer::DestroyTexture(TextureHandle h) {
  if (!IsValid(h)) return;
  TextureSlot& slot = impl_->textures[h.index];
  glDeleteTextures(1, &slot.id);
  slot.id = 0;
  slot.alive = false;
  impl_->freeTextures.push_back(h.index);
}

bool Renderer::IsValid(TextureHandle h) const {
  return h.index > 0 && h.index < impl_->textures.size() && impl_->textures[h.index].alive &&
         impl_->textures[h.index].generation == h.generation;
}

// Returns the GL texture for the font's atlas, created on first use and brought up to date when
// the atlas has gained glyphs. It may bind a texture on the active unit and leaves it bound.
GLuint Renderer::Impl::FontTextureFor(const Font& font) {
  // One texture per atlas: faces that share an atlas share it, so their text draws in one call.
  FontTexture& ft = fontTextures[font.Atlas().Id()];
  if (!ft.id) {
    glGenTextures(1, &ft.id);
    glBindTexture(GL_TEXTURE_2D, ft.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Marks the texture as having no storage, so the code below allocates and fills it in full.
    ft.version = ~0u;
  }
  if (ft.version != font.AtlasVersion()) {
    glBindTexture(GL_TEXTURE_2D, ft.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int size = font.AtlasSize();
    if (ft.version == ~0u) {
      // Later partial uploads reuse the storage made here, so they need the atlas to keep this
      // size.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, font.AtlasPixels().data());
    } else if (const auto [first, end] = font.Atlas().RowsChangedSince(ft.version); end > first) {
      // Only the rows the new glyphs went into: the atlas grows a few glyphs at a time.
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, size, end - first, GL_RED, GL_UNSIGNED_BYTE,
                      font.AtlasPixels().data() + static_cast<size_t>(first) * size);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Recorded even when no rows had changed, so the same comparison isn't repeated for each text
    // command.
    ft.version = font.AtlasVersion();
  }
  return ft.id;
}

// ================================================================================================
// 3. Render targets and quality
// ================================================================================================

void Renderer::SetQuality(int level) {
  const int clamped = ClampQualityIndex(level);
  if (clamped != level) Log::Line("Renderer: quality " + std::to_string(level) + " clamped to " + std::to_string(clamped));
  // A repeated click on the current level costs nothing, unless a rebuild is pending anyway.
  if (clamped == impl_->quality && !impl_->targetsDirty) return;
  impl_->quality = clamped;
  impl_->targetsDirty = true;
  // Rebuild now (when the size is known) so the cost lands on the settings click, not mid-race.
  if (impl_->outputSize.x > 0) impl_->EnsureTargets(impl_->outputSize);
}

int Renderer::Quality() const { return impl_->quality; }
void Renderer::SetResolutionScale(float scale) {
  // A NaN or infinite scale becomes 1; std::clamp would pass NaN through, and it would end up in
  // the target size.
  const float clamped = std::isfinite(scale) ? std::clamp(scale, kMinResolutionScale, 1.0f) : 1.0f;
  if (clamped == impl_->playerScale) return;
  impl_->playerScale = clamped;
  impl_->targetsDirty = true;
  // Before the first frame the output size is still zero, so the rebuild is left to Render, which
  // finds targetsDirty set.
  if (impl_->outputSize.x > 0) impl_->EnsureTargets(impl_->outputSize);
}

float Renderer::ResolutionScale() const { return impl_->playerScale; }
void Renderer::SetBloomEnabled(bool enabled) {
  // No dirty flag is needed: EnsureTargets compares this with targetsBloom and rebuilds when they
  // differ.
  impl_->bloom = enabled;
  // The bloom chain and the scene texture come and go with it: rebuilt now, on the settings click.
  if (impl_->outputSize.x > 0) impl_->EnsureTargets(impl_->outputSize);
}
bool Renderer::BloomEnabled() const { return impl_->bloom; }
RenderStats Renderer::LastStats() const { return impl_->stats; }

// Deletes the size-dependent objects and zeroes their names, so it can be called on targets that
// were never made or were deleted before. The bloom, quality and scale settings are kept.
void Renderer::Impl::DestroyTargets() {
  GLuint fbos[] = {msFbo, sceneFbo, shadowFbo, bloomFbo[0], bloomFbo[1], bloomFbo[2], bloomFbo[3]};
  glDeleteFramebuffers(7, fbos);
  GLuint rbos[] = {msColor, msDepth, sceneDepth};
  glDeleteRenderbuffers(3, rbos);
  GLuint texs[] = {sceneColor, shadowTex, bloomTex[0], bloomTex[1], bloomTex[2], bloomTex[3]};
  glDeleteTextures(6, texs);
  msFbo = msColor = msDepth = sceneFbo = sceneColor = sceneDepth = shadowFbo = shadowTex = 0;
  for (int i = 0; i < 4; ++i) bloomFbo[i] = bloomTex[i] = 0;
  shadowSize = 0;
  // A zero size matches no drawable, so the next EnsureTargets can't mistake the missing targets
  // for current ones.
  outputSize = sceneSize = glm::ivec2(0);
  // ReadPixels gives an empty image until a frame has been rendered at the new size.
  frameRendered = false;
}

// Allocates an empty texture for rendering into. Clamping to the edge keeps blur samples at the
// border from wrapping in the opposite side.
GLuint Renderer::Impl::MakeColorTexture(glm::ivec2 size, GLenum internal, GLenum format, GLenum type, bool linear) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, size.x, size.y, 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

// Checks the framebuffer bound at the moment and logs its status. The caller decides whether to
// fall back.
bool Renderer::Impl::CheckFramebuffer(const char* what) {
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  char hex[16];
  std::snprintf(hex, sizeof(hex), "0x%04x", status);
  Log::Line(std::string("Renderer: framebuffer ") + what + " incomplete (" + hex + ")");
  return false;
}

void Renderer::Impl::EnsureTargets(glm::ivec2 drawable) {
  drawable = glm::max(drawable, glm::ivec2(1));
  if (!targetsDirty && drawable == outputSize && bloom == targetsBloom) return;
  DestroyTargets();
  targetsDirty = false;
  const QualitySettings& q = QualityLevel(quality);
  outputSize = drawable;
  // The scale never takes the 3D image below kMinSceneHeightPx lines: rescaling back up costs a
  // full-screen pass, which only pays for itself on large (high-DPI) drawables.
  float scale = q.renderScale;
  if (drawable.y * scale < kMinSceneHeightPx) scale = std::min(1.0f, kMinSceneHeightPx / static_cast<float>(drawable.y));
  // The player's own scale is a choice of sharpness for speed, so it may go below that floor.
  scale *= playerScale;
  sceneSize = glm::max(glm::ivec2(glm::vec2(drawable) * scale + 0.5f), glm::ivec2(1));
  msaaSamples = std::min(q.msaaSamples, maxSamples);
  if (msaaSamples == 1) msaaSamples = 0;
  targetsBloom = bloom;
  edgeFilter = q.edgeFilter;
  // Straight into the window's framebuffer when nothing needs the scene as a texture (no bloom, no edge
  // filter, no rescale): that saves a full-screen copy, which a software rasteriser feels.
  direct = !bloom && !edgeFilter && sceneSize == outputSize && windowHasDepth;

  if (!direct) {
    sceneColor = MakeColorTexture(sceneSize, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    if (msaaSamples == 0) {
      glGenRenderbuffers(1, &sceneDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sceneSize.x, sceneSize.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    }
    CheckFramebuffer("scene");
  }
  if (msaaSamples > 0) {
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glGenRenderbuffers(1, &msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, msaaSamples, GL_RGBA8, sceneSize.x, sceneSize.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glGenRenderbuffers(1, &msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, msaaSamples, GL_DEPTH_COMPONENT24, sceneSize.x, sceneSize.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    if (!CheckFramebuffer("multisample scene")) {
      glDeleteFramebuffers(1, &msFbo);
      msFbo = 0;
      msaaSamples = 0;
      // Fall back to the single-sample scene target (or the window), which then needs its own depth.
      if (!direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sceneSize.x, sceneSize.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
      }
    }
  }
  // Bloom chain: quarter and eighth size, two textures each for the separable blur.
  for (int i = 0; i < 4 && bloom; ++i) {
    const int div = i < 2 ? 4 : 8;
    bloomSize[i] = glm::max(sceneSize / div, glm::ivec2(1));
    bloomTex[i] = MakeColorTexture(bloomSize[i], GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true);
    glGenFramebuffers(1, &bloomFbo[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bloomTex[i], 0);
    CheckFramebuffer("bloom");
  }

  shadowSize = ShadowMapSizeFor(q, sceneSize.y);
  if (shadowSize > 0) {
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // 16 bits over the shadow's depth range are a few millimetres, far finer than the normal offset the lookup
    // takes; at Ultra's size that is 19 MB less to hold, clear and fill every frame than 24 bits (stored in 32).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (!CheckFramebuffer("shadow")) shadowSize = 0;
  }
  ResetGlState();
  CheckGlErrors("render targets");
}

// Only raises the number; Prepare allocates the storage from it. Doubling avoids a new size for
// each extra instance: 101 instances after a capacity of 100 give 200, while a jump to 500 gives
// 500.
void Renderer::Impl::EnsureInstanceCapacity(size_t count) {
  if (count <= instanceCapacity) return;
  instanceCapacity = std::max<size_t>(count, instanceCapacity * 2);
}

// Points the mesh's instance attributes at its group's first entry, so instance 0 of the draw
// reads that entry. For firstInstance = 10 the base is byte 800 and attributes 3 to 7 start at 800
// to 864. The pointer call captures the buffer bound to GL_ARRAY_BUFFER, hence the bind before it.
void Renderer::Impl::BindInstances(const MeshSlot& mesh, uint32_t firstInstance) {
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const size_t base = static_cast<size_t>(firstInstance) * sizeof(InstanceGpu);
  for (GLuint a = 3; a <= 7; ++a) {
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceGpu), reinterpret_cast<void*>(base + (a - 3) * 16));
  }
}

// ================================================================================================
// 4. Per-frame preparation
// ================================================================================================

namespace {

// The longest of the three transformed axes is the factor for a bounding sphere: a scale of 1, 2
// and 3 gives 3, so the sphere still encloses the stretched mesh.
float MaxScale(const glm::mat4& m) {
  return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                             glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

// Opacity travels in the tint's fourth component, which the see-through pass turns into blending.
InstanceGpu PackInstance(const MeshInstance& inst) {
  InstanceGpu g;
  std::memcpy(g.model, glm::value_ptr(inst.modelToWorld), sizeof(g.model));
  g.tint[0] = inst.tint.r;
  g.tint[1] = inst.tint.g;
  g.tint[2] = inst.tint.b;
  g.tint[3] = inst.opacity;
  return g;
}

// How far past a caster's bounds its shadow texels may still be read by a visible pixel (the lookup's filter
// taps and its offset along the normal are a few centimetres at every level).
constexpr float kShadowReachMarginM = 1.0f;

// Sorts instances into per-mesh groups (one instanced draw each), nearest group first so the
// depth test rejects hidden pixels before they are shaded.
void BuildGroups(std::vector<VisibleInstance>& list, std::vector<DrawGroup>& groups, std::vector<InstanceGpu>& data) {
  // Ordering by mesh brings equal meshes together, and by distance within a mesh puts its nearest
  // instance first, which is where the group's `nearest` comes from.
  std::sort(list.begin(), list.end(), [](const VisibleInstance& a, const VisibleInstance& b) {
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.distance < b.distance;
  });
  // Only the groups added by this call are sorted at the end, so earlier contents of `groups`
  // would keep their order.
  const size_t groupStart = groups.size();
  for (size_t i = 0; i < list.size();) {
    size_t j = i;
    while (j < list.size() && list[j].mesh == list[i].mesh) ++j;
    // The group's start is the data size before its instances are added. Meshes 7, 3 and 7 at 20,
    // 50 and 5 m give one group for mesh 3 starting at 0 and one for mesh 7 starting at 1 with two
    // instances. The final sort puts mesh 7 first, while the data stays where the offsets point.
    groups.push_back({list[i].mesh, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(j - i), list[i].distance});
    for (size_t k = i; k < j; ++k) data.push_back(PackInstance(*list[k].instance));
    i = j;
  }
  std::sort(groups.begin() + static_cast<std::ptrdiff_t>(groupStart), groups.end(),
            [](const DrawGroup& a, const DrawGroup& b) { return a.nearest < b.nearest; });
}

}  // namespace

void Renderer::Impl::Prepare(const FrameDescription& frame, const glm::mat4& viewProj, float drawDistance,
                             const glm::mat4& shadowViewProj, bool shadows, glm::vec3 sunDir) {
  const QualitySettings& q = QualityLevel(quality);
  const auto planes = FrustumPlanes(viewProj);
  const glm::vec3 eye = frame.camera.positionWorld;
  visible.clear();
  blobs.clear();
  groups.clear();
  shadowGroups.clear();
  seeThroughGroups.clear();
  instanceData.clear();
  std::vector<VisibleInstance> casters;
  std::vector<VisibleInstance> seeThrough;
  for (const MeshInstance& inst : frame.meshes) {
    if (inst.mesh.index == 0 || inst.mesh.index >= meshes.size()) continue;
    const MeshSlot& slot = meshes[inst.mesh.index];
    if (!slot.alive || slot.generation != inst.mesh.generation || slot.indexCount == 0) continue;
    const glm::vec3 center = glm::vec3(inst.modelToWorld * glm::vec4(slot.center, 1.0f));
    const float radius = slot.radius * MaxScale(inst.modelToWorld);
    const float distance = glm::length(center - eye);
    const float surfaceDistance = std::max(distance - radius, 0.0f);
    if (shadows && inst.castsShadow && inst.opacity >= 1.0f) {
      // Casters are kept if they touch the shadowed box and their shadow may fall in the view, even when they
      // are off screen themselves: the rest would only fill shadow texels no visible pixel reads. The margin
      // covers the lookup's filter and its offset along the normal.
      const glm::vec3 ls = glm::vec3(shadowViewProj * glm::vec4(center, 1.0f));
      const float rs = radius * std::abs(shadowViewProj[0][0]);
      if (std::abs(ls.x) <= 1.0f + rs && std::abs(ls.y) <= 1.0f + rs &&
          SweptSphereVisible(planes, center, radius + kShadowReachMarginM, -sunDir, q.shadowRangeM * 4.0f)) {
        // Shadows are soft and small on screen: half the LOD distances is plenty.
        casters.push_back({LodFor(inst.mesh.index, surfaceDistance, q.lodDistanceScale * 0.5f), distance, &inst});
      }
    }
    const bool tooFar = surfaceDistance > drawDistance || (radius < kDetailRadiusM && surfaceDistance > q.detailDistanceM);
    if (tooFar || !SphereVisible(planes, center, radius)) {
      ++stats.instancesCulled;
      continue;
    }
    // LODs switch on the distance to the instance's box, which for wide flat things (terrain
    // chunks) is much closer to what the eye sees than the bounding sphere.
    const glm::mat3 basis(inst.modelToWorld);
    const glm::vec3 halfLocal = slot.bounds.Size() * 0.5f;
    const glm::vec3 halfWorld = glm::abs(basis[0]) * halfLocal.x + glm::abs(basis[1]) * halfLocal.y +
                                glm::abs(basis[2]) * halfLocal.z;
    const float boxDistance = glm::length(glm::max(glm::abs(eye - center) - halfWorld, glm::vec3(0.0f)));
    const uint32_t drawn = LodFor(inst.mesh.index, boxDistance, q.lodDistanceScale);
    if (inst.opacity < 1.0f) {
      seeThrough.push_back({drawn, distance, &inst});
      stats.trianglesDrawn += meshes[drawn].indexCount / 3;
      continue;
    }
    visible.push_back({drawn, distance, &inst});
    stats.trianglesDrawn += meshes[drawn].indexCount / 3;
    if (!shadows && inst.blobShadow && surfaceDistance < q.detailDistanceM) {
      // A patch a little wider than the footprint, fading out with distance.
      const Bounds& b = slot.bounds;
      glm::mat4 m = glm::translate(inst.modelToWorld, glm::vec3(b.Center().x, 0.04f, b.Center().z));
      m = glm::scale(m, glm::vec3(b.Size().x * 0.72f, 1.0f, b.Size().z * 0.64f));
      BlobGpu g;
      std::memcpy(g.model, glm::value_ptr(m), sizeof(g.model));
      g.strength = 0.62f * (1.0f - std::clamp(surfaceDistance / q.detailDistanceM, 0.0f, 1.0f));
      blobs.push_back(g);
    }
  }
  stats.instancesDrawn = static_cast<int>(visible.size());  // see-through ones are added below
  stats.shadowCastersDrawn = static_cast<int>(casters.size());
  BuildGroups(visible, groups, instanceData);
  BuildGroups(casters, shadowGroups, instanceData);
  // See-through instances blend over what lies behind them, so they go back to front, one draw each (there
  // are a handful at most: the ghost's body and wheels).
  std::sort(seeThrough.begin(), seeThrough.end(),
            [](const VisibleInstance& a, const VisibleInstance& b) { return a.distance > b.distance; });
  for (const VisibleInstance& v : seeThrough) {
    seeThroughGroups.push_back({v.mesh, static_cast<uint32_t>(instanceData.size()), 1u, v.distance});
    instanceData.push_back(PackInstance(*v.instance));
  }
  stats.instancesDrawn += static_cast<int>(seeThrough.size());
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  EnsureInstanceCapacity(instanceData.size());
  // Orphan and refill: the driver hands us fresh storage instead of waiting for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, std::max<size_t>(instanceCapacity, 1) * sizeof(InstanceGpu), nullptr, GL_STREAM_DRAW);
  if (!instanceData.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, instanceData.size() * sizeof(InstanceGpu), instanceData.data());
  }
  if (!blobs.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, blobVbo);
    glBufferData(GL_ARRAY_BUFFER, blobs.size() * sizeof(BlobGpu), blobs.data(), GL_STREAM_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  stats.blobShadowsDrawn = static_cast<int>(blobs.size());
}

// Chooses the particles to draw within the budget, packs them and uploads alpha-blended ones
// first, additive ones after. ParticlePass relies on that order to find the second batch.
void Renderer::Impl::PrepareParticles(const FrameDescription& frame, float drawDistance) {
  const QualitySettings& q = QualityLevel(quality);
  alphaParticles.clear();
  additiveParticles.clear();
  sortScratch.clear();
  long long total = 0;
  for (const ParticleSystem* s : frame.particles) {
    if (s) total += s->Count();
  }
  // The lists are already empty at this point, so ParticlePass draws nothing and the buffer can
  // keep its old content.
  if (total == 0) return;
  // Over budget, every system keeps an even share by taking every n-th particle, so no effect
  // vanishes entirely while another hogs the budget.
  const double keep = std::min(1.0, static_cast<double>(q.particleBudget) / static_cast<double>(total));
  const glm::vec3 eye = frame.camera.positionWorld;
  const glm::vec3 forward = frame.camera.Forward();
  int drawn = 0;
  for (const ParticleSystem* s : frame.particles) {
    if (!s || s->Count() == 0) continue;
    const auto& ps = s->Particles();
    const bool additive = s->Settings().blend == ParticleBlend::Additive;
    const float shape = s->Settings().shape == ParticleShape::Square ? 1.0f : 0.0f;
    // Each particle adds its share, and one is taken when the sum reaches 1. With a budget of 384
    // and 768 particles the share is 0.5, so every second one is taken; within budget the share is
    // 1 and none is skipped.
    double accumulator = 0.0;
    for (const Particle& p : ps) {
      accumulator += keep;
      if (accumulator < 1.0) continue;
      accumulator -= 1.0;
      // Rounding in the shares can't push the count past the budget, because this stops at the
      // exact limit.
      if (drawn >= q.particleBudget) break;
      const glm::vec3 rel = p.positionWorld - eye;
      const float depthAlong = glm::dot(rel, forward);
      // Depth is measured along the view direction, as the near and far planes are, not as a
      // straight distance. Particles rejected here have used up their turn in the thinning, so
      // their share isn't passed on to others.
      if (depthAlong < frame.camera.nearM || depthAlong > drawDistance) continue;
      const glm::vec4 c = s->ColorAt(p);
      // An alpha of 0.004 is about one step of 255, too faint to be worth blending a whole quad.
      if (c.a <= 0.004f) continue;
      ParticleGpu g{};
      g.centerSize[0] = p.positionWorld.x;
      g.centerSize[1] = p.positionWorld.y;
      g.centerSize[2] = p.positionWorld.z;
      g.centerSize[3] = s->SizeAt(p);
      g.color[0] = ToByte(c.r);
      g.color[1] = ToByte(c.g);
      g.color[2] = ToByte(c.b);
      g.color[3] = ToByte(c.a);
      g.rotationShape[0] = p.rotationRad;
      g.rotationShape[1] = shape;
      if (additive) {
        additiveParticles.push_back(g);  // order-independent blending needs no sort
      } else {
        sortScratch.emplace_back(depthAlong, g);
      }
      ++drawn;
    }
  }
  // Alpha blending needs farthest first, and sorting across the systems lets two overlapping dust
  // clouds mix correctly.
  std::sort(sortScratch.begin(), sortScratch.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  alphaParticles.reserve(sortScratch.size());
  for (const auto& [d, g] : sortScratch) alphaParticles.push_back(g);
  stats.particlesDrawn = drawn;
  // Counts everything not drawn, so particles outside the depth range or faded out are included
  // along with those over budget.
  stats.particlesDropped = static_cast<int>(total - drawn);
  const size_t count = alphaParticles.size() + additiveParticles.size();
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
  particleCapacity = std::max(particleCapacity, count);
  // Allocating anew before filling avoids waiting for draws still using last frame's data. The
  // capacity only grows, so the allocation size settles quickly.
  glBufferData(GL_ARRAY_BUFFER, particleCapacity * sizeof(ParticleGpu), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, alphaParticles.size() * sizeof(ParticleGpu), alphaParticles.data());
  glBufferSubData(GL_ARRAY_BUFFER, alphaParticles.size() * sizeof(ParticleGpu), additiveParticles.size() * sizeof(ParticleGpu),
                  additiveParticles.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ================================================================================================
// 5. Passes, in frame-graph order
// ================================================================================================

namespace {

// Light values derived once from the environment, so the lit passes and the sky use the same sun
// direction.
struct Lighting {
  glm::vec3 sunDir;
  glm::vec3 skyAmbient;
  glm::vec3 groundAmbient;
  glm::vec3 fogSun;
};

Lighting LightingFor(const Environment& env) {
  Lighting l;
  // A zero sun vector can't be normalised, so the light then comes from straight above.
  l.sunDir = glm::length(env.sunDirection) > 1e-5f ? glm::normalize(env.sunDirection) : glm::vec3(0, 1, 0);
  l.skyAmbient = env.ambientColor;
  // Light bounced off sunlit ground is warm and dim; it keeps undersides from going flat grey.
  l.groundAmbient = env.ambientColor * glm::vec3(0.62f, 0.56f, 0.50f);
  // Gives a fog colour 45% of the way towards the sun's, which the lit shader receives beside the
  // plain one.
  l.fogSun = glm::mix(env.fogColor, env.sunColor, 0.45f);
  return l;
}

// Builds the sun's orthographic view-projection over a square of 2 * range metres. The square
// keeps its size whatever the camera does, which the snapping below needs: at a range of 70 m and
// 1536 texels, a texel is about 9 cm wide.
glm::mat4 ShadowMatrix(const Camera& camera, glm::vec3 sunDir, float range, int mapSize) {
  glm::vec3 flatForward = camera.Forward();
  flatForward.y = 0.0f;
  // Looking straight up or down leaves no horizontal direction, so -Z is used instead of dividing
  // by almost nothing.
  flatForward = glm::length(flatForward) > 1e-4f ? glm::normalize(flatForward) : glm::vec3(0, 0, -1);
  // Centre the shadowed square a little ahead of the camera: that is where the eye looks.
  const glm::vec3 focus = camera.positionWorld + flatForward * (range * 0.55f);
  // lookAt breaks down when the up vector is parallel to the view direction, so a sun close to the
  // zenith gets Z as its up vector.
  const glm::vec3 up = std::abs(sunDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const float depthRange = range * 4.0f;
  // The light's eye stands half the depth range from the focus: at a range of 70 m it is 140 m
  // towards the sun, and the box reaches 140 m beyond the focus as well.
  const glm::mat4 view = glm::lookAt(focus + sunDir * depthRange * 0.5f, focus, up);
  glm::mat4 proj = glm::ortho(-range, range, -range, range, 0.0f, depthRange);
  // Snap to whole shadow texels so shadows do not crawl as the camera moves.
  glm::mat4 vp = proj * view;
  glm::vec4 origin = vp * glm::vec4(0, 0, 0, 1);
  const float half = mapSize * 0.5f;
  // The world origin serves as a fixed reference point, measured in texels: clip space runs from
  // -1 to 1, so one unit is half the map size.
  const glm::vec2 texel(origin.x * half, origin.y * half);
  const glm::vec2 snapped = glm::round(texel);
  // An orthographic projection leaves w at 1, so adding to its translation column shifts the whole
  // image. A reference at 100.3 texels moves by -0.3 texels, and the texel grid then stays fixed
  // to the world.
  proj[3][0] += (snapped.x - texel.x) / half;
  proj[3][1] += (snapped.y - texel.y) / half;
  return proj * view;
}

// Three vertices without attributes, placed by the vertex shader, cover the target. A vertex array
// must be bound, which is what emptyVao is for.
void DrawFullscreen() { glDrawArrays(GL_TRIANGLES, 0, 3); }

}  // namespace

// Renders the depth of the casters as seen from the sun. Face culling stays off, as the baseline
// has it, so thin or open meshes cast a shadow from either side.
void Renderer::Impl::ShadowPass(const glm::mat4& shadowViewProj) {
  PassScope pass;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the light, more on steep slopes. Without it a surface would
  // shade itself in stripes, because a texel covers a range of depths.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(depth.id());
  depth.Set("uViewProj", shadowViewProj);
  for (const DrawGroup& g : shadowGroups) {
    const MeshSlot& m = meshes[g.mesh];
    BindInstances(m, g.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, m.indexType, nullptr, static_cast<GLsizei>(g.count));
    ++stats.drawCalls;
  }
}

// Clears the frame's target and draws the solid instances. It must be the first pass to touch
// drawFbo, and the clear relies on the baseline leaving colour and depth writes on.
void Renderer::Impl::OpaquePass(const FrameDescription& frame, const glm::mat4& viewProj,
                                const glm::mat4& shadowViewProj, float fogStart, float fogEnd, bool shadows) {
  PassScope pass;
  const Environment& env = frame.environment;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  glViewport(0, 0, sceneSize.x, sceneSize.y);
  // The clear colour is seen directly: SkyPass leaves the area under its fog line untouched, so
  // this must be the fog colour.
  glClearColor(env.fogColor.r, env.fogColor.g, env.fogColor.b, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  UseLit(frame, viewProj, shadowViewProj, fogStart, fogEnd, shadows);
  // A software rasteriser only starts on queued work at a flush; flushing every few thousand
  // triangles lets its threads rasterise while this thread is still submitting.
  constexpr long long kFlushTriangles = 5000;
  long long sinceFlush = 0;
  const long long flushEvery = kFlushTriangles;
  for (const DrawGroup& g : groups) {
    const MeshSlot& m = meshes[g.mesh];
    BindInstances(m, g.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, m.indexType, nullptr, static_cast<GLsizei>(g.count));
    ++stats.drawCalls;
    // Thirty instances of a 200-triangle mesh make 6000, which passes the limit and triggers a
    // flush.
    sinceFlush += static_cast<long long>(m.indexCount / 3) * g.count;
    if (flushEvery > 0 && sinceFlush > flushEvery) { glFlush(); sinceFlush = 0; }
  }
}

// Selects the lit program and sets its camera, light, fog and shadow inputs, shared by the opaque
// and see-through passes so both shade alike. It opens no PassScope of its own, because the state
// it sets has to last until the caller's draws.
Program& Renderer::Impl::UseLit(const FrameDescription& frame, const glm::mat4& viewProj, const glm::mat4& shadowViewProj,
                                float fogStart, float fogEnd, bool shadows) {
  const Environment& env = frame.environment;
  const Lighting light = LightingFor(env);
  Program& p = shadows ? litShadowed : lit;
  glUseProgram(p.id());
  p.Set("uViewProj", viewProj);
  p.Set("uCameraPos", frame.camera.positionWorld);
  p.Set("uSunDir", light.sunDir);
  p.Set("uSunColor", env.sunColor);
  p.Set("uSkyAmbient", light.skyAmbient);
  p.Set("uGroundAmbient", light.groundAmbient);
  p.Set("uSkyTop", env.skyTopColor);
  p.Set("uSkyHorizon", env.skyHorizonColor);
  p.Set("uFogColor", env.fogColor);
  p.Set("uFogSunColor", light.fogSun);
  // The shader gets the start and the inverse length of the fog. The length is held to at least 1
  // m, so fog that starts where it ends doesn't divide by zero.
  p.Set("uFog", glm::vec2(fogStart, 1.0f / std::max(fogEnd - fogStart, 1.0f)));
  if (shadows) {
    const QualitySettings& q = QualityLevel(quality);
    p.Set("uShadowViewProj", shadowViewProj);
    // One and a half shadow texels in metres: at a range of 70 m and 1536 texels this is about
    // 0.14 m. It shrinks as the map gets finer.
    p.Set("uShadowNormalBias", q.shadowRangeM * 2.0f / shadowSize * 1.5f);
    p.Set("uShadowTaps", q.shadowFilterTaps);
    p.Set("uShadowTexel", glm::vec2(1.0f / shadowSize));
    p.Set("uShadowMap", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
  }
  return p;
}

// Draws transparent instances over the finished solid scene and sky. It has to come after both,
// because blending needs the background in place, and the farthest instance goes first.
void Renderer::Impl::SeeThroughPass(const FrameDescription& frame, const glm::mat4& viewProj,
                                    const glm::mat4& shadowViewProj, float fogStart, float fogEnd, bool shadows) {
  if (seeThroughGroups.empty()) return;
  PassScope pass;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  glViewport(0, 0, sceneSize.x, sceneSize.y);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  UseLit(frame, viewProj, shadowViewProj, fogStart, fogEnd, shadows);
  for (const DrawGroup& g : seeThroughGroups) {
    const MeshSlot& m = meshes[g.mesh];
    BindInstances(m, g.firstInstance);
    // First its depth alone, then its colour where it is the nearest surface: a see-through body shows
    // its own front only, not its inside folded over it. The same program draws both, so depths match.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Restores what the colour step of the previous instance switched off; without depth writes
    // this first step would leave nothing to compare with.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, m.indexType, nullptr, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    // The second draw has the same depths as the first, so the test must accept equality or
    // nothing would show. The depth stays in the buffer, so particles behind the instance are
    // hidden.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    // The scene's own alpha stays as it was, so nothing downstream sees a hole.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, m.indexType, nullptr, 1);
    stats.drawCalls += 2;
  }
}

// Darkens the ground under instances flagged for blob shadows. It runs after the opaque pass,
// since the multiply needs ground colour to work on, and before the sky, which isn't to be
// darkened.
void Renderer::Impl::BlobPass(const glm::mat4& viewProj) {
  if (blobs.empty()) return;
  PassScope pass;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  glViewport(0, 0, sceneSize.x, sceneSize.y);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Overlapping patches mustn't hide one another, and later passes should see the ground's depth
  // and not the patch's.
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The negative offset pulls the patches towards the camera, so they win the depth test against
  // ground almost at the same height.
  glPolygonOffset(-1.0f, -2.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);  // multiply: darkens, never lights
  glUseProgram(blob.id());
  blob.Set("uViewProj", viewProj);
  glBindVertexArray(blobVao);
  glBindBuffer(GL_ARRAY_BUFFER, blobVbo);
  // The stride is 68 bytes: matrix columns at 0, 16, 32 and 48 and the strength after them.
  for (GLuint a = 0; a < 4; ++a) {
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(BlobGpu), reinterpret_cast<void*>(a * 16));
  }
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, sizeof(BlobGpu), reinterpret_cast<void*>(64));
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(blobs.size()));
  ++stats.drawCalls;
}

// Fills the background that the opaque pass left uncovered and, if the level and the weather ask
// for it, adds clouds.
void Renderer::Impl::SkyPass(const FrameDescription& frame, const glm::mat4& viewProj) {
  PassScope pass;
  const Environment& env = frame.environment;
  const Lighting light = LightingFor(env);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  glViewport(0, 0, sceneSize.x, sceneSize.y);
  // Drawn after the opaque pass at the far plane, so only uncovered pixels pay for the sky.
  glEnable(GL_DEPTH_TEST);
  // The sky lies at the far plane, the same depth the buffer was cleared to, so the test has to
  // accept equal values.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  // Under the fog line the sky is the colour the frame was cleared to: only the part of the screen above it is drawn.
  constexpr float kFogBelowHorizon = 1.0f / 6.0f;
  const glm::mat4 invViewProj = glm::inverse(viewProj);
  const SkyRegion region = SkyRegionAbove(invViewProj, frame.camera.positionWorld, kFogBelowHorizon);
  // With the camera facing down there may be no sky above the line; the clear colour is then
  // already right.
  if (region.count == 0) return;
  glUseProgram(sky.id());
  sky.Set("uInvViewProj", invViewProj);
  sky.Set("uCorners", region.cornersNdc, region.count);
  // The shader gets the same limit that the region was cut with, so the two can't drift apart.
  sky.Set("uFogBelowHorizon", kFogBelowHorizon);
  sky.Set("uCameraPos", frame.camera.positionWorld);
  sky.Set("uSkyTop", env.skyTopColor);
  sky.Set("uSkyHorizon", env.skyHorizonColor);
  sky.Set("uFogColor", env.fogColor);
  sky.Set("uSunDir", light.sunDir);
  sky.Set("uSunColor", env.sunColor);
  // Clouds need both the quality level's consent and a cover above zero, so low levels skip the
  // noise lookups.
  sky.Set("uClouds", QualityLevel(quality).skyClouds && env.cloudCover > 0.0f ? 1 : 0);
  sky.Set("uCloudCover", std::clamp(env.cloudCover, 0.0f, 1.0f));
  // Wrapping the time keeps it small enough for a float to resolve smooth motion; the clouds jump
  // once each 10000 seconds.
  sky.Set("uTime", std::fmod(frame.timeSeconds, 10000.0f));
  sky.Set("uCloudNoise", 0);
  sky.Set("uCloudTileScale", 1.0f / kCloudTileCells);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, cloudTexture);
  glBindVertexArray(emptyVao);
  // The region's corners come from the uniform array, so a fan with no vertex data draws it.
  glDrawArrays(GL_TRIANGLE_FAN, 0, region.count);
  ++stats.drawCalls;
}

// Draws both particle batches from one buffer, alpha-blended first. The depth test lets solid
// things hide particles, while depth writes stay off so that particles don't cut holes in each
// other.
void Renderer::Impl::ParticlePass(const glm::mat4& view, const glm::mat4& proj) {
  if (alphaParticles.empty() && additiveParticles.empty()) return;
  PassScope pass;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  glViewport(0, 0, sceneSize.x, sceneSize.y);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glUseProgram(particle.id());
  particle.Set("uView", view);
  particle.Set("uProj", proj);
  // At depth d a perspective view is 2 * d / proj[1][1] high, so this is the largest quad size per
  // metre of depth. With a 90 degree vertical view and a fraction of 0.06 it is 0.12, or 1.2 m at
  // 10 m.
  particle.Set("uMaxSizePerDepth", 2.0f * QualityLevel(quality).particleMaxScreenFraction / proj[1][1]);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
  // The batch's start goes into the pointers, as in BindInstances, and the offsets 16 and 20
  // follow ParticleGpu.
  auto draw = [&](size_t first, size_t count) {
    const size_t base = first * sizeof(ParticleGpu);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleGpu), reinterpret_cast<void*>(base));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleGpu), reinterpret_cast<void*>(base + 16));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleGpu), reinterpret_cast<void*>(base + 20));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
    ++stats.drawCalls;
  };
  if (!alphaParticles.empty()) {
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    draw(0, alphaParticles.size());
  }
  if (!additiveParticles.empty()) {
    // Source alpha still scales what is added, so a flame fades out with its alpha. In both modes
    // the target's own alpha is left alone.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    draw(alphaParticles.size(), additiveParticles.size());
  }
}

// Averages the multisampled image into the window or the scene texture. GL requires equal source
// and destination sizes for this, so rescaling is left to CompositePass; in the direct case the
// two sizes are equal anyway.
void Renderer::Impl::ResolvePass(bool direct) {
  if (msaaSamples == 0) return;
  PassScope pass;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, direct ? 0 : sceneFbo);
  glBlitFramebuffer(0, 0, sceneSize.x, sceneSize.y, 0, 0, sceneSize.x, sceneSize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void Renderer::Impl::BloomPass(const Environment& env) {
  PassScope pass;
  glBindVertexArray(emptyVao);
  glActiveTexture(GL_TEXTURE0);
  auto target = [&](int i) {
    glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo[i]);
    glViewport(0, 0, bloomSize[i].x, bloomSize[i].y);
  };
  auto draw = [&](GLuint source) {
    glBindTexture(GL_TEXTURE_2D, source);
    DrawFullscreen();
    ++stats.drawCalls;
  };
  // Bright parts of the scene at quarter size.
  target(0);
  glUseProgram(bright.id());
  bright.Set("uSource", 0);
  bright.Set("uSourceTexel", 1.0f / glm::vec2(sceneSize));
  bright.Set("uThreshold", std::clamp(env.bloomThreshold, 0.0f, 1.0f));
  draw(sceneColor);
  // Blur there (near glow), then at eighth size twice as wide (wide glow).
  auto blurPair = [&](Program& p, int a, int b) {
    glUseProgram(p.id());
    p.Set("uSource", 0);
    target(b);
    p.Set("uStep", glm::vec2(1.0f / bloomSize[a].x, 0.0f));
    draw(bloomTex[a]);
    target(a);
    p.Set("uStep", glm::vec2(0.0f, 1.0f / bloomSize[b].y));
    draw(bloomTex[b]);
  };
  blurPair(blur, 0, 1);
  target(2);
  glUseProgram(downsample.id());
  downsample.Set("uSource", 0);
  downsample.Set("uSourceTexel", 0.5f / glm::vec2(bloomSize[0]));
  draw(bloomTex[0]);
  // The wide glow is the near blur twice over, in one pass a direction: each pass costs a software rasteriser
  // a flush and a wake of all its threads, far more than the pixels of an eighth-size target.
  blurPair(blurWide, 2, 3);
}

void Renderer::Impl::CompositePass(bool withBloom, const Environment& env) {
  PassScope pass;
  if (!withBloom && !edgeFilter) {
    // Only a resize from the render scale: the blit's filter does it without a shader.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, sceneSize.x, sceneSize.y, 0, 0, outputSize.x, outputSize.y, GL_COLOR_BUFFER_BIT,
                      sceneSize == outputSize ? GL_NEAREST : GL_LINEAR);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, outputSize.x, outputSize.y);
  Program& p = edgeFilter ? compositeFiltered : composite;
  glUseProgram(p.id());
  p.Set("uScene", 0);
  p.Set("uBloomNear", 1);
  p.Set("uBloomWide", 2);
  p.Set("uBloom", withBloom ? std::max(env.bloomIntensity, 0.0f) : 0.0f);
  if (edgeFilter) p.Set("uSceneTexel", 1.0f / glm::vec2(sceneSize));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloomTex[0]);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, bloomTex[2]);
  glBindVertexArray(emptyVao);
  DrawFullscreen();
  ++stats.drawCalls;
}

// Draws the UI at full window resolution on top of the finished picture. Commands are drawn in
// list order, since later ones cover earlier ones, and only neighbours are merged.
void Renderer::Impl::UiPass(const UiDrawList& list) {
  if (list.Empty()) return;
  PassScope pass;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, outputSize.x, outputSize.y);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(ui.id());
  ui.Set("uViewport", glm::vec2(outputSize));
  ui.Set("uTexture", 0);
  glUseProgram(uiShapes.id());  // what `current` below starts from
  uiShapes.Set("uViewport", glm::vec2(outputSize));
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, list.Vertices().size() * sizeof(UiVertex), list.Vertices().data(), GL_STREAM_DRAW);
  // This lands in uiIbo because uiVao, bound just above, has it recorded as its element buffer.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, list.Indices().size() * sizeof(uint32_t), list.Indices().data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  // A frame's UI goes out in a few calls: neighbouring runs that share a clip, a program and a texture draw
  // together, and the GL state changes only where one of them does. A software rasteriser copies its whole
  // shader context at every change.
  struct Run {
    // The GL state one draw needs. Two commands with equal runs can share a call.
    glm::ivec4 scissor{0};
    GLuint texture = 0;  // 0 for shapes, which read none
    int image = 0;
    bool operator==(const Run&) const = default;
  };
  // Works out a command's state and returns false if it would draw nothing. The clip is rounded
  // outwards, so a partly covered pixel is kept.
  auto runOf = [&](const UiDrawCmd& cmd, Run& run) {
    // Clip rects are top-left based; GL scissors count from the bottom.
    const int x0 = std::clamp(static_cast<int>(std::floor(cmd.clip.x)), 0, outputSize.x);
    const int y0 = std::clamp(static_cast<int>(std::floor(cmd.clip.y)), 0, outputSize.y);
    const int x1 = std::clamp(static_cast<int>(std::ceil(cmd.clip.Right())), 0, outputSize.x);
    const int y1 = std::clamp(static_cast<int>(std::ceil(cmd.clip.Bottom())), 0, outputSize.y);
    if (x1 <= x0 || y1 <= y0) return false;
    // In a window 720 pixels high, a clip from y = 100 to 150 becomes a scissor starting at 570
    // and 50 high.
    run.scissor = {x0, outputSize.y - y1, x1 - x0, y1 - y0};
    run.texture = 0;
    run.image = 0;
    if (cmd.fill == UiFill::Texture) {
      const TextureHandle h = cmd.texture;
      if (h.index == 0 || h.index >= textures.size() || !textures[h.index].alive || textures[h.index].generation != h.generation) {
        return false;  // the texture was destroyed: draw nothing rather than something wrong
      }
      run.texture = textures[h.index].id;
      run.image = 1;
    } else if (cmd.fill == UiFill::Glyphs) {
      if (!cmd.font) return false;
      run.texture = FontTextureFor(*cmd.font);
    }
    return true;
  };
  const std::vector<UiDrawCmd>& cmds = list.Commands();
  // Describes the state on entry: the shapes program is in use, so texture 0 is right, while -1
  // for scissor and image matches no real run and forces both to be set first time.
  Run current{glm::ivec4(-1), 0, -1};
  for (size_t i = 0; i < cmds.size();) {
    Run run;
    if (cmds[i].indexCount == 0 || !runOf(cmds[i], run)) {
      ++i;
      continue;
    }
    const uint32_t first = cmds[i].firstIndex;
    uint32_t count = cmds[i].indexCount;
    size_t next = i + 1;
    for (; next < cmds.size(); ++next) {
      if (cmds[next].indexCount == 0) continue;
      Run other;
      // Commands merge only when their indices follow on without a gap, since one draw call covers
      // a single range. Empty commands in between have been stepped over and don't break the
      // chain.
      if (cmds[next].firstIndex != first + count || !runOf(cmds[next], other) || !(other == run)) break;
      count += cmds[next].indexCount;
    }
    if (run.scissor != current.scissor) glScissor(run.scissor.x, run.scissor.y, run.scissor.z, run.scissor.w);
    // A program change is needed only between shapes and textured runs. It comes before the uImage
    // write, which goes to whichever program is current.
    if ((run.texture == 0) != (current.texture == 0)) glUseProgram(run.texture == 0 ? uiShapes.id() : ui.id());
    if (run.texture != 0 && run.texture != current.texture) glBindTexture(GL_TEXTURE_2D, run.texture);
    if (run.texture != 0 && run.image != current.image) ui.Set("uImage", run.image);
    // After shapes the texture is recorded as 0, so the next textured run binds its own again. The
    // image flag is carried over because the ui program keeps its uniform value while another
    // program is in use.
    current = run.texture == 0 ? Run{run.scissor, 0, current.image} : run;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(first) * sizeof(uint32_t)));
    ++stats.drawCalls;
    i = next;
  }
}

void Renderer::Render(const FrameDescription& frame, glm::ivec2 drawableSizePx) {
  Impl& r = *impl_;
  r.stats = RenderStats{};
  ResetGlState();
  r.EnsureTargets(drawableSizePx);
  r.stats.sceneSizePx = r.sceneSize;
  const QualitySettings& q = QualityLevel(r.quality);
  const Camera& cam = frame.camera;
  const float drawDistance = std::min(cam.farM > 0.0f ? cam.farM : q.drawDistanceM, q.drawDistanceM);
  const glm::mat4 view = ViewMatrix(cam);
  // The output's aspect, not the scaled scene's (rounded) one, so WorldToScreen agrees exactly.
  const glm::mat4 proj = ProjectionMatrix(cam, static_cast<float>(r.outputSize.x) / r.outputSize.y, drawDistance);
  const glm::mat4 viewProj = proj * view;
  // Fog always ends just before the far plane, so nothing pops in or is cut off at the horizon.
  const Environment& env = frame.environment;
  const float fogEnd = std::min(env.fogEndM, drawDistance * 0.97f);
  const float fogStart = std::min(env.fogStartM, fogEnd * 0.8f);
  const bool shadows = r.shadowSize > 0;
  const glm::mat4 shadowViewProj =
      shadows ? ShadowMatrix(cam, LightingFor(env).sunDir, q.shadowRangeM, r.shadowSize) : glm::mat4(1.0f);

  const bool direct = r.direct;
  r.drawFbo = r.msaaSamples > 0 ? r.msFbo : (direct ? 0 : r.sceneFbo);
  auto cpuNow = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  auto last = std::chrono::steady_clock::now();
  double lastCpu = r.profiling ? cpuNow() : 0.0;
  auto mark = [&](int pass) {
    if (!r.profiling) return;
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    const double cpu = cpuNow();
    r.stats.passMs[pass] = std::chrono::duration<float, std::milli>(now - last).count();
    r.stats.passCpuMs[pass] = static_cast<float>(cpu - lastCpu);
    last = now;
    lastCpu = cpu;
  };
  r.Prepare(frame, viewProj, drawDistance, shadowViewProj, shadows, LightingFor(env).sunDir);
  r.PrepareParticles(frame, drawDistance);
  mark(0);
  // The frame graph, in its fixed order.
  if (shadows) r.ShadowPass(shadowViewProj);
  mark(1);
  r.OpaquePass(frame, viewProj, shadowViewProj, fogStart, fogEnd, shadows);
  r.BlobPass(viewProj);  // ground decals belong to the opaque stage: before the sky
  mark(2);
  r.SkyPass(frame, viewProj);
  r.SeeThroughPass(frame, viewProj, shadowViewProj, fogStart, fogEnd, shadows);  // timed with the sky
  mark(3);
  r.ParticlePass(view, proj);
  mark(4);
  r.ResolvePass(direct);
  mark(5);
  if (r.bloom) r.BloomPass(env);
  mark(6);
  if (!direct) r.CompositePass(r.bloom, env);
  mark(7);
  if (frame.ui) r.UiPass(*frame.ui);
  mark(8);
  r.frameRendered = true;
  CheckGlErrors("Render");
}

// ================================================================================================
// 6. Read-back
// ================================================================================================

Image Renderer::ReadPixels() const {
  Image img;
  const Impl& r = *impl_;
  if (!r.frameRendered) return img;
  img.width = r.outputSize.x;
  img.height = r.outputSize.y;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  // The finished picture is in the window's framebuffer until the window swaps.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows start at the bottom; images start at the top.
  const size_t row = static_cast<size_t>(img.width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in. With five rows, 0 and 4 then 1 and 3 change places and the
  // middle one stays.
  for (int y = 0; y < img.height / 2; ++y) {
    uint8_t* a = &img.rgba[y * row];
    uint8_t* b = &img.rgba[(img.height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return img;
}

void Renderer::Finish() const { glFinish(); }
void Renderer::Flush() const { glFlush(); }
void Renderer::SetProfiling(bool on) { impl_->profiling = on; }

// The order has to match the numbers given to `mark` in Render. An out-of-range number gives "?"
// instead of reading past the table.
const char* RenderPassName(int pass) {
  static const char* const kNames[RenderStats::kPassCount] = {"prepare", "shadow", "opaque",    "sky", "particles",
                                                              "resolve", "bloom",  "composite", "ui"};
  return pass >= 0 && pass < RenderStats::kPassCount ? kNames[pass] : "?";
}

// The qualified name reaches the free function; plain SavePng would find this member first.
bool Renderer::SavePng(const std::string& path) const { return mud::SavePng(ReadPixels(), path); }

}  // namespace mud
