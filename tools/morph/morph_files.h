// Morph files: the map file of one mesh (*.map), the morph setup the window edits, and the
// project file (*.mpr) that stores a whole setup with its pictures.
//
// Map file: little-endian, no header: W (16 bits), H (16 bits), then W × H nodes of 32 bits in
// row order (x low, y high). A file whose length is not exactly 4 + W × H × 4, or whose W or H is
// below 2, is refused and the mesh left unchanged.
//
// Project: for a chosen path with base B (the path without its extension) the files B_s.map,
// B_d.map, B_s.E, B_d.E, optionally B_f.E (E: the project picture type's extension) and B.mpr,
// a text of nine CR LF lines: E, the frame count, the search precision, the supersampling
// factor, the morph kind, the output mode, the background kind, the background colour and the
// computation method. A picture is only written when it was not last read from or written to
// exactly that path or that file has gone. Files are replaced only by complete new versions.
//
// Usage: the window keeps a MorphSetup, passes hooks for the questions it asks (the defaults
// write and read through SavePicture / LoadPicture and answer every question with No / stop),
// and shows the returned status with its language texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "tools/morph/morph_mesh.h"

// ---------------------------------------------------------------------------------------------
// Map files

std::vector<uint8_t> EncodeMap(const MorphMesh& mesh);
// False (mesh unchanged) unless the bytes are exactly one well-formed map.
bool DecodeMap(const uint8_t* data, size_t size, MorphMesh& mesh);

enum class MorphFileStatus {
  Ok,
  CannotOpen,  // missing or unreadable file
  BadFormat,   // wrong length, W or H below 2, a malformed project text
  WriteFailed,
};
MorphFileStatus SaveMapFile(const std::string& path, const MorphMesh& mesh);
MorphFileStatus LoadMapFile(const std::string& path, MorphMesh& mesh);

// ---------------------------------------------------------------------------------------------
// The setup

struct MorphPictureSlot {
  TPixelBuffer Picture;
  bool Loaded = false;
  MorphMesh Mesh;  // unused for the background slot
  bool HasMesh = false;
  std::string DisplayName;
  std::string LastFile;  // empty when the picture came from the collection or was changed in memory
};

struct MorphSetup {
  MorphPictureSlot Source, Result, Background;

  MorphSetup() = default;
  ~MorphSetup() { Close(); }
  MorphSetup(const MorphSetup&) = delete;
  MorphSetup& operator=(const MorphSetup&) = delete;
  // Frees all pictures and meshes and clears flags and names.
  void Close();
};
void ClearSlot(MorphPictureSlot& slot);

// The answer to the fit question (see MeshFitsPicture): Yes enlarges the picture, which then
// counts as changed (LastFile cleared); No lays the mesh out again over the picture.
void ApplyFitAnswer(MorphPictureSlot& slot, bool enlarge);

// The eight numbers of a project and the project picture type.
struct MorphSettings {
  int PictureType = 1;                   // save type index
  uint32_t Frames = 10;                  // N, 1..253
  uint32_t Precision = 4;                // 1..10
  uint32_t Supersampling = 1;            // 1..100
  uint32_t Kind = 0;                     // 0 morph, 1 deformation
  uint32_t Output = 1;                   // 0 view, 1 render then view, 2 collection, 3 files
  uint32_t BackgroundKind = 0;           // 0 colour, 1 picture
  uint32_t BackgroundColour = 0x9F9F9F;  // pixel order
  uint32_t Method = 0;                   // 0 exact, 1 search
};

// ---------------------------------------------------------------------------------------------
// Project files

struct MorphProjectHooks {
  // Writes a picture in a save type; 0 on success. Default: SavePicture without options.
  std::function<int(const std::string& path, const TPixelBuffer& picture, int saveType)> SavePicture;
  // Asked after a picture could not be written; true stops the save. Default: stop.
  std::function<bool(const std::string& path)> StopAfterWriteError;
  // Reads a picture into a new buffer; false when nothing could be read. Default: LoadPicture.
  std::function<bool(const std::string& path, TPixelBuffer& picture)> LoadPicture;
  // The fit question for the source (slot 1) or the result (slot 2); true = enlarge the
  // picture. Default: No.
  std::function<bool(int slot)> EnlargeForMesh;
};

enum class MorphProjectStatus {
  Done,
  NeedPicturesAndMeshes,  // saving without both pictures and meshes
  Stopped,                // the user stopped after a picture write error
  WriteFailed,            // a map or the project text could not be written (FailedPath)
  CannotOpen,             // the project file cannot be read
  BadFormat,              // short or malformed project text, or a malformed map (FailedPath)
  MissingFiles,           // MissingFiles lists every file that does not exist
  LoadFailed,             // a picture could not be read (FailedPath)
};

struct MorphProjectResult {
  MorphProjectStatus Status = MorphProjectStatus::Done;
  std::vector<std::string> MissingFiles;
  std::string FailedPath;
};

// The path without its extension.
std::string MorphProjectBase(const std::string& path);
// The nine lines of a project file.
std::string MorphProjectText(const MorphSettings& settings);

MorphProjectResult SaveMorphProject(const std::string& path, MorphSetup& setup, const MorphSettings& settings,
                                    const MorphProjectHooks& hooks = {});
// Loads a project into setup and settings. Nothing changes unless every file is present and
// readable; the fit questions are asked before anything is replaced.
MorphProjectResult LoadMorphProject(const std::string& path, MorphSetup& setup, MorphSettings& settings,
                                    const MorphProjectHooks& hooks = {});
// Parses a project text (for the reader and the fuzzer): E and the eight numbers, each clamped
// to its range. False for a short or malformed text.
bool ParseMorphProjectText(const std::string& text, std::string& extension, MorphSettings& settings);
