// Convolution matrices of up to 15 x 15 integer coefficients: the 250-byte record, the *.mtx file
// format, the process-wide matrix list and the filter itself.
//
// A *.mtx file is a 16-bit little-endian count N followed by N records of 250 bytes. The list holds
// at most MaxMatrices records; loading, appending or duplicating past that limit is refused with
// MatrixStatus::ListFull and leaves the list as it was. A file whose count promises more records
// than it holds is refused as Truncated, also without changing the list.
//
// ApplyMatrix filters a rectangle with edge pixels repeated beyond the picture's borders; each
// chosen byte becomes (sum of coefficient * pixel) / divisor, truncated toward zero and clamped to
// 0..255. The sums are exact: equal coefficients that form rectangles are summed with running sums
// before one multiplication, the others are multiplied pixel by pixel. A divisor of 0 (never
// written by the editor, but possible in a foreign file) is used as 1.
#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>

#include "imaging/pixel_buffer.h"

static_assert(std::endian::native == std::endian::little, "the matrix record is stored little-endian");

#pragma pack(push, 1)
struct ConvolutionMatrix {
  int8_t Coefficients[225];  // column by column: (x, y) at x * 15 + y, centre (7, 7)
  uint8_t Spare1;
  int16_t Divisor;
  uint8_t Name[21];  // length byte and up to 20 characters in the system's code page
  uint8_t Spare2;

  int8_t& At(int x, int y) { return Coefficients[x * 15 + y]; }
  int8_t At(int x, int y) const { return Coefficients[x * 15 + y]; }
};
#pragma pack(pop)
static_assert(sizeof(ConvolutionMatrix) == 250);

constexpr int MatrixSide = 15;
constexpr int MaxMatrices = 100;

// A zeroed record with the given name (its first 20 bytes) and divisor.
ConvolutionMatrix MakeMatrix(const std::string& name, int16_t divisor);
// The name's bytes (at most 20, whatever the length byte claims).
std::string MatrixName(const ConvolutionMatrix& matrix);
void SetMatrixName(ConvolutionMatrix& matrix, const std::string& name);
// The start-up default: "Blur 3x3", the nine coefficients around the centre 1, divisor 9.
ConvolutionMatrix DefaultBlurMatrix();

enum class MatrixStatus {
  Ok,
  OpenFailed,   // the file cannot be opened
  Truncated,    // shorter than its count says
  ListFull,     // the list would grow past MaxMatrices
  WriteFailed,  // the file cannot be written (an existing file is left as it was)
  BadIndex,     // no matrix at that index, or the operation does not apply
};

// The process-wide list.
struct TMatrixList {
  ConvolutionMatrix Items[MaxMatrices];
  int Count = 0;
  ConvolutionMatrix Scratch;  // the editor's spare slot
};
TMatrixList& MatrixList();
// The copy of a list entry taken when a filter is applied.
ConvolutionMatrix& CurrentMatrix();

MatrixStatus AppendMatrix(const ConvolutionMatrix& matrix);
// Inserts a copy of entry index right after it.
MatrixStatus DuplicateMatrix(int index);
// Removes entry index unless it is the only one.
MatrixStatus DeleteMatrix(int index);
// Exchanges entry index with its neighbour above (-1) or below (+1).
MatrixStatus MoveMatrix(int index, int direction);

// Appends the records of a *.mtx file to the list (set MatrixList().Count = 0 first to replace it).
MatrixStatus ReadMatrixFile(const std::filesystem::path& file);
// The same from bytes already in memory.
MatrixStatus ReadMatrixBytes(const uint8_t* data, size_t size);
// Rewrites the file with the whole list; a write-protected file is made writable first.
MatrixStatus WriteMatrixFile(const std::filesystem::path& file);

// 0..7: the distance from the centre of the outermost ring holding a non-zero coefficient.
int MatrixRadius(const ConvolutionMatrix& matrix);

// result := a duplicate of source in which the rectangle (clipped to the source) is filtered on the
// chosen bytes (a rectangle wholly outside gives an unchanged duplicate). Returns the radius, or -1
// (result empty) when the source is empty or memory is not to be had.
int ApplyMatrix(const ConvolutionMatrix& matrix, int32_t x, int32_t y, int32_t w, int32_t h,
                TPixelBuffer& result, const TPixelBuffer& source, bool useByte0, bool useByte1,
                bool useByte2);
// The same with CurrentMatrix().
int ApplyMatrix(int32_t x, int32_t y, int32_t w, int32_t h, TPixelBuffer& result, const TPixelBuffer& source,
                bool useByte0, bool useByte1, bool useByte2);
