/*
 * Holds a mesh's vertex arrays and triangle indices, derives bounds, normals and tangents from
 * them, and builds meshes from formulas or OBJ text. The generators and the parser fill local
 * vectors and hand them over through the Set functions, positions first. Each change to the arrays
 * ends in Touch, and the destructor releases the GPU slot. The attribute arrays run parallel to
 * the positions, but the setters do not compare lengths, so code that reads several together has
 * to check, as RecalculateTangents does.
 */
#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
std::atomic<uint64_t> gNextMeshId{1};

// Appends triangle a, b, c ordered so that its front (clockwise) face looks along `outward`.
void AddTri(std::vector<int>& tris, const std::vector<Vector3>& v, int a, int b, int c,
            const Vector3& outward) {
  // In this left-handed frame the cross product of a clockwise triangle points towards its viewer.
  // (0,0,0), (0,0,1), (1,0,0) gives (0,1,0), so with `outward` up the order is kept; if the
  // product points the other way, swapping b and c turns the face round.
  Vector3 n = glm::cross(v[b] - v[a], v[c] - v[a]);
  if (glm::dot(n, outward) < 0.0f) std::swap(b, c);
  tris.insert(tris.end(), {a, b, c});
}
}  // namespace

uint64_t Mesh::NextId() {
  return gNextMeshId++;
}

// The GPU slot and generation are left out: the destructor releases them, so two meshes must not
// hold the same pair. The copy also gets its own id.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      bounds(other.bounds),
      vertices_(other.vertices_),
      normals_(other.normals_),
      tangents_(other.tangents_),
      uv_(other.uv_),
      colors_(other.colors_),
      triangles_(other.triangles_),
      dynamic_(other.dynamic_),
      id_(NextId()) {}

Mesh::~Mesh() {
  render::detail::ReleaseGpuMesh(gpuSlot_, gpuGeneration_);
}

void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
  Touch();
}
void Mesh::SetNormals(std::vector<Vector3> n) {
  normals_ = std::move(n);
  Touch();
}
void Mesh::SetTangents(std::vector<Vector4> t) {
  tangents_ = std::move(t);
  Touch();
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  Touch();
}
void Mesh::SetColors(std::vector<Color> c) {
  colors_ = std::move(c);
  Touch();
}
void Mesh::SetTriangles(std::vector<int> t) {
  triangles_ = std::move(t);
  Touch();
}

// The caller's vector receives the old contents, so a mesh rebuilt often can pass two buffers to
// and fro and reuse their memory.
void Mesh::SwapVertices(std::vector<Vector3>& v) {
  vertices_.swap(v);
  RecalculateBounds();
  Touch();
}
void Mesh::SwapUVs(std::vector<Vector2>& uv) {
  uv_.swap(uv);
  Touch();
}
void Mesh::SwapColors(std::vector<Color>& c) {
  colors_.swap(c);
  Touch();
}
void Mesh::SwapTriangles(std::vector<int>& t) {
  triangles_.swap(t);
  Touch();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
  bounds = {};
  Touch();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds = {};
    return;
  }
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const Vector3& p : vertices_) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3(0.0f));
  const size_t count = vertices_.size();
  // Written as i + 2 < size because size() - 2 would wrap around for an empty list. Leftover
  // indices are ignored: 7 indices make two triangles.
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    // A negative index turns into a huge size_t, so the one test against `count` catches both
    // ends.
    auto a = static_cast<size_t>(triangles_[i]), b = static_cast<size_t>(triangles_[i + 1]),
         c = static_cast<size_t>(triangles_[i + 2]);
    if (a >= count || b >= count || c >= count) continue;
    // The cross product's length is twice the area: larger triangles weigh more.
    Vector3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (Vector3& v : n) v = math::Normalized(v);
  normals_ = std::move(n);
  Touch();
}

void Mesh::RecalculateTangents() {
  const size_t count = vertices_.size();
  if (uv_.size() != count || normals_.size() != count) {
    Log::Warning("Mesh::RecalculateTangents: '{}' needs normals and texture coordinates", name);
    return;
  }
  std::vector<Vector3> s(count, Vector3(0.0f)), t(count, Vector3(0.0f));
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    auto a = static_cast<size_t>(triangles_[i]), b = static_cast<size_t>(triangles_[i + 1]),
         c = static_cast<size_t>(triangles_[i + 2]);
    if (a >= count || b >= count || c >= count) continue;
    Vector3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
    Vector2 d1 = uv_[b] - uv_[a], d2 = uv_[c] - uv_[a];
    // Solves for the directions in which u and v grow across the triangle. With e1 = (1,0,0), e2 =
    // (0,0,1), d1 = (1,0) and d2 = (0,1), det is 1, sd is e1 and td is e2.
    float det = d1.x * d2.y - d2.x * d1.y;
    // Texture coordinates that span no area have no such directions; r = 0 makes the triangle add
    // nothing instead of dividing by zero.
    float r = std::fabs(det) < 1e-12f ? 0.0f : 1.0f / det;
    Vector3 sd = (e1 * d2.y - e2 * d1.y) * r, td = (e2 * d1.x - e1 * d2.x) * r;
    for (size_t k : {a, b, c}) {
      s[k] += sd;
      t[k] += td;
    }
  }
  tangents_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const Vector3& nn = normals_[i];
    Vector3 tan = math::Normalized(s[i] - nn * glm::dot(nn, s[i]));
    // w records the handedness, so that cross(normal, tangent) x w points the way v grows. For
    // normal (0,1,0), tangent (1,0,0) and v along +Z the cross product is (0,0,-1), so w is -1.
    float w = glm::dot(glm::cross(nn, tan), t[i]) >= 0.0f ? 1.0f : -1.0f;
    tangents_[i] = Vector4(tan, w);
  }
  Touch();
}

// ---------------------------------------------------------------------------------------------------------------
// Primitives

std::shared_ptr<Mesh> Mesh::CreateGrid(float size, int cells) {
  // At least one cell avoids a division by zero below; 1024 cells give 1025 x 1025 = 1,050,625
  // vertices, well within int.
  cells = std::clamp(cells, 1, 1024);
  auto m = std::make_shared<Mesh>("Grid");
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<Vector2> uv;
  std::vector<int> tris;
  const int row = cells + 1;
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x) {
      float u = static_cast<float>(x) / cells, w = static_cast<float>(z) / cells;
      v.emplace_back((u - 0.5f) * size, 0.0f, (w - 0.5f) * size);
      n.emplace_back(0.0f, 1.0f, 0.0f);
      uv.emplace_back(u, w);
    }
  }
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      // i + 1 is the next corner along +X and i + row the next along +Z. For 10 cells row is 11,
      // so the cell at x = 0, z = 1 has corners 11, 12, 22 and 23.
      int i = z * row + x;
      AddTri(tris, v, i, i + row, i + 1, Vector3(0, 1, 0));
      AddTri(tris, v, i + 1, i + row, i + row + 1, Vector3(0, 1, 0));
    }
  }
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetUVs(std::move(uv));
  m->SetTriangles(std::move(tris));
  return m;
}

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> tris;
  // Adds a square with four vertices of its own, so neighbouring cube faces keep separate normals
  // and sharp edges. `half` is both the distance from the origin and half the side: the front face
  // starts at (-0.5, -0.5, -0.5).
  auto face = [&](const Vector3& normal, const Vector3& right, const Vector3& up, float half) {
    int base = static_cast<int>(v.size());
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Vector2& c : corners) {
      v.push_back(normal * half + right * ((c.x - 0.5f) * 2.0f * half) + up * ((c.y - 0.5f) * 2.0f * half));
      n.push_back(normal);
      uv.push_back(c);
    }
    AddTri(tris, v, base, base + 1, base + 2, normal);
    AddTri(tris, v, base, base + 2, base + 3, normal);
  };
  std::string name;
  switch (type) {
    case PrimitiveType::Cube: {
      name = "Cube";
      // Each face seen from outside: right and up as a viewer in front of it sees them (left-handed frame).
      face({0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 0.5f);   // front (faces a default camera)
      face({0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, 0.5f);   // back
      face({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.5f);    // right
      face({-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0.5f);  // left
      face({0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0.5f);    // top
      face({0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 0.5f);  // bottom
      break;
    }
    case PrimitiveType::Quad: {
      name = "Quad";
      face({0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 0.5f);
      // `face` put the square at z = -0.5; moving all four corners by the same amount leaves the
      // winding and normals valid.
      for (Vector3& p : v) p.z = 0.0f;
      break;
    }
    case PrimitiveType::Plane: {
      auto m = CreateGrid(10.0f, 10);
      m->name = "Plane";
      return m;
    }
    case PrimitiveType::Sphere: {
      name = "Sphere";
      const int rings = 16, segments = 24;
      // Both loops include their last value. Segment 24 repeats the place of segment 0 with u = 1
      // instead of 0, so the texture does not run backwards across the seam. That makes 17 x 25 =
      // 425 vertices.
      for (int r = 0; r <= rings; ++r) {
        float phi = math::kPi * r / rings;  // from the top
        for (int s = 0; s <= segments; ++s) {
          float theta = 2.0f * math::kPi * s / segments;
          Vector3 d(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
          v.push_back(d * 0.5f);
          n.push_back(d);
          uv.emplace_back(static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings);
        }
      }
      const int row = segments + 1;
      for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
          int i = r * row + s;
          Vector3 out = n[i] + n[i + row + 1];
          // In the top ring i and i + 1 both lie on the pole, and in the bottom ring the two lower
          // corners do. Those triangles have no area and are skipped, leaving 720.
          if (r != 0) AddTri(tris, v, i, i + 1, i + row + 1, out);
          if (r != rings - 1) AddTri(tris, v, i, i + row + 1, i + row, out);
        }
      }
      break;
    }
  }
  auto m = std::make_shared<Mesh>(name);
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetUVs(std::move(uv));
  m->SetTriangles(std::move(tris));
  return m;
}

// ---------------------------------------------------------------------------------------------------------------
// OBJ

namespace {

// One face corner as 0-based position, texture coordinate and normal indices, with -1 for a part
// the face does not give.
struct ObjKey {
  int v, vt, vn;
  bool operator==(const ObjKey&) const = default;
};
struct ObjKeyHash {
  size_t operator()(const ObjKey& k) const {
    return (static_cast<size_t>(k.v) * 73856093u) ^ (static_cast<size_t>(k.vt) * 19349663u) ^
           (static_cast<size_t>(k.vn) * 83492791u);
  }
};

// A carriage return counts as space, so lines ending in CR LF parse like the others. True means
// something is left to read.
bool SkipSpace(std::string_view& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
  s.remove_prefix(i);
  return !s.empty();
}

bool ReadFloat(std::string_view& s, float& out) {
  if (!SkipSpace(s)) return false;
  // from_chars skips no spaces itself and accepts "inf" and "nan", hence the steps before and
  // after it.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec != std::errc()) return false;
  s.remove_prefix(static_cast<size_t>(r.ptr - s.data()));
  return std::isfinite(out);
}

// Does not skip spaces, so in "4/2/1" each number must follow its slash directly; reading stops at
// the next slash.
bool ReadInt(std::string_view& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec != std::errc()) return false;
  s.remove_prefix(static_cast<size_t>(r.ptr - s.data()));
  return true;
}

// Resolves a 1-based (or negative, counted from the end) OBJ index; -1 when out of range.
int ResolveIndex(int i, size_t count) {
  // With 8 entries, 1 gives 0, 8 and -1 give 7, and -8 gives 0; 0, 9 and -9 give -1.
  long long r = i > 0 ? i - 1LL : static_cast<long long>(count) + i;
  return (i == 0 || r < 0 || r >= static_cast<long long>(count)) ? -1 : static_cast<int>(r);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::ParseObj(std::string_view text, std::string_view name) {
  std::vector<Vector3> pos, nrm;
  std::vector<Color> col;
  std::vector<Vector2> tex;
  bool anyColour = false;

  std::vector<Vector3> outV, outN;
  std::vector<Vector2> outUV;
  std::vector<Color> outC;
  std::vector<int> tris;
  std::vector<int> corners;
  std::unordered_map<ObjKey, int, ObjKeyHash> lookup;
  bool anyNormal = false, anyUv = false, missingNormal = false;

  int lineNo = 0;
  auto fail = [&](std::string_view why) {
    Log::Error("Mesh: '{}' line {}: {}", name, lineNo, why);
    return nullptr;
  };

  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    if (!SkipSpace(line) || line[0] == '#') continue;
    size_t sp = line.find_first_of(" \t");
    std::string_view tag = line.substr(0, sp);
    line.remove_prefix(sp == std::string_view::npos ? line.size() : sp);
    if (tag == "v") {
      Vector3 p;
      if (!ReadFloat(line, p.x) || !ReadFloat(line, p.y) || !ReadFloat(line, p.z)) return fail("bad vertex");
      Color c(1.0f);
      std::string_view rest = line;
      if (ReadFloat(rest, c.r)) {
        if (!ReadFloat(rest, c.g) || !ReadFloat(rest, c.b)) return fail("bad vertex colour");
        anyColour = true;
      }
      pos.push_back(p);
      // Vertices without a colour push white, so `col` stays parallel to `pos` and one index
      // serves both.
      col.push_back(c);
    } else if (tag == "vt") {
      Vector2 t;
      if (!ReadFloat(line, t.x) || !ReadFloat(line, t.y)) return fail("bad texture coordinate");
      tex.push_back(t);
    } else if (tag == "vn") {
      Vector3 q;
      if (!ReadFloat(line, q.x) || !ReadFloat(line, q.y) || !ReadFloat(line, q.z)) return fail("bad normal");
      nrm.push_back(math::Normalized(q));
    } else if (tag == "f") {
      corners.clear();
      while (SkipSpace(line)) {
        ObjKey k{-1, -1, -1};
        int raw = 0;
        // Resolved against the positions read so far: a face can only name vertices above it, and
        // -1 is the latest one.
        if (!ReadInt(line, raw) || (k.v = ResolveIndex(raw, pos.size())) < 0)
          return fail("bad face vertex index");
        // The accepted forms are v, v/vt, v//vn and v/vt/vn.
        if (!line.empty() && line[0] == '/') {
          line.remove_prefix(1);
          if (!line.empty() && line[0] != '/') {
            if (!ReadInt(line, raw) || (k.vt = ResolveIndex(raw, tex.size())) < 0)
              return fail("bad face uv index");
          }
          if (!line.empty() && line[0] == '/') {
            line.remove_prefix(1);
            if (!ReadInt(line, raw) || (k.vn = ResolveIndex(raw, nrm.size())) < 0) {
              return fail("bad face normal index");
            }
          }
        }
        // OBJ indexes positions, texture coordinates and normals separately, while a mesh vertex
        // has one index for all, so each distinct triple becomes one vertex. A cube with 8
        // positions and 6 face normals gives 24; a repeated triple reuses its vertex.
        auto [it, added] = lookup.try_emplace(k, static_cast<int>(outV.size()));
        if (added) {
          outV.push_back(pos[static_cast<size_t>(k.v)]);
          outC.push_back(col[static_cast<size_t>(k.v)]);
          outUV.push_back(k.vt >= 0 ? tex[static_cast<size_t>(k.vt)] : Vector2(0.0f));
          outN.push_back(k.vn >= 0 ? nrm[static_cast<size_t>(k.vn)] : Vector3(0.0f));
          anyNormal |= k.vn >= 0;
          missingNormal |= k.vn < 0;
          anyUv |= k.vt >= 0;
        }
        corners.push_back(it->second);
      }
      if (corners.size() < 3) return fail("a face needs three corners");
      // Polygons as fans; the file's corner order (clockwise front faces) is kept.
      for (size_t i = 1; i + 1 < corners.size(); ++i)
        tris.insert(tris.end(), {corners[0], corners[i], corners[i + 1]});
    }
    // o, g, s, usemtl, mtllib: one mesh, one material; ignored.
  }
  if (tris.empty()) return fail("no faces");
  auto m = std::make_shared<Mesh>(std::string(name));
  m->SetVertices(std::move(outV));
  m->SetTriangles(std::move(tris));
  if (anyUv) m->SetUVs(std::move(outUV));
  if (anyColour) m->SetColors(std::move(outC));
  // A corner without a normal left a zero vector in outN, so a single one makes all normals be
  // computed instead. That needs the positions and triangles set above.
  if (anyNormal && !missingNormal) {
    m->SetNormals(std::move(outN));
  } else {
    m->RecalculateNormals();
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::LoadObj(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Mesh: cannot open '{}'", path.string());
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // The stem becomes the mesh name: "models/ship.obj" gives "ship".
  return ParseObj(ss.str(), path.stem().string());
}

}  // namespace engine
