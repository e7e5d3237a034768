/*
 * Implements the MorphMesh grid operations: sized allocation, default and regular layouts,
 * refinement by midpoints, removal of inner rows and columns, scaling, extent and nearest-node
 * queries, and per-quad size and convexity checks. Node values are packed 16-bit x and y. The
 * helpers unpack them into signed integers before any subtraction so differences cannot wrap.
 * Operations that change the grid's shape build a separate mesh and move or swap it in only after
 * it is complete, so a refused or failed allocation leaves the caller's mesh unchanged.
 */
#include "tools/morph/morph_mesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

uint32_t Mid(uint32_t a, uint32_t b) {
  // Each coordinate is averaged and rounded down. For example, x values 3 and 6 give 4. A sum of
  // two 16-bit values cannot overflow 32 bits.
  return MakeNode((NodeX(a) + NodeX(b)) / 2, (NodeY(a) + NodeY(b)) / 2);
}

bool SizeAllowed(uint64_t w, uint64_t h) {
  // The parameters are 64-bit so w × h cannot wrap before it is compared. For example, 65535 ×
  // 65535 is far above MaxMeshNodes and is refused.
  return w >= 2 && h >= 2 && w <= 0xFFFF && h <= 0xFFFF && w * h <= MaxMeshNodes;
}

int64_t Cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) { return ux * vy - uy * vx; }

// One convexity half-test: the diagonal through a and b (seen from the corner o) separates p and q.
bool DiagonalSeparates(uint32_t p, uint32_t q, uint32_t o, uint32_t r) {
  const int64_t ox = NodeX(o), oy = NodeY(o);
  const int64_t rx = int64_t(NodeX(r)) - ox, ry = int64_t(NodeY(r)) - oy;
  // p and q are measured from o and crossed with o→r. Opposite signs put them on opposite sides of
  // the line. A zero s1 (p on the line) counts as separated.
  const int64_t s1 = Cross(int64_t(NodeX(p)) - ox, int64_t(NodeY(p)) - oy, rx, ry);
  const int64_t s2 = Cross(int64_t(NodeX(q)) - ox, int64_t(NodeY(q)) - oy, rx, ry);
  return s1 == 0 || (s1 >= 0) != (s2 >= 0);
}

uint32_t Chebyshev(uint32_t a, uint32_t b) {
  // The coordinates are cast to signed before subtracting, so a smaller minus a larger coordinate
  // gives a negative value instead of wrapping.
  const int32_t dx = std::abs(int32_t(NodeX(a)) - int32_t(NodeX(b)));
  const int32_t dy = std::abs(int32_t(NodeY(a)) - int32_t(NodeY(b)));
  return static_cast<uint32_t>(std::max(dx, dy));
}

}  // namespace

bool AllocMesh(MorphMesh& mesh, uint32_t w, uint32_t h) {
  if (!SizeAllowed(w, h)) return false;
  std::vector<uint32_t> nodes;
  // A failed allocation is caught here and the vector is swapped in only afterwards, so the mesh
  // keeps its old nodes and size on failure.
  try {
    nodes.assign(static_cast<size_t>(w) * h, 0u);
  } catch (const std::bad_alloc&) {
    return false;
  }
  mesh.Nodes.swap(nodes);
  mesh.W = w;
  mesh.H = h;
  return true;
}

void FreeMesh(MorphMesh& mesh) {
  mesh.Nodes.clear();
  // clear alone keeps the capacity. This call also gives the memory back.
  mesh.Nodes.shrink_to_fit();
  mesh.W = 0;
  mesh.H = 0;
}

bool SameMeshSize(const MorphMesh& a, const MorphMesh& b) { return a.W == b.W && a.H == b.H; }

void DefaultMesh(MorphMesh& mesh, uint32_t width, uint32_t height) {
  AllocMesh(mesh, 3, 3);
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j) {
      // (j × size) div 2 − j div 2: first, middle and last pixel (0 for an empty picture).
      const uint32_t x = j * width / 2, y = i * height / 2;
      // For width 100, j = 0, 1 and 2 give x = 0, 50 and 99.
      mesh.At(j, i) = MakeNode(x >= j / 2 ? x - j / 2 : 0, y >= i / 2 ? y - i / 2 : 0);
    }
}

void RegularGrid(MorphMesh& mesh, uint32_t width, uint32_t height) {
  if (mesh.Empty()) return;
  // These guard width − 1 and height − 1 against wrapping when the picture size is 0.
  const uint32_t lastX = width ? width - 1 : 0, lastY = height ? height - 1 : 0;
  for (uint32_t i = 0; i < mesh.H; ++i) {
    // The product is taken in 64 bits and clamped to the last pixel. For height 100 and H = 3 this
    // gives y = 0, 50 and 99 (100 clamped). Because the mesh is not empty, H − 1 is at least 1.
    const uint32_t y = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{height} * i / (mesh.H - 1), lastY));
    for (uint32_t j = 0; j < mesh.W; ++j) {
      const uint32_t x = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{width} * j / (mesh.W - 1), lastX));
      mesh.At(j, i) = MakeNode(x, y);
    }
  }
}

bool NewMesh(MorphMesh& mesh, uint32_t cellsX, uint32_t cellsY, uint32_t width, uint32_t height) {
  if (cellsX < 2 || cellsX > 2000 || cellsY < 2 || cellsY > 2000) return false;
  // Each cell must be at least two pixels wide and tall.
  if (width < 2 * cellsX || height < 2 * cellsY) return false;
  MorphMesh made;
  if (!AllocMesh(made, cellsX + 1, cellsY + 1)) return false;
  RegularGrid(made, width, height);
  mesh = std::move(made);
  return true;
}

bool NormaliseMesh(MorphMesh& mesh, const MorphMesh& other, uint32_t width, uint32_t height) {
  if (!SameMeshSize(mesh, other) || mesh.Empty()) {
    // AllocMesh zero-fills, and RegularGrid then sets every node. If other is empty, AllocMesh
    // refuses its size and false is returned.
    if (!AllocMesh(mesh, other.W, other.H)) return false;
  }
  RegularGrid(mesh, width, height);
  return true;
}

bool CopyMesh(const MorphMesh& mesh, uint32_t width, uint32_t height, MorphMesh& target, uint32_t targetWidth,
              uint32_t targetHeight) {
  if (mesh.Empty()) return false;
  if (width != targetWidth || height != targetHeight) {
    const MeshExtentXY e = MeshExtent(mesh);
    // When the picture sizes match, no extent check is made.
    if (e.MaxX >= targetWidth || e.MaxY >= targetHeight) return false;
  }
  target = mesh;
  return true;
}

bool DoubleDensity(MorphMesh& mesh) {
  if (mesh.Empty()) return false;
  MorphMesh d;
  // For example, 3 × 3 becomes 5 × 5. A mesh near the node limit is refused here and stays
  // unchanged.
  if (!AllocMesh(d, 2 * mesh.W - 1, 2 * mesh.H - 1)) return false;
  for (uint32_t i = 0; i < mesh.H; ++i) {
    for (uint32_t j = 0; j < mesh.W; ++j) {
      d.At(2 * j, 2 * i) = mesh.At(j, i);
      if (j + 1 < mesh.W) d.At(2 * j + 1, 2 * i) = Mid(mesh.At(j, i), mesh.At(j + 1, i));
    }
  }
  // Odd rows are filled only after every even row is complete, since each of their nodes is the
  // midpoint of the nodes above and below, including nodes that are themselves midpoints.
  for (uint32_t i = 1; i < d.H; i += 2)
    for (uint32_t j = 0; j < d.W; ++j) d.At(j, i) = Mid(d.At(j, i - 1), d.At(j, i + 1));
  mesh = std::move(d);
  return true;
}

bool InsertMeshRow(MorphMesh& mesh, uint32_t r) {
  if (mesh.Empty()) return false;
  // H is at least 2, so H − 2 cannot wrap. With H = 3 and r = 5, r becomes 1 and the new row lies
  // between old rows 1 and 2.
  if (r >= mesh.H - 1) r = mesh.H - 2;
  MorphMesh d;
  if (!AllocMesh(d, mesh.W, mesh.H + 1)) return false;
  for (uint32_t i = 0; i < d.H; ++i)
    for (uint32_t j = 0; j < d.W; ++j)
      d.At(j, i) = i <= r       ? mesh.At(j, i)
                   : i == r + 1 ? Mid(mesh.At(j, r), mesh.At(j, r + 1))
                                : mesh.At(j, i - 1);
  mesh = std::move(d);
  return true;
}

bool InsertMeshColumn(MorphMesh& mesh, uint32_t c) {
  if (mesh.Empty()) return false;
  if (c >= mesh.W - 1) c = mesh.W - 2;
  MorphMesh d;
  if (!AllocMesh(d, mesh.W + 1, mesh.H)) return false;
  for (uint32_t i = 0; i < d.H; ++i)
    for (uint32_t j = 0; j < d.W; ++j)
      d.At(j, i) = j <= c       ? mesh.At(j, i)
                   : j == c + 1 ? Mid(mesh.At(c, i), mesh.At(c + 1, i))
                                : mesh.At(j - 1, i);
  mesh = std::move(d);
  return true;
}

bool DeleteMeshRow(MorphMesh& mesh, uint32_t r) {
  // The first and last rows are kept, and at least three rows remain. In row order a row is W
  // consecutive nodes, so one erase removes it.
  if (mesh.Empty() || mesh.H < 4 || r < 1 || r > mesh.H - 2) return false;
  mesh.Nodes.erase(mesh.Nodes.begin() + static_cast<ptrdiff_t>(r) * mesh.W,
                   mesh.Nodes.begin() + static_cast<ptrdiff_t>(r + 1) * mesh.W);
  --mesh.H;
  return true;
}

bool DeleteMeshColumn(MorphMesh& mesh, uint32_t c) {
  if (mesh.Empty() || mesh.W < 4 || c < 1 || c > mesh.W - 2) return false;
  std::vector<uint32_t> nodes;
  // A column's nodes are W apart in storage, so the vector is rebuilt without them.
  nodes.reserve(static_cast<size_t>(mesh.W - 1) * mesh.H);
  for (uint32_t i = 0; i < mesh.H; ++i)
    for (uint32_t j = 0; j < mesh.W; ++j)
      if (j != c) nodes.push_back(mesh.At(j, i));
  mesh.Nodes.swap(nodes);
  --mesh.W;
  return true;
}

void ScaleMesh2(MorphMesh& mesh, uint32_t width, uint32_t height) {
  for (uint32_t& n : mesh.Nodes) {
    const uint32_t x = NodeX(n), y = NodeY(n);
    // For width 100, x = 99 maps to 199 and x = 50 maps to 100. The width test keeps width − 1
    // from wrapping at 0.
    const uint32_t x2 = (width && x == width - 1) ? 2 * width - 1 : 2 * x;
    const uint32_t y2 = (height && y == height - 1) ? 2 * height - 1 : 2 * y;
    n = MakeNode(std::min<uint32_t>(x2, 0xFFFF), std::min<uint32_t>(y2, 0xFFFF));
  }
}

MeshExtentXY MeshExtent(const MorphMesh& mesh) {
  MeshExtentXY e;
  for (uint32_t n : mesh.Nodes) {
    // An empty mesh gives an extent of (0, 0).
    e.MaxX = std::max(e.MaxX, NodeX(n));
    e.MaxY = std::max(e.MaxY, NodeY(n));
  }
  return e;
}

MeshPoint NearestNode(const MorphMesh& mesh, int32_t x, int32_t y) {
  MeshPoint best;
  // −1 marks that nothing has been compared yet. The strict < keeps the earliest node on ties. An
  // empty mesh returns column 0, row 0.
  int64_t bestDistance = -1;
  for (uint32_t i = 0; i < mesh.H; ++i)
    for (uint32_t j = 0; j < mesh.W; ++j) {
      const int64_t dx = int64_t(NodeX(mesh.At(j, i))) - x, dy = int64_t(NodeY(mesh.At(j, i))) - y;
      const int64_t distance = dx * dx + dy * dy;
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = {j, i};
      }
    }
  return best;
}

bool MeshFitsPicture(const MorphMesh& mesh, uint32_t width, uint32_t height) {
  const MeshExtentXY e = MeshExtent(mesh);
  // Coordinates are zero-based, so the largest one must be below the size.
  return e.MaxX < width && e.MaxY < height;
}

bool EnlargePictureForMesh(const MorphMesh& mesh, TPixelBuffer& picture) {
  const MeshExtentXY e = MeshExtent(mesh);
  TPixelBuffer grown;
  if (!AllocPixelBuffer(grown, e.MaxX + 1, e.MaxY + 1, 10)) return false;
  const uint32_t grey = 0x00787878u;
  // The grey fill covers the area that the old picture does not reach.
  std::fill_n(reinterpret_cast<uint32_t*>(grown.Pixels), size_t{grown.Width} * grown.Height, grey);
  if (!picture.Empty()) {
    const uint32_t w = std::min(picture.Width, grown.Width), h = std::min(picture.Height, grown.Height);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(PixelRow(grown, y), PixelRow(picture, y), size_t{w} * 4);
  }
  // The old picture is freed only after the new one exists, so a failed allocation leaves it
  // untouched.
  FreePixelBuffer(picture);
  picture = grown;
  return true;
}

bool QuadTooSmall(const MorphMesh& mesh, uint32_t col, uint32_t row, uint32_t d) {
  const uint32_t n00 = mesh.At(col, row), n10 = mesh.At(col + 1, row);
  const uint32_t n01 = mesh.At(col, row + 1), n11 = mesh.At(col + 1, row + 1);
  // Chebyshev length is the larger of |dx| and |dy|. With d = 1, only a side whose two ends
  // coincide counts as too small.
  return Chebyshev(n00, n10) < d || Chebyshev(n01, n11) < d || Chebyshev(n00, n01) < d ||
         Chebyshev(n10, n11) < d;
}

bool FindSmallQuad(const MorphMesh& mesh, uint32_t d, MeshPoint& quad) {
  if (mesh.Empty()) return false;
  for (uint32_t i = 0; i + 1 < mesh.H; ++i)
    for (uint32_t j = 0; j + 1 < mesh.W; ++j)
      if (QuadTooSmall(mesh, j, i, d)) {
        quad = {j, i};
        return true;
      }
  return false;
}

bool QuadConvex(const MorphMesh& mesh, uint32_t col, uint32_t row) {
  const uint32_t n00 = mesh.At(col, row), n10 = mesh.At(col + 1, row);
  const uint32_t n01 = mesh.At(col, row + 1), n11 = mesh.At(col + 1, row + 1);
  // Test A: the diagonal N01–N10 separates N00 and N11; test B: N11–N00 separates N10 and N01.
  return DiagonalSeparates(n00, n11, n01, n10) && DiagonalSeparates(n10, n01, n11, n00);
}

bool NodeNeighbourhoodConvex(const MorphMesh& mesh, uint32_t col, uint32_t row) {
  if (mesh.Empty()) return true;
  const uint32_t c0 = col >= 2 ? col - 2 : 0, r0 = row >= 2 ? row - 2 : 0;
  // The window is clamped to quad columns 0..W − 2. For example, with W = 5 and col = 4, columns
  // 2..3 are tested.
  const uint32_t c1 = std::min(col + 2, mesh.W - 2), r1 = std::min(row + 2, mesh.H - 2);
  for (uint32_t i = r0; i <= r1; ++i)
    for (uint32_t j = c0; j <= c1; ++j)
      if (!QuadConvex(mesh, j, i)) return false;
  return true;
}
