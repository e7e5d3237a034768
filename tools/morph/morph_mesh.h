// The morph mesh: a W × H grid of control nodes over a picture, and the operations that create,
// reshape and check it.
//
// A node is one 32-bit value, x in the low 16 bits and y in the high 16 bits, in pixels of the
// picture the mesh belongs to. Nodes are stored row after row: node (col, row) is at index
// row × W + col. A cell (quad) (col, row) has the corners N00 = (col, row), N10 = (col + 1, row),
// N01 = (col, row + 1) and N11 = (col + 1, row + 1).
//
// Limits: W and H are 2..65535 (the map file stores them in 16 bits) and W × H is at most
// MaxMeshNodes; operations that would exceed these leave the mesh unchanged and return false.
// Operations that take a picture size (Wp × Hp) expect 1..65535 for both.
//
// Usage: a picture gets DefaultMesh when it is loaded; the window calls the reshaping operations
// on one mesh or, for rows, columns and density, on both meshes of the setup after checking
// that their sizes agree (SameMeshSize).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/pixel_buffer.h"

// 2^25 nodes (128 MB): far above any mesh a picture of 65535 × 65535 pixels can use sensibly.
constexpr uint64_t MaxMeshNodes = uint64_t{1} << 25;

struct MorphMesh {
  uint32_t W = 0;  // nodes per row
  uint32_t H = 0;  // rows
  std::vector<uint32_t> Nodes;

  bool Empty() const { return W < 2 || H < 2 || Nodes.size() != static_cast<size_t>(W) * H; }
  uint32_t& At(uint32_t col, uint32_t row) { return Nodes[static_cast<size_t>(row) * W + col]; }
  uint32_t At(uint32_t col, uint32_t row) const { return Nodes[static_cast<size_t>(row) * W + col]; }
};

constexpr uint32_t NodeX(uint32_t node) { return node & 0xFFFFu; }
constexpr uint32_t NodeY(uint32_t node) { return node >> 16; }
constexpr uint32_t MakeNode(uint32_t x, uint32_t y) { return (x & 0xFFFFu) | (y << 16); }

struct MeshPoint {
  uint32_t Col = 0;
  uint32_t Row = 0;
};
struct MeshExtentXY {
  uint32_t MaxX = 0;
  uint32_t MaxY = 0;
};

// Replaces the mesh by a zero-filled W × H mesh. False (mesh unchanged) outside the limits.
bool AllocMesh(MorphMesh& mesh, uint32_t w, uint32_t h);
void FreeMesh(MorphMesh& mesh);
bool SameMeshSize(const MorphMesh& a, const MorphMesh& b);

// 3 × 3 nodes at the first, middle and last pixel of a picture of width × height.
void DefaultMesh(MorphMesh& mesh, uint32_t width, uint32_t height);
// Spreads the existing W × H nodes evenly over the picture (last pixel included).
void RegularGrid(MorphMesh& mesh, uint32_t width, uint32_t height);
// An (X + 1) × (Y + 1) regular mesh from X × Y cells (2..2000 each). Refused (false, mesh
// unchanged) when the counts are out of range or width < 2X or height < 2Y.
bool NewMesh(MorphMesh& mesh, uint32_t cellsX, uint32_t cellsY, uint32_t width, uint32_t height);
// Gives the mesh the other mesh's W and H when they differ, then lays it out regularly.
bool NormaliseMesh(MorphMesh& mesh, const MorphMesh& other, uint32_t width, uint32_t height);
// Copies mesh over target. When the pictures differ in size the copy is refused (false, target
// unchanged) unless every node of mesh lies inside the target's picture.
bool CopyMesh(const MorphMesh& mesh, uint32_t width, uint32_t height, MorphMesh& target, uint32_t targetWidth,
              uint32_t targetHeight);
// (2W − 1) × (2H − 1): old nodes at even indices, new nodes at the midpoints of their neighbours.
bool DoubleDensity(MorphMesh& mesh);
// A row of midpoints after row r (r ≥ H − 1 is taken as H − 2); columns likewise.
bool InsertMeshRow(MorphMesh& mesh, uint32_t r);
bool InsertMeshColumn(MorphMesh& mesh, uint32_t c);
// Removes row r; only when H ≥ 4 and 1 ≤ r ≤ H − 2 (false otherwise). Columns likewise.
bool DeleteMeshRow(MorphMesh& mesh, uint32_t r);
bool DeleteMeshColumn(MorphMesh& mesh, uint32_t c);
// Node coordinates for a picture doubled in both directions: 2x, and 2Wp − 1 for the last
// column of pixels (y likewise). Results are limited to 65535.
void ScaleMesh2(MorphMesh& mesh, uint32_t width, uint32_t height);
MeshExtentXY MeshExtent(const MorphMesh& mesh);
// The node closest to (x, y); the first in row order on ties.
MeshPoint NearestNode(const MorphMesh& mesh, int32_t x, int32_t y);

// Fit check after a picture or a mesh is loaded. When it returns false the window asks whether
// to enlarge the picture: Yes → EnlargePictureForMesh, No → RegularGrid.
bool MeshFitsPicture(const MorphMesh& mesh, uint32_t width, uint32_t height);
// Replaces picture by a (largest x + 1) × (largest y + 1) picture of grey (120, 120, 120) with
// the old picture copied at (0, 0). False (picture unchanged) when the new one cannot be made.
bool EnlargePictureForMesh(const MorphMesh& mesh, TPixelBuffer& picture);

// Side test: a quad is too small when one of its sides has Chebyshev length below d.
bool QuadTooSmall(const MorphMesh& mesh, uint32_t col, uint32_t row, uint32_t d);
// The first too-small quad in row order; false when there is none.
bool FindSmallQuad(const MorphMesh& mesh, uint32_t d, MeshPoint& quad);
// True when each diagonal of the quad separates the other two corners.
bool QuadConvex(const MorphMesh& mesh, uint32_t col, uint32_t row);
// True when every quad whose column and row are both within 2 of the node passes QuadConvex.
bool NodeNeighbourhoodConvex(const MorphMesh& mesh, uint32_t col, uint32_t row);
