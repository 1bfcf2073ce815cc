// Headless behaviour of engine/render: textures, meshes and OBJ loading, materials, camera maths, the screen,
// captures without a window, the 2D draw list and overlays. No GL context is opened here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/core.h"
#include "engine/io/resources.h"
#include "engine/render/render.h"
#include "engine/render/shaders.h"

namespace engine {
namespace {

// The tolerance is absolute and applies to each component separately. A failure is reported at a
// line inside this helper, so callers that loop over cases add SCOPED_TRACE to show which case it
// came from.
void ExpectVec(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Wipes the folder before making it again, so a file left by an earlier run cannot satisfy a later
// exists or load check. Two tests that use the same name would delete each other's files, so each
// needs its own.
std::filesystem::path TempDir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("tidewing_render_" + std::string(name));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// ---------------------------------------------------------------------------------------------------------------
// Textures

TEST(Texture, PixelsAreAddressedFromTheBottomLeftAndClampedOutside) {
  // Valid coordinates are x 0..3 and y 0..2. That makes (3, 2) the top-right corner, while (-1, 0)
  // and (4, 2) each lie one step outside.
  auto t = Texture::Create(4, 3, Color(0, 0, 0, 1));
  t->SetPixel(0, 0, Color(1, 0, 0, 1));
  t->SetPixel(3, 2, Color(0, 1, 0, 1));
  t->SetPixel(-1, 0, Color(1, 1, 1, 1));  // ignored
  t->SetPixel(4, 2, Color(1, 1, 1, 1));   // ignored
  EXPECT_EQ(t->GetPixel32(0, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(t->pixels32()[0], (Color32{255, 0, 0, 255}));       // first row stored is the bottom row
  EXPECT_EQ(t->GetPixel32(-5, -5), (Color32{255, 0, 0, 255}));  // clamped read
  EXPECT_EQ(t->GetPixel32(99, 99), (Color32{0, 255, 0, 255}));
  // Shows that the two outside writes were dropped, not clamped or wrapped onto a neighbour. A
  // clamped write to (4, 2), for instance, would have turned (3, 2) white. Reads clamp, writes do
  // not.
  int white = 0;
  for (const Color32& p : t->pixels32()) white += p == Color32{255, 255, 255, 255};
  EXPECT_EQ(white, 0);
}

TEST(Texture, FromPixelsRejectsAWrongByteCount) {
  // 16 bytes fit exactly 2x2 RGBA pixels. A 2x3 texture would need 24, and a width of zero is
  // refused as well.
  std::vector<uint8_t> bytes(2 * 2 * 4, 7);
  LogCapture log;
  EXPECT_EQ(Texture::FromPixels(2, 3, bytes.data(), bytes.size()), nullptr);
  EXPECT_EQ(Texture::FromPixels(0, 2, bytes.data(), bytes.size()), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
  auto t = Texture::FromPixels(2, 2, bytes.data(), bytes.size());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetPixel32(1, 1), (Color32{7, 7, 7, 7}));
}

TEST(Texture, PngRoundTripKeepsPixelsAndOrientation) {
  auto t = Texture::Create(3, 2, Color(0, 0, 1, 1));
  t->SetPixel(0, 0, Color(1, 0, 0, 1));     // bottom-left
  t->SetPixel(2, 1, Color(0, 1, 0, 0.5f));  // top-right, half transparent
  auto dir = TempDir("png");
  // TempDir makes only the outer folder, so SavePng has to create "sub" itself. The check after it
  // makes sure that no .part file stays beside the finished one.
  ASSERT_TRUE(t->SavePng(dir / "sub" / "t.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "t.png.part"));
  auto back = Texture::LoadFile(dir / "sub" / "t.png");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width(), 3);
  ASSERT_EQ(back->height(), 2);
  // PNG stores its top row first while the texture keeps the bottom row first, so saving and
  // loading must both flip. A flip on one side only would move the red pixel to the top row and
  // fail here. Stored bytes are compared with stored bytes, so the rounding of the 0.5 alpha does
  // not matter.
  EXPECT_EQ(back->pixels32(), t->pixels32());
  // The name is the file name without folder or extension.
  EXPECT_EQ(back->name, "t");
}

}  // namespace
}  // namespace engine

// libstb's PNG writer's deflate, which its header keeps to the implementation.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace engine {
namespace {

// A one-bit grey PNG of all-zero rows: a few hundred bytes on disk for any size.
std::vector<uint8_t> BlackPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // PNG integers are big-endian, so the highest byte goes first: 8192 is 0x2000 and is written as
  // 00 00 20 00.
  auto u32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  // Appends one chunk to out: length, type, data, CRC. The length counts the data alone, but the
  // CRC covers type and data, which is why the two are joined in body first. Taking type to type +
  // 4 leaves out the string's terminating zero.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    u32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    uint32_t crc = 0xffffffffu;
    for (uint8_t b : body) {
      crc ^= b;
      // One bit of the reflected CRC-32 per step. 0u - (crc & 1u) is all ones when the low bit is
      // set and zero otherwise, so the polynomial is mixed in only for a set bit, without a
      // branch.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    out.insert(out.end(), body.begin(), body.end());
    // CRC-32 ends with an inversion of all bits; a decoder that checks the sum would reject the
    // chunk without it.
    u32(out, ~crc);
  };
  std::vector<uint8_t> header;
  u32(header, width);
  u32(header, height);
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1 bit, grey, deflate, no filter, no interlace
  chunk("IHDR", header);
  // Each row is one filter byte followed by the pixels packed eight to a byte, rounded up. A width
  // of 8192 gives 1024 + 1 = 1025 bytes, so 8192 rows take 8,396,800 bytes; a width of 4097 gives
  // 513 + 1 = 514. The zeros serve both as filter type none and as black pixels.
  std::vector<unsigned char> raw(static_cast<size_t>(height) * ((width + 7) / 8 + 1), 0);
  int packed = 0;
  // The compressor returns a heap block that the caller owns and puts its length in packed. The
  // block is copied into the IDAT chunk before it is freed.
  unsigned char* z = stbi_zlib_compress(raw.data(), static_cast<int>(raw.size()), &packed, 9);
  chunk("IDAT", std::vector<uint8_t>(z, z + packed));
  std::free(z);
  chunk("IEND", {});
  return out;
}

// An 8192 x 8192 image in a tiny file used to cost hundreds of megabytes before anything looked at its size.
TEST(Texture, ImagesLargerThanTheLimitAreRefusedBeforeDecoding) {
  std::vector<uint8_t> bomb = BlackPng(8192, 8192);
  // More than 8 MB of raw rows must pack into less than 256 KB. This confirms that the input
  // really is small, so the refusal below has to come from the dimensions in the header and not
  // from the byte count.
  EXPECT_LT(bomb.size(), 256u * 1024);
  LogCapture log;
  EXPECT_EQ(Texture::Decode(bomb.data(), bomb.size(), "bomb"), nullptr);
  EXPECT_EQ(log.Count("Texture: 'bomb' is refused: 8192x8192 pixels is larger than 4096x4096"), 1);
  // The refusal is the only line logged: no second message from a decoder follows it.
  EXPECT_EQ(log.Lines().size(), 1u);
  // One pixel too many on a single side is enough, even with a height of one row. The limit
  // applies to each side and not to the pixel total.
  std::vector<uint8_t> wide = BlackPng(Texture::kMaxDecodeSide + 1, 1);
  EXPECT_EQ(Texture::Decode(wide.data(), wide.size(), "wide"), nullptr);
  // A side exactly at the limit is still accepted.
  std::vector<uint8_t> edge = BlackPng(Texture::kMaxDecodeSide, 2);
  auto t = Texture::Decode(edge.data(), edge.size(), "edge");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), Texture::kMaxDecodeSide);
}

TEST(Texture, UnreadableDataGivesNullAndAnError) {
  LogCapture log;
  const uint8_t junk[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(Texture::Decode(junk, sizeof junk, "junk"), nullptr);
  EXPECT_EQ(Texture::Decode(nullptr, 0, "none"), nullptr);
  EXPECT_EQ(Texture::LoadFile("/nonexistent/x.png"), nullptr);
  // One error for each of the three calls. An empty buffer and a file that does not exist are
  // reported just like bytes that are no image.
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 3);
}

TEST(Texture, SetPixelsNeedsOneColourPerPixel) {
  auto t = Texture::Create(2, 2);
  LogCapture log;
  // Three colours for four pixels: the call is refused as a whole, and the texture keeps the
  // transparent black it was created with.
  t->SetPixels(std::vector<Color>(3, Color(1)));
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_EQ(t->GetPixel32(0, 0), (Color32{0, 0, 0, 0}));
  t->SetPixels(std::vector<Color>(4, Color(1)));
  EXPECT_EQ(t->GetPixel32(1, 1), (Color32{255, 255, 255, 255}));
  uint64_t v = t->version();
  // Apply raises the version even though no pixel was written since the last reading.
  t->Apply();
  EXPECT_GT(t->version(), v);
}

TEST(Texture, BilinearReadBlendsNeighboursAndWraps) {
  auto t = Texture::Create(2, 1);
  t->SetPixel(0, 0, Color(0, 0, 0, 1));
  t->SetPixel(1, 0, Color(1, 1, 1, 1));
  // In a texture two pixels wide the pixel centres lie at u = 0.25 and u = 0.75. So 0.5 is an even
  // mix of black and white, and 0.25 is pure black.
  EXPECT_NEAR(t->GetPixelBilinear(0.5f, 0.5f).r, 0.5f, 0.01f);
  EXPECT_NEAR(t->GetPixelBilinear(0.25f, 0.5f).r, 0.0f, 0.01f);
  EXPECT_NEAR(t->GetPixelBilinear(1.25f, 0.5f).r, 0.0f, 0.01f);  // repeats
  t->wrapMode = TextureWrapMode::Clamp;
  // With Clamp, 1.25 is held at the right edge and reads the white pixel. Under the repeating mode
  // above the same u came round to 0.25 and read black.
  EXPECT_NEAR(t->GetPixelBilinear(1.25f, 0.5f).r, 1.0f, 0.01f);
}

// ---------------------------------------------------------------------------------------------------------------
// Meshes

// Every triangle's clockwise front face must look the way its vertex normals point (outward).
void ExpectFrontFacesOutward(const Mesh& m) {
  const auto& v = m.vertices();
  const auto& n = m.normals();
  const auto& t = m.triangles();
  // An ASSERT in a helper leaves only the helper, so the calling test carries on after a failure
  // here. Every vertex needs a normal, because the loop below looks normals up with vertex
  // indices.
  ASSERT_EQ(n.size(), v.size());
  ASSERT_EQ(t.size() % 3, 0u);
  for (size_t i = 0; i < t.size(); i += 3) {
    // In the left-handed frame the cross product of a clockwise triangle's edges points at the
    // viewer. For (0,0,0), (0,1,0), (1,1,0) it is (0,1,0) x (1,1,0) = (0,0,-1), the side seen by a
    // camera that looks along +Z.
    Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    // The sum is not divided by three, since only the sign of the dot product counts. A triangle
    // without area gives zero and fails as well.
    Vector3 avg = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
    ASSERT_GT(glm::dot(face, avg), 0.0f) << m.name << " triangle " << i / 3;
  }
}

TEST(Mesh, PrimitivesFaceOutwardAndHaveTheirDocumentedSize) {
  struct Case {
    PrimitiveType type;
    Vector3 size;
  };
  for (const Case& c : {Case{PrimitiveType::Cube, {1, 1, 1}}, Case{PrimitiveType::Quad, {1, 1, 0}},
                        Case{PrimitiveType::Plane, {10, 0, 10}}, Case{PrimitiveType::Sphere, {1, 1, 1}}}) {
    auto m = Mesh::CreatePrimitive(c.type);
    SCOPED_TRACE(m->name);
    ExpectFrontFacesOutward(*m);
    // The size is the full extent, not half of it. The quad is flat in Z and the plane in Y, so
    // those components are expected to be zero.
    ExpectVec(m->bounds.size(), c.size, 1e-3f);
    ExpectVec(m->bounds.center, Vector3(0.0f));
    EXPECT_EQ(m->uv().size(), m->vertices().size());
  }
  // The quad faces -Z: a default camera (looking along +Z) sees its front.
  auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
  ExpectVec(quad->normals()[0], Vector3(0, 0, -1));
}

TEST(Mesh, RecalculateNormalsPointOutOfClockwiseFaces) {
  auto cube = Mesh::CreatePrimitive(PrimitiveType::Cube);
  Mesh copy(*cube);
  // Drops the normals that came with the copy, so that the comparison sees recalculated ones.
  copy.SetNormals({});
  copy.RecalculateNormals();
  for (size_t i = 0; i < copy.normals().size(); ++i) ExpectVec(copy.normals()[i], cube->normals()[i]);
  // A copied mesh gets an id of its own.
  EXPECT_NE(copy.id(), cube->id());
}

TEST(Mesh, TangentsFollowTheUDirection) {
  auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
  quad->RecalculateTangents();
  ASSERT_EQ(quad->tangents().size(), quad->vertices().size());
  // Only the direction in x, y and z is compared; the fourth component is dropped by the
  // conversion.
  for (const Vector4& t : quad->tangents()) ExpectVec(Vector3(t), Vector3(1, 0, 0));
}

TEST(Mesh, SettersBumpTheVersionAndClearEmptiesEverything) {
  Mesh m("m");
  uint64_t v0 = m.version();
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  m.SetTriangles({0, 1, 2});
  EXPECT_GT(m.version(), v0);
  // Nobody asked for the bounds: setting the vertices is enough to update them.
  ExpectVec(m.bounds.max(), Vector3(1, 1, 0));
  m.MarkDynamic();
  m.Clear();
  EXPECT_EQ(m.vertexCount(), 0);
  EXPECT_TRUE(m.triangles().empty());
  // Clear empties the geometry but leaves the dynamic flag and the name, so a mesh can be refilled
  // without being set up again.
  EXPECT_TRUE(m.isDynamic());
  EXPECT_EQ(m.name, "m");
}

TEST(Mesh, SwapsTradeBuffersWithTheCallerAndKeepTheirCapacity) {
  Mesh m("ribbon");
  std::vector<Vector3> v = {{0, 0, 0}, {2, 1, 0}, {1, 3, 0}};
  std::vector<int> t = {0, 1, 2};
  // The caller's vector goes in by reference and comes back holding the mesh's former buffer,
  // which is empty for a new mesh. The bounds follow the new vertices, as with SetVertices.
  m.SwapVertices(v);
  m.SwapTriangles(t);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(m.vertexCount(), 3);
  ExpectVec(m.bounds.max(), Vector3(2, 3, 0));
  // A rebuild: the mesh is cleared, the caller refills what it got back and trades again.
  const uint64_t before = m.version();
  m.Clear();
  v = {{5, 5, 5}};
  m.SwapVertices(v);
  EXPECT_GT(m.version(), before);
  // The list comes back empty because Clear ran before the trade. Without that call the three old
  // vertices would be handed back here.
  EXPECT_TRUE(v.empty());
  EXPECT_GE(v.capacity(), 3u);  // the first list came back with its room
  ExpectVec(m.bounds.max(), Vector3(5, 5, 5));
}

TEST(ObjLoader, ReadsColoursFacesAndIndexForms) {
  const char* obj =
      "# comment\n"
      "o Part\n"
      "v 0 0 0 1 0 0\n"
      "v 0 1 0 0 1 0\n"
      "v 1 1 0 0 0 1\n"
      "v 1 0 0 1 1 1\r\n"
      "vt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\n"
      "vn 0 0 -1\n"
      "f 1/1/1 2/2/1 3/3/1 4/4/1\n"  // a quad: two triangles
      "f -4//1 -2//1 -1//1\n";       // negative indices, no uv
  // A v line with six numbers holds a position and then a colour. Negative indices count back from
  // the last vertex read: with four vertices, -4, -2 and -1 mean 1, 3 and 4. One v line ends in
  // \r\n, which must parse like the others.
  auto m = Mesh::ParseObj(obj, "part");
  ASSERT_NE(m, nullptr);
  // Two triangles from the quad and one from the second face make nine indices.
  EXPECT_EQ(m->triangles().size(), 9u);
  EXPECT_EQ(m->vertices().size(), 7u);  // 4 with uv + 3 without (different corners)
  ASSERT_EQ(m->colors().size(), m->vertices().size());
  EXPECT_FLOAT_EQ(m->colors()[0].r, 1.0f);
  EXPECT_FLOAT_EQ(m->colors()[1].g, 1.0f);
  EXPECT_EQ(m->triangles()[0], 0);
  EXPECT_EQ(m->triangles()[1], 1);
  EXPECT_EQ(m->triangles()[2], 2);
  ExpectFrontFacesOutward(*m);  // the file's clockwise faces are kept as they are
}

TEST(ObjLoader, SharedCornersAreMergedAndMissingNormalsComputed) {
  auto m = Mesh::ParseObj("v 0 0 0\nv 0 1 0\nv 1 1 0\nv 1 0 0\nf 1 2 3\nf 1 3 4\n", "flat");
  ASSERT_NE(m, nullptr);
  // Corners 1 and 3 are used by both faces, so six face corners become four vertices. No colours
  // or uv are invented for a file that has none.
  EXPECT_EQ(m->vertices().size(), 4u);
  EXPECT_TRUE(m->colors().empty());
  EXPECT_TRUE(m->uv().empty());
  ASSERT_EQ(m->normals().size(), 4u);
  // The text has no vn line, so the normal is worked out from the winding. Both faces run
  // clockwise when seen from -Z, hence (0, 0, -1).
  ExpectVec(m->normals()[0], Vector3(0, 0, -1));
}

TEST(ObjLoader, BadInputIsRefusedWithOneErrorLine) {
  const char* cases[] = {
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",        // index past the end
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",        // OBJ indices start at 1
      "v 0 0 0\nv 1 0 0\nf 1 2\n",                   // two corners
      "v 0 0 x\n",                                   // bad number
      "v 0 0 0 1\n",                                 // a colour needs three channels
      "v 0 0 0\nv 1 0 0\nv 0 1 0\n",                 // no faces
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/5 2/5 3/5\n",  // uv index missing
      "",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // A new capture for each text keeps the count separate. One error is expected exactly: neither
    // silence nor a string of follow-up messages.
    LogCapture log;
    EXPECT_EQ(Mesh::ParseObj(text, "bad"), nullptr);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  }
}

TEST(ObjLoader, ResourcesLoadGeneratedModelsAndTextures) {
  // Generated assets are optional on a machine, so the test skips instead of failing when the
  // variable is not set or the island model cannot be loaded. Once the island is there, the
  // texture is required.
  if (!std::getenv("TIDEWING_ASSETS")) GTEST_SKIP() << "TIDEWING_ASSETS not set";
  render::RegisterResourceLoaders();
  auto island = Resources::Load<Mesh>("Models/Island_0");
  if (!island) GTEST_SKIP() << "assets not generated";
  EXPECT_GT(island->triangles().size(), 100u);
  EXPECT_EQ(island->colors().size(), island->vertices().size());
  ExpectFrontFacesOutward(*island);
  auto skin = Resources::Load<Texture>("PlaneTextures/Plane_0");
  ASSERT_NE(skin, nullptr);
  EXPECT_GT(skin->width(), 1);
  // Compares the pointers, not the pixels: a second load must hand out the same object.
  EXPECT_EQ(Resources::Load<Texture>("PlaneTextures/Plane_0"), skin);  // cached and shared
}

// ---------------------------------------------------------------------------------------------------------------
// Shaders and materials

TEST(Material, BuiltInShadersResolveByName) {
  for (const char* name : {"Unlit/Texture", "Unlit/Color", "Unlit/Transparent", "Lit", "Lit/Diffuse",
                           "Particles/Alpha Blended", "Particles/Additive", "Ocean"}) {
    EXPECT_NE(Shader::Find(name), nullptr) << name;
  }
  EXPECT_EQ(Shader::Find("Nope"), nullptr);
  // The render queue comes from the shader, so the shader's name alone decides whether a material
  // counts as opaque, transparent or additive.
  EXPECT_EQ(Shader::Find("Particles/Additive")->renderQueue(), RenderQueue::Additive);
  EXPECT_EQ(Shader::Find("Particles/Alpha Blended")->renderQueue(), RenderQueue::Transparent);
  EXPECT_EQ(Shader::Find("Unlit/Texture")->renderQueue(), RenderQueue::Opaque);
}

TEST(Material, UnknownShaderFallsBackToMagentaWithAnError) {
  LogCapture log;
  // An unknown shader name does not leave the material without a shader. It gets Unlit/Color in
  // magenta, which is easy to spot on screen, and one logged error.
  Material m("Legacy Shaders/Whatever");
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_EQ(m.shader()->name(), "Unlit/Color");
  EXPECT_EQ(m.color(), Color(1, 0, 1, 1));
}

TEST(Material, ParticleShadersKeepTheirColourInTintColor) {
  Material m("Particles/Additive");
  EXPECT_TRUE(m.HasProperty("_TintColor"));
  EXPECT_EQ(m.GetColor("_TintColor"), Color(0.5f, 0.5f, 0.5f, 0.5f));
  // SetColor takes no property name; for this shader the value goes to _TintColor. The check for
  // _Color below makes sure that no second, unused property appears.
  m.SetColor(Color(1, 0, 0, 0.25f));
  EXPECT_EQ(m.GetColor("_TintColor"), Color(1, 0, 0, 0.25f));
  EXPECT_FALSE(m.HasProperty("_Color"));
  // Reading a property that does not exist gives zero and does not fail.
  EXPECT_EQ(m.GetColor("_Missing"), Color(0.0f));
  EXPECT_EQ(m.GetFloat("_Missing"), 0.0f);
}

TEST(Material, CopiesAreIndependent) {
  auto tex = Texture::Create(1, 1);
  Material a("Lit");
  a.SetColor(Color(0.2f, 0.3f, 0.4f, 1.0f));
  a.SetMainTexture(tex);
  a.SetMainTextureOffset({0.5f, 0.0f});
  a.SetFloat("_Gloss", 3.0f);
  // The copy has its own id and its own property values but refers to the same texture object.
  // Changing b's colour afterwards must therefore leave a alone.
  Material b(a);
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(b.color(), a.color());
  EXPECT_EQ(b.mainTexture(), tex);
  EXPECT_EQ(b.GetFloat("_Gloss"), 3.0f);
  b.SetColor(Color(1.0f));
  EXPECT_EQ(a.color(), Color(0.2f, 0.3f, 0.4f, 1.0f));

  // "A new material with the shader of X, with all of X's properties".
  Material c(a.shader());
  // A material made from a shader alone starts without a's values; this call brings over colour,
  // texture and texture offset.
  c.CopyPropertiesFromMaterial(a);
  EXPECT_EQ(c.color(), a.color());
  EXPECT_EQ(c.mainTextureOffset(), Vector2(0.5f, 0.0f));
  EXPECT_EQ(c.GetTexture("_MainTex"), tex);
}

TEST(Material, RendererMaterialIsACopyOfTheSharedOne) {
  Engine engine;
  auto shared = Material::Create("Lit");
  GameObject& a = GameObject::Create("a");
  GameObject& b = GameObject::Create("b");
  auto& ra = a.AddComponent<MeshRenderer>();
  auto& rb = b.AddComponent<MeshRenderer>();
  ra.SetSharedMaterial(shared);
  rb.SetSharedMaterial(shared);
  // The first call to material() makes a private copy for this renderer, and later calls return
  // that same copy. Edits through it reach neither the shared material nor the other renderer,
  // while an edit to the shared material itself would affect both users of it.
  auto own = ra.material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(ra.material(), own);  // made once
  own->SetColor(Color(1, 1, 1, 0.3f));
  EXPECT_EQ(shared->color(), Color(1.0f));
  EXPECT_EQ(rb.sharedMaterial(), shared);
  rb.SetSharedMaterial(shared);
  EXPECT_EQ(rb.sharedMaterial(), shared);
}

// ---------------------------------------------------------------------------------------------------------------
// Camera maths (the engine frame is left-handed: +X right, +Y up, +Z forward)

class CameraMaths : public ::testing::Test {
 protected:
  // 200x100 gives an aspect of 2 and puts the screen centre at (100, 50), the numbers that the
  // tests below rely on.
  void SetUp() override { Screen::SetSimulatedDisplay(200, 100, 96.0f); }
  // The simulated display is static state that outlives the fixture, so it is put back for the
  // tests that run later.
  void TearDown() override { Screen::SetSimulatedDisplay(1280, 720, 96.0f); }
  Engine engine_;
};

TEST_F(CameraMaths, WorldPointsLandWhereALeftHandedViewerSeesThem) {
  GameObject& go = GameObject::Create("cam");
  auto& cam = go.AddComponent<Camera>();
  EXPECT_FLOAT_EQ(cam.aspect(), 2.0f);
  // The z of a screen point is the distance along the view in world units, here 10, and not a
  // depth value between 0 and 1.
  ExpectVec(cam.WorldToScreenPoint({0, 0, 10}), Vector3(100, 50, 10));
  Vector3 right = cam.WorldToScreenPoint({1, 0, 10});
  Vector3 up = cam.WorldToScreenPoint({0, 1, 10});
  EXPECT_GT(right.x, 100.0f);
  EXPECT_GT(up.y, 50.0f);
  // A turn of 90 degrees to the right looks along +X.
  go.transform().SetEulerAngles({0, 90, 0});
  ExpectVec(cam.WorldToScreenPoint({10, 0, 0}), Vector3(100, 50, 10));
  // While the camera looks along +X, its right-hand side is -Z, so a point at z = -1 lands right
  // of the centre.
  EXPECT_GT(cam.WorldToScreenPoint({10, 0, -1}).x, 100.0f);
}

TEST_F(CameraMaths, ScreenAndWorldPointsRoundTrip) {
  GameObject& go = GameObject::Create("cam");
  go.transform().SetPosition({3, 4, -5});
  go.transform().SetEulerAngles({30, 20, 0});
  auto& cam = go.AddComponent<Camera>();
  for (bool ortho : {false, true}) {
    cam.orthographic = ortho;
    // The third number is the distance from the camera. The points cover a corner of the screen,
    // its centre and an off-centre spot, and each is tried with both projections.
    for (Vector3 s : {Vector3(0, 0, 2), Vector3(100, 50, 10), Vector3(180, 20, 50)}) {
      Vector3 w = cam.ScreenToWorldPoint(s);
      ExpectVec(cam.WorldToScreenPoint(w), s, 2e-2f);
    }
  }
}

TEST_F(CameraMaths, RaysStartAtTheNearPlaneAndLookAlongTheView) {
  GameObject& go = GameObject::Create("cam");
  go.transform().SetEulerAngles({45, 0, 0});
  auto& cam = go.AddComponent<Camera>();
  render::Ray centre = cam.ScreenPointToRay({100, 50});
  ExpectVec(centre.direction, go.transform().forward());
  // The camera has only been turned, not moved from the world origin, so the length of the ray's
  // origin is its distance from the camera. This equals the near plane distance only for the
  // central ray; with perspective, rays nearer the edge start farther away.
  EXPECT_NEAR(glm::length(centre.origin), cam.nearClipPlane, 1e-3f);
  // x = 200 is the right-hand edge of the 200-pixel screen.
  render::Ray right = cam.ScreenPointToRay({200, 50});
  EXPECT_GT(right.direction.x, 0.1f);
  // The projected point of a hit lies under the cursor.
  Vector3 hit = right.GetPoint(20.0f);
  EXPECT_NEAR(cam.WorldToScreenPoint(hit).x, 200.0f, 0.05f);
}

TEST_F(CameraMaths, MainIsTheTaggedCameraAndAllCamerasRunByDepth) {
  GameObject& a = GameObject::Create("a");
  auto& ca = a.AddComponent<Camera>();
  ca.depth = 5;
  GameObject& b = GameObject::Create("b");
  b.tag = "MainCamera";
  auto& cb = b.AddComponent<Camera>();
  cb.depth = -1;
  GameObject& c = GameObject::Create("c");
  auto& cc = c.AddComponent<Camera>();
  cc.depth = 5;
  EXPECT_EQ(Camera::main(), &cb);
  // Lowest depth first: -1 comes before the two cameras at 5. Those two are tied and appear in the
  // order they were created.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&cb, &ca, &cc}));
  b.SetActive(false);
  // With the tagged camera inactive there is no main camera. The untagged ones are not used in its
  // place, though they stay in the list.
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras().size(), 2u);
  Destroy(a);
  // The list is read again only after a frame has run, by which time the destroyed camera must be
  // gone.
  engine_.Frame();
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&cc}));
}

TEST_F(CameraMaths, ViewportRectSetsThePixelArea) {
  auto& cam = GameObject::Create("cam").AddComponent<Camera>();
  // The rect is x, y, width and height as fractions of the screen. On 200x100 this is the right
  // half: it starts at x = 100 and is 100 by 100 pixels, so the aspect drops to 1. Screen points
  // still count from the corner of the whole screen, which puts the centre at 100 + 50 = 150.
  cam.rect = {0.5f, 0.0f, 0.5f, 1.0f};
  EXPECT_EQ(cam.pixelRect(), Vector4(100, 0, 100, 100));
  EXPECT_FLOAT_EQ(cam.aspect(), 1.0f);
  ExpectVec(cam.WorldToScreenPoint({0, 0, 10}), Vector3(150, 50, 10));
}

// ---------------------------------------------------------------------------------------------------------------
// Screen and captures without a window

class HeadlessScreen : public ::testing::Test {
 protected:
  void TearDown() override {
    // The display and the capture folder are both static settings, so they are reset here even if
    // a test stopped early at a failed ASSERT.
    Screen::SetSimulatedDisplay(1280, 720, 96.0f);
    ScreenCapture::SetFolder({});
  }
};

TEST_F(HeadlessScreen, SetResolutionChangesTheRenderSize) {
  Screen::SetSimulatedDisplay(1920, 1080, 401.0f);
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
  EXPECT_FLOAT_EQ(Screen::dpi(), 401.0f);
  Screen::SetResolution(1280, 720, true);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_TRUE(Screen::fullScreen());
  LogCapture log;
  // A zero or negative size logs one error per call and leaves the current size as it was.
  Screen::SetResolution(0, 720, false);
  Screen::SetResolution(-5, -5, false);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
  EXPECT_EQ(Screen::width(), 1280);
  // Goes back to the size of the display, 1920 wide, and not to some earlier resolution.
  Screen::ResetResolution();
  EXPECT_EQ(Screen::width(), 1920);
}

TEST_F(HeadlessScreen, WindowPointsFlipToABottomLeftOrigin) {
  Screen::SetSimulatedDisplay(200, 100, 96.0f);
  // Window y runs down from the top and screen y up from the bottom, so y becomes height - y: 75
  // turns into 100 - 75 = 25.
  EXPECT_EQ(Screen::WindowToScreenPoint(0, 0), Vector2(0, 100));
  EXPECT_EQ(Screen::WindowToScreenPoint(50, 75), Vector2(50, 25));
}

TEST_F(HeadlessScreen, ScreenshotFileAppearsAtTheEndOfTheFrameWithTheScreenSize) {
  Engine engine;
  Screen::SetSimulatedDisplay(64, 48, 96.0f);
  // Chosen to differ from the 64x48 display, so that the size of the picture shows which of the
  // two a capture uses.
  Screen::SetResolution(32, 20, false);
  auto dir = TempDir("capture");
  ScreenCapture::SetFolder(dir);

  // The request is made during the frame; the file is there once the frame has ended.
  struct Shooter : Component {
    // Starts as true so that the check after the frame passes only if Update really ran and found
    // no file.
    bool sawFile = true;
    void Update() override {
      ScreenCapture::CaptureScreenshot("shot.png");
      sawFile = std::filesystem::exists(ScreenCapture::folder() / "shot.png");
    }
  };
  auto& shooter = GameObject::Create("s").AddComponent<Shooter>();
  engine.Frame();
  EXPECT_FALSE(shooter.sawFile);
  auto png = Texture::LoadFile(dir / "shot.png");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), 32);
  EXPECT_EQ(png->height(), 20);
  // Without a window there is nothing to read back, and the picture is opaque black.
  EXPECT_EQ(png->GetPixel32(5, 5), (Color32{0, 0, 0, 255}));

  // This variant returns the picture straight away, without a frame having to end.
  auto frame = ScreenCapture::CaptureScreenshotAsTexture();
  EXPECT_EQ(frame->width(), 32);
  EXPECT_EQ(frame->height(), 20);
}

TEST_F(HeadlessScreen, UnwritableCaptureLogsAnError) {
  Engine engine;
  LogCapture log;
  // Directories cannot be created below /proc, so the write must fail. The error is looked for
  // after Frame, because the file is written at the end of the frame and not during the request.
  ScreenCapture::CaptureScreenshot("/proc/no/such/dir/shot.png");
  engine.Frame();
  EXPECT_GE(log.CountLevel(LogLevel::Error), 1);
}

// ---------------------------------------------------------------------------------------------------------------
// 2D lists and overlays

TEST(DrawList2D, RunsWithTheSameTextureAndScissorShareOneCommand) {
  render::DrawList2D list;
  auto font = Texture::Create(4, 4);
  auto icon = Texture::Create(4, 4);
  list.AddQuad(font, {0, 0}, {10, 10}, {0, 0}, {1, 1}, Color(1));
  list.AddQuad(font, {10, 0}, {20, 10}, {0, 0}, {1, 1}, Color(1));
  list.AddQuad(icon, {0, 0}, {5, 5}, {0, 0}, {1, 1}, Color(1));
  list.AddQuad(icon, {0, 0}, {5, 5}, {0, 0}, {1, 1}, Color(1), render::ScissorRect{0, 0, 3, 3});
  list.AddQuad(nullptr, {0, 0}, {5, 5}, {0, 0}, {1, 1}, Color(1), render::ScissorRect{0, 0, 3, 3});
  // Five quads give four commands. The two font quads merge into one with 2 x 6 = 12 indices;
  // after that a new texture, a new scissor and a missing texture each start another. The textures
  // are told apart as objects, since font and icon have the same size and content.
  ASSERT_EQ(list.commands().size(), 4u);
  EXPECT_EQ(list.commands()[0].indexCount, 12u);
  EXPECT_EQ(list.commands()[1].firstIndex, 12u);
  EXPECT_EQ(list.vertices().size(), 20u);
  EXPECT_EQ(list.indices()[6], 4u);  // the second quad's indices are offset to its own vertices
}

TEST(DrawList2D, OutOfRangeIndicesDropTheWholeCall) {
  render::DrawList2D list;
  render::Vertex2D v[3] = {};
  // Three vertices allow the indices 0 to 2, so 3 is out of range. The second list has valid
  // indices, but two of them do not make a triangle.
  const uint32_t bad[3] = {0, 1, 3};
  const uint32_t partial[2] = {0, 1};
  LogCapture log;
  list.AddTriangles(nullptr, v, 3, bad, 3);
  list.AddTriangles(nullptr, v, 3, partial, 2);
  EXPECT_TRUE(list.empty());
  // A refused call must not leave its vertices behind either.
  EXPECT_TRUE(list.vertices().empty());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
}

TEST(Overlays, RunInOrderEveryFrameEvenHeadless) {
  Engine engine;
  std::vector<std::string> calls;
  render::OverlayId late = render::AddOverlay(10, [&](render::OverlayContext& c) {
    calls.push_back("late");
    EXPECT_FALSE(c.hasGL);
    EXPECT_TRUE(c.drawList.empty());  // each overlay starts with an empty list
  });
  render::OverlayId early = 0;
  early = render::AddOverlay(-5, [&](render::OverlayContext& c) {
    calls.push_back("early");
    c.drawList.AddQuad(nullptr, {0, 0}, {1, 1}, {0, 0}, {1, 1}, Color(1));
    EXPECT_EQ(c.width, Screen::width());
  });
  engine.Frame();
  // The lower number runs first, even though that overlay was added second. Since early puts a
  // quad in its list before late runs, the empty list that late sees is a real check.
  EXPECT_EQ(calls, (std::vector<std::string>{"early", "late"}));
  render::RemoveOverlay(early);
  calls.clear();
  engine.Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
  render::RemoveOverlay(late);
}

TEST(Overlays, AnOverlayMayRemoveItselfWhileRunning) {
  Engine engine;
  int a = 0, b = 0;
  // Declared before the lambda and captured by reference, because AddOverlay returns the id only
  // after the lambda has been made. A copy would still hold 0 when the overlay runs.
  render::OverlayId self = 0;
  self = render::AddOverlay(0, [&](render::OverlayContext&) {
    ++a;
    render::RemoveOverlay(self);
  });
  render::AddOverlay(1, [&](render::OverlayContext&) { ++b; });
  engine.RunFrames(3);
  EXPECT_EQ(a, 1);
  // The second overlay must run in all three frames, including the first, in which its neighbour
  // was removed while the overlays were being run.
  EXPECT_EQ(b, 3);
}

// ---------------------------------------------------------------------------------------------------------------
// Render components as plain data

TEST(HeadlessComponents, ScenesWithRenderersCamerasAndLightsRunWithoutAWindow) {
  Engine engine;
  engine.RegisterScene("S", [] {
    GameObject& cam = GameObject::Create("cam");
    cam.AddComponent<Camera>();
    GameObject::Create("sun").AddComponent<Light>();
    render::CreatePrimitive(PrimitiveType::Cube, Color(1, 0, 0, 1));
    auto& ps = GameObject::Create("fx").AddComponent<ParticleSystem>();
    ps.material = Material::Create("Particles/Additive");
  });
  engine.LoadScene("S");
  // Enough frames for the particle system to have emitted something by the time its count is
  // checked.
  engine.RunFrames(30);
  EXPECT_FALSE(render::HasWindow());
  EXPECT_EQ(render::NativeWindow(), nullptr);
  auto* fx = engine.Find("fx")->GetComponent<ParticleSystem>();
  EXPECT_GT(fx->particleCount(), 0);  // still simulated
  GameObject* cube = engine.Find("Cube");
  ASSERT_NE(cube, nullptr);
  ExpectVec(cube->GetComponent<MeshRenderer>()->bounds().size(), Vector3(1.0f));
  EXPECT_EQ(render::GetFrameStats().drawCalls, 0);
  // Loading the same scene again covers taking down and rebuilding these components without a
  // window.
  engine.LoadScene("S");
  engine.RunFrames(2);
}

TEST(HeadlessComponents, AmbientLightIsAGlobalSetting) {
  // The ambient settings are shared by all tests in the process, so the old values are kept and
  // put back at the end.
  Color before = RenderSettings::ambientLight();
  float intensity = RenderSettings::ambientIntensity();
  RenderSettings::SetAmbientLight(Color(0.1f, 0.2f, 0.3f, 1.0f));
  RenderSettings::SetAmbientIntensity(2.5f);
  EXPECT_EQ(RenderSettings::ambientLight(), Color(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 2.5f);
  RenderSettings::SetAmbientLight(before);
  RenderSettings::SetAmbientIntensity(intensity);
}

// The built-in fragment shaders take every value as an input and read no uniform but their texture: llvmpipe
// loads a uniform in a fragment shader lane by lane, which had made the sea's pixels about a third dearer.
TEST(BuiltInShaders, FragmentStagesDeclareNoUniformButTheirTexture) {
  for (bool gles : {false, true}) {
    std::vector<std::string> sources{render::detail::UiFragmentSource(gles)};
    // Count closes the enumeration, so a kind added before it is checked without a change here.
    for (int k = 0; k < static_cast<int>(render::detail::ShaderKind::Count); ++k)
      sources.push_back(render::detail::MeshFragmentSource(static_cast<render::detail::ShaderKind>(k), gles));
    for (size_t i = 0; i < sources.size(); ++i) {
      std::istringstream src(sources[i]);
      for (std::string line; std::getline(src, line);) {
        // rfind with position 0 tests for a prefix. Only lines that begin with the word uniform
        // are looked at, and each of those must go on to declare a sampler2D.
        if (line.rfind("uniform ", 0) != 0) continue;
        EXPECT_EQ(line.rfind("uniform sampler2D ", 0), 0u) << "source " << i << " (gles " << gles << "): " << line;
      }
    }
  }
}

}  // namespace
}  // namespace engine
