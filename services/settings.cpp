/*
 * Turns the settings record into the Config2 bytes and back, and reads and writes the small
 * registry values that sit beside it. Integers, Choices and Flags return pointers in stored order,
 * and both the encoder and the decoder walk those arrays, so the two cannot disagree on the
 * layout. WordReader makes decoding tolerant: every word past the end reads as 0, and extra
 * elements are skipped. LoadSettings writes the current record back whenever reading or decoding
 * fails. The pixel limit and the memory budget are stored as decimal text and parsed by hand.
 */
#include "services/settings.h"

#include <filesystem>

namespace {

// A function-local static, so it exists before any caller uses it; it stays empty until
// SetSystemBackgroundSource installs a source, and SetDefaults checks for that.
std::function<uint32_t()>& BackgroundSource() {
  static std::function<uint32_t()> source;
  return source;
}

// Appends the word low byte first: 0x11223344 becomes 44 33 22 11.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads little-endian words; past the end of the data every word is 0.
class WordReader {
 public:
  explicit WordReader(const std::vector<uint8_t>& data) : data_(data) {}
  // A word that lies only partly inside the data (for example two bytes left) reads as 0, but pos_
  // still advances by 4.
  uint32_t Next() {
    uint32_t v = 0;
    if (pos_ + 4 <= data_.size()) {
      for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    }
    pos_ += 4;
    return v;
  }
  // Skips `count` words without looping over counts that cannot be in the data.
  void Skip(uint64_t count) { pos_ = std::min<uint64_t>(pos_ + count * 4, data_.size() + 4); }
  bool AtEnd() const { return pos_ >= data_.size(); }

 private:
  // A reference, so the reader must not outlive the vector; the temporary passed in DecodeWinpos
  // lives until the end of the full expression, which covers its Next call.
  const std::vector<uint8_t>& data_;
  uint64_t pos_ = 0;
};

// An empty path is refused before any filesystem call, and the error_code overload turns a missing
// or unreadable path into false rather than an exception.
bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::u8path(path), ec);
}

}  // namespace

// The pointers refer into *this, so the record must outlive the array; reordering the entries
// changes the Config2 layout.
std::array<int32_t*, 10> TSettings::Integers() {
  return {&ThumbWidth,    &ThumbHeight, &ThumbColumns, &ThumbRows, &PreviewWidth,
          &PreviewHeight, &SlideDelay,  &JpegQuality,  &PanStep,   &PanDelay};
}

std::array<int32_t*, 5> TSettings::Choices() {
  return {&SlideOrder, &SortKey, &SortDescending, &ViewStyle, &BackdropStyle};
}

// The array index is the bit number in the stored mask: SlideLoop is bit 0 and HideOnExternal is
// bit 15.
std::array<uint8_t*, 16> TSettings::Flags() {
  return {&SlideLoop,        &MarkShortcuts,     &MarkPictures,    &EnlargeSmall,
          &ShowPreviewOnAdd, &ReservedFlag5,     &ShowAllFiles,    &PanInSlideshow,
          &PanBack,          &PlayerOwnedByMain, &DragFullWindows, &InfoOnFixed,
          &InfoOnRemovable,  &InfoOnCD,          &Kilo1024,        &HideOnExternal};
}

// Built on first use with the in-class defaults, so BackColour is 0 until SetDefaults or
// LoadSettings sets it.
TSettings& Settings() {
  static TSettings record;
  return record;
}

void SetSystemBackgroundSource(std::function<uint32_t()> source) { BackgroundSource() = std::move(source); }

void SetDefaults(TSettings& record) {
  record = TSettings{};
  // The top byte is masked off, so a source returning 0xFF123456 gives 0x00123456.
  record.BackColour = BackgroundSource() ? BackgroundSource()() & 0x00FFFFFFu : 0x00A56E3Au;
}

void SetDefaults() { SetDefaults(Settings()); }

std::vector<uint8_t> EncodeConfig2(const TSettings& record) {
  // Copied because the pointer accessors are non-const. The output totals 4+40+4+20+4+4+4+4+20 =
  // 104 bytes, which is kConfig2Size.
  TSettings r = record;
  std::vector<uint8_t> out;
  out.reserve(kConfig2Size);
  PutWord(out, 10);
  for (int32_t* v : r.Integers()) PutWord(out, static_cast<uint32_t>(*v));
  PutWord(out, 5);
  for (int32_t* v : r.Choices()) PutWord(out, static_cast<uint32_t>(*v));
  PutWord(out, 1);
  uint32_t mask = 0;
  auto flags = r.Flags();
  for (size_t n = 0; n < flags.size(); ++n)
    if (*flags[n]) mask |= 1u << n;
  PutWord(out, mask);
  PutWord(out, 1);
  PutWord(out, r.BackColour);
  for (int i = 0; i < 5; ++i) PutWord(out, 0);
  return out;
}

bool DecodeConfig2(const std::vector<uint8_t>& data, TSettings& record) {
  // Only data under 10 bytes is refused. A 12-byte value sets ThumbWidth and ThumbHeight, zeroes
  // the other eight integers, keeps the choices (their count reads 0), clears every flag and sets
  // BackColour to 0.
  if (data.size() < 10) return false;
  WordReader in(data);
  auto integers = record.Integers();
  uint32_t count = in.Next();
  // Fields beyond the stored count keep their current values: a count of 8 leaves PanStep and
  // PanDelay as they were.
  for (uint32_t i = 0; i < count && i < integers.size(); ++i) *integers[i] = static_cast<int32_t>(in.Next());
  // Extra stored integers are skipped so that the choices count is read from its own position.
  if (count > integers.size()) in.Skip(count - integers.size());

  auto choices = record.Choices();
  count = in.Next();
  for (uint32_t i = 0; i < count && i < choices.size(); ++i) *choices[i] = static_cast<int32_t>(in.Next());
  if (count > choices.size()) in.Skip(count - choices.size());

  count = in.Next();
  uint32_t mask = 0;
  // A flag count of 0 leaves the mask at 0 and so clears every flag, unlike integers and choices,
  // whose missing entries keep their values.
  if (count > 0) {
    mask = in.Next();
    in.Skip(count - 1);
  }
  auto flags = record.Flags();
  for (size_t n = 0; n < flags.size(); ++n) *flags[n] = (mask >> n) & 1;

  in.Next();  // colour count: one colour is read whatever it says
  record.BackColour = in.Next();
  return true;
}

void LoadSettings(platform::RegistryAccess& registry, TSettings& record) {
  std::vector<uint8_t> data;
  // The record as it stands at this point is what gets written, so the value exists on the next
  // start.
  if (!registry.ReadBinary(kOrvaneKey, kConfigValue, data) || !DecodeConfig2(data, record))
    SaveSettings(registry, record);
}

void LoadSettings(platform::RegistryAccess& registry) { LoadSettings(registry, Settings()); }

bool SaveSettings(platform::RegistryAccess& registry, const TSettings& record) {
  return registry.WriteBinary(kOrvaneKey, kConfigValue, EncodeConfig2(record));
}

bool SaveSettings(platform::RegistryAccess& registry) { return SaveSettings(registry, Settings()); }

// Four 16-bit halves, low byte first, then State as one word: 8 + 4 = 12 bytes, which is
// kWinposSize.
std::vector<uint8_t> EncodeWinpos(const TWinpos& pos) {
  std::vector<uint8_t> out;
  for (int16_t v : {pos.Left, pos.Top, pos.Right, pos.Bottom}) {
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v)));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  PutWord(out, pos.State);
  return out;
}

std::optional<TWinpos> DecodeWinpos(const std::vector<uint8_t>& data) {
  if (data.size() != kWinposSize) return std::nullopt;
  // Narrowing to int16_t keeps negative coordinates: the bytes FF FF give -1.
  auto half = [&](size_t at) { return static_cast<int16_t>(data[at] | (data[at + 1] << 8)); };
  TWinpos pos;
  pos.Left = half(0);
  pos.Top = half(2);
  pos.Right = half(4);
  pos.Bottom = half(6);
  pos.State = WordReader(std::vector<uint8_t>(data.begin() + 8, data.end())).Next();
  return pos;
}

std::optional<TWinpos> ReadWinpos(platform::RegistryAccess& registry) {
  std::vector<uint8_t> data;
  if (!registry.ReadBinary(kOrvaneKey, kWinposValue, data)) return std::nullopt;
  return DecodeWinpos(data);
}

bool WriteWinpos(platform::RegistryAccess& registry, const TWinpos& pos) {
  return registry.WriteBinary(kOrvaneKey, kWinposValue, EncodeWinpos(pos));
}

// On a screen 1920 wide, left 1910 counts as off screen; a window at left -200 with width 209 has
// its right edge at 9, which also counts.
bool WindowOffScreen(int left, int top, int width, int height, int screenWidth, int screenHeight) {
  return left >= screenWidth - 10 || top >= screenHeight - 10 || left + width <= 9 || top + height <= 9;
}

// The division truncates toward zero: 1000 and 301 give 349, and a window larger than the screen
// gives a negative offset (800 and 1000 give -100).
int CentredOffset(int screenSize, int windowSize) { return (screenSize - windowSize) / 2; }

// With the edge at 0, a position of 10 snaps to 0 and 11 stays; every negative position snaps as
// well.
int SnapToEdge(int position, int workAreaEdge) {
  return position <= workAreaEdge + 10 ? workAreaEdge : position;
}

bool SaveOpenPath(platform::RegistryAccess& registry, const std::string& folder,
                  const std::function<bool(const std::string&)>& onRemovableVolume) {
  // An empty folder is never written; a null callback counts as not removable.
  if (folder.empty() || (onRemovableVolume && onRemovableVolume(folder))) return false;
  return registry.WriteString(kOrvaneKey, kOpenPathValue, folder);
}

std::string ReadOpenPath(platform::RegistryAccess& registry) {
  std::string folder = registry.ReadString(kOrvaneKey, kOpenPathValue);
  return FolderExists(folder) ? folder : std::string();
}

std::string ReadChosenLanguage(platform::RegistryAccess& registry) {
  std::string path = registry.ReadString(kOrvaneKey, kLanguageValue);
  std::error_code ec;
  // Only a regular file qualifies, so a path naming a directory also gives empty.
  if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) return {};
  return path;
}

bool WriteChosenLanguage(platform::RegistryAccess& registry, const std::string& path) {
  return registry.WriteString(kOrvaneKey, kLanguageValue, path);
}

uint64_t ReadPixelLimit(platform::RegistryAccess& registry, uint64_t fallback) {
  const std::string text = registry.ReadString(kOrvaneKey, kPixelLimitValue);
  // Nineteen digits keep the value below 10^19, which is under 2^64, so the accumulation cannot
  // overflow; a sign or a space returns fallback, and "0" returns 0.
  if (text.empty() || text.size() > 19) return fallback;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

bool WritePixelLimit(platform::RegistryAccess& registry, uint64_t pixels) {
  return registry.WriteString(kOrvaneKey, kPixelLimitValue, std::to_string(pixels));
}

uint64_t ReadPictureMemory(platform::RegistryAccess& registry, uint64_t fallback) {
  const std::string text = registry.ReadString(kOrvaneKey, kPictureMemoryValue);
  // At most a million TiB: the count of bytes stays far inside 64 bits.
  if (text.empty() || text.size() > 12) return fallback;
  uint64_t mib = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    mib = mib * 10 + static_cast<uint64_t>(c - '0');
  }
  // MiB become bytes by shifting 20: "512" gives 536870912.
  return mib == 0 ? fallback : mib << 20;
}

bool WritePictureMemory(platform::RegistryAccess& registry, uint64_t bytes) {
  // Bytes are rounded down to whole MiB, so anything under 1 MiB is written as "0", which
  // ReadPictureMemory then treats as unset.
  return registry.WriteString(kOrvaneKey, kPictureMemoryValue, std::to_string(bytes >> 20));
}
