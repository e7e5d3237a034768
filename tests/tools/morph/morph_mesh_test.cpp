#include "tools/morph/morph_mesh.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

MorphMesh Mesh(uint32_t w, uint32_t h, const std::vector<std::pair<uint32_t, uint32_t>>& xy) {
  MorphMesh m;
  EXPECT_TRUE(AllocMesh(m, w, h));
  for (size_t i = 0; i < xy.size() && i < m.Nodes.size(); ++i)
    m.Nodes[i] = MakeNode(xy[i].first, xy[i].second);
  return m;
}

std::vector<uint32_t> Xs(const MorphMesh& m, uint32_t row) {
  std::vector<uint32_t> v;
  for (uint32_t j = 0; j < m.W; ++j) v.push_back(NodeX(m.At(j, row)));
  return v;
}
std::vector<uint32_t> Ys(const MorphMesh& m, uint32_t col) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < m.H; ++i) v.push_back(NodeY(m.At(col, i)));
  return v;
}

}  // namespace

TEST(MorphMesh, DefaultMeshSitsOnFirstMiddleAndLastPixel) {
  MorphMesh m;
  DefaultMesh(m, 101, 51);
  ASSERT_EQ(m.W, 3u);
  ASSERT_EQ(m.H, 3u);
  EXPECT_EQ(Xs(m, 2), (std::vector<uint32_t>{0, 50, 100}));
  EXPECT_EQ(Ys(m, 1), (std::vector<uint32_t>{0, 25, 50}));
  DefaultMesh(m, 1, 1);
  EXPECT_EQ(MeshExtent(m).MaxX, 0u);
}

TEST(MorphMesh, NewMeshRefusesTooFewPixelsAndOutOfRangeCounts) {
  MorphMesh m;
  DefaultMesh(m, 3, 100);
  const std::vector<uint32_t> before = m.Nodes;
  EXPECT_FALSE(NewMesh(m, 2, 2, 3, 100));
  EXPECT_FALSE(NewMesh(m, 1, 2, 100, 100));
  EXPECT_FALSE(NewMesh(m, 2001, 2, 5000, 100));
  EXPECT_EQ(m.Nodes, before);

  ASSERT_TRUE(NewMesh(m, 2, 2, 4, 100));
  EXPECT_EQ(m.W, 3u);
  EXPECT_EQ(Xs(m, 0), (std::vector<uint32_t>{0, 2, 3}));  // 4 × 2 div 2 = 4 is clamped to 3
  EXPECT_EQ(Ys(m, 0), (std::vector<uint32_t>{0, 50, 99}));
}

TEST(MorphMesh, NormaliseAndCopy) {
  MorphMesh a = Mesh(2, 2, {{5, 5}, {6, 5}, {5, 6}, {6, 6}});
  MorphMesh b;
  ASSERT_TRUE(NewMesh(b, 4, 2, 40, 20));
  ASSERT_TRUE(NormaliseMesh(a, b, 9, 9));
  EXPECT_EQ(a.W, 5u);
  EXPECT_EQ(a.H, 3u);
  EXPECT_EQ(Xs(a, 0), (std::vector<uint32_t>{0, 2, 4, 6, 8}));

  // Same picture size: always copied. Different sizes: only when every node fits the target.
  MorphMesh target;
  EXPECT_TRUE(CopyMesh(b, 40, 20, target, 40, 20));
  EXPECT_EQ(target.Nodes, b.Nodes);
  MorphMesh small;
  DefaultMesh(small, 10, 10);
  const std::vector<uint32_t> before = small.Nodes;
  EXPECT_FALSE(CopyMesh(b, 40, 20, small, 39, 20));  // largest x is 39
  EXPECT_EQ(small.Nodes, before);
  EXPECT_TRUE(CopyMesh(b, 40, 20, small, 40, 21));
  EXPECT_EQ(small.W, 5u);
}

TEST(MorphMesh, DoubleDensityKeepsOldNodesAndAddsMidpoints) {
  MorphMesh m = Mesh(3, 3, {{0, 0}, {5, 1}, {10, 0}, {0, 5}, {7, 6}, {10, 5}, {0, 11}, {4, 10}, {10, 10}});
  ASSERT_TRUE(DoubleDensity(m));
  ASSERT_EQ(m.W, 5u);
  ASSERT_EQ(m.H, 5u);
  EXPECT_EQ(m.At(2, 2), MakeNode(7, 6));
  EXPECT_EQ(m.At(1, 0), MakeNode(2, 0));  // (0 + 5) div 2, (0 + 1) div 2
  EXPECT_EQ(m.At(1, 2), MakeNode(3, 5));  // between (0,5) and (7,6)
  EXPECT_EQ(m.At(0, 3), MakeNode(0, 8));  // between (0,5) and (0,11)
  EXPECT_EQ(m.At(1, 1), MakeNode(2, 2));  // between (2,0) and (3,5)
}

TEST(MorphMesh, InsertAndDeleteRowsAndColumns) {
  MorphMesh m;
  ASSERT_TRUE(NewMesh(m, 2, 2, 8, 8));  // 3 × 3: x and y 0, 4, 7
  MorphMesh rows = m;
  ASSERT_TRUE(InsertMeshRow(rows, 7));  // clamped to H − 2 = 1: between y 4 and 7
  EXPECT_EQ(Ys(rows, 0), (std::vector<uint32_t>{0, 4, 5, 7}));
  MorphMesh cols = m;
  ASSERT_TRUE(InsertMeshColumn(cols, 0));
  EXPECT_EQ(Xs(cols, 2), (std::vector<uint32_t>{0, 2, 4, 7}));

  // Rows 0 and last are never deleted, and a 3-row mesh keeps its rows.
  for (uint32_t r : {0u, 1u, 2u}) EXPECT_FALSE(DeleteMeshRow(m, r)) << r;
  for (uint32_t r : {0u, 3u}) EXPECT_FALSE(DeleteMeshRow(rows, r)) << r;
  ASSERT_TRUE(DeleteMeshRow(rows, 2));
  EXPECT_EQ(rows.Nodes, m.Nodes);
  for (uint32_t c : {0u, 3u}) EXPECT_FALSE(DeleteMeshColumn(cols, c)) << c;
  EXPECT_FALSE(DeleteMeshColumn(m, 1));
  ASSERT_TRUE(DeleteMeshColumn(cols, 1));
  EXPECT_EQ(Xs(cols, 0), (std::vector<uint32_t>{0, 4, 7}));
}

TEST(MorphMesh, ScaleExtentAndNearestNode) {
  MorphMesh m = Mesh(2, 2, {{0, 0}, {9, 3}, {4, 4}, {9, 4}});
  ScaleMesh2(m, 10, 5);
  EXPECT_EQ(m.At(1, 0), MakeNode(19, 6));  // last column of pixels goes to 2 × 10 − 1
  EXPECT_EQ(m.At(0, 1), MakeNode(8, 9));   // last row of pixels goes to 2 × 5 − 1
  EXPECT_EQ(MeshExtent(m).MaxX, 19u);
  EXPECT_EQ(MeshExtent(m).MaxY, 9u);

  MorphMesh n = Mesh(2, 2, {{0, 0}, {4, 0}, {0, 4}, {4, 4}});
  EXPECT_EQ(NearestNode(n, 2, 2).Col, 0u);  // all four tie: the first wins
  EXPECT_EQ(NearestNode(n, 2, 2).Row, 0u);
  EXPECT_EQ(NearestNode(n, 3, 3).Col, 1u);
  EXPECT_EQ(NearestNode(n, 3, 3).Row, 1u);
  EXPECT_EQ(NearestNode(n, -50, 60).Row, 1u);
}

TEST(MorphMesh, FitCheckEnlargesThePictureWithGrey) {
  MorphMesh m = Mesh(2, 2, {{0, 0}, {5, 0}, {0, 2}, {5, 2}});
  TPixelBuffer p;
  ASSERT_TRUE(AllocPixelBuffer(p, 3, 4, 10));
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 3; ++x) PixelRow(p, y)[x] = 0x01000000u | (y << 8) | x;
  EXPECT_FALSE(MeshFitsPicture(m, 3, 4));
  EXPECT_TRUE(MeshFitsPicture(m, 6, 3));
  ASSERT_TRUE(EnlargePictureForMesh(m, p));
  ASSERT_EQ(p.Width, 6u);
  ASSERT_EQ(p.Height, 3u);  // clipped: the old fourth row is gone
  EXPECT_EQ(PixelRow(p, 2)[1], 0x01000201u);
  EXPECT_EQ(PixelRow(p, 2)[3], 0x00787878u);
  FreePixelBuffer(p);
}

TEST(MorphMesh, SideTestFindsTheFirstSmallQuadInRowOrder) {
  MorphMesh m;
  ASSERT_TRUE(NewMesh(m, 3, 2, 30, 20));  // x 0, 10, 20, 29; y 0, 10, 19
  MeshPoint q;
  EXPECT_FALSE(FindSmallQuad(m, 9, q));
  EXPECT_TRUE(FindSmallQuad(m, 10, q));  // the last column is 9 wide
  EXPECT_EQ(q.Col, 2u);
  EXPECT_EQ(q.Row, 0u);
  m.At(1, 2) = MakeNode(1, 19);  // bottom side of quad (0, 1) only 1 long, diagonal moves count
  EXPECT_TRUE(FindSmallQuad(m, 2, q));
  EXPECT_EQ(q.Col, 0u);
  EXPECT_EQ(q.Row, 1u);
  m.At(1, 2) = MakeNode(10, 19);
  m.At(1, 1) = MakeNode(10, 10);
  m.At(2, 1) = MakeNode(10, 10);  // a side of length 0
  EXPECT_TRUE(FindSmallQuad(m, 1, q));
  EXPECT_EQ(q.Col, 1u);
}

TEST(MorphMesh, ConvexityTest) {
  MorphMesh m;
  ASSERT_TRUE(NewMesh(m, 2, 2, 21, 21));  // centre node (1, 1) at (10, 10)
  EXPECT_TRUE(NodeNeighbourhoodConvex(m, 1, 1));
  m.At(1, 1) = MakeNode(14, 14);  // moved but all four quads stay convex
  EXPECT_TRUE(NodeNeighbourhoodConvex(m, 1, 1));
  m.At(1, 1) = MakeNode(25, 25);  // beyond the far corner of quad (1, 1): it folds
  EXPECT_FALSE(QuadConvex(m, 1, 1));
  EXPECT_FALSE(NodeNeighbourhoodConvex(m, 1, 1));
  EXPECT_FALSE(NodeNeighbourhoodConvex(m, 0, 0));  // quad (1, 1) is within 2 of node (0, 0)
  // N00 on the diagonal N01–N10: S1 = 0 lets test A hold.
  EXPECT_TRUE(QuadConvex(Mesh(2, 2, {{5, 5}, {10, 0}, {0, 10}, {10, 10}}), 0, 0));
  EXPECT_FALSE(QuadConvex(Mesh(2, 2, {{6, 6}, {10, 0}, {0, 10}, {10, 10}}), 0, 0));

  MorphMesh bow = Mesh(2, 2, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});  // bottom corners crossed
  EXPECT_FALSE(QuadConvex(bow, 0, 0));
}

TEST(MorphMesh, SizeLimitsRefuseWithoutChange) {
  MorphMesh m;
  DefaultMesh(m, 10, 10);
  EXPECT_FALSE(AllocMesh(m, 1, 5));
  EXPECT_FALSE(AllocMesh(m, 65536, 2));
  EXPECT_FALSE(AllocMesh(m, 65535, 65535));
  EXPECT_EQ(m.W, 3u);
  MorphMesh wide;
  ASSERT_TRUE(AllocMesh(wide, 40000, 2));
  EXPECT_FALSE(DoubleDensity(wide));
  EXPECT_EQ(wide.W, 40000u);
}
