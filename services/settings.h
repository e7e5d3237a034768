// The program's settings record and the small registry values beside it, all under the current
// user's key "SOFTWARE\ORV_VELK\Orvane":
//   Config2   the record, 104 bytes (layout below), read tolerantly so older and newer records load;
//   Winpos    the main window's restored rectangle and maximised state, 12 bytes;
//   Opnpth    the folder shown when the program closed (not written for removable volumes);
//   Langv070  the language file the user chose.
//
// Config2: little-endian 32-bit words. [10][ten integers][5][five choices][1][flag mask][1]
// [BackColour][five zero words]. Flag n is bit n of the mask. The reader takes any counts: extra
// elements are read and discarded, and every word past the end of the data reads as 0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry_access.h"

inline constexpr char kOrvaneKey[] = "SOFTWARE\\ORV_VELK\\Orvane";
inline constexpr char kConfigValue[] = "Config2";
inline constexpr char kWinposValue[] = "Winpos";
inline constexpr char kOpenPathValue[] = "Opnpth";
inline constexpr char kLanguageValue[] = "Langv070";
// The largest picture, in pixels, that the program decodes (decimal text); bigger ones are refused
// with the error picture. Written with the default on the first start so that it can be found.
inline constexpr char kPixelLimitValue[] = "MaxPixels";
// The memory budget over decoded pictures (the picture cache, pictures decoded ahead and the
// viewer's), in MiB (decimal text). Written with the default on the first start.
inline constexpr char kPictureMemoryValue[] = "PictureMemoryMB";

inline constexpr size_t kConfig2Size = 104;
inline constexpr size_t kWinposSize = 12;

struct TSettings {
  // Integers, in stored order.
  int32_t ThumbWidth = 80;
  int32_t ThumbHeight = 60;
  int32_t ThumbColumns = 5;
  int32_t ThumbRows = 5;
  int32_t PreviewWidth = 300;
  int32_t PreviewHeight = 300;
  int32_t SlideDelay = 1000;
  int32_t JpegQuality = 75;
  int32_t PanStep = 2;
  int32_t PanDelay = 0;
  // Choices, in stored order.
  int32_t SlideOrder = 0;      // 0 forward, 1 backward, 2 random
  int32_t SortKey = 1;         // 0 name, 1 extension, 2 size, 3 date and time
  int32_t SortDescending = 0;  // 0 ascending, 1 descending
  int32_t ViewStyle = 3;       // 0 large icons, 1 small icons, 2 list, 3 report
  int32_t BackdropStyle = 0;   // 0 textured, 1 plain, 2 none
  // Flags (0 or 1), bit n of the stored mask.
  uint8_t SlideLoop = 0;
  uint8_t MarkShortcuts = 0;
  uint8_t MarkPictures = 1;
  uint8_t EnlargeSmall = 1;
  uint8_t ShowPreviewOnAdd = 1;
  uint8_t ReservedFlag5 = 1;
  uint8_t ShowAllFiles = 0;
  uint8_t PanInSlideshow = 0;
  uint8_t PanBack = 1;
  uint8_t PlayerOwnedByMain = 0;
  uint8_t DragFullWindows = 1;
  uint8_t InfoOnFixed = 1;
  uint8_t InfoOnRemovable = 0;
  uint8_t InfoOnCD = 1;
  uint8_t Kilo1024 = 1;
  uint8_t HideOnExternal = 1;
  // Windows colour value 0x00BBGGRR.
  uint32_t BackColour = 0;

  std::array<int32_t*, 10> Integers();
  std::array<int32_t*, 5> Choices();
  std::array<uint8_t*, 16> Flags();
  bool operator==(const TSettings&) const = default;
};

// The process-wide record.
TSettings& Settings();

// Where SetDefaults takes BackColour from (the desktop colour, as 0x00BBGGRR). The window side
// installs a source at start-up; without one the colour is 0x00A56E3A.
void SetSystemBackgroundSource(std::function<uint32_t()> source);
void SetDefaults(TSettings& record);
void SetDefaults();

std::vector<uint8_t> EncodeConfig2(const TSettings& record);
// Reads a stored record into `record`. Data shorter than 10 bytes changes nothing and returns
// false (the caller then writes the record as it is).
bool DecodeConfig2(const std::vector<uint8_t>& data, TSettings& record);

// Reads Config2 into the record; a missing or too short value is replaced by the current record.
void LoadSettings(platform::RegistryAccess& registry, TSettings& record);
void LoadSettings(platform::RegistryAccess& registry);
bool SaveSettings(platform::RegistryAccess& registry, const TSettings& record);
bool SaveSettings(platform::RegistryAccess& registry);

// Winpos: the restored rectangle (left, top, right, bottom; 16-bit each) and the maximised bit.
struct TWinpos {
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint32_t State = 0;  // bit 0: maximised
  bool Maximised() const { return (State & 1) != 0; }
};
std::vector<uint8_t> EncodeWinpos(const TWinpos& pos);
// Needs exactly 12 bytes; anything else reads as missing.
std::optional<TWinpos> DecodeWinpos(const std::vector<uint8_t>& data);
std::optional<TWinpos> ReadWinpos(platform::RegistryAccess& registry);
bool WriteWinpos(platform::RegistryAccess& registry, const TWinpos& pos);

// The window rectangle (left, top, width, height) lies so far off the screen that it must be
// centred: left ≥ screen width − 10, top ≥ screen height − 10, right edge ≤ 9 or bottom edge ≤ 9.
bool WindowOffScreen(int left, int top, int width, int height, int screenWidth, int screenHeight);
// Top-left corner that centres a window of the given size: integer halves of the difference.
int CentredOffset(int screenSize, int windowSize);
// Window-edge snapping: a left (top) within 10 pixels of the work area's left (top), or beyond
// it, becomes the work area's left (top).
int SnapToEdge(int position, int workAreaEdge);

// Opnpth is written unless the folder lies on a removable volume (the caller says which).
// Returns whether it was written.
bool SaveOpenPath(platform::RegistryAccess& registry, const std::string& folder,
                  const std::function<bool(const std::string&)>& onRemovableVolume);
// The folder to start in: Opnpth when it names an existing folder, else empty.
std::string ReadOpenPath(platform::RegistryAccess& registry);

// Langv070: the chosen language file; empty when unset or when the file no longer exists.
std::string ReadChosenLanguage(platform::RegistryAccess& registry);
// MaxPixels: the pixel limit; `fallback` when unset or not a whole number (0 means no limit).
uint64_t ReadPixelLimit(platform::RegistryAccess& registry, uint64_t fallback);
bool WritePixelLimit(platform::RegistryAccess& registry, uint64_t pixels);
// PictureMemoryMB: the picture memory budget in bytes; `fallback` when unset, not a whole number
// or 0.
uint64_t ReadPictureMemory(platform::RegistryAccess& registry, uint64_t fallback);
bool WritePictureMemory(platform::RegistryAccess& registry, uint64_t bytes);
bool WriteChosenLanguage(platform::RegistryAccess& registry, const std::string& path);
