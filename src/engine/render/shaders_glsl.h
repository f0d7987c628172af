// GLSL 3.30 sources for the renderer's passes. Internal to the render module (included by
// renderer.cpp only). Lighting is done in display space on purpose: the stylised vertex colours are
// authored as they should look under a neutral sun.
#pragma once

namespace mud::glsl {

// ---- Opaque meshes (instanced) -----------------------------------------------------------------
// Lighting and fog run per vertex: most meshes are faceted (one normal per face, so per-vertex
// equals per-face), terrain cells are small, and a software rasteriser pays for every per-pixel
// instruction and every interpolated value. Only the shadow lookup stays per pixel. The renderer
// builds these twice, with and without "#define SHADOWS".
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
uniform vec3 uFogSunColor;
uniform vec2 uFog;  // start, 1 / (end - start)
out vec3 vBase;     // ambient light and fog: everything the sun's shadow does not touch
out float vAlpha;   // the instance's opacity (1 for everything solid)
#ifdef SHADOWS
uniform mat4 uShadowViewProj;
uniform float uShadowNormalBias;
out vec3 vSun;      // direct sun after fog, scaled by the shadow per pixel
out vec3 vShadow;
#endif
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  // Cofactor matrix: the normal matrix up to scale, without an inverse per vertex.
  vec3 n = normalize(cross(m[1], m[2]) * aNormal.x + cross(m[2], m[0]) * aNormal.y + cross(m[0], m[1]) * aNormal.z);
  vec3 albedo = aColor.rgb * aTint.rgb;
  vAlpha = aTint.a;
  // A touch more saturation than the authored colours: the finished look of the game.
  float luma = dot(albedo, vec3(0.299, 0.587, 0.114));
  albedo = clamp(mix(vec3(luma), albedo, 1.1), 0.0, 1.0);
  vec3 toCamera = uCameraPos - world.xyz;
  float dist = length(toCamera);
  vec3 v = toCamera / max(dist, 1e-4);
  vec3 ambient;
  vec3 sun;
  if (aColor.a < 0.5) {
    ambient = albedo * 1.8;  // self-lit: past the bloom threshold on purpose
    sun = vec3(0.0);
  } else {
    float ndl = dot(n, uSunDir);
    ambient = albedo * mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    sun = albedo * uSunColor * max(ndl, 0.0);
    if (aColor.a < 0.875) {
      // Powers by repeated squaring: pow() is a costly exp/log pair on a software rasteriser.
      vec3 h = normalize(uSunDir + v);
      float rim = 1.0 - max(dot(n, v), 0.0);
      float rim2 = rim * rim;
      float fresnel = 0.05 + 0.45 * rim2 * rim2 * rim;
      float r = -v.y + 2.0 * dot(v, n) * n.y;  // y of the reflected view ray
      ambient = mix(ambient, mix(uSkyHorizon, uSkyTop, clamp(r, 0.0, 1.0)), fresnel);
      float s = max(dot(n, h), 0.0);
      s *= s;  // ^2
      s *= s;  // ^4
      s *= s;  // ^8
      s *= s;  // ^16
      s *= s;  // ^32
      sun = sun * (1.0 - fresnel) + uSunColor * (s * 0.8 * step(0.0, ndl));
    }
  }
  float f = clamp((dist - uFog.x) * uFog.y, 0.0, 1.0);
  f = f * (2.0 - f);
  float sunward = max(dot(-v, uSunDir), 0.0);
  sunward *= sunward;
  sunward *= sunward * sunward;  // ^6
  vec3 fog = mix(uFogColor, uFogSunColor, sunward);
#ifdef SHADOWS
  vBase = mix(ambient, fog, f);
  vSun = sun * (1.0 - f);
  // Offsetting along the normal before the lookup keeps sloped ground free of shadow acne.
  vShadow = (uShadowViewProj * vec4(world.xyz + n * uShadowNormalBias, 1.0)).xyz * 0.5 + 0.5;
#else
  vBase = mix(ambient + sun, fog, f);
#endif
  gl_Position = uViewProj * world;
}
)";

// Carries no version line of its own, and both stages must be built with the same SHADOWS setting,
// because vSun and vShadow exist only then. Surfaces whose sun term is already near zero (turned
// away, self-lit or deep in fog) skip the shadow lookup. SunVisibility returns 1 outside the map
// or past its far depth, so distant ground is lit, and fades towards that over the outer 18% to
// hide the map's border. At p.x = 0.95 with p.y central, edge.x is 0.9 and fade about 0.42, so a
// fully shadowed pixel still gets 42% of its sun.
inline constexpr const char* kLitFragment = R"(
in vec3 vBase;
in float vAlpha;
out vec4 oColor;
#ifdef SHADOWS
in vec3 vSun;
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform int uShadowTaps;  // 1 or 4
uniform vec2 uShadowTexel;

float SunVisibility() {
  vec3 p = vShadow;
  vec2 edge = abs(p.xy - 0.5) * 2.0;
  float fade = smoothstep(0.82, 1.0, max(edge.x, edge.y));
  if (fade >= 1.0 || p.z >= 1.0) return 1.0;
  float s;
  if (uShadowTaps == 1) {
    s = texture(uShadowMap, p);
  } else {
    vec2 o = uShadowTexel * 0.8;
    s = 0.25 * (texture(uShadowMap, p + vec3(-o.x, -o.y, 0.0)) + texture(uShadowMap, p + vec3(o.x, -o.y, 0.0)) +
                texture(uShadowMap, p + vec3(-o.x, o.y, 0.0)) + texture(uShadowMap, p + vec3(o.x, o.y, 0.0)));
  }
  return mix(s, 1.0, fade);
}
#endif

void main() {
#ifdef SHADOWS
  vec3 sun = vSun;
  if (sun.r + sun.g + sun.b > 0.002) sun *= SunVisibility();
  oColor = vec4(vBase + sun, vAlpha);
#else
  oColor = vec4(vBase, vAlpha);
#endif
}
)";

// ---- Shadow casters (depth only) ---------------------------------------------------------------
inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

// The body is empty because the rasteriser writes the interpolated depth by itself and this pass
// has no colour to output. Writing gl_FragDepth or discarding here would usually cost the early
// depth test. The vertex stage above takes position and model matrix from the same locations as
// kLitVertex (0 and 3 to 6), so those numbers should change together. It does not read the tint at
// location 7, so an instance drawn through this pair casts a full shadow whatever its opacity.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// ---- Blob shadows (instanced ground quads, multiplied onto the scene) ---------------------------
inline constexpr const char* kBlobVertex = R"(#version 330 core
layout(location = 0) in vec4 aModel0;
layout(location = 1) in vec4 aModel1;
layout(location = 2) in vec4 aModel2;
layout(location = 3) in vec4 aModel3;
layout(location = 4) in float aStrength;
uniform mat4 uViewProj;
out vec2 vUv;
out float vStrength;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vUv = corner;
  vStrength = aStrength;
  gl_Position = uViewProj * (model * vec4(corner.x, 0.0, corner.y, 1.0));
}
)";

// The output is a factor for multiplicative blending, not a colour: 1 leaves the ground alone, and
// ordinary alpha blending would paint pale squares instead. r is the squared distance from the
// centre, so the shadow is at full strength out to half the radius and gone at the full radius;
// the quad's corners, where r is 2, give exactly 1 and stay invisible. With a strength of 0.5 the
// centre yields 0.5, and a point at three quarters of the radius about 0.69. Strength belongs in 0
// to 1, since more would make the factor negative.
inline constexpr const char* kBlobFragment = R"(#version 330 core
in vec2 vUv;
in float vStrength;
out vec4 oColor;
void main() {
  float r = dot(vUv, vUv);
  float a = (1.0 - smoothstep(0.25, 1.0, r)) * vStrength;
  oColor = vec4(vec3(1.0 - a), 1.0);  // multiplied onto what is there
}
)";

// ---- Full-screen triangle shared by sky and post passes ----------------------------------------
inline constexpr const char* kFullscreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The fan must draw exactly as many vertices as the region has corners, three to five, since
// gl_VertexID indexes uCorners directly. In SkyRegionAbove, if the top corner rays have height 3,
// the bottom ones -3, the longest is 10 and belowHorizon is 0.1, the cut lies at height -1; each
// side edge is cut at t = 4 / 6, which is y = -0.33. vRay stays unnormalised, because unit vectors
// would not interpolate linearly; the fragment stage normalises it. Depth comes out as exactly 1,
// so the depth test must accept equality with a buffer cleared to 1.
inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec2 uCorners[5];  // the part of the screen with sky to draw (see sky_region.h), as a fan
out vec3 vRay;
void main() {
  vec2 p = uCorners[gl_VertexID];
  // Points on the far plane are affine in screen space, so the ray interpolates exactly.
  vec4 h = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = h.xyz / h.w - uCameraPos;
  gl_Position = vec4(p, 1.0, 1.0);  // at the far plane: only pixels nothing else covered
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uClouds;
uniform float uCloudCover;
uniform float uTime;
// Two octaves of value noise baked into one wrapping tile (see cloud_noise.h): a single texel read per pixel,
// where working the noise out here cost a software rasteriser a third of the whole frame at 720p.
uniform sampler2D uCloudNoise;
uniform float uCloudTileScale;  // 1 / lattice cells per tile
uniform float uFogBelowHorizon;  // below this (as the sine of the angle) the sky is all fog colour
out vec4 oColor;

void main() {
  vec3 d = normalize(vRay);
  float h = d.y;
  vec3 sky = mix(uSkyHorizon, uSkyTop, sqrt(clamp(h, 0.0, 1.0)));
  // The horizon melts into the fog colour, which is also where distant ground fades to.
  sky = mix(sky, uFogColor, exp(-max(h, 0.0) * 14.0) * 0.6);
  sky = mix(sky, uFogColor, clamp(-h / uFogBelowHorizon, 0.0, 1.0));
  float sd = max(dot(d, uSunDir), 0.0);
  // Powers by repeated squaring, as in the lit shader: pow() is an exp/log pair per pixel on a software rasteriser.
  float sd2 = sd * sd;
  float sd5 = sd2 * sd2 * sd;
  float sd10 = sd5 * sd5;
  float sd40 = sd10 * sd10;
  sd40 *= sd40;
  if (uClouds == 1 && h > 0.01) {
    vec2 p = d.xz / (h + 0.1) * 0.9 + vec2(uTime * 0.006, uTime * 0.002);
    float n = texture(uCloudNoise, p * uCloudTileScale).r;
    float cover = mix(0.78, 0.38, uCloudCover);
    float c = smoothstep(cover, cover + 0.2, n) * smoothstep(0.01, 0.16, h);
    vec3 shade = mix(uSkyHorizon * 0.75 + 0.18, vec3(1.0), smoothstep(cover, cover + 0.45, n));
    vec3 cloud = shade + uSunColor * sd5 * 0.25;
    sky = mix(sky, cloud, c * 0.9);
  }
  vec3 sun = uSunColor * (smoothstep(0.99935, 0.99965, sd) * 1.2 + sd40 * 0.35 + sd5 * 0.08);
  oColor = vec4(sky + sun, 1.0);
}
)";

// ---- Particles (instanced camera-facing quads) -------------------------------------------------
inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 aCenterSize;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aRotationShape;
uniform mat4 uView;
uniform mat4 uProj;
uniform float uMaxSizePerDepth;  // caps the quad's share of the screen
out vec2 vUv;
out vec4 vColor;
flat out float vShape;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vec4 vp = uView * vec4(aCenterSize.xyz, 1.0);
  float depth = max(-vp.z, 0.01);
  float size = min(aCenterSize.w, uMaxSizePerDepth * depth);
  float c = cos(aRotationShape.x);
  float s = sin(aRotationShape.x);
  vp.xy += vec2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * size * 0.5;
  gl_Position = uProj * vp;
  vUv = corner;
  // Particles right at the lens would fill the screen: fade them out instead.
  float nearFade = clamp((depth - 0.6) / 1.6, 0.0, 1.0);
  float flip = aRotationShape.y > 0.5 ? 0.55 + 0.45 * abs(cos(aRotationShape.x * 1.7)) : 1.0;
  vColor = vec4(aColor.rgb * flip, aColor.a * nearFade);
  vShape = aRotationShape.y;
}
)";

inline constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in float vShape;
out vec4 oColor;
void main() {
  float a = 1.0;
  if (vShape < 0.5) {
    float r = clamp(1.0 - dot(vUv, vUv), 0.0, 1.0);
    a = r * r;
  }
  a *= vColor.a;
  if (a < 0.004) discard;
  oColor = vec4(vColor.rgb, a);
}
)";

// ---- Bloom -------------------------------------------------------------------------------------
inline constexpr const char* kBrightFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uSourceTexel;
uniform float uThreshold;
out vec4 oColor;
void main() {
  // Four bilinear taps average a 4x4 block: a quarter-size target sees every source pixel.
  vec2 o = uSourceTexel;
  vec3 c = 0.25 * (texture(uSource, vUv + vec2(-o.x, -o.y)).rgb + texture(uSource, vUv + vec2(o.x, -o.y)).rgb +
                   texture(uSource, vUv + vec2(-o.x, o.y)).rgb + texture(uSource, vUv + vec2(o.x, o.y)).rgb);
  float l = max(c.r, max(c.g, c.b));
  float knee = 0.12;
  float soft = clamp(l - uThreshold + knee, 0.0, 2.0 * knee);
  soft = soft * soft / (4.0 * knee);
  float weight = max(soft, l - uThreshold) / max(l, 1e-4);
  oColor = vec4(c * weight, 1.0);
}
)";

// uSourceTexel is the size of a texel in the texture being read, not in the target. For a target a
// quarter as wide and high, a pixel's centre falls on a corner between source texels; the first
// one sits at 2, so its taps land at 1 and 3, each on a border between two texels. Linear
// filtering then averages texels 0 to 3 on both axes, each weighing 1/16. With nearest filtering
// only four of the sixteen would count, and small highlights would flicker as they move. Unlike
// the bright pass it applies no threshold, so it can run on already extracted light.
inline constexpr const char* kDownsampleFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uSourceTexel;
out vec4 oColor;
void main() {
  vec2 o = uSourceTexel;
  oColor = 0.25 * (texture(uSource, vUv + vec2(-o.x, -o.y)) + texture(uSource, vUv + vec2(o.x, -o.y)) +
                   texture(uSource, vUv + vec2(-o.x, o.y)) + texture(uSource, vUv + vec2(o.x, o.y)));
}
)";

// One pass blurs along a single axis, so a round blur needs a second pass with uStep turned, and
// each pass must write to a different texture than it reads. The weights sum to 1 (0.227 + 2 *
// 0.316 + 2 * 0.070), which keeps the overall brightness. Each offset lies between two texels so
// that linear filtering weighs both: 1.3846 splits 0.3162 into 0.1946 for the first texel and
// 0.1216 for the second. Offsets and weights therefore only change together, and uStep must be
// exactly one source texel along its axis.
inline constexpr const char* kBlurFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;  // one texel along the blur direction
out vec4 oColor;
void main() {
  // Nine-tap Gaussian in five bilinear fetches.
  vec3 c = texture(uSource, vUv).rgb * 0.2270270;
  c += texture(uSource, vUv + uStep * 1.3846154).rgb * 0.3162162;
  c += texture(uSource, vUv - uStep * 1.3846154).rgb * 0.3162162;
  c += texture(uSource, vUv + uStep * 3.2307692).rgb * 0.0702703;
  c += texture(uSource, vUv - uStep * 3.2307692).rgb * 0.0702703;
  oColor = vec4(c, 1.0);
}
)";

// Built twice, with and without "#define EDGE_FILTER" (after the version line, which the renderer puts first).
// The edge filter smooths the stair steps of geometry edges where multisampling would: it finds the edge's
// direction from the contrast of the four diagonal neighbours and blends along it, and keeps the centre
// where the blend would bring in a colour from outside the neighbourhood (a thin line across the edge).
// The nine-tap blur above applied twice over, as one pass: its kernel convolved with itself (17 taps) in nine
// bilinear fetches. The wide glow takes one pass per direction instead of two.
inline constexpr const char* kBlurWideFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
out vec4 oColor;
void main() {
  vec3 c = texture(uSource, vUv).rgb * 0.1632286;
  c += (texture(uSource, vUv + uStep * 1.4394780).rgb + texture(uSource, vUv - uStep * 1.4394780).rgb) * 0.2686633;
  c += (texture(uSource, vUv + uStep * 3.3558404).rgb + texture(uSource, vUv - uStep * 3.3558404).rgb) * 0.1213806;
  c += (texture(uSource, vUv + uStep * 5.2608213).rgb + texture(uSource, vUv - uStep * 5.2608213).rgb) * 0.0263258;
  c += (texture(uSource, vUv + uStep * 7.1304348).rgb + texture(uSource, vUv - uStep * 7.1304348).rgb) * 0.0020161;
  oColor = vec4(c, 1.0);
}
)";

// uScene must be a single-sample texture, so multisampled rendering has to be resolved first. The
// contrast limit grows with brightness: a range of 0.72 to 0.80 is left alone (limit 0.1), while
// 0.32 to 0.40 is filtered (limit 0.05). With both upper neighbours at 1 and both lower at 0, dir
// is (-2, 0), along the edge; dividing by reduce, 0.0625, gives -32, clamped to 8 texels, so the
// outer taps sit 4 texels away. reduce also prevents a division by zero. Bloom is added after the
// filter, so glow never counts as an edge, and the sum is clamped last.
inline constexpr const char* kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloomNear;
uniform sampler2D uBloomWide;
uniform float uBloom;
out vec4 oColor;
#ifdef EDGE_FILTER
uniform vec2 uSceneTexel;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 Smoothed(vec3 centre) {
  // The diagonal neighbours, read without filtering: a texel fetch costs a software rasteriser half a filtered read.
  ivec2 at = ivec2(vUv / uSceneTexel);
  ivec2 last = textureSize(uScene, 0) - 1;
  float nw = Luma(texelFetch(uScene, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
  float ne = Luma(texelFetch(uScene, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
  float sw = Luma(texelFetch(uScene, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
  float se = Luma(texelFetch(uScene, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
  float m = Luma(centre);
  float lo = min(m, min(min(nw, ne), min(sw, se)));
  float hi = max(m, max(max(nw, ne), max(sw, se)));
  // Flat areas, and the faint steps of shading across a slope, stay as they are.
  if (hi - lo < max(0.05, hi * 0.125)) return centre;
  vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * uSceneTexel;
  vec3 a = 0.5 * (texture(uScene, vUv - dir * (1.0 / 6.0)).rgb + texture(uScene, vUv + dir * (1.0 / 6.0)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
  float lb = Luma(b);
  return lb < lo || lb > hi ? a : b;
}
#endif
void main() {
  vec3 c = texture(uScene, vUv).rgb;
#ifdef EDGE_FILTER
  c = Smoothed(c);
#endif
  if (uBloom > 0.0) {
    c += (texture(uBloomNear, vUv).rgb * 0.7 + texture(uBloomWide, vUv).rgb * 0.8) * uBloom;
  }
  oColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// ---- UI ----------------------------------------------------------------------------------------
inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aSdf;  // glyph edge and blur
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out vec2 vSdf;
void main() {
  vUv = aUv;
  vColor = aColor;
  vSdf = aSdf;
  gl_Position = vec4(aPosition.x / uViewport.x * 2.0 - 1.0, 1.0 - aPosition.y / uViewport.y * 2.0, 0.0, 1.0);
}
)";

// Glyphs sample their distance field, cut at their vertices' edge and softened by their blur; pictures tint by
// the vertex colour.
inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vSdf;
uniform sampler2D uTexture;
uniform int uImage;
out vec4 oColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (uImage == 1) {
    oColor = vColor * t;
    return;
  }
  float w = max(fwidth(t.r) * 0.7, 0.002) + vSdf.y;
  oColor = vec4(vColor.rgb, vColor.a * smoothstep(vSdf.x - w, vSdf.x + w, t.r));
}
)";

// Shapes (panels, bars, their fringes and shadows) are most of the UI's area and need nothing but the vertex
// colour: on a software rasteriser the texture read and the edge maths above cost more than the rest of a
// UI pixel, so shapes draw with this one.
inline constexpr const char* kUiShapeFragment = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

}  // namespace mud::glsl
