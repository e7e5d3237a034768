/*
 * Drives SANE through its C API. SaneReady initialises the library once per process and registers
 * sane_exit to run at exit, and device listing and sessions both pass through it first. A session
 * holds one open handle. Options reads resolution, mode and the four area edges by option name,
 * and SetOptions writes them back, mode first. Acquire starts the scan, reads each frame in chunks
 * under a size limit, turns 1-, 8- or 16-bit grey, RGB or single-colour frames into 0xRRGGBB
 * pixels, and only at the end copies them into a new pixel buffer.
 */
#include "tools/scan/sane_scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

bool SaneReady(std::string& error) {
  static std::once_flag once;
  // The status of the one sane_init call is kept, so a failed init is reported on every later call
  // and never retried.
  static SANE_Status status = SANE_STATUS_GOOD;
  std::call_once(once, [] {
    SANE_Int version = 0;
    status = sane_init(&version, nullptr);
    // sane_exit is registered only after a successful init.
    if (status == SANE_STATUS_GOOD) std::atexit([] { sane_exit(); });
  });
  if (status != SANE_STATUS_GOOD) {
    error = sane_strstatus(status);
    return false;
  }
  return true;
}

// SANE strings may be null; a null becomes an empty string.
std::string Text(const char* s) { return s ? s : ""; }

SANE_Handle H(void* h) { return static_cast<SANE_Handle>(h); }

// The index of an active option of that name, or -1.
int FindOption(SANE_Handle h, const char* name) {
  SANE_Int count = 0;
  // Option 0 holds the number of options and is itself counted, so the search starts at 1.
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    // Only options that are both active and settable match. An option that the current mode makes
    // inactive is therefore treated as absent.
    if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
        SANE_OPTION_IS_SETTABLE(d->cap))
      return i;
  }
  return -1;
}

double FromWord(SANE_Word w, bool fixed) { return fixed ? SANE_UNFIX(w) : static_cast<double>(w); }
SANE_Word ToWord(double v, bool fixed) {
  // Fixed values go through SANE_FIX. Integers round half away from zero: 2.5 gives 3 and -2.5
  // gives -3.
  return fixed ? SANE_FIX(v) : static_cast<SANE_Word>(v < 0 ? v - 0.5 : v + 0.5);
}

TScanNumber ReadNumber(SANE_Handle h, const char* name) {
  TScanNumber n;
  const int i = FindOption(h, name);
  // Present stays false when the option is missing, is not a single INT or FIXED word, or cannot
  // be read.
  if (i < 0) return n;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
  if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word)) return n;
  n.Fixed = d->type == SANE_TYPE_FIXED;
  SANE_Word value = 0;
  if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return n;
  n.Value = FromWord(value, n.Fixed);
  // A range gives Min, Max and Step (the quant). A word list gives List, with Min and Max at its
  // extremes. No constraint makes the current value both bounds.
  if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
    n.Min = FromWord(d->constraint.range->min, n.Fixed);
    n.Max = FromWord(d->constraint.range->max, n.Fixed);
    n.Step = FromWord(d->constraint.range->quant, n.Fixed);
  } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
    // The first word of a SANE word list is the count of the values that follow. For example, {3,
    // 75, 150, 300} gives List 75, 150, 300 with Min 75 and Max 300.
    const SANE_Int count = d->constraint.word_list[0];
    for (SANE_Int k = 1; k <= count; ++k) n.List.push_back(FromWord(d->constraint.word_list[k], n.Fixed));
    // An empty list leaves Present false.
    if (n.List.empty()) return n;
    n.Min = *std::min_element(n.List.begin(), n.List.end());
    n.Max = *std::max_element(n.List.begin(), n.List.end());
  } else {
    n.Min = n.Max = n.Value;
  }
  n.Present = true;
  return n;
}

bool WriteNumber(SANE_Handle h, const char* name, const TScanNumber& n, std::string& error) {
  // An option not marked present, or one the device no longer offers as active and settable, is
  // skipped without error.
  if (!n.Present) return true;
  const int i = FindOption(h, name);
  if (i < 0) return true;
  SANE_Word value = ToWord(n.Value, n.Fixed);
  SANE_Int info = 0;
  const SANE_Status s = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &value, &info);
  if (s != SANE_STATUS_GOOD) {
    error = std::string(name) + ": " + sane_strstatus(s);
    return false;
  }
  return true;
}

// One sample of `depth` bits (1, 8 or 16) at sample index k of a line, as 0..255. For grey
// line-art a set bit is black.
uint8_t Sample(const uint8_t* line, size_t k, int depth, bool lineArtBlack) {
  // Bits are taken most significant first. For depth 1, sample k is bit 7-(k mod 8) of byte k/8,
  // so k=10 is bit 5 of byte 1.
  switch (depth) {
    case 1: {
      const bool set = (line[k >> 3] >> (7 - (k & 7))) & 1;
      // With lineArtBlack a set bit gives 0 and a clear bit 255; without it, the reverse.
      return (set != lineArtBlack) ? 255 : 0;
    }
    case 16: {
      uint16_t v;
      // Read through memcpy in host byte order and reduced to the high byte, so 0x1234 gives 0x12.
      std::memcpy(&v, line + 2 * k, 2);
      return static_cast<uint8_t>(v >> 8);
    }
    // Depth 8, the only other depth Acquire admits, is the byte itself.
    default:
      return line[k];
  }
}

}  // namespace

bool ListScanDevices(std::vector<TScanDevice>& devices, std::string& error) {
  devices.clear();
  if (!SaneReady(error)) return false;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network devices as well as local ones.
  const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
  if (s != SANE_STATUS_GOOD) {
    error = sane_strstatus(s);
    return false;
  }
  // The list ends at a null entry, and a null list gives no devices.
  for (int i = 0; list && list[i]; ++i)
    devices.push_back(
        {Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
  return true;
}

TScanSession::~TScanSession() { Close(); }

bool TScanSession::Open(const std::string& deviceName, std::string& error) {
  // Any handle already open is closed first, so a session holds at most one device.
  Close();
  if (!SaneReady(error)) return false;
  SANE_Handle h = nullptr;
  const SANE_Status s = sane_open(deviceName.c_str(), &h);
  // A null handle counts as a failure even with a good status.
  if (s != SANE_STATUS_GOOD || !h) {
    error = sane_strstatus(s);
    return false;
  }
  handle_ = h;
  return true;
}

void TScanSession::Close() {
  if (handle_) sane_close(H(handle_));
  handle_ = nullptr;
}

TScanOptions TScanSession::Options() {
  TScanOptions o;
  // With no open device, every option is absent.
  if (!handle_) return o;
  SANE_Handle h = H(handle_);
  o.Resolution = ReadNumber(h, SANE_NAME_SCAN_RESOLUTION);
  const int mode = FindOption(h, SANE_NAME_SCAN_MODE);
  if (mode >= 0) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, mode);
    // The mode is read only as a string with a string-list constraint. The buffer has one extra
    // zero byte, so the value is terminated even when the backend fills all d->size bytes.
    if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->size > 0) {
      std::vector<char> value(static_cast<size_t>(d->size) + 1, '\0');
      if (sane_control_option(h, mode, SANE_ACTION_GET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD) {
        for (int k = 0; d->constraint.string_list[k]; ++k) o.Modes.push_back(d->constraint.string_list[k]);
        o.Mode = value.data();
        // HasMode is set only when the value was read and the list has entries.
        o.HasMode = !o.Modes.empty();
      }
    }
  }
  const char* area[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
  for (int k = 0; k < 4; ++k) o.Area[k] = ReadNumber(h, area[k]);
  const int tlx = FindOption(h, SANE_NAME_SCAN_TL_X);
  // The unit is taken from the left edge alone and used for all four edges.
  if (tlx >= 0) o.AreaInMillimetres = sane_get_option_descriptor(h, tlx)->unit == SANE_UNIT_MM;
  return o;
}

bool TScanSession::SetOptions(const TScanOptions& options, std::string& error) {
  if (!handle_) return false;
  SANE_Handle h = H(handle_);
  // The mode first: it may change which other options are active.
  if (options.HasMode) {
    const int mode = FindOption(h, SANE_NAME_SCAN_MODE);
    if (mode >= 0) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, mode);
      // The buffer is d->size bytes long, at least 1, and strncpy leaves its last byte zero. A
      // mode longer than the option allows is therefore cut short.
      std::vector<char> value(static_cast<size_t>(std::max<SANE_Int>(d->size, 1)), '\0');
      std::strncpy(value.data(), options.Mode.c_str(), value.size() - 1);
      const SANE_Status s = sane_control_option(h, mode, SANE_ACTION_SET_VALUE, value.data(), nullptr);
      if (s != SANE_STATUS_GOOD) {
        error = std::string(SANE_NAME_SCAN_MODE) + ": " + sane_strstatus(s);
        return false;
      }
    }
  }
  const char* area[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
  // Resolution is written before the area. The first refusal ends the call, and settings already
  // written stay applied.
  if (!WriteNumber(h, SANE_NAME_SCAN_RESOLUTION, options.Resolution, error)) return false;
  for (int k = 0; k < 4; ++k)
    if (!WriteNumber(h, area[k], options.Area[k], error)) return false;
  return true;
}

bool TScanSession::Acquire(TPixelBuffer& picture, std::string& error,
                           const std::function<bool(int)>& progress) {
  // Cleared so that a cancel, which sets no message, leaves error empty.
  error.clear();
  if (!handle_) return false;
  SANE_Handle h = H(handle_);
  // The picture in pixel order, filled frame by frame (three-pass scanners send one frame per
  // colour).
  std::vector<uint32_t> pixels;
  int64_t width = 0, height = 0;
  // Each pass is one frame, and the loop ends after the frame marked last_frame. Every failure
  // calls sane_cancel before returning.
  for (;;) {
    SANE_Status s = sane_start(h);
    if (s != SANE_STATUS_GOOD) {
      if (s != SANE_STATUS_CANCELLED) error = sane_strstatus(s);
      sane_cancel(h);
      return false;
    }
    SANE_Parameters p{};
    s = sane_get_parameters(h, &p);
    // A frame is refused when its width is outside 1..65535, its line length is not positive, its
    // depth is not 1, 8 or 16, or it announces more than 65535 lines. A line count of -1, meaning
    // unknown, passes.
    if (s != SANE_STATUS_GOOD || p.pixels_per_line <= 0 || p.pixels_per_line > 65535 ||
        p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16) || p.lines > 65535) {
      error = s != SANE_STATUS_GOOD ? sane_strstatus(s) : "unsupported picture format";
      sane_cancel(h);
      return false;
    }
    const int64_t bpl = p.bytes_per_line;
    // At most as many rows as a pixel buffer of this width may hold.
    const int64_t rowLimit =
        std::min<int64_t>(65535, (int64_t{INT32_MAX} - 64) / (4 * int64_t{p.pixels_per_line}));
    // expected is 0 when the line count is unknown, and the progress then stays at 0.
    const int64_t expected = p.lines > 0 ? int64_t{p.lines} * bpl : 0;
    std::vector<uint8_t> raw;
    // The reservation is capped at the row limit, so a large announced size never reserves more
    // than can be accepted.
    if (expected > 0) raw.reserve(static_cast<size_t>(std::min(expected, rowLimit * bpl)));
    std::vector<uint8_t> chunk(65536);
    for (;;) {
      SANE_Int got = 0;
      s = sane_read(h, chunk.data(), static_cast<SANE_Int>(chunk.size()), &got);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD) {
        if (s != SANE_STATUS_CANCELLED) error = sane_strstatus(s);
        sane_cancel(h);
        return false;
      }
      raw.insert(raw.end(), chunk.begin(), chunk.begin() + got);
      // Checked after every chunk, so reading stops as soon as the data passes rowLimit rows of
      // bpl bytes.
      if (static_cast<int64_t>(raw.size()) > rowLimit * bpl) {
        error = "picture too large";
        sane_cancel(h);
        return false;
      }
      if (progress) {
        const int percent =
            expected > 0 ? static_cast<int>(std::min<int64_t>(100, int64_t(raw.size()) * 100 / expected)) : 0;
        // A false from progress cancels the scan with error left empty, which the caller reads as
        // a user cancel.
        if (!progress(percent)) {
          sane_cancel(h);
          return false;
        }
      }
    }
    // A trailing partial line is dropped by the integer division.
    const int64_t rows = static_cast<int64_t>(raw.size()) / bpl;
    if (rows == 0) {
      error = "no picture data";
      sane_cancel(h);
      return false;
    }
    // The first frame fixes width and height. Later frames of a three-pass scan only write into
    // the pixels already allocated, and may shorten the height.
    if (pixels.empty()) {
      width = p.pixels_per_line;
      height = rows;
      pixels.assign(static_cast<size_t>(width * height), 0);
    } else {
      height = std::min(height, rows);  // frames of a three-pass scan should agree; the shortest wins
    }
    // A frame narrower than the first fills only its own width, and a wider one is cut to the
    // first width.
    const int64_t w = std::min<int64_t>(width, p.pixels_per_line);
    for (int64_t y = 0; y < height; ++y) {
      const uint8_t* line = raw.data() + y * bpl;
      uint32_t* out = pixels.data() + y * width;
      for (int64_t x = 0; x < w; ++x) {
        switch (p.format) {
          case SANE_FRAME_GRAY: {
            const uint32_t v = Sample(line, static_cast<size_t>(x), p.depth, true);
            // Grey puts the same value in all three channels, so 0x80 gives 0x808080.
            out[x] = v * 0x010101u;
            break;
          }
          case SANE_FRAME_RGB: {
            // RGB frames interleave three samples per pixel, so pixel x starts at sample 3x.
            const size_t k = static_cast<size_t>(x) * 3;
            out[x] = (uint32_t{Sample(line, k, p.depth, false)} << 16) |
                     (uint32_t{Sample(line, k + 1, p.depth, false)} << 8) |
                     Sample(line, k + 2, p.depth, false);
            break;
          }
          // A single-colour frame replaces one channel and keeps the two that earlier frames set.
          case SANE_FRAME_RED:
            out[x] =
                (out[x] & 0x00FFFFu) | (uint32_t{Sample(line, static_cast<size_t>(x), p.depth, false)} << 16);
            break;
          case SANE_FRAME_GREEN:
            out[x] =
                (out[x] & 0xFF00FFu) | (uint32_t{Sample(line, static_cast<size_t>(x), p.depth, false)} << 8);
            break;
          case SANE_FRAME_BLUE:
            out[x] = (out[x] & 0xFFFF00u) | Sample(line, static_cast<size_t>(x), p.depth, false);
            break;
          // Other frame formats leave the pixels unchanged, which is zero for a first frame.
          default:
            break;
        }
      }
    }
    if (p.last_frame) break;
  }
  sane_cancel(h);  // ends the scan (some backends need it after the last frame)
  TPixelBuffer result;
  // The result is allocated only after all frames are read, so every earlier failure leaves
  // `picture` untouched.
  if (!AllocPixelBuffer(result, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0)) {
    error = "picture too large";
    return false;
  }
  for (int64_t y = 0; y < height; ++y)
    std::copy(pixels.begin() + y * width, pixels.begin() + (y + 1) * width,
              PixelRow(result, static_cast<int32_t>(y)));
  // Assigned only on success; whatever `picture` held before is overwritten.
  picture = result;
  return true;
}
