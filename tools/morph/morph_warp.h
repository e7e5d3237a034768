// Morph warping: renders the frames of a morph sequence from a source and a result picture, each
// covered by a mesh of the same W × H.
//
// Frame k of a run of N + 2 frames uses the weights b = N + 2 − k and c = N + 1: its mesh MI lies
// between the source mesh (b = c, frame 1) and the result mesh (b = 0, frame N + 2). Every quad of
// MI is scan-converted; each of its pixels is mapped back into the matching quad of the source
// (and, for a morph, the result) picture by solving for the two line parameters t1, t2 of the
// bilinear quad, and the nearest sample is taken (no filtering). A morph cross-dissolves the two
// samples, a deformation copies the source sample. Pixels covered by no quad keep the background.
//
// Parameters are integers t in 0..2^a. The exact method (a = 13) solves the quadratic in floating
// point and rounds half to even; the search method (a = precision + 3) returns the t with the
// smallest |f(t)| (the later t on ties, the first exact zero otherwise), computed without
// trying every t.
//
// Usage: CheckMorphRun (the window's refusals), then MorphRun::Prepare, then RenderFrame for
// any frames in any order. With supersampling F = 1 the frame is the run's output picture and
// stays valid until the next frame; with F > 1 it is a new picture that the caller frees.
//
// Limits: a quad taller than 2000 rows of the frame mesh refuses the run (QuadTooTall).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "tools/morph/morph_mesh.h"

enum class MorphKind { Morph = 0, Deformation = 1 };
enum class MorphMethod { Exact = 0, Search = 1 };

constexpr uint32_t MorphMaxSpans = 2000;
constexpr int MorphExactBits = 13;

struct MorphRunInput {
  const TPixelBuffer* Source = nullptr;
  const MorphMesh* SourceMesh = nullptr;
  const TPixelBuffer* Result = nullptr;
  const MorphMesh* ResultMesh = nullptr;
  uint32_t Frames = 1;  // N, 1..253; the run has N + 2 frames
  bool Reverse = false;
  MorphKind Kind = MorphKind::Morph;
  MorphMethod Method = MorphMethod::Exact;
  uint32_t Precision = 1;                    // search precision setting 1..10 (a = precision + 3)
  uint32_t BackgroundColour = 0;             // pixel order 0x00RRGGBB
  const TPixelBuffer* Background = nullptr;  // drawn over the colour when given
  uint32_t Supersampling = 1;                // F, 1..100
  // Called after each row of quads with the number of quads done so far in the frame.
  std::function<void(uint32_t quadsDone)> Progress;
};

// The window's checks before a run, in its order.
enum class MorphRunCheck {
  Ok,
  MissingInput,     // a picture or a mesh is missing
  MeshSizesDiffer,  // the meshes differ in W or H
  QuadTooSmall,     // exact method: a quad side of Chebyshev length 0 (result mesh checked first)
};
MorphRunCheck CheckMorphRun(const MorphRunInput& input);

enum class MorphRunStatus {
  Ready,
  BadInput,     // missing or empty pictures or meshes, meshes of different sizes, settings out of range
  QuadTooTall,  // a quad spans more than MorphMaxSpans rows
  NoMemory,     // the output picture could not be allocated
};

struct MorphFrame {
  TPixelBuffer Picture;
  bool OwnedByCaller = false;  // true: the caller frees Picture
};

class MorphRun {
 public:
  MorphRun() = default;
  ~MorphRun();
  MorphRun(const MorphRun&) = delete;
  MorphRun& operator=(const MorphRun&) = delete;

  // Checks the input and allocates the output picture and the frame mesh. The pictures and
  // meshes referenced by input must stay unchanged while the run is used.
  MorphRunStatus Prepare(const MorphRunInput& input);
  uint32_t FrameCount() const { return ready_ ? input_.Frames + 2 : 0; }
  uint32_t OutputWidth() const { return output_.Width; }
  uint32_t OutputHeight() const { return output_.Height; }

  // Renders frame k (1..FrameCount(), before the reverse rule). False when k is out of range, the
  // run is not prepared or the reduced frame cannot be allocated.
  bool RenderFrame(uint32_t k, MorphFrame& frame);

  // Renders frames first..first + count − 1 on up to `threads` threads into new pictures owned
  // by the caller, each already reduced by F; the pixels are those RenderFrame gives. Progress is
  // not reported. False (frames empty) when a frame cannot be made.
  bool RenderFrames(uint32_t first, uint32_t count, unsigned threads,
                    std::vector<TPixelBuffer>& frames) const;

 private:
  void Release();
  MorphRunInput input_;
  TPixelBuffer output_;
  MorphMesh frameMesh_;
  bool ready_ = false;
};

// ---------------------------------------------------------------------------------------------
// The per-pixel steps, exposed for tests and benchmarks.

struct MorphParam {
  int32_t T = 0;         // 0..2^a
  bool Skipped = false;  // the pixel is not written
};
// f(t) = alpha·t² + 2^a·beta·t + 2^(2a)·gamma is zero when the pixel lies on the line of
// parameter t / 2^a. The coefficients must come from QuadCoefficients (16-bit nodes and pixels),
// which keeps every term of f within 64 bits.
MorphParam SolveExact(int64_t alpha, int64_t beta, int64_t gamma);
MorphParam SolveSearch(int64_t alpha, int64_t beta, int64_t gamma, int a);

struct MorphPoint {
  int64_t X = 0;
  int64_t Y = 0;
};
// The sample position inside the quad n00, n10, n01, n11 (packed nodes) for the parameters t1
// (family 1) and t2 (family 2) at precision a; not yet clamped to a picture.
MorphPoint SamplePosition(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11, int32_t t1, int32_t t2,
                          int a);

// The coefficients of both families for pixel (x, y) of the quad; family 1 first.
struct MorphCoefficients {
  int64_t Alpha[2], Beta[2], Gamma[2];
};
MorphCoefficients QuadCoefficients(uint32_t n00, uint32_t n10, uint32_t n01, uint32_t n11, int32_t x,
                                   int32_t y);
