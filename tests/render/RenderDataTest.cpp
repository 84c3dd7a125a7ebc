// The render module as plain data, with no GL context: meshes, materials and their files,
// the sky, cameras and their rays, particles on the game clock, scene wiring, letterboxing.
#include <chrono>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "engine/core/Asset.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/platform/Application.h"
#include "engine/platform/sdl/Window.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Camera.h"
#include "engine/render/FirstLevel.h"
#include "engine/render/GpuUpload.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RasterThreads.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/Shaders.h"
#include "engine/render/Silhouette.h"
#include "engine/render/Sky.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"

namespace {

namespace fs = std::filesystem;

void ExpectVec(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// --- Meshes ---

struct ShapeCase {
  eng::MeshShape shape;
  glm::vec3 min, max;
  bool closedConvex;  ///< every normal points away from the centre
};

class MeshShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapes, HaveTheDocumentedSizeAndFaceOutwards) {
  const ShapeCase& c = GetParam();
  const eng::Mesh m = eng::Mesh::Build(c.shape);
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ExpectVec(m.boundsMin, c.min, 1e-3f);
  ExpectVec(m.boundsMax, c.max, 1e-3f);
  for (const auto& v : m.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    EXPECT_GE(v.uv.x, 0.0f);
    EXPECT_LE(v.uv.x, 1.0f);
    EXPECT_GE(v.uv.y, 0.0f);
    EXPECT_LE(v.uv.y, 1.0f);
    if (c.closedConvex) {
      EXPECT_GT(glm::dot(v.normal, v.position), 0.0f) << "normal points inwards";
    }
  }
  // Seen from outside, every triangle is counter-clockwise on screen; in this left-handed
  // space that makes cross(b - a, c - a) point into the shape.
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const auto& a = m.vertices[m.indices[i]];
    const auto& b = m.vertices[m.indices[i + 1]];
    const auto& d = m.vertices[m.indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
    ASSERT_GT(glm::length(n), 0.0f) << "degenerate triangle " << i / 3;
    EXPECT_LT(glm::dot(n, a.normal + b.normal + d.normal), 0.0f) << "triangle " << i / 3 << " faces backwards";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Builtin, MeshShapes,
    ::testing::Values(ShapeCase{eng::MeshShape::Box, glm::vec3(-0.5f), glm::vec3(0.5f), true},
                      ShapeCase{eng::MeshShape::Cylinder, glm::vec3(-0.5f), glm::vec3(0.5f), true},
                      ShapeCase{eng::MeshShape::Tube, glm::vec3(-0.5f), glm::vec3(0.5f), false},
                      ShapeCase{eng::MeshShape::Sphere, glm::vec3(-0.5f), glm::vec3(0.5f), true},
                      ShapeCase{eng::MeshShape::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, false},
                      ShapeCase{eng::MeshShape::Plane, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, false}));

TEST(Mesh, CylinderRoadUvsRunAcrossAndAround) {
  // u across the axis (x), v once around starting at the top and turning towards +z, so a
  // texture offset along v scrolls the road around the cylinder.
  eng::MeshParams p;
  p.segments = 8;
  p.caps = false;
  const eng::Mesh m = eng::Mesh::Build(eng::MeshShape::Cylinder, p);
  ASSERT_EQ(m.vertices.size(), 18u);
  for (const auto& v : m.vertices) {
    EXPECT_NEAR(v.uv.x, v.position.x + 0.5f, 1e-5f);
    const float angle = std::atan2(v.position.z, v.position.y);  // 0 at the top, +90 deg at +z
    const float expected = angle < -1e-4f ? angle / 6.2831853f + 1.0f : angle / 6.2831853f;
    if (v.uv.y < 0.999f) {
      EXPECT_NEAR(v.uv.y, expected, 1e-4f) << "at " << v.position.y << ", " << v.position.z;
    }
    EXPECT_NEAR(std::hypot(v.position.y, v.position.z), 0.5f, 1e-5f);
  }
  // The tube's inner wall sits at innerRadius and faces the axis.
  p.innerRadius = 0.6f;
  const eng::Mesh t = eng::Mesh::Build(eng::MeshShape::Tube, p);
  int inner = 0;
  for (const auto& v : t.vertices)
    if (std::abs(std::hypot(v.position.y, v.position.z) - 0.3f) < 1e-5f && std::abs(v.normal.x) < 1e-5f) {
      ++inner;
      EXPECT_LT(v.normal.y * v.position.y + v.normal.z * v.position.z, 0.0f);
    }
  EXPECT_EQ(inner, 18);
}

// Mipmap levels made on the CPU: every source texel counts once (an odd size's last row and
// column fold into their neighbours), the mean is rounded, and halving stops at 1 x 1.
// Outline fins: which edges get one, from where, and which way they face.
TEST(Silhouette, FinsSitOnTheOutlineSeenFromTheEye) {
  using eng::MeshShape;
  struct Case {
    const char* what;
    MeshShape shape;
    glm::vec3 eye;
    bool direction;
    size_t fins;
  };
  const Case cases[] = {
      {"box face on: the front face's four edges", MeshShape::Box, {0, 0, 10}, false, 4},
      {"box from a corner: the hexagon around three faces", MeshShape::Box, {10, 10, 10}, false, 6},
      {"box face on, orthographic", MeshShape::Box, {0, 0, 1}, true, 4},
      {"box from inside: every face turned away", MeshShape::Box, {0, 0, 0}, false, 0},
      {"quad from its front: its border", MeshShape::Quad, {0, 0, -5}, false, 4},
      {"quad from behind: nothing", MeshShape::Quad, {0, 0, 5}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const eng::Mesh mesh = eng::Mesh::Build(c.shape);
    const auto edges = eng::render_detail::BuildMeshEdges(mesh);
    std::vector<uint8_t> facing;
    std::vector<eng::render_detail::FinVertex> fins;
    eng::render_detail::AppendFins(mesh, edges, c.eye, c.direction, facing, fins);
    ASSERT_EQ(fins.size(), c.fins * 6);
    for (size_t i = 0; i < fins.size(); i += 6) {
      // Two triangles: the edge's two ends on the edge, then pushed out.
      EXPECT_EQ(fins[i].side + fins[i + 1].side + fins[i + 3].side, 0.0f);
      EXPECT_EQ(fins[i + 2].side + fins[i + 4].side + fins[i + 5].side, 3.0f);
      EXPECT_EQ(fins[i].other, fins[i + 1].position);
      EXPECT_EQ(fins[i + 1].other, fins[i].position);
    }
  }
  // Face on, each fin takes the facing face's corners: the +z face's, with its normal.
  const eng::Mesh box = eng::Mesh::Build(MeshShape::Box);
  std::vector<uint8_t> facing;
  std::vector<eng::render_detail::FinVertex> fins;
  eng::render_detail::AppendFins(box, eng::render_detail::BuildMeshEdges(box), {0, 0, 10}, false, facing, fins);
  for (const auto& v : fins) {
    EXPECT_EQ(v.position.z, 0.5f);
    EXPECT_EQ(v.inner.z, 0.5f);
    EXPECT_EQ(v.normal, glm::vec3(0, 0, 1));
  }
}

TEST(Silhouette, SeamsAndCreasesOfOneSurfaceGetNoFin) {
  // The cylinder repeats its corners along the seam at the top (angle 0) and where the side
  // meets the caps; seen from above, only the rims of the ends and the two long edges where
  // the side turns away are outline, and no fin runs along the seam facing the eye.
  const eng::Mesh drum = eng::Mesh::Build(eng::MeshShape::Cylinder, {.segments = 16});
  std::vector<uint8_t> facing;
  std::vector<eng::render_detail::FinVertex> fins;
  eng::render_detail::AppendFins(drum, eng::render_detail::BuildMeshEdges(drum), {0, 10, 0}, false, facing, fins);
  ASSERT_FALSE(fins.empty());
  for (size_t i = 0; i < fins.size(); i += 6) {
    const glm::vec3 a = fins[i].position, b = fins[i + 1].position;
    const bool alongX = a.x != b.x;
    // A long edge is one where the side turns away (z = +-0.5), never the seam (z = 0, top).
    if (alongX) EXPECT_NEAR(std::abs(a.z), 0.5f, 1e-5f) << a.x << "," << a.y << "," << a.z;
    // An edge around an end is on its rim, not inside the cap.
    else EXPECT_NEAR(glm::length(glm::vec2(a.y, a.z)), 0.5f, 1e-5f);
  }
}

TEST(RasteriserThreads, OneToEachCoreOnlyWhenTheyMatchTheCoresAllowed) {
  using eng::render_detail::NamedThread;
  using eng::render_detail::ThreadCore;
  const std::vector<NamedThread> two = {{10, "spindrel"}, {12, "llvmpipe-1"}, {11, "llvmpipe-0"}, {13, "SDLTimer"}};
  struct Case {
    const char* what;
    std::vector<NamedThread> threads;
    std::vector<int> cores;
    std::vector<ThreadCore> plan;
  };
  const Case cases[] = {
      {"two on two cores: by number, cores in order", two, {14, 13}, {{11, 13}, {12, 14}}},
      {"spare cores: the scheduler finds idle ones", two, {3, 4, 5}, {}},
      {"fewer cores than threads", two, {7}, {}},
      {"a single thread is never pinned", {{5, "llvmpipe-0"}}, {2}, {}},
      {"names that only look alike are not rasterisers",
       {{5, "llvmpipe-"}, {6, "llvmpipe-x"}, {7, "xllvmpipe-1"}, {8, "llvmpipe-10"}, {9, "llvmpipe-2"}},
       {0, 1},
       {{9, 0}, {8, 1}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eng::render_detail::PlanRasteriserCores(c.threads, c.cores), c.plan) << c.what;
}

// A floor receding from the eye, a texel a unit: near the eye texels are magnified, far off a
// pixel step crosses many. Triangles kept to the first level must read it everywhere.
TEST(FirstLevel, OnlyTrianglesThatReadTheFirstLevelEverywhereAreKeptToIt) {
  const glm::vec2 viewport(200.0f, 200.0f);
  const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 500.0f);
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 40, 0), glm::vec3(0, 0, -100), glm::vec3(0, 1, 0));
  const glm::mat4 mvp = proj * view;
  eng::Mesh floor;
  const int n = 24;  // n x n quads of 10 x 10 units over x -120..120, z 0..-240
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      eng::MeshVertex v;
      v.position = {-120.0f + 10.0f * i, 0.0f, -10.0f * j};
      v.uv = {i / static_cast<float>(n), j / static_cast<float>(n)};
      floor.vertices.push_back(v);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      floor.indices.insert(floor.indices.end(), {a, b, d, a, d, c});
    }
  const glm::vec2 texels(240.0f, 240.0f);  // with uv 0..1 over 240 units: a texel a unit
  std::vector<uint32_t> out, rest;
  std::vector<glm::vec4> scratch;
  const size_t first = eng::render_detail::SplitByFirstLevel(floor, mvp, viewport, {1, 1, 0, 0}, texels, out, scratch, rest);
  ASSERT_EQ(out.size(), floor.indices.size());
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, out.size());

  // The texel a pixel shows, by casting its ray onto the floor; the level of detail as the
  // rasteriser takes it, from one-pixel steps.
  const glm::mat4 inv = glm::inverse(mvp);
  const auto texelAt = [&](glm::vec2 px) {
    const glm::vec2 ndc = px / viewport * 2.0f - 1.0f;
    glm::vec4 a = inv * glm::vec4(ndc, -1, 1), b = inv * glm::vec4(ndc, 1, 1);
    const glm::vec3 p0 = glm::vec3(a) / a.w, p1 = glm::vec3(b) / b.w;
    const glm::vec3 hit = p0 + (p1 - p0) * (p0.y / (p0.y - p1.y));
    return glm::vec2(hit.x + 120.0f, -hit.z);
  };
  const auto toScreen = [&](glm::vec3 p) {
    const glm::vec4 c = mvp * glm::vec4(p, 1);
    return (glm::vec2(c) / c.w * 0.5f + 0.5f) * viewport;
  };
  for (size_t t = 0; t < first; t += 3) {
    const glm::vec2 s0 = toScreen(floor.vertices[out[t]].position), s1 = toScreen(floor.vertices[out[t + 1]].position),
                    s2 = toScreen(floor.vertices[out[t + 2]].position);
    for (const glm::vec3 w : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), glm::vec3(1.0f / 3.0f)}) {
      const glm::vec2 p = s0 * w.x + s1 * w.y + s2 * w.z;
      const glm::vec2 t0 = texelAt(p);
      const float rho = std::max(glm::length(texelAt(p + glm::vec2(1, 0)) - t0), glm::length(texelAt(p + glm::vec2(0, 1)) - t0));
      EXPECT_LT(std::log2(rho), 0.5f) << "triangle " << t / 3 << " at " << p.x << "," << p.y;
    }
  }
  // Each part keeps the mesh's order; together they are its triangles.
  std::vector<uint32_t> sorted = out, all = floor.indices;
  std::sort(sorted.begin(), sorted.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(sorted, all);

  // A corner behind the eye: never kept to the first level.
  const glm::mat4 behind = proj * glm::lookAt(glm::vec3(0, 1, -120), glm::vec3(0, 0, -200), glm::vec3(0, 1, 0));
  EXPECT_LT(eng::render_detail::SplitByFirstLevel(floor, behind, viewport, {1, 1, 0, 0}, texels, out, scratch, rest),
            out.size());
}

TEST(Mipmaps, HalvingAveragesEveryTexelAndStopsAtOne) {
  struct Case {
    int w, h, halfW, halfH;
  };
  for (const Case c : {Case{4, 4, 2, 2}, Case{3, 5, 1, 2}, Case{1, 7, 1, 3}, Case{2, 1, 1, 1}, Case{1, 1, 1, 1}}) {
    // Red counts the texels (1 each), green marks the last column, blue the last row.
    std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h * 4, 0);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        uint8_t* p = &px[(static_cast<size_t>(y) * c.w + x) * 4];
        p[0] = 90;
        p[1] = x == c.w - 1 ? 240 : 0;
        p[2] = y == c.h - 1 ? 240 : 0;
        p[3] = static_cast<uint8_t>(x + y);
      }
    int hw = 0, hh = 0;
    const auto half = eng::render_detail::HalveRgba(px.data(), c.w, c.h, hw, hh);
    ASSERT_EQ(hw, c.halfW) << c.w << "x" << c.h;
    ASSERT_EQ(hh, c.halfH) << c.w << "x" << c.h;
    ASSERT_EQ(half.size(), static_cast<size_t>(hw) * hh * 4);
    for (size_t i = 0; i < half.size(); i += 4) EXPECT_EQ(half[i], 90) << "a flat colour stays flat";
    // The last column and row reach the last texel of the level (nothing is dropped).
    const uint8_t* last = &half[half.size() - 4];
    EXPECT_GT(last[1], 0) << c.w << "x" << c.h;
    EXPECT_GT(last[2], 0) << c.w << "x" << c.h;
  }
  // Rounded mean: (0 + 1 + 1 + 1) / 4 = 0.75 -> 1; (0 + 0 + 0 + 255) / 4 = 63.75 -> 64.
  const std::vector<uint8_t> quad = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 255, 0, 0};
  int hw = 0, hh = 0;
  const auto one = eng::render_detail::HalveRgba(quad.data(), 2, 2, hw, hh);
  EXPECT_EQ(one[0], 1);
  EXPECT_EQ(one[1], 64);
}

TEST(Mesh, BuiltinSharesOneMeshPerShapeAndParameters) {
  eng::MeshParams a, b;
  b.segments = 100;
  EXPECT_EQ(eng::Mesh::Builtin(eng::MeshShape::Cylinder, a), eng::Mesh::Builtin(eng::MeshShape::Cylinder, a));
  EXPECT_NE(eng::Mesh::Builtin(eng::MeshShape::Cylinder, a), eng::Mesh::Builtin(eng::MeshShape::Cylinder, b));
  EXPECT_GT(eng::Mesh::Builtin(eng::MeshShape::Cylinder, b)->vertices.size(),
            eng::Mesh::Builtin(eng::MeshShape::Cylinder, a)->vertices.size());
}

// --- Materials, textures and their files ---

class AssetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::RegisterRenderComponents();
    root_ = fs::temp_directory_path() / ("spindrel_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "materials");
    fs::create_directories(root_ / "textures");
    const uint8_t px[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    stbi_write_png((root_ / "textures/t.png").c_str(), 2, 2, 4, px, 8);
    eng::Assets::Clear();
    eng::Assets::SetRoot(root_.string());
  }
  void TearDown() override {
    eng::Assets::Clear();
    eng::Assets::SetRoot("");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

  fs::path root_;
};

TEST_F(AssetFiles, MaterialFileReadsEveryKey) {
  Write("materials/track.json", R"({"color": "#336699", "texture": "textures/t.png", "lit": false,
    "transparent": true, "offset": [0.25, 0.5], "tiling": [1, 8],
    "_Color1": [0.1, 0.2, 0.3, 0.0], "_Exponent": 2.5, "_Specular": 0.4})");
  std::string error;
  auto m = eng::Assets::Load<eng::Material>("materials/track.json", error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_NEAR(m->color.g, 0x66 / 255.0f, 1e-6f);
  EXPECT_EQ(m->color.a, 1.0f);
  ASSERT_NE(m->texture, nullptr);
  EXPECT_EQ(m->texture->Width(), 2);
  EXPECT_EQ(m->texturePath, "textures/t.png");
  EXPECT_FALSE(m->lit);
  EXPECT_TRUE(m->transparent);
  EXPECT_EQ(m->offset, glm::vec2(0.25f, 0.5f));
  EXPECT_EQ(m->tiling, glm::vec2(1.0f, 8.0f));
  EXPECT_EQ(m->GetColor("_Color1"), glm::vec4(0.1f, 0.2f, 0.3f, 0.0f));
  EXPECT_EQ(m->GetFloat("_Exponent"), 2.5f);
  EXPECT_EQ(m->GetColor("_Color"), m->color);
  // What the renderer reads each frame is resolved at load; what the file leaves out keeps its
  // default (an unset _Color2 is the sky's _Color1).
  EXPECT_EQ(m->Drawn().color1, glm::vec4(0.1f, 0.2f, 0.3f, 0.0f));
  EXPECT_EQ(m->Drawn().exponent, 2.5f);
  EXPECT_EQ(m->Drawn().specular, 0.4f);
  EXPECT_FALSE(m->Drawn().color2.has_value());
  EXPECT_EQ(m->Drawn().intensity, 1.0f);
  // Set later, by name (a track's sky, a tint): the typed field follows; a copy keeps it.
  m->SetColor("_Color2", glm::vec4(0.5f));
  m->SetFloat("_Specular", 0.0f);
  EXPECT_EQ(m->Clone()->Drawn().color2, glm::vec4(0.5f));
  EXPECT_EQ(m->Clone()->Drawn().specular, 0.0f);
  // Loaded once per path and shared.
  EXPECT_EQ(eng::Assets::Load<eng::Material>("materials/track.json", error), m);
  // Pixels wait for the first draw and come out bottom row first (v = 0 at the bottom).
  const auto& px = m->texture->Pixels();
  ASSERT_EQ(px.size(), 16u);
  EXPECT_EQ(px[2], 255) << "first pixel is the file's bottom-left (blue)";
  EXPECT_EQ(px[0], 0);
}

TEST_F(AssetFiles, BadMaterialFilesAreRefusedWithTheKeyAndReason) {
  struct Case {
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {R"({"colour": [1, 1, 1]})", "\"colour\": unknown key"},
      {R"({"color": "red"})", "\"color\": expected a colour"},
      {R"({"lit": 1})", "\"lit\""},
      {R"({"tiling": [1]})", "\"tiling\""},
      {R"({"texture": "textures/missing.png"})", "\"texture\": texture 'textures/missing.png' not found"},
      {R"({"texture": "materials/bad.json"})", "not a readable image"},
      {R"({"_Color1": true})", "\"_Color1\""},
      {R"([1, 2])", "expected a JSON object"},
      {R"({"color": [1, 1, 1],})", ":1:21: malformed JSON"},
      {R"({"_Exponent": 1e999})", ":1:15: number out of range: 1e999"},
      {"{\n  \"_Exponent\": 1e39}", ":2:16 (/_Exponent): \"_Exponent\": number out of range"},
  };
  for (const Case& c : cases) {
    Write("materials/bad.json", c.text);
    eng::Assets::Clear();
    std::string error;
    EXPECT_EQ(eng::Assets::Load<eng::Material>("materials/bad.json", error), nullptr) << c.text;
    EXPECT_NE(error.find("materials/bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << "for " << c.text << " got: " << error;
  }
}

TEST_F(AssetFiles, SceneWiresRenderersAndRefusesUnknownShapes) {
  Write("materials/m.json", R"({"color": [1, 0, 0]})");
  const std::string good = R"({"name": "T", "objects": [
    {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 45, "clearFlags": "SolidColor"}]},
    {"name": "Sky", "components": [{"type": "SkyBox", "material": "materials/m.json"}]},
    {"name": "Cylinder", "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "segments": 96,
                                          "material": "materials/m.json"}]},
    {"name": "Fx", "active": false, "components": [{"type": "ParticleEffect", "count": 7, "lifetime": [0.2, 0.4]}]}]})";
  eng::LoadError err;
  auto plan = eng::CompileScene(good, "T.json", err);
  ASSERT_NE(plan, nullptr) << err.Message();
  {
    eng::Scene scene("T");
    eng::Scene::SetCurrent(&scene);
    scene.Build(plan->objects, nullptr, false);
    auto* r = scene.Find("Cylinder")->GetComponent<eng::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, eng::MeshShape::Cylinder);
    EXPECT_EQ(r->GetMesh().vertices.size(), eng::Mesh::Build(eng::MeshShape::Cylinder, {96}).vertices.size());
    ASSERT_NE(r->SharedMaterial(), nullptr);
    EXPECT_EQ(r->SharedMaterial()->color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(&eng::Sky::GetMaterial(), r->SharedMaterial()) << "the SkyBox made its material the sky";
    ASSERT_NE(eng::Camera::Main(), nullptr);
    EXPECT_EQ(eng::Camera::Main()->fieldOfView, 45.0f);
    EXPECT_EQ(eng::Camera::Main()->clearFlags, eng::CameraClearFlags::SolidColor);
    auto* fx = scene.Find("Fx")->GetComponent<eng::ParticleEffect>();
    EXPECT_EQ(fx->count, 7);
    EXPECT_FALSE(fx->IsPlaying());
    eng::Scene::SetCurrent(nullptr);
  }
  eng::Sky::Reset();

  const std::string bad = R"({"name": "T", "objects": [
    {"name": "Cone", "components": [{"type": "MeshRenderer", "mesh": "Cone"}]}]})";
  EXPECT_EQ(eng::CompileScene(bad, "T.json", err), nullptr);
  EXPECT_NE(err.Message().find("mesh"), std::string::npos) << err.Message();
  EXPECT_NE(err.Message().find("Cone"), std::string::npos) << err.Message();
}

TEST(Material, InstanceIsMadeOnDemandAndDroppedWithANewMaterial) {
  eng::Scene scene("m");
  auto shared = std::make_shared<eng::Material>();
  shared->name = "road";
  eng::Object* a = scene.CreateObject("A");
  eng::Object* b = scene.CreateObject("B");
  auto* ra = a->AddComponent<eng::MeshRenderer>();
  auto* rb = b->AddComponent<eng::MeshRenderer>();
  ra->SetMaterial(shared);
  rb->SetMaterial(shared);
  EXPECT_EQ(ra->DrawnMaterial(), shared.get());

  eng::Material* inst = ra->MaterialInstance();
  EXPECT_NE(inst, shared.get());
  EXPECT_EQ(ra->MaterialInstance(), inst) << "one copy per renderer";
  inst->offset.y = 0.75f;
  EXPECT_EQ(ra->DrawnMaterial(), inst);
  EXPECT_EQ(shared->offset.y, 0.0f);
  EXPECT_EQ(rb->DrawnMaterial(), shared.get());

  // A new track material replaces the copy; the next instance copies the new material.
  auto other = std::make_shared<eng::Material>();
  other->color = {0, 1, 0, 1};
  ra->SetMaterial(other);
  EXPECT_EQ(ra->DrawnMaterial(), other.get());
  EXPECT_EQ(ra->MaterialInstance()->color, other->color);
  EXPECT_EQ(ra->MaterialInstance()->offset.y, 0.0f);
}

TEST(Sky, ColorsAreReadAndWrittenByName) {
  eng::Sky::Reset();
  EXPECT_TRUE(eng::Sky::GetMaterial().HasColor("_Color1"));
  const glm::vec4 c{49 / 255.0f, 51 / 255.0f, 60 / 255.0f, 0.0f};
  eng::Sky::SetColor("_Color1", c);
  EXPECT_EQ(eng::Sky::GetColor("_Color1"), c);
  EXPECT_EQ(eng::Sky::GetColor("_NoSuch"), glm::vec4(0.0f));
  // A scene's own sky material becomes the global one; the colour goes to it.
  auto m = std::make_shared<eng::Material>();
  eng::Sky::SetMaterial(m);
  eng::Sky::SetColor("_Color1", c);
  EXPECT_EQ(m->GetColor("_Color1"), c);
  eng::Sky::Reset();
  EXPECT_NE(&eng::Sky::GetMaterial(), m.get());
}

// --- Cameras ---

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Screen::SetSize(720, 1280);
    eng::Screen::SetResolution(0, 0, false);
    eng::Scene::SetCurrent(&scene_);
  }
  void TearDown() override { eng::Scene::SetCurrent(nullptr); }
  eng::Camera* Make(const char* name, glm::vec3 pos, glm::vec3 euler) {
    eng::Object* o = scene_.CreateObject(name);
    o->SetPosition(pos);
    o->SetEulerAngles(euler);
    return o->AddComponent<eng::Camera>();
  }
  eng::Scene scene_{"cam"};
};

TEST_F(CameraTest, CentreRayIsTheCameraForward) {
  const glm::vec3 poses[] = {{0, 0, 0}, {20, 0, 0}, {0, 90, 0}, {-35, 140, 10}, {10, -60, 0}};
  for (const glm::vec3& euler : poses) {
    eng::Camera* cam = Make("C", {1, 2, 3}, euler);
    for (bool ortho : {false, true}) {
      cam->orthographic = ortho;
      const eng::Ray r = cam->ScreenPointToRay({360.0f, 640.0f});
      ExpectVec(r.direction, cam->GetObject().Forward());
      ExpectVec(r.origin, cam->GetObject().Position() + cam->GetObject().Forward() * cam->nearClipPlane, 1e-3f);
    }
    scene_.DestroyImmediate(&cam->GetObject());
  }
}

TEST_F(CameraTest, RaysThroughScreenPointsHitWhatIsDrawnThere) {
  eng::Camera* cam = Make("C", {0, 3, -8}, {15, 0, 0});
  // Bottom-left origin: a point low on the screen looks down, one on the right looks right.
  const eng::Ray low = cam->ScreenPointToRay({360.0f, 100.0f});
  EXPECT_LT(low.direction.y, cam->GetObject().Forward().y);
  EXPECT_GT(cam->ScreenPointToRay({700.0f, 640.0f}).direction.x, 0.0f);
  for (glm::vec2 px : {glm::vec2{0, 0}, glm::vec2{720, 1280}, glm::vec2{123, 987}}) {
    for (bool ortho : {false, true}) {
      cam->orthographic = ortho;
      const eng::Ray r = cam->ScreenPointToRay(px);
      const glm::vec3 s = cam->WorldToScreenPoint(r.GetPoint(7.0f));
      EXPECT_NEAR(s.x, px.x, 0.05f);
      EXPECT_NEAR(s.y, px.y, 0.05f);
      if (ortho) ExpectVec(r.direction, cam->GetObject().Forward());
    }
  }
  // Vertical field of view: the top edge ray is fov/2 above the forward axis.
  cam->orthographic = false;
  const float angle = glm::degrees(std::acos(glm::dot(cam->ScreenPointToRay({360.0f, 1280.0f}).direction,
                                                      cam->GetObject().Forward())));
  EXPECT_NEAR(angle, cam->fieldOfView / 2.0f, 0.01f);
}

TEST_F(CameraTest, MainIsTheFlaggedCameraElseTheOneNamedMainCamera) {
  EXPECT_EQ(eng::Camera::Main(), nullptr);
  eng::Camera* other = Make("Other", {}, {});
  EXPECT_EQ(eng::Camera::Main(), nullptr) << "a camera that is neither flagged nor named is not main";
  eng::Camera* named = Make("Main Camera", {}, {});
  EXPECT_EQ(eng::Camera::Main(), named);
  other->main = true;
  EXPECT_EQ(eng::Camera::Main(), other);
  other->GetObject().SetActive(false);
  EXPECT_EQ(eng::Camera::Main(), named) << "a camera that is off does not count";
  eng::Scene elsewhere("elsewhere");
  EXPECT_EQ(eng::Camera::Main(elsewhere), nullptr);
}

// --- Particles ---

class Particles : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Time::Reset();
    eng::Scene::SetCurrent(&scene_);
    obj_ = scene_.CreateObject("Fx");
    obj_->SetActive(false);
    fx_ = obj_->AddComponent<eng::ParticleEffect>();
    fx_->count = 12;
    fx_->bursts = 3;
    fx_->interval = 0.25f;
    fx_->lifetime = {0.4f, 0.6f};
  }
  void TearDown() override {
    eng::Scene::SetCurrent(nullptr);
    eng::Time::Reset();
  }
  /// One frame of dt real seconds through the scene's update phase.
  void Frame(float dt) {
    eng::Time::BeginFrame(dt);
    scene_.RunStartsAndUpdates();
  }
  /// Frames of 1/60 s until the effect stops; the game time it took.
  double RunOut(int maxFrames = 10000) {
    const double start = eng::Time::GameTime();
    for (int i = 0; i < maxFrames && fx_->IsPlaying(); ++i) Frame(1.0f / 60.0f);
    return eng::Time::GameTime() - start;
  }
  eng::Scene scene_{"fx"};
  eng::Object* obj_ = nullptr;
  eng::ParticleEffect* fx_ = nullptr;
};

TEST_F(Particles, BurstsPlayForTheirDurationOfGameTime) {
  EXPECT_FLOAT_EQ(fx_->Duration(), 2 * 0.25f + 0.6f);
  EXPECT_FALSE(fx_->IsPlaying());
  obj_->SetActive(true);
  EXPECT_TRUE(fx_->IsPlaying());
  EXPECT_EQ(fx_->Particles().size(), 12u) << "the first burst leaves when the object comes on";
  for (int i = 0; i < 18; ++i) Frame(1.0f / 60.0f);
  EXPECT_EQ(fx_->Particles().size(), 24u) << "the second burst left at 0.25 s";
  const double took = RunOut() + 0.3;
  EXPECT_LE(took, fx_->Duration() + 1.0 / 60.0 + 1e-4);
  EXPECT_GT(took, 2 * 0.25 + 0.4 - 1e-4);
  EXPECT_TRUE(fx_->Particles().empty());
}

TEST_F(Particles, TimeScaleStretchesTheEffectInRealTime) {
  eng::Time::SetTimeScale(0.5f);
  Frame(1.0f / 60.0f);  // the new scale applies from this frame on
  obj_->SetActive(true);
  int frames = 0;
  while (fx_->IsPlaying() && frames < 1000) {
    Frame(1.0f / 60.0f);
    ++frames;
  }
  EXPECT_NEAR(frames / 60.0, 2.0 * fx_->Duration(), 0.15);
  eng::Time::SetTimeScale(1.0f);
}

TEST_F(Particles, SwitchingOnAgainStartsOverAndLoopKeepsGoing) {
  obj_->SetActive(true);
  for (int i = 0; i < 36; ++i) Frame(1.0f / 60.0f);
  ASSERT_GT(fx_->Elapsed(), 0.5f);
  obj_->SetActive(false);
  EXPECT_TRUE(fx_->Particles().empty());
  obj_->SetActive(true);
  EXPECT_FLOAT_EQ(fx_->Elapsed(), 0.0f);
  EXPECT_EQ(fx_->Particles().size(), 12u);

  fx_->loop = true;
  for (int i = 0; i < 300; ++i) Frame(1.0f / 60.0f);
  EXPECT_TRUE(fx_->IsPlaying());
  EXPECT_FALSE(fx_->Particles().empty());
  EXPECT_LT(fx_->Elapsed(), fx_->Duration());
}

TEST_F(Particles, FlyOutInsideTheConeAndFall) {
  fx_->bursts = 1;
  fx_->count = 200;
  fx_->direction = {0, 1, 0};
  fx_->spread = 30.0f;
  fx_->speed = {2.0f, 2.0f};
  fx_->gravity = {0, -10, 0};
  obj_->SetPosition({5, 1, 0});
  obj_->SetActive(true);
  for (const auto& p : fx_->Particles()) {
    ExpectVec(p.position, {5, 1, 0});
    EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
    EXPECT_GE(p.velocity.y / 2.0f, std::cos(glm::radians(30.0f)) - 1e-4f);
  }
  fx_->Step(0.3f);
  ASSERT_EQ(fx_->Particles().size(), 200u);
  for (const auto& p : fx_->Particles()) {
    EXPECT_GE(p.velocity.y, 2.0f * std::cos(glm::radians(30.0f)) - 3.0f - 1e-4f);
    EXPECT_LE(p.velocity.y, 2.0f - 3.0f + 1e-4f);
  }
}

// --- Letterboxing ---

TEST(Letterbox, FitsTheTargetsAspectInTheMiddle) {
  struct Case {
    int ow, oh, tw, th;
    eng::PixelRect expect;
  };
  const Case cases[] = {
      {720, 1280, 720, 1280, {0, 0, 720, 1280}},   // same size
      {360, 640, 720, 1280, {0, 0, 360, 640}},     // same aspect, scaled down
      {1000, 1280, 720, 1280, {140, 0, 720, 1280}}, // wider window: bars left and right
      {720, 1600, 720, 1280, {0, 160, 720, 1280}},  // taller window: bars top and bottom
      {1920, 1080, 622, 1280, {698, 0, 524, 1080}}, // full screen on a landscape desktop
      {0, 0, 720, 1280, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::Letterbox(c.ow, c.oh, c.tw, c.th), c.expect) << c.ow << "x" << c.oh;
}

// --- Shader warm-up ---

// The logo frame compiles only the mesh variants it is told the frames use; a material of the
// game drawn with another would compile mid-run (a stall of tens of milliseconds).
TEST(MeshWarmUp, EveryMaterialOfTheGameAndItsFinsAreWarmed) {
  namespace rd = eng::render_detail;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(SPINDREL_SOURCE_ASSETS) / "materials")) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    std::ifstream in(entry.path());
    const nlohmann::json j = nlohmann::json::parse(in);
    const bool lit = j.value("lit", true), transparent = j.value("transparent", false);
    const int variant = rd::MeshVariant(j.contains("texture"), lit ? j.value("_Specular", 0.0f) : 0.0f);
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(rd::WarmedMeshVariant(variant, transparent)) << name;
    if (!transparent) {
      EXPECT_TRUE(rd::WarmedMeshVariant(variant | rd::kEdge, true)) << name << " (its outline fins)";
    }
  }
  EXPECT_GT(files, 0) << "no materials found";
}

// --- Frame pacing ---

TEST(FramePacing, LateFramesStartAtOnceAndOthersKeepTheGrid) {
  using Clock = std::chrono::steady_clock;
  using ms = std::chrono::milliseconds;
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  const Clock::duration period = ms(16);
  struct Case {
    const char* what;
    Clock::time_point last, now, expect;
  };
  const Case cases[] = {
      {"first frame is due at once", Clock::time_point{}, t0, t0},
      {"early frame waits for the grid's tick", t0, t0 + ms(5), t0 + period},
      {"overshoot of the last sleep does not add up", t0, t0 + ms(1), t0 + period},
      {"a frame just past its tick starts now", t0, t0 + ms(17), t0 + ms(17)},
      {"after a long stall the grid restarts", t0, t0 + ms(500), t0 + ms(500)},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::NextFrameTick(c.last, c.now, period), c.expect) << c.what;
}

// Frames as the loop sees them (start to start, before any sleep of its own), judged at 60 fps:
// the state after the last frame and the frame (from 1) that last changed it, 0 for none.
TEST(FramePacing, TheSwapPacesTheLoopOnlyWhileFramesComeAPeriodApart) {
  using State = eng::SwapPacing::State;
  using us = std::chrono::microseconds;
  struct Run {
    int micros, frames;
  };
  struct Case {
    const char* what;
    bool swapIntervalTaken;
    std::vector<Run> frames;
    State expect;
    int changedAt;
  };
  const Case cases[] = {
      {"no swap interval: the loop always sleeps", false, {{16667, 20}, {5000, 20}}, State::Off, 0},
      {"a swap that returns at once is found on the fourth quick frame", true, {{9000, 10}}, State::DoesNotWait, 4},
      {"slow first frames, then quick ones, still found", true, {{120000, 3}, {10000, 8}}, State::DoesNotWait, 7},
      {"a window of frames a period apart trusts the swap", true, {{16667, 16}}, State::Waits, 16},
      {"frames longer than the period trust it too (nothing to sleep)", true, {{33000, 20}}, State::Waits, 16},
      {"jitter of a period that waits is not quick", true, {{15200, 1}, {18100, 1}, {15500, 1}, {17800, 1}, {16667, 30}},
       State::Waits, 16},
      {"after a long frame a waiting swap lets a few through", true,
       {{16667, 20}, {100000, 1}, {4000, 3}, {16667, 20}}, State::Waits, 16},
      {"trusted, then quick frames: back to the sleep", true, {{16667, 20}, {11000, 4}}, State::DoesNotWait, 24},
      {"four quick frames spread over a window are enough", true,
       {{16667, 16}, {9000, 1}, {16667, 3}, {9000, 1}, {16667, 3}, {9000, 1}, {16667, 3}, {9000, 1}, {16667, 5}},
       State::DoesNotWait, 29},
      {"quick frames further apart than a window are not", true,
       {{16667, 16}, {9000, 1}, {16667, 15}, {9000, 1}, {16667, 15}, {9000, 1}, {16667, 15}, {9000, 1}, {16667, 15}},
       State::Waits, 16},
      {"no going back once the swap is found not to wait", true, {{9000, 4}, {16667, 40}}, State::DoesNotWait, 4},
      // Swaps that wait for a display faster than 60 Hz come too soon all the same.
      {"a 90 Hz display's swaps", true, {{11111, 30}}, State::DoesNotWait, 4},
      {"a 120 Hz display's swaps", true, {{8333, 30}}, State::DoesNotWait, 4},
  };
  const auto period = std::chrono::duration_cast<eng::SwapPacing::Duration>(us(16667));
  for (const Case& c : cases) {
    eng::SwapPacing pacing(c.swapIntervalTaken);
    int frame = 0, changedAt = 0;
    for (const Run& r : c.frames)
      for (int i = 0; i < r.frames; ++i) {
        ++frame;
        if (pacing.Observe(us(r.micros), period)) changedAt = frame;
      }
    EXPECT_EQ(pacing.state(), c.expect) << c.what;
    EXPECT_EQ(pacing.Sleeps(), c.expect == State::Off || c.expect == State::DoesNotWait) << c.what;
    EXPECT_EQ(changedAt, c.changedAt) << c.what;
  }
}

}  // namespace

// The game's own scene scale, fed frame working times a second at a time.
TEST(RenderScaleChooser, StepsDownWhenSlowBackWhenItDidNotHelpAndUpWithRoom) {
  using eng::RenderScale::Chooser;
  struct Second {
    double ms;    // every frame of the second takes this long
    float scale;  // the scale after it
  };
  struct Case {
    const char* what;
    std::vector<Second> seconds;
  };
  const Case cases[] = {
      {"steady and fast stays full", {{8, 1.0f}, {14, 1.0f}, {14.9, 1.0f}}},
      {"slow steps down, each step helping", {{20, 0.75f}, {16, 0.5f}, {9, 0.5f}}},
      {"room to spare steps back up", {{20, 0.75f}, {10, 0.75f}, {5, 1.0f}}},
      {"a step that did not help is taken back for good", {{20, 0.75f}, {19, 1.0f}, {20, 1.0f}, {20, 1.0f}}},
      {"the second step taken back keeps the first", {{20, 0.75f}, {16, 0.5f}, {15.5, 0.75f}, {16, 0.75f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chooser chooser;
    for (size_t i = 0; i < c.seconds.size(); ++i) {
      for (int f = 0; f < Chooser::kWindow; ++f) chooser.Add(c.seconds[i].ms);
      EXPECT_FLOAT_EQ(chooser.Scale(), c.seconds[i].scale) << "after second " << i + 1;
    }
  }
}

TEST(RenderScaleChoice, ThePlayersChoiceHoldsAndTheGameChoosesOnlyWhenAllowed) {
  namespace rs = eng::RenderScale;
  rs::SetAutomatic(false);
  rs::SetChoice(0.5f);
  EXPECT_FLOAT_EQ(rs::Current(), 0.5f);
  for (int f = 0; f < 600; ++f) rs::Observe(5.0);  // fast frames do not override the player
  EXPECT_FLOAT_EQ(rs::Current(), 0.5f);
  rs::SetChoice(0.0f);
  for (int f = 0; f < 600; ++f) rs::Observe(30.0);
  EXPECT_FLOAT_EQ(rs::Current(), 1.0f) << "off-screen runs draw at full scale";
  rs::SetAutomatic(true);
  for (int f = 0; f < rs::Chooser::kWindow; ++f) rs::Observe(30.0);
  EXPECT_FLOAT_EQ(rs::Current(), 0.75f);
  rs::SetChoice(5.0f);
  EXPECT_FLOAT_EQ(rs::Current(), 1.0f);
  rs::SetChoice(0.0f);
  rs::SetAutomatic(false);
}
