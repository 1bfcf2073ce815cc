// Development viewer: renders an OBJ (optionally textured) from four directions into one PNG with a small
// software rasteriser. Faces are culled by their winding (clockwise on screen = front), so a wrongly wound
// face shows as a hole. Usage: assetgen_preview model.obj [skin.png] out.png
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace {

// Position plus a colour multiplier. White is the neutral value, so a vertex without its own
// colour leaves the texture and shading unchanged.
struct Vertex {
  glm::vec3 p, c{1.0f};
};
// Corner indices into the position, UV and normal lists. They stay 1-based as in the OBJ text, so
// each lookup subtracts 1.
struct Face {
  int v[3], t[3], n[3];
};

// Appends to the four lists line by line and skips unknown tags. False means only that the file
// could not be opened.
bool LoadObj(const std::string& path, std::vector<Vertex>& v, std::vector<glm::vec2>& vt,
             std::vector<glm::vec3>& vn, std::vector<Face>& faces) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      Vertex x;
      s >> x.p.x >> x.p.y >> x.p.z;
      // Colour after the position is optional. A missing or partial triple goes back to white, so
      // a half-read colour cannot tint the vertex.
      if (!(s >> x.c.r >> x.c.g >> x.c.b)) x.c = glm::vec3(1.0f);
      v.push_back(x);
    } else if (tag == "vt") {
      glm::vec2 t;
      s >> t.x >> t.y;
      vt.push_back(t);
    } else if (tag == "vn") {
      glm::vec3 n;
      s >> n.x >> n.y >> n.z;
      vn.push_back(n);
    } else if (tag == "f") {
      Face f{};
      // Only the first three corners are read, so faces must already be triangles, with each
      // corner in the full v/vt/vn form.
      for (int k = 0; k < 3; ++k) {
        std::string c;
        s >> c;
        std::sscanf(c.c_str(), "%d/%d/%d", &f.v[k], &f.t[k], &f.n[k]);
      }
      faces.push_back(f);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: assetgen_preview model.obj [texture.png] out.png\n");
    return 2;
  }
  std::vector<Vertex> verts;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec3> normals;
  std::vector<Face> faces;
  if (!LoadObj(argv[1], verts, uvs, normals, faces)) return 1;
  int tw = 0, th = 0, tc = 0;
  // Requesting 4 channels fixes the texel stride at 4 bytes whatever the file holds. A null
  // result, from no argument or a failed load, means vertex colours alone are drawn.
  unsigned char* tex = argc >= 4 ? stbi_load(argv[2], &tw, &th, &tc, 4) : nullptr;
  const char* out = argv[argc - 1];

  // The bounds start inverted so that the first vertex replaces both.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const Vertex& x : verts) {
    lo = glm::min(lo, x.p);
    hi = glm::max(hi, x.p);
  }
  glm::vec3 centre = (lo + hi) * 0.5f;
  // Half the box diagonal: no vertex lies further from the centre, so one scale fits every view
  // direction.
  float radius = glm::length(hi - lo) * 0.5f;

  const int kView = 400;
  const int kCols = 2, kRows = 2;
  std::vector<unsigned char> img(size_t(kView * kCols) * size_t(kView * kRows) * 3, 0);
  struct Cam {
    float yaw, pitch;
  };
  const Cam cams[4] = {{0.0f, 89.0f}, {90.0f, 0.0f}, {-35.0f, 30.0f}, {150.0f, -30.0f}};
  const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.8f, 0.45f));
  for (int ci = 0; ci < 4; ++ci) {
    float yaw = glm::radians(cams[ci].yaw), pitch = glm::radians(cams[ci].pitch);
    // Camera looks along d towards the model; yaw 0 pitch 89 looks straight down with the nose up on screen.
    glm::vec3 d(-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    if (ci == 1) d = glm::vec3(-1.0f, 0.0f, 0.0f);  // from the right side
    // Looking almost straight down, Y is nearly parallel to d and the cross product would be close
    // to zero, so Z takes over as the up reference.
    glm::vec3 worldUp = std::abs(d.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 r = glm::normalize(glm::cross(worldUp, d));
    // Already unit length, because d and r are perpendicular unit vectors.
    glm::vec3 u = glm::cross(d, r);
    // Depth is per view and indexed within the tile, while img is indexed across the whole sheet.
    // View 3, for example, starts at pixel (400, 400).
    std::vector<float> depth(size_t(kView * kView), 1e9f);
    int ox = (ci % kCols) * kView, oy = (ci / kCols) * kView;
    // The 1.05 leaves a margin: a point at the full radius lands about 190 pixels from the tile
    // centre, out of 200.
    float scale = kView * 0.5f / (radius * 1.05f);
    for (int y = 0; y < kView; ++y)
      for (int x = 0; x < kView; ++x) {
        unsigned char* px = &img[(size_t(oy + y) * size_t(kView * kCols) + size_t(ox + x)) * 3];
        px[0] = 40;
        px[1] = 56;
        px[2] = 72;
      }
    for (const Face& f : faces) {
      glm::vec2 s[3];
      float z[3];
      for (int k = 0; k < 3; ++k) {
        glm::vec3 p = verts[size_t(f.v[k] - 1)].p - centre;
        s[k] = glm::vec2(kView * 0.5f + glm::dot(p, r) * scale, kView * 0.5f - glm::dot(p, u) * scale);
        // Distance along the view direction, so smaller is nearer. The projection is orthographic,
        // which lets depth and UVs be interpolated linearly on screen.
        z[k] = glm::dot(p, d);
      }
      // Screen y points down here, so a clockwise face (seen with y up) has a positive area.
      float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
      // Also drops zero-area faces, which would divide by zero in the weights below.
      if (area <= 0.0f) continue;
      // Flat shading: the first corner's normal serves the whole face. With unit normals, shade
      // runs from 0.35 facing away to 1.0 facing the light.
      glm::vec3 n = normals[size_t(f.n[0] - 1)];
      float shade = 0.35f + 0.65f * std::max(0.0f, glm::dot(n, light));
      int x0 = std::max(0, int(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
      int x1 = std::min(kView - 1, int(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
      int y0 = std::max(0, int(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
      int y1 = std::min(kView - 1, int(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
          // Barycentric weights sampled at the pixel centre. Each is the signed area opposite its
          // corner over the full area, so w0 is 1 at s[0], and a negative weight means the pixel
          // is outside.
          float w0 = ((s[1].x - p.x) * (s[2].y - p.y) - (s[2].x - p.x) * (s[1].y - p.y)) / area;
          float w1 = ((s[2].x - p.x) * (s[0].y - p.y) - (s[0].x - p.x) * (s[2].y - p.y)) / area;
          float w2 = 1.0f - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          float zz = w0 * z[0] + w1 * z[1] + w2 * z[2];
          float& db = depth[size_t(y * kView + x)];
          if (zz >= db) continue;
          db = zz;
          glm::vec3 c = w0 * verts[size_t(f.v[0] - 1)].c + w1 * verts[size_t(f.v[1] - 1)].c +
                        w2 * verts[size_t(f.v[2] - 1)].c;
          if (tex) {
            glm::vec2 t =
                w0 * uvs[size_t(f.t[0] - 1)] + w1 * uvs[size_t(f.t[1] - 1)] + w2 * uvs[size_t(f.t[2] - 1)];
            int tx = std::clamp(int(t.x * float(tw)), 0, tw - 1);
            // V runs upwards but image rows start at the top, hence the flip. Clamping keeps the
            // edge valid: with a height of 64, v = 0 gives row 64, which becomes 63.
            int ty = std::clamp(int((1.0f - t.y) * float(th)), 0, th - 1);
            const unsigned char* texel = tex + (size_t(ty) * size_t(tw) + size_t(tx)) * 4;
            c *= glm::vec3(texel[0], texel[1], texel[2]) / 255.0f;
          }
          c *= shade;
          unsigned char* px = &img[(size_t(oy + y) * size_t(kView * kCols) + size_t(ox + x)) * 3];
          px[0] = (unsigned char)std::clamp(c.r * 255.0f, 0.0f, 255.0f);
          px[1] = (unsigned char)std::clamp(c.g * 255.0f, 0.0f, 255.0f);
          px[2] = (unsigned char)std::clamp(c.b * 255.0f, 0.0f, 255.0f);
        }
      }
    }
  }
  stbi_write_png(out, kView * kCols, kView * kRows, 3, img.data(), kView * kCols * 3);
  if (tex) stbi_image_free(tex);
  std::printf("%zu faces, bounds (%.3f %.3f %.3f)..(%.3f %.3f %.3f)\n", faces.size(), lo.x, lo.y, lo.z, hi.x,
              hi.y, hi.z);
  return 0;
}
