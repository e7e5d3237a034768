#include "imaging/jpeg_codec.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <atomic>
#include <csetjmp>
#include <charconv>
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "imaging/decode_limits.h"
#include "imaging/exif_info.h"
#include "imaging/jpeg_parallel.h"
#include "imaging/picture_types.h"
#include "platform/native/replacing_file.h"
#include "platform/native/zeroed_block.h"

namespace {

constexpr int kMaxScans = 1000;
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

// Everything a decode needs lives in this plain struct, so that the function holding the setjmp
// owns no C++ object whose destructor a long jump could skip.
struct TErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

struct TDecodeJob {
  jpeg_decompress_struct cinfo;
  TErrorManager err;
  jpeg_progress_mgr progress;
  const uint8_t* data;  // the bytes in memory, or
  std::istream* file;   // a file read in chunks into `chunk`
  uint8_t* chunk;
  jpeg_source_mgr source;
  size_t size;  // the whole length either way
  bool best;
  TPixelBuffer* out;
  int depth;
  unsigned linesDone;
  bool created;
  const TJpegDecodeOptions* options;  // scale rule and cancel flag; null for a plain decode
  unsigned denominator;               // 1, 2, 4 or 8
  uint32_t trueWidth, trueHeight;
  bool cancelled;
  int orientation;                 // EXIF orientation, 1 (as stored) when the file has none
  TParallelJpegEntropy* parallel;  // the two-core entropy decode to try, or null
  bool usedParallel;               // it took over the decompressor's entropy decode
};

extern "C" void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

extern "C" void SilentMessage(j_common_ptr) {}

bool CancelRequested(const TDecodeJob* job) {
  return job->options && job->options->Cancel && job->options->Cancel->load(std::memory_order_relaxed);
}

extern "C" void ProgressCheck(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    // The decompress struct is the job's first member.
    auto* job = reinterpret_cast<TDecodeJob*>(d);
    if (CancelRequested(job)) {
      job->cancelled = true;
      cinfo->err->msg_code = JERR_NOTIMPL;
      cinfo->err->error_exit(cinfo);
    }
    if (d->input_scan_number > kMaxScans) {
      cinfo->err->msg_code = JERR_NOTIMPL;
      cinfo->err->error_exit(cinfo);
    }
  }
}

uint32_t ScaledLength(uint32_t length, unsigned denominator) {
  return static_cast<uint32_t>((uint64_t{length} + denominator - 1) / denominator);
}

// The largest of 8, 4, 2 that keeps both sides at or above what the caller needs; 1 otherwise.
// The EXIF orientation among the saved APP1 markers (1 when there is none). Kept out of RunDecode,
// whose frame must hold no C++ objects.
int OrientationOfMarkers(jpeg_saved_marker_ptr marker) {
  for (; marker; marker = marker->next) {
    TExifInfo exif;
    if (marker->marker == JPEG_APP0 + 1 && ReadExifApp1(marker->data, marker->data_length, exif))
      return exif.Orientation;
  }
  return 1;
}

unsigned ChooseDenominator(const TDecodeJob* job, uint32_t width, uint32_t height) {
  if (!job->options || !job->options->NeededSize) return 1;
  uint32_t needW = width, needH = height;
  job->options->NeededSize(width, height, needW, needH);
  return JpegScaleDenominator(width, height, needW, needH);
}

uint8_t Mul255(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Converts CMYK (or YCCK decoded to CMYK) pixels in place to blue, green, red, 0. Files written
// with an Adobe marker store the inks inverted.
void CmykToBgr0(uint8_t* row, unsigned width, bool inverted) {
  for (unsigned x = 0; x < width; ++x) {
    uint8_t* p = row + x * 4;
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    p[0] = Mul255(y, k);
    p[1] = Mul255(m, k);
    p[2] = Mul255(c, k);
    p[3] = 0;
  }
}

void ClearFourthBytes(uint8_t* row, unsigned width) {
  uint32_t* p = reinterpret_cast<uint32_t*>(row);
  for (unsigned x = 0; x < width; ++x) p[x] &= 0x00FFFFFFu;
}

constexpr size_t kChunk = 256 * 1024;
// A reduced decode reads files up to this size whole, for the two-core decode.
constexpr size_t kWholeFileLimit = size_t{512} << 20;
const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

TDecodeJob* DecodeJobOf(j_decompress_ptr cinfo) { return reinterpret_cast<TDecodeJob*>(cinfo); }

extern "C" void InitSource(j_decompress_ptr) {}
extern "C" void TermSource(j_decompress_ptr) {}

// Reads the next chunk of the file; at its end, like libjpeg's own readers, warns and supplies an
// end-of-image marker so that a truncated file still gives what it holds.
extern "C" boolean FillInputBuffer(j_decompress_ptr cinfo) {
  TDecodeJob* job = DecodeJobOf(cinfo);
  job->file->read(reinterpret_cast<char*>(job->chunk), static_cast<std::streamsize>(kChunk));
  const std::streamsize got = job->file->gcount();
  if (got <= 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    job->source.next_input_byte = kFakeEoi;
    job->source.bytes_in_buffer = 2;
  } else {
    job->source.next_input_byte = job->chunk;
    job->source.bytes_in_buffer = static_cast<size_t>(got);
  }
  return TRUE;
}

extern "C" void SkipInputData(j_decompress_ptr cinfo, long count) {
  TDecodeJob* job = DecodeJobOf(cinfo);
  if (count <= 0) return;
  while (count > static_cast<long>(job->source.bytes_in_buffer)) {
    count -= static_cast<long>(job->source.bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  job->source.next_input_byte += count;
  job->source.bytes_in_buffer -= static_cast<size_t>(count);
}

// Reads the next up to 16 rows of the decompressor into out's rows of the same numbers, as
// B, G, R, 0 pixels; returns how many came. Holds no C++ objects (errors long-jump through it).
unsigned ReadRowsInto(j_decompress_ptr cinfo, const TPixelBuffer& out, bool cmyk) {
  const unsigned first = cinfo->output_scanline;
  const unsigned want = std::min(cinfo->output_height - first, 16u);
  JSAMPROW rows[16];
  for (unsigned r = 0; r < want; ++r) rows[r] = reinterpret_cast<JSAMPROW>(PixelRow(out, first + r));
  const unsigned got = jpeg_read_scanlines(cinfo, rows, want);
  for (unsigned r = 0; r < got; ++r) {
    if (cmyk)
      CmykToBgr0(rows[r], cinfo->output_width, cinfo->saw_Adobe_marker);
    else
      ClearFourthBytes(rows[r], cinfo->output_width);
  }
  return got;
}

// Returns 0 when the whole picture was decoded, 1 when an error stopped it (job->linesDone tells
// how far it got). Holds no C++ objects: error_exit long-jumps back into it.
int RunDecode(TDecodeJob* job) {
  j_decompress_ptr cinfo = &job->cinfo;
  cinfo->err = jpeg_std_error(&job->err.pub);
  job->err.pub.error_exit = ErrorExit;
  job->err.pub.output_message = SilentMessage;
  if (setjmp(job->err.jump)) return 1;

  jpeg_create_decompress(cinfo);
  job->created = true;
  cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
  job->progress.progress_monitor = ProgressCheck;
  cinfo->progress = &job->progress;
  if (job->file) {
    job->source.init_source = InitSource;
    job->source.fill_input_buffer = FillInputBuffer;
    job->source.skip_input_data = SkipInputData;
    job->source.resync_to_restart = jpeg_resync_to_restart;
    job->source.term_source = TermSource;
    cinfo->src = &job->source;
  } else {
    jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
  }
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  job->orientation = OrientationOfMarkers(cinfo->marker_list);

  // The declared size is checked before anything is allocated for it: it must fit the pixel
  // buffer, be describable by the file's data and be within the pixel limit.
  const uint64_t w = cinfo->image_width, h = cinfo->image_height;
  if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) return 1;
  if (!DataCanDescribe(w, h, job->size, kJpegMaxPixelsPerByte) || !AdmitPictureSize(w, h)) return 1;
  job->trueWidth = static_cast<uint32_t>(w);
  job->trueHeight = static_cast<uint32_t>(h);
  // The reduction is chosen for the picture as it is shown: upright.
  const unsigned denom = OrientationSwapsSides(job->orientation)
                             ? ChooseDenominator(job, job->trueHeight, job->trueWidth)
                             : ChooseDenominator(job, job->trueWidth, job->trueHeight);
  job->denominator = denom;
  const uint32_t ow = ScaledLength(job->trueWidth, denom), oh = ScaledLength(job->trueHeight, denom);

  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  job->depth = cinfo->jpeg_color_space == JCS_GRAYSCALE ? 8 : 24;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  cinfo->dct_method = job->best ? JDCT_ISLOW : JDCT_IFAST;
  cinfo->do_fancy_upsampling = job->best ? TRUE : FALSE;
  cinfo->do_block_smoothing = job->best ? TRUE : FALSE;
  cinfo->scale_num = 1;
  cinfo->scale_denom = denom;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != ow || cinfo->output_height != oh || cinfo->output_components != 4) return 1;
  if (!AllocPixelBuffer(*job->out, ow, oh, 0)) return 1;
  // A reduced decode of data in memory may run its Huffman decode on two cores. The entropy data
  // starts where the source stands after the scan header.
  if (job->parallel && job->data && denom > 1 && job->size >= job->options->ParallelFromBytes) {
    const uint8_t* at = cinfo->src->next_input_byte;
    job->parallel->LimitTrailing(job->options->ParallelTrailMcus);
    if (at >= job->data && at < job->data + job->size)
      job->usedParallel = job->parallel->Attach(cinfo, at, static_cast<size_t>(job->data + job->size - at),
                                                job->options->Cancel, job->options->ParallelSplit);
  }

  // With the two-core decode, the rows below LeadingRows may be the worker's.
  while (cinfo->output_scanline <
         (job->usedParallel ? job->parallel->LeadingRows(cinfo->output_height) : cinfo->output_height)) {
    const unsigned got = ReadRowsInto(cinfo, *job->out, cmyk);
    job->linesDone = cinfo->output_scanline;
    if (got == 0) return 1;
  }
  // The two-core decode never moved the source past the scan header: there is nothing to finish.
  if (!job->usedParallel) jpeg_finish_decompress(cinfo);
  return 0;
}

// The lower rows of a two-core decode, given by a second decompressor on the worker thread. Like
// TDecodeJob a plain struct, its decompressor first.
struct TTailJob {
  jpeg_decompress_struct cinfo;
  TErrorManager err;
  jpeg_progress_mgr progress;
  const TDecodeJob* lead;  // the file, options and output buffer
  TParallelJpegEntropy* parallel;
  uint32_t firstRow;
  bool created;
};

extern "C" void TailProgressCheck(j_common_ptr cinfo) {
  auto* tail = reinterpret_cast<TTailJob*>(cinfo);
  if (CancelRequested(tail->lead)) {
    cinfo->err->msg_code = JERR_NOTIMPL;
    cinfo->err->error_exit(cinfo);
  }
}

// Returns 0 when the rows from firstRow to the end were written. Holds no C++ objects.
int RunTailDecode(TTailJob* tail) {
  const TDecodeJob* job = tail->lead;
  j_decompress_ptr cinfo = &tail->cinfo;
  cinfo->err = jpeg_std_error(&tail->err.pub);
  tail->err.pub.error_exit = ErrorExit;
  tail->err.pub.output_message = SilentMessage;
  if (setjmp(tail->err.jump)) return 1;
  jpeg_create_decompress(cinfo);
  tail->created = true;
  cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
  tail->progress.progress_monitor = TailProgressCheck;
  cinfo->progress = &tail->progress;
  jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
  jpeg_read_header(cinfo, TRUE);
  const J_COLOR_SPACE space = job->cinfo.jpeg_color_space;
  if (cinfo->jpeg_color_space != space) return 1;
  cinfo->out_color_space = job->cinfo.out_color_space;
  cinfo->dct_method = job->cinfo.dct_method;
  cinfo->do_fancy_upsampling = job->cinfo.do_fancy_upsampling;
  cinfo->do_block_smoothing = job->cinfo.do_block_smoothing;
  cinfo->scale_num = 1;
  cinfo->scale_denom = job->denominator;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != job->cinfo.output_width || cinfo->output_height != job->cinfo.output_height ||
      cinfo->output_components != 4 || tail->firstRow >= cinfo->output_height)
    return 1;
  if (!tail->parallel->AttachTail(cinfo)) return 1;
  if (jpeg_skip_scanlines(cinfo, tail->firstRow) != tail->firstRow) return 1;
  const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
  while (cinfo->output_scanline < cinfo->output_height)
    if (ReadRowsInto(cinfo, *job->out, cmyk) == 0) return 1;
  return 0;
}

bool DecodeTail(const TDecodeJob* job, TParallelJpegEntropy* parallel, uint32_t firstRow) {
  TTailJob* tail = static_cast<TTailJob*>(std::calloc(1, sizeof(TTailJob)));
  if (!tail) return false;
  tail->lead = job;
  tail->parallel = parallel;
  tail->firstRow = firstRow;
  const bool ok = RunTailDecode(tail) == 0;
  if (tail->created) jpeg_destroy_decompress(&tail->cinfo);
  std::free(tail);
  return ok;
}

// The encoder's counterpart: compresses into a growing malloc'd block owned by the job, so the
// caller frees it whether or not compression finished.
struct TEncodeJob {
  jpeg_compress_struct cinfo;
  TErrorManager err;
  jpeg_destination_mgr dest;
  const TPixelBuffer* in;
  int quality;
  unsigned char* mem;
  size_t capacity;
  size_t used;
  bool created;
};

constexpr size_t kFirstChunk = 64 * 1024;

TEncodeJob* JobOf(j_compress_ptr cinfo) { return reinterpret_cast<TEncodeJob*>(cinfo); }

extern "C" void InitDestination(j_compress_ptr cinfo) {
  TEncodeJob* job = JobOf(cinfo);
  job->mem = static_cast<unsigned char*>(std::malloc(kFirstChunk));
  if (!job->mem) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  job->capacity = kFirstChunk;
  job->dest.next_output_byte = job->mem;
  job->dest.free_in_buffer = job->capacity;
}

extern "C" boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  TEncodeJob* job = JobOf(cinfo);
  // libjpeg calls this only when the whole buffer is full.
  const size_t grown = job->capacity * 2;
  auto* bigger = static_cast<unsigned char*>(std::realloc(job->mem, grown));
  if (!bigger) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  job->mem = bigger;
  job->dest.next_output_byte = job->mem + job->capacity;
  job->dest.free_in_buffer = grown - job->capacity;
  job->capacity = grown;
  return TRUE;
}

extern "C" void TermDestination(j_compress_ptr cinfo) {
  TEncodeJob* job = JobOf(cinfo);
  job->used = job->capacity - job->dest.free_in_buffer;
}

int RunEncode(TEncodeJob* job) {
  j_compress_ptr cinfo = &job->cinfo;
  cinfo->err = jpeg_std_error(&job->err.pub);
  job->err.pub.error_exit = ErrorExit;
  job->err.pub.output_message = SilentMessage;
  if (setjmp(job->err.jump)) return 1;

  jpeg_create_compress(cinfo);
  job->created = true;
  job->dest.init_destination = InitDestination;
  job->dest.empty_output_buffer = EmptyOutputBuffer;
  job->dest.term_destination = TermDestination;
  cinfo->dest = &job->dest;
  cinfo->image_width = job->in->Width;
  cinfo->image_height = job->in->Height;
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->quality, TRUE);
  cinfo->dct_method = JDCT_ISLOW;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(PixelRow(*job->in, cinfo->next_scanline));
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return 0;
}

}  // namespace

namespace {

// Runs a decode job prepared by the caller and owns its clean-up.
bool Decode(const uint8_t* data, std::istream* file, size_t size, TPixelBuffer& buffer, int* depth,
            bool bestQuality, const TJpegDecodeOptions* options = nullptr, TJpegDecodeInfo* info = nullptr) {
  buffer = TPixelBuffer{};
  if (size < 4 || (!data && !file)) return false;
  TDecodeJob* job = static_cast<TDecodeJob*>(std::calloc(1, sizeof(TDecodeJob)));
  if (!job) return false;
  if (file) {
    job->chunk = static_cast<uint8_t*>(std::malloc(kChunk));
    if (!job->chunk) {
      std::free(job);
      return false;
    }
  }
  job->data = data;
  job->file = file;
  job->size = size;
  job->best = bestQuality;
  job->out = &buffer;
  job->depth = 24;
  job->options = options;
  job->denominator = 1;
  TParallelJpegEntropy parallel;
  if (data && options && options->Parallel) {
    job->parallel = &parallel;
    parallel.SetTailDecoder(
        [job, &parallel](uint32_t firstRow) { return DecodeTail(job, &parallel, firstRow); });
  }
  int failed = RunDecode(job);
  bool usedParallel = false, joined = false;
  uint32_t lowerRows = 0;
  if (job->usedParallel) {
    parallel.Finish();
    if (parallel.Failed() && !job->cancelled) {
      // Something libjpeg would only have warned about: decode again with libjpeg alone, so that a
      // damaged file gives exactly what it always gave.
      if (job->created) jpeg_destroy_decompress(&job->cinfo);
      FreePixelBuffer(buffer);
      buffer = TPixelBuffer{};
      std::memset(&job->cinfo, 0, sizeof job->cinfo);
      job->created = false;
      job->parallel = nullptr;
      job->usedParallel = false;
      job->linesDone = 0;
      job->depth = 24;
      job->denominator = 1;
      failed = RunDecode(job);
    } else {
      usedParallel = true;
      joined = parallel.Joined();
      lowerRows = parallel.WorkerFirstRow();
    }
  }
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  // A damaged file keeps what was decoded when at least one scan line came out; a cancelled
  // decode keeps nothing.
  bool ok = !buffer.Empty() && !job->cancelled && (failed == 0 || job->linesDone >= 1);
  // A camera's orientation tag is applied, so the picture is shown upright at its upright size.
  if (ok && job->orientation > 1) {
    ok = ApplyExifOrientation(buffer, job->orientation);
    if (OrientationSwapsSides(job->orientation)) std::swap(job->trueWidth, job->trueHeight);
  }
  if (!ok) {
    FreePixelBuffer(buffer);
    buffer = TPixelBuffer{};
  } else {
    if (depth) *depth = job->depth;
    if (info) {
      info->TrueWidth = job->trueWidth;
      info->TrueHeight = job->trueHeight;
      info->Depth = job->depth;
      info->Scale = static_cast<int>(job->denominator);
      info->ParallelEntropy = usedParallel;
      info->ParallelJoined = joined;
      info->ParallelLowerRows = lowerRows;
    }
  }
  std::free(job->chunk);
  std::free(job);
  return ok;
}

}  // namespace

bool LoadJpegFromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer, int* depth,
                        bool bestQuality) {
  return Decode(data, nullptr, size, buffer, depth, bestQuality);
}

bool LoadJpeg(const std::string& fileName, TPixelBuffer& buffer, int* depth, bool bestQuality) {
  buffer = TPixelBuffer{};
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (end <= 0) return false;
  in.seekg(0);
  if (!in) return false;
  // Read in chunks as decoding goes, rather than holding the whole file.
  return Decode(nullptr, &in, static_cast<size_t>(end), buffer, depth, bestQuality);
}

namespace {
// Whether the machine has a core idle for a second decoding thread at this moment, from
// /proc/loadavg. Unreadable counts as idle. Our own threads preparing memory for what is decoded
// (platform::HelpersPreparingMemory) are not counted: they give way. The count is of this very
// instant, and a thread that has just been started (a prefetch worker, a helper) is running for a
// moment: a core that is busy is asked again twice, a tenth of a millisecond apart.
bool SpareCoreLikely() {
  for (int look = 0;; ++look) {
    char text[128] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
      const size_t got = std::fread(text, 1, sizeof text - 1, f);
      std::fclose(f);
      text[got] = 0;
    }
    if (SpareCoreInLoadavg(text, std::thread::hardware_concurrency() + platform::HelpersPreparingMemory()))
      return true;
    if (look == 2) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}
}  // namespace

bool LoadJpegScaled(const std::string& fileName, TPixelBuffer& buffer, const TJpegDecodeOptions& options,
                    TJpegDecodeInfo* info) {
  buffer = TPixelBuffer{};
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (end <= 0) return false;
  in.seekg(0);
  if (!in) return false;
  const auto size = static_cast<size_t>(end);
  // The two-core decode needs the file in memory; a file too large for that is read in chunks.
  if (options.Parallel && size >= options.ParallelFromBytes && size <= kWholeFileLimit &&
      std::thread::hardware_concurrency() >= 2 && (!options.OnlyWithSpareCore || SpareCoreLikely())) {
    TScratchBlock bytes;
    if (!bytes.Allocate(size)) return false;
    if (!in.read(reinterpret_cast<char*>(bytes.Data()), static_cast<std::streamsize>(size))) return false;
    return Decode(bytes.Data(), nullptr, size, buffer, nullptr, options.BestQuality, &options, info);
  }
  return Decode(nullptr, &in, size, buffer, nullptr, options.BestQuality, &options, info);
}

bool LoadJpegScaledFromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer,
                              const TJpegDecodeOptions& options, TJpegDecodeInfo* info) {
  return Decode(data, nullptr, size, buffer, nullptr, options.BestQuality, &options, info);
}

bool SpareCoreInLoadavg(std::string_view text, unsigned cores) {
  // Fields: three load averages, then "running/total" scheduling entities.
  size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    at = text.find(' ', at);
    if (at == std::string_view::npos) return true;
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos) return true;
  }
  unsigned running = 0;
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), running);
  if (ec != std::errc() || end == text.data() + text.size() || *end != '/' || running == 0) return true;
  return running < cores;
}

unsigned JpegScaleDenominator(uint32_t width, uint32_t height, uint32_t needWidth, uint32_t needHeight) {
  for (unsigned d : {8u, 4u, 2u})
    if (ScaledLength(width, d) >= needWidth && ScaledLength(height, d) >= needHeight) return d;
  return 1;
}

bool LoadJpeg(const std::string& fileName, TPixelBuffer& buffer, int* depth) {
  return LoadJpeg(fileName, buffer, depth, JpegBestQuality());
}

bool JpegFromStream(const std::vector<uint8_t>& stream, TPixelBuffer& buffer) {
  return LoadJpegFromMemory(stream.data(), stream.size(), buffer, nullptr, true);
}

bool CompressJpeg(const TPixelBuffer& buffer, int quality, std::vector<uint8_t>& out) {
  out.clear();
  if (buffer.Empty() || buffer.Width == 0 || buffer.Height == 0 || buffer.Width > 65500 ||
      buffer.Height > 65500)
    return false;
  TEncodeJob* job = static_cast<TEncodeJob*>(std::calloc(1, sizeof(TEncodeJob)));
  if (!job) return false;
  job->in = &buffer;
  job->quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  const int failed = RunEncode(job);
  if (job->created) jpeg_destroy_compress(&job->cinfo);
  bool ok = false;
  if (failed == 0 && job->mem && job->used > 0) {
    try {
      out.assign(job->mem, job->mem + job->used);
      ok = true;
    } catch (...) {
      out.clear();
    }
  }
  std::free(job->mem);
  std::free(job);
  return ok;
}

int SaveJpeg(const std::string& fileName, const TPixelBuffer& buffer, int quality) {
  std::vector<uint8_t> bytes;
  if (!CompressJpeg(buffer, quality, bytes)) return 1;
  return platform::WriteFileReplacing(std::filesystem::path(fileName), bytes.data(), bytes.size()) ? 0 : 1;
}
