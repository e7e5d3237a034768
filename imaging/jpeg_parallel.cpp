#include "imaging/jpeg_parallel.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jpegint.h>
// clang-format on

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include "platform/native/zeroed_block.h"

// The entropy module is replaced through libjpeg-turbo's internal interface (jpegint.h): checked
// against the version it was written for.
#if !defined(LIBJPEG_TURBO_VERSION_NUMBER) || LIBJPEG_TURBO_VERSION_NUMBER < 2000000 || \
    LIBJPEG_TURBO_VERSION_NUMBER >= 4000000
#define ORV_PARALLEL_JPEG 0
#else
#define ORV_PARALLEL_JPEG 1
#endif

namespace {

constexpr int kLookahead = 10;
constexpr int kMaxBlocks = 10;  // blocks in one MCU (D_MAX_BLOCKS_IN_MCU)
// One stored block at most: DC difference, count, and 63 (position, value) pairs.
constexpr size_t kMaxStoredBlock = 3 + 63 * 3;
// The trailing decode gives up (the leading one then decodes alone) beyond this much storage.
constexpr size_t kMaxTrailStore = size_t{256} << 20;

// libjpeg's zigzag-to-natural order, with extra entries so that a corrupt run past the last
// coefficient lands on 63 (as in libjpeg) and so does the end of block's run of 63.
constexpr int kNaturalEntries = 64 + 64;
constexpr auto kNatural = [] {
  constexpr uint8_t order[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::array<uint8_t, kNaturalEntries> table{};
  for (int i = 0; i < kNaturalEntries; ++i) table[i] = i < 64 ? order[i] : 63;
  return table;
}();

inline uint64_t Load64BigEndian(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

// The signed value of `s` (0..15) extra bits `x` (JPEG's EXTEND; 0 for none), without a branch.
inline int Extend(uint32_t x, int s) {
  const int v = static_cast<int>(x);
  return v + (((v >> ((s - 1) & 31)) - 1) & static_cast<int>((~0u << s) + 1));
}

// The `s` (0..15) bits after the first `skip` of `w` (the next bits, first on top); 0 when `s` is 0.
inline uint32_t BitsAfter(uint64_t w, int skip, int s) {
  return static_cast<uint32_t>(((w << skip) >> 1) >> (63 - s));
}

// A 64-bit bit buffer over the unstuffed data, the next bit on top. After Refill at least 56 bits
// are in it; the data must be followed by 8 readable bytes past the furthest refill.
struct TBitReader {
  const uint8_t* Base;
  const uint8_t* Next;  // the first byte not yet wholly in the buffer
  uint64_t Buffer = 0;
  unsigned Count = 0;  // valid bits at the top of Buffer

  TBitReader(const uint8_t* base, uint64_t bit) : Base(base), Next(base + (bit >> 3)) {
    Refill();
    Consume(static_cast<unsigned>(bit & 7));
  }
  inline void Refill() {
    Buffer |= Load64BigEndian(Next) >> Count;
    Next += (63 - Count) >> 3;
    Count |= 56;
  }
  inline void Consume(unsigned n) {
    Buffer <<= n;
    Count -= n;
  }
  uint64_t Position() const { return static_cast<uint64_t>(Next - Base) * 8 - Count; }
};

}  // namespace

struct TParallelJpegEntropy::THuffman {
  uint16_t Fast[1 << kLookahead];  // (length << 8) | symbol; 0 for codes longer than the lookahead
  int32_t MaxCode[18];             // the largest code of each length, -1 when none
  int32_t ValOffset[18];
  uint8_t Values[256];
  // For AC tables: codes whose extra bits fit in the lookahead too, decoded whole:
  // (value << 16) | (run << 8) | (code length + extra bits); 0 otherwise. The end of block is a
  // zero value with a run of 63 (past the last coefficient) and the run of sixteen zeros a zero
  // value with a run of 15, so that neither leaves the fast path: the zero lands on a coefficient
  // that is zero (the block's last when past it, which the block never reached).
  int32_t FastAc[1 << kLookahead];

  // Builds the canonical codes as libjpeg does; false for a table libjpeg would refuse.
  bool Build(const JHUFF_TBL* table, bool dc) {
    if (!table) return false;
    uint8_t sizes[257];
    uint32_t codes[257];
    int count = 0;
    for (int l = 1; l <= 16; ++l) {
      const int n = table->bits[l];
      if (count + n > 256) return false;
      for (int i = 0; i < n; ++i) sizes[count++] = static_cast<uint8_t>(l);
    }
    uint32_t code = 0;
    int si = sizes[0], p = 0;
    while (p < count) {
      while (p < count && sizes[p] == si) codes[p++] = code++;
      if (code >= (1u << si)) return false;
      code <<= 1;
      ++si;
    }
    std::memset(Fast, 0, sizeof Fast);
    p = 0;
    for (int l = 1; l <= 16; ++l) {
      if (table->bits[l]) {
        ValOffset[l] = p - static_cast<int32_t>(codes[p]);
        p += table->bits[l];
        MaxCode[l] = static_cast<int32_t>(codes[p - 1]);
      } else {
        MaxCode[l] = -1;
      }
    }
    MaxCode[17] = 0x7FFFFFFF;
    for (int i = 0; i < 256; ++i) Values[i] = table->huffval[i];
    for (int i = 0; i < count; ++i) {
      if (dc && Values[i] > 15) return false;
      if (sizes[i] > kLookahead) continue;
      const int shift = kLookahead - sizes[i];
      const uint32_t first = codes[i] << shift;
      for (uint32_t j = 0; j < (1u << shift); ++j)
        Fast[first + j] = static_cast<uint16_t>((sizes[i] << 8) | Values[i]);
    }
    std::memset(FastAc, 0, sizeof FastAc);
    if (!dc) {
      for (uint32_t look = 0; look < (1u << kLookahead); ++look) {
        const uint16_t e = Fast[look];
        if (!e) continue;
        const int length = e >> 8, size = e & 15;
        int run = (e & 0xFF) >> 4;
        if (size == 0 && run != 15) run = 63;  // libjpeg ends the block at any such code
        if (length + size > kLookahead) continue;
        const uint32_t extra = (look >> (kLookahead - length - size)) & ((1u << size) - 1);
        const int value = Extend(extra, size);
        FastAc[look] =
            static_cast<int32_t>(static_cast<uint32_t>(value) << 16) | (run << 8) | (length + size);
      }
    }
    return true;
  }

  // Decodes one symbol from `w` (the next bits, first on top); sets `length`. -1 for a code no
  // table has.
  inline int Decode(uint64_t w, int& length) const {
    const uint16_t e = Fast[w >> (64 - kLookahead)];
    if (e) {
      length = e >> 8;
      return e & 0xFF;
    }
    for (int l = kLookahead + 1; l <= 16; ++l) {
      const int32_t code = static_cast<int32_t>(w >> (64 - l));
      if (code <= MaxCode[l]) {
        length = l;
        return Values[(code + ValOffset[l]) & 0xFF];
      }
    }
    return -1;
  }
};

struct TParallelJpegEntropy::TScan {
  int Blocks = 0;
  int Component[kMaxBlocks];  // the scan component (DC predictor) of each block
  const THuffman* Dc[kMaxBlocks];
  const THuffman* Ac[kMaxBlocks];
  uint64_t Keep[kMaxBlocks];  // the coefficients (natural order) the block's inverse DCT reads
  THuffman Tables[2 * NUM_HUFF_TBLS];
  uint64_t TotalMcus = 0;
};

struct TParallelJpegEntropy::THook {
  jpeg_entropy_decoder Pub;  // first: libjpeg sees only this
  TParallelJpegEntropy* Owner;
  bool Tail;  // the second decompressor's, fed from the stored blocks
};

namespace {

// Decodes one MCU from bit `pos`, handing each block's DC difference and each nonzero AC
// coefficient (natural position, value) to the sink, as libjpeg's Huffman decoder would store
// them. False for a code no table has.
template <class TSink>
__attribute__((always_inline)) inline bool DecodeOneMcuLocal(const TParallelJpegEntropy::TScan& scan,
                                                             TBitReader& in, TSink& sink) {
  for (int b = 0; b < scan.Blocks; ++b) {
    const auto& dc = *scan.Dc[b];
    const auto& ac = *scan.Ac[b];
    in.Refill();
    int length = 0;
    int s = dc.Decode(in.Buffer, length);
    if (s < 0) return false;
    // Whether the difference has extra bits follows the picture: no branch on it.
    const int diff = Extend(BitsAfter(in.Buffer, length, s), s);
    in.Consume(static_cast<unsigned>(length + s));
    sink.Dc(b, diff);
    for (int k = 1; k < 64; ++k) {
      in.Refill();
      const int32_t fast = ac.FastAc[in.Buffer >> (64 - kLookahead)];
      if (fast) {
        k += (fast >> 8) & 63;
        sink.Ac(kNatural[k], fast >> 16);
        in.Consume(static_cast<unsigned>(fast & 0xFF));
        continue;
      }
      const int rs = ac.Decode(in.Buffer, length);
      if (rs < 0) return false;
      const int r = rs >> 4;
      s = rs & 15;
      if (s) {
        k += r;
        sink.Ac(kNatural[k], Extend(static_cast<uint32_t>((in.Buffer << length) >> (64 - s)), s));
        in.Consume(static_cast<unsigned>(length + s));
      } else {
        in.Consume(static_cast<unsigned>(length));
        if (r != 15) break;
        k += 15;
      }
    }
    sink.EndBlock();
  }
  return true;
}

// The reader and the sink are worked on as local copies: the store sink writes bytes, which the
// compiler must otherwise assume may change the reader's or the sink's own state after every one.
template <class TSink>
inline bool DecodeOneMcu(const TParallelJpegEntropy::TScan& scan, TBitReader& reader, TSink& target) {
  TBitReader in = reader;
  TSink sink = target;
  const bool ok = DecodeOneMcuLocal(scan, in, sink);
  reader = in;
  target = sink;
  return ok;
}

// The coefficients (bits in natural order) libjpeg's inverse DCT of that output size reads: the
// reduced ones leave out row and column 4 (4 × 4), or all but 0, 1, 3, 5, 7 (2 × 2), or all but
// the DC (1 × 1). The trailing decode stores only these; the tests compare every scale's bytes
// with libjpeg alone.
uint64_t CoefficientsRead(int size) {
  auto rowsAndColumns = [](uint32_t used) {
    uint64_t mask = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (((used >> r) & 1) && ((used >> c) & 1)) mask |= uint64_t{1} << (r * 8 + c);
    return mask;
  };
  switch (size) {
    case 1:
      return 1;
    case 2:
      return rowsAndColumns(0xAB);  // 0, 1, 3, 5, 7
    case 4:
      return rowsAndColumns(0xEF);  // all but 4
    default:
      return ~uint64_t{0};
  }
}

// The leading decode's sink: straight into libjpeg's MCU blocks, DC through the predictors.
struct TBlockSink {
  short* const* Blocks;  // null: discard
  const int* Component;
  int64_t* Predictor;
  bool Overflow = false;
  short* Current = nullptr;
  void Dc(int b, int diff) {
    int64_t& p = Predictor[Component[b]];
    p += diff;
    if (p > INT32_MAX || p < INT32_MIN) Overflow = true;
    Current = Blocks ? Blocks[b] : nullptr;
    if (Current) Current[0] = static_cast<short>(p);
  }
  void Ac(int at, int value) {
    if (Current) Current[at] = static_cast<short>(value);
  }
  void EndBlock() {}
};

// The trailing decode's sink: per block the DC difference (2 bytes), the count of AC values (1)
// and (position, value) entries, appended at `out`.
struct TStoreSink {
  uint8_t* Out;
  const uint64_t* Keep;  // per block, the coefficients its inverse DCT reads
  const int* Component;  // per block, its scan component
  uint8_t* Count = nullptr;
  uint64_t Current = 0;
  unsigned Stored = 0;            // AC values of the current block
  int64_t Sum[4] = {0, 0, 0, 0};  // the DC differences so far, per component
  void Dc(int b, int diff) {
    Current = Keep[b];
    Sum[Component[b]] += diff;
    const uint16_t d = static_cast<uint16_t>(static_cast<int16_t>(diff));
    Out[0] = static_cast<uint8_t>(d);
    Out[1] = static_cast<uint8_t>(d >> 8);
    Count = Out + 2;
    Stored = 0;
    Out += 3;
  }
  // Zeros (an end of block or a run of zeros from the fast table) are not kept. A value that fits
  // a signed byte takes two bytes (position, value), others three (position with the top bit set,
  // value in two bytes). Which coefficients are kept and which values are small follows the
  // picture, not a pattern a branch predictor learns: the entry is always written and only the
  // advance depends on them. The block's count is written once, at its end.
  void Ac(int at, int value) {
    const unsigned keep = static_cast<unsigned>(Current >> at) & (value != 0 ? 1 : 0);
    const unsigned small = static_cast<unsigned>(value + 128) < 256 ? 1 : 0;
    const uint32_t v = static_cast<uint16_t>(static_cast<int16_t>(value));
    // Position, value low, value high (and a byte the next entry overwrites), in one store.
    const uint32_t entry = static_cast<uint32_t>(at) | ((small ^ 1) << 7) | (v << 8);
    const uint8_t bytes[4] = {static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8),
                              static_cast<uint8_t>(entry >> 16), 0};
    std::memcpy(Out, bytes, 4);
    Out += keep * (3 - small);
    Stored += keep;
  }
  void EndBlock() { *Count = static_cast<uint8_t>(Stored); }
};

extern "C" void HookStartPass(j_decompress_ptr) {}

extern "C" boolean HookDecodeMcu(j_decompress_ptr cinfo, JBLOCKROW* data) {
  auto* hook = reinterpret_cast<TParallelJpegEntropy::THook*>(cinfo->entropy);
  // FALSE reads as a suspension: libjpeg stops handing out rows and the caller starts over.
  const bool ok = hook->Tail ? hook->Owner->DecodeTailMcu(data) : hook->Owner->DecodeMcu(data);
  return ok ? TRUE : FALSE;
}

// Copies the entropy data up to the first marker, dropping the zero byte stuffed after each 0xFF.
// Returns the number of data bytes.
// Fills one MCU's blocks from a stored record, adding the DC differences to the predictors; returns
// the byte after the record. Sets `overflow` when a predictor leaves int range.
const uint8_t* ApplyStored(const TParallelJpegEntropy::TScan& scan, const uint8_t* in, short* const* blocks,
                           int64_t* predictor, bool& overflow) {
  for (int b = 0; b < scan.Blocks; ++b) {
    const int16_t diff = static_cast<int16_t>(in[0] | (in[1] << 8));
    int64_t& p = predictor[scan.Component[b]];
    p += diff;
    if (p > INT32_MAX || p < INT32_MIN) overflow = true;
    const int n = in[2];
    in += 3;
    short* blk = blocks ? blocks[b] : nullptr;
    if (!blk) {
      // Only the predictors: step over the entries.
      for (int i = 0; i < n; ++i) in += 2 + (in[0] >> 7);
      continue;
    }
    blk[0] = static_cast<short>(p);
    // Which values are wide follows the picture: chosen without a branch (every entry is followed
    // by at least one readable byte, the store's slack).
    for (int i = 0; i < n; ++i) {
      const unsigned at = in[0];
      const unsigned wide = at >> 7;
      const short narrow = static_cast<int8_t>(in[1]);
      const short full = static_cast<short>(in[1] | (in[2] << 8));
      blk[at & 63] = wide ? full : narrow;
      in += 2 + wide;
    }
  }
  return in;
}

// With `segments`, restart markers in their expected order (RST0, RST1, ... RST7, RST0, ...) are
// left out too, and the data position after each is added to the list.
// `out` has room for 16 bytes more than the data.
size_t Unstuff(const uint8_t* p, const uint8_t* end, uint8_t* out, std::vector<uint64_t>* segments) {
  uint8_t* o = out;
  while (p < end) {
    // Copies up to the next 0xFF. A 0xFF comes every few hundred bytes: sixteen at a time, each
    // written whole and passed only as far as the first 0xFF in it, costs less than a search and
    // a copy for each stretch.
    const uint8_t* ff = nullptr;
#if defined(__SSE2__)
    const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, all)));
      if (found) {
        const unsigned before = static_cast<unsigned>(__builtin_ctz(found));
        ff = p + before;
        o += before;
        break;
      }
      p += 16;
      o += 16;
    }
    if (!ff) {
#endif
      ff = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)));
      if (!ff) {
        std::memcpy(o, p, static_cast<size_t>(end - p));
        o += end - p;
        break;
      }
      std::memcpy(o, p, static_cast<size_t>(ff - p));
      o += ff - p;
#if defined(__SSE2__)
    }
#endif
    // Fill bytes (0xFF 0xFF ...) end the data here: libjpeg-turbo's fast decoder takes them for a
    // marker and leaves the coefficients it guessed in the blocks it then decodes again, so only
    // libjpeg itself gives its bytes for such a file.
    const uint8_t* q = ff + 1;
    if (q < end && *q == 0xFF) break;
    if (q < end && segments && *q == JPEG_RST0 + (segments->size() - 1) % 8) {
      segments->push_back(static_cast<uint64_t>(o - out) * 8);
      p = q + 1;
      continue;
    }
    if (q >= end || *q != 0) break;  // a marker (or the end of the file, which reads as one)
    *o++ = 0xFF;
    p = q + 1;
  }
  return static_cast<size_t>(o - out);
}

}  // namespace

namespace {

// Huge-page mappings given back by TScratchBlock, kept for the next decodes and unmapped once
// nothing has asked for them for a while.
class TScratchPool {
 public:
  static constexpr size_t kLimit = size_t{64} << 20;
  static constexpr auto kIdle = std::chrono::seconds(2);

  // Never destroyed: a decode on some thread may give its memory back while the program exits.
  static TScratchPool& Instance() {
    static TScratchPool* pool = new TScratchPool;
    return *pool;
  }

  // The smallest kept mapping of at least `size` bytes (and not more than twice that); null when
  // none. `resident` tells how much of it holds memory.
  void* Take(size_t size, size_t& mapped, size_t& resident) {
    std::lock_guard<std::mutex> lock(Lock_);
    LastUse_ = std::chrono::steady_clock::now();
    size_t best = Kept_.size();
    for (size_t i = 0; i < Kept_.size(); ++i)
      if (Kept_[i].Mapped >= size && Kept_[i].Mapped <= 2 * size &&
          (best == Kept_.size() || Kept_[i].Mapped < Kept_[best].Mapped))
        best = i;
    if (best == Kept_.size()) return nullptr;
    const TKept k = Kept_[best];
    Total_ -= k.Resident;
    Kept_.erase(Kept_.begin() + static_cast<std::ptrdiff_t>(best));
    mapped = k.Mapped;
    resident = k.Resident;
    return k.Data;
  }

  // Keeps the mapping when what it holds fits under the limit, else unmaps it.
  void Give(void* p, size_t mapped, size_t resident) noexcept {
    {
      std::lock_guard<std::mutex> lock(Lock_);
      LastUse_ = std::chrono::steady_clock::now();
      if (Total_ + resident <= kLimit && StartReaper()) {
        try {
          Kept_.push_back({p, mapped, resident});
          Total_ += resident;
          return;
        } catch (...) {
        }
      }
    }
    munmap(p, mapped);
  }

 private:
  bool StartReaper() noexcept {
    if (ReaperRunning_) return true;
    if (Reaper_.joinable()) Reaper_.join();  // it has left its loop
    try {
      Reaper_ = std::thread([this] { Reap(); });
    } catch (...) {
      return false;
    }
    ReaperRunning_ = true;
    return true;
  }
  void Reap() {
    std::unique_lock<std::mutex> lock(Lock_);
    for (;;) {
      Wake_.wait_for(lock, kIdle);
      if (std::chrono::steady_clock::now() - LastUse_ >= kIdle) {
        UnmapAll();
        break;
      }
    }
    ReaperRunning_ = false;
  }
  void UnmapAll() noexcept {
    for (const TKept& k : Kept_) munmap(k.Data, k.Mapped);
    Kept_.clear();
    Total_ = 0;
  }

  std::mutex Lock_;
  std::condition_variable Wake_;
  std::thread Reaper_;
  bool ReaperRunning_ = false;
  struct TKept {
    void* Data;
    size_t Mapped;
    size_t Resident;  // the part written to, in whole huge pages
  };
  std::vector<TKept> Kept_;
  size_t Total_ = 0;
  std::chrono::steady_clock::time_point LastUse_;
};

}  // namespace

namespace {
constexpr size_t kHugePage = platform::kHugePageBytes;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where the trailing decode starts, per kind of decode (the reduced inverse DCT's size: 4, 2 or 1,
// and whether chroma is subsampled): the leading decode also does the inverse DCT, upsampling and
// colour conversion of its part, the trailing one only decodes and stores, so the leading one's
// part must be the smaller by as much as that costs, which depends on the scale and the sampling
// and a little on the picture. Learnt from the decodes as the time per bit of the trailing decode
// over that of the leading one (in thousandths), halfway towards each new one. Until then: 0.41 of
// the data at 1/2 and 0.45 at 1/4 (where a 4:2:0 photograph and a smooth 4:4:4 picture had the
// halves meet), 0.48 at 1/8, where the leading decode's own share of the work is least.
// Only decodes whose halves both had a core to themselves teach it: taking turns on one core, the
// two go at other relative speeds (and then where they meet hardly matters).
constexpr int kSplitKinds = 6;
std::atomic<int> gRateRatio[kSplitKinds] = {695, 695, 818, 818, 923, 923};

// What skipping a row costs the second decompressor, as a share of giving one (in ten-thousandths),
// per kind of decode; learnt like the start. Its rows start that much further down.
std::atomic<int> gSkipCost[kSplitKinds] = {150, 150, 300, 300, 300, 300};

int SplitKindOf(const jpeg_decompress_struct* cinfo) {
  const int size = cinfo->min_DCT_scaled_size;
  const int scale = size >= 4 ? 0 : size >= 2 ? 1 : 2;
  return scale * 2 + (cinfo->blocks_in_MCU > cinfo->comps_in_scan ? 1 : 0);
}
}  // namespace

bool TScratchBlock::Allocate(size_t size) noexcept {
  Release();
  // From a quarter of a huge page on, a block is a whole huge page or more: the decode writes it
  // through, and one huge page faults in for far less than the 4 KB pages it replaces (each a
  // costly exit on a virtual machine); kept in the pool, it is not paid again.
  if (size >= kHugePage / 4) {
    const size_t wanted = (size + kHugePage - 1) / kHugePage * kHugePage;
    size_t mapped = 0, resident = 0;
    void* p = nullptr;
    try {
      p = TScratchPool::Instance().Take(wanted, mapped, resident);
    } catch (...) {
      p = nullptr;
    }
    if (!p) {
      mapped = wanted;
      resident = 0;
      p = platform::MapOnHugePages(mapped);
    }
    if (p) {
      Data_ = static_cast<uint8_t*>(p);
      Mapped_ = mapped;
      Resident_ = resident;
      Written_ = kUnknown;
      return true;
    }
  }
  Data_ = new (std::nothrow) uint8_t[size ? size : 1];
  return Data_ != nullptr;
}

void TScratchBlock::Release() noexcept {
  if (Mapped_) {
    const size_t written = Written_ == kUnknown
                               ? Mapped_
                               : std::min(Mapped_, (Written_ + kHugePage - 1) / kHugePage * kHugePage);
    TScratchPool::Instance().Give(Data_, Mapped_, std::max(Resident_, written));
  } else {
    delete[] Data_;
  }
  Data_ = nullptr;
  Mapped_ = 0;
  Resident_ = 0;
  Written_ = kUnknown;
}

bool TParallelJpegEntropy::TMcuList::Reserve(size_t capacity) noexcept {
  Count = Capacity = 0;
  if (capacity > (SIZE_MAX / 16) - 1 || !Block.Allocate(capacity * 16 + 8)) return false;
  Bits = reinterpret_cast<uint64_t*>(Block.Data());
  Offsets = Bits + capacity + 1;
  Capacity = capacity;
  return true;
}

TParallelJpegEntropy::TParallelJpegEntropy() = default;

TParallelJpegEntropy::~TParallelJpegEntropy() { Finish(); }

bool TParallelJpegEntropy::Attach(jpeg_decompress_struct* cinfo, const uint8_t* data, size_t size,
                                  const std::atomic<bool>* cancel, double trailingStart) noexcept {
#if !ORV_PARALLEL_JPEG
  (void)cinfo, (void)data, (void)size, (void)cancel, (void)trailingStart;
  return false;
#else
  if (!cinfo || !data || Hook_ || std::thread::hardware_concurrency() < 2) return false;
  if (cinfo->progressive_mode || cinfo->arith_code || cinfo->data_precision != 8 || cinfo->buffered_image ||
      cinfo->num_components < 1 || cinfo->num_components > 4 ||
      cinfo->comps_in_scan != cinfo->num_components || cinfo->blocks_in_MCU < 1 ||
      cinfo->blocks_in_MCU > kMaxBlocks || cinfo->Ss != 0 || cinfo->Se != DCTSIZE2 - 1 || cinfo->Ah != 0 ||
      cinfo->Al != 0 || !cinfo->entropy || cinfo->output_scanline != 0 || !cinfo->inputctl ||
      cinfo->inputctl->has_multiple_scans)  // the blocks come cleared only from a single pass
    return false;
  try {
    auto scan = std::make_unique<TScan>();
    scan->Blocks = cinfo->blocks_in_MCU;
    scan->TotalMcus = uint64_t{cinfo->MCUs_per_row} * cinfo->MCU_rows_in_scan;
    if (scan->TotalMcus == 0) return false;
    bool built[2 * NUM_HUFF_TBLS] = {};
    for (int b = 0; b < scan->Blocks; ++b) {
      const int c = cinfo->MCU_membership[b];
      if (c < 0 || c >= cinfo->comps_in_scan) return false;
      const jpeg_component_info* comp = cinfo->cur_comp_info[c];
      const int dcNo = comp->dc_tbl_no, acNo = comp->ac_tbl_no;
      if (dcNo < 0 || dcNo >= NUM_HUFF_TBLS || acNo < 0 || acNo >= NUM_HUFF_TBLS) return false;
      if (!built[dcNo] && !scan->Tables[dcNo].Build(cinfo->dc_huff_tbl_ptrs[dcNo], true)) return false;
      if (!built[NUM_HUFF_TBLS + acNo] &&
          !scan->Tables[NUM_HUFF_TBLS + acNo].Build(cinfo->ac_huff_tbl_ptrs[acNo], false))
        return false;
      built[dcNo] = built[NUM_HUFF_TBLS + acNo] = true;
      scan->Component[b] = c;
      scan->Keep[b] = CoefficientsRead(comp->DCT_scaled_size);
      scan->Dc[b] = &scan->Tables[dcNo];
      scan->Ac[b] = &scan->Tables[NUM_HUFF_TBLS + acNo];
    }
    // Eight zero bytes after the data let BitsAt read past its end; one more MCU's worth covers
    // a decode that runs beyond it before it is noticed.
    constexpr size_t kPadding = 8 + kMaxBlocks * 64 * 4 + 64;
    if (!Bits_.Allocate(size + kPadding)) return false;
    Interval_ = cinfo->restart_interval;
    if (Interval_) SegmentBit_.assign(1, 0);
    const size_t bytes = Unstuff(data, data + size, Bits_.Data(), Interval_ ? &SegmentBit_ : nullptr);
    std::memset(Bits_.Data() + bytes, 0, kPadding);
    DataBits_ = uint64_t{bytes} * 8;
    if (bytes < 16) return false;
    // The leading part ends where both take as long: s × (leading time per bit) equals
    // (1 - s) × (trailing time per bit).
    Kind_ = SplitKindOf(cinfo);
    LearnStart_ = trailingStart < 0;  // a start given by the caller teaches nothing
    const double ratio = gRateRatio[Kind_].load(std::memory_order_relaxed) / 1000.0;
    double start = trailingStart < 0 ? ratio / (1 + ratio) : std::min(trailingStart, 1.0);
    TrailStart_ = static_cast<uint64_t>(static_cast<double>(bytes) * start) * 8;
    if (TrailStart_ >= DataBits_) TrailStart_ = DataBits_ - 8;
    if (Interval_) {
      // The trailing decode starts at the first interval from there on, in the true state: the
      // halves meet at that interval for sure. Without one it has nothing to do.
      TrailSegment_ = 1;
      while (TrailSegment_ < SegmentBit_.size() && SegmentBit_[TrailSegment_] < TrailStart_) ++TrailSegment_;
      TrailStart_ = TrailSegment_ < SegmentBit_.size() ? SegmentBit_[TrailSegment_] : DataBits_;
    }
    // Every stored block and every stored value took at least two bits of data, and is kept in
    // three bytes: the trailing decode needs no more than this (a restart forgets what it had).
    const uint64_t trailBits = DataBits_ - TrailStart_;
    TrailCapacity_ = static_cast<size_t>(
        std::min<uint64_t>(trailBits * 3 / 2 + kMaxStoredBlock * kMaxBlocks * 2, kMaxTrailStore));
    // The store sink writes each entry as four bytes (three of them kept): one more at the end.
    if (!TrailStore_.Allocate(TrailCapacity_ + 4)) return false;
    uint64_t mcus = std::min<uint64_t>(scan->TotalMcus, trailBits / (2 * scan->Blocks) + 1);
    if (TrailLimit_) mcus = std::min<uint64_t>(mcus, TrailLimit_);
    if (!TrailMcus_.Reserve(static_cast<size_t>(mcus))) return false;
    TrailDcSums_.reserve(static_cast<size_t>(mcus / kDcCheckpoint + 1) * 4);
    Cancel_ = cancel;
    Scan_ = std::move(scan);
    Hook_ = std::make_unique<THook>();
    Hook_->Pub.start_pass = HookStartPass;
    Hook_->Pub.decode_mcu = HookDecodeMcu;
    Hook_->Pub.insufficient_data = FALSE;
    Hook_->Owner = this;
    Hook_->Tail = false;
    // The lower rows can go to a second decompressor when every MCU row is one iMCU row and the
    // upsampling needs no rows of the iMCU rows around (as smooth vertical upsampling does).
    McusPerRow_ = cinfo->MCUs_per_row;
    if ((cinfo->comps_in_scan > 1 || cinfo->cur_comp_info[0]->v_samp_factor == 1) && cinfo->upsample &&
        !cinfo->upsample->need_context_rows) {
      McuRows_ = cinfo->MCU_rows_in_scan;
      RowsPerMcuRow_ = static_cast<uint32_t>(cinfo->max_v_samp_factor * cinfo->min_DCT_scaled_size);
    }
    LeadCpu_ = ThreadCpuSeconds();
    LeadWall_ = ClockSeconds();
    Worker_ = std::thread([this] { RunTrailing(); });
  } catch (...) {
    Scan_.reset();
    Hook_.reset();
    return false;
  }
  cinfo->entropy = &Hook_->Pub;
  return true;
#endif
}

void TParallelJpegEntropy::Finish() noexcept {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Stop_.store(true, std::memory_order_relaxed);
  }
  Done_.notify_all();
  if (Worker_.joinable()) Worker_.join();
  LearnSplit();
}

void TParallelJpegEntropy::LearnSplit() noexcept {
  if (!LearnStart_ || !Joined_ || Failed() || LeadBits_ == 0 || TrailBits_ == 0 || LeadCpu_ <= 0 ||
      TrailCpu_ <= 0)
    return;
  const int kind = Kind_;
  LearnStart_ = false;
  // Parts too small to time say little; halves that took turns on one core say something else.
  if (LeadBits_ < (uint64_t{1} << 20) || TrailBits_ < (uint64_t{1} << 20)) return;
  if (LeadCpu_ < 0.9 * LeadWall_ || TrailCpu_ < 0.9 * TrailWall_) return;
  const double measured =
      (TrailCpu_ / static_cast<double>(TrailBits_)) / (LeadCpu_ / static_cast<double>(LeadBits_));
  const int permille = static_cast<int>(std::clamp(measured, 0.5, 1.5) * 1000);
  const int old = gRateRatio[kind].load(std::memory_order_relaxed);
  gRateRatio[kind].store((old + permille) / 2, std::memory_order_relaxed);
}

void TParallelJpegEntropy::Fail() noexcept { Failed_ = true; }

uint64_t TParallelJpegEntropy::SegmentEnd(uint64_t mcu) const {
  if (!Interval_) return DataBits_;
  const uint64_t next = mcu / Interval_ + 1;
  return next < SegmentBit_.size() ? SegmentBit_[next] : DataBits_;
}

bool TParallelJpegEntropy::EnterSegment(uint64_t mcu, uint64_t& pos) const {
  const uint64_t segment = mcu / Interval_;
  if (segment >= SegmentBit_.size() || (pos + 7) / 8 * 8 != SegmentBit_[segment]) return false;
  pos = SegmentBit_[segment];
  return true;
}

// Makes the MCUs stored so far visible to the leading decode, and wakes it when it waits for them.
// (Sequentially consistent with Waiting_, so that a wait about to begin is never missed.) Called
// every eighth MCU and at the end: each call costs a locked instruction.
void TParallelJpegEntropy::Publish() noexcept {
  const size_t count = TrailMcus_.size();
  Published_.store(count, std::memory_order_seq_cst);
  if (Waiting_.load(std::memory_order_seq_cst) && count >= WakeAt_.load(std::memory_order_relaxed) &&
      Waiting_.exchange(false, std::memory_order_seq_cst)) {
    std::lock_guard<std::mutex> lock(Lock_);
    Done_.notify_all();
  }
}

// With restart markers the trailing decode starts at an interval in the true state: it stops at
// the first fault (the leading decode meets it too and gives up) instead of starting again.
void TParallelJpegEntropy::RunTrailingIntervals() {
  const TScan& scan = *Scan_;
  const size_t maxMcu = kMaxStoredBlock * static_cast<size_t>(scan.Blocks);
  uint64_t pos = TrailStart_;
  for (uint64_t mcu = TrailSegment_ * Interval_; mcu < scan.TotalMcus && pos < DataBits_; ++mcu) {
    if (Stop_.load(std::memory_order_relaxed) || Yield_.load(std::memory_order_relaxed)) break;
    if ((mcu & 1023) == 0 && Cancel_ && Cancel_->load(std::memory_order_relaxed)) break;
    if (TrailCapacity_ < TrailUsed_ + maxMcu) break;
    if (mcu % Interval_ == 0 && !EnterSegment(mcu, pos)) break;
    TStoreSink sink{TrailStore_.Data() + TrailUsed_, scan.Keep, scan.Component};
    const uint64_t at = pos;
    TBitReader in(Bits_.Data(), pos);
    const bool ok = DecodeOneMcu(scan, in, sink);
    pos = in.Position();
    if (!ok || pos > SegmentEnd(mcu)) break;
    if (!TrailMcus_.Add(at, TrailUsed_, pos)) break;
    TrailUsed_ = static_cast<size_t>(sink.Out - TrailStore_.Data());
    if ((TrailMcus_.size() & 7) == 0) Publish();
  }
}

// The MCUs published stay as they are: where the trailing decode stops short (storage, damaged
// data, asked to), the leading decode takes them and decodes on from where they end.
void TParallelJpegEntropy::RunTrailing() noexcept {
  const TScan& scan = *Scan_;
  const size_t maxMcu = kMaxStoredBlock * static_cast<size_t>(scan.Blocks);
  uint64_t pos = TrailStart_;
  int64_t sums[4] = {0, 0, 0, 0};
  const double cpuStart = ThreadCpuSeconds(), wallStart = ClockSeconds();
  bool startedAgain = false;
  try {
    if (Interval_) {
      RunTrailingIntervals();
      pos = DataBits_;
    }
    while (pos < DataBits_ && !Stop_.load(std::memory_order_relaxed) &&
           !Yield_.load(std::memory_order_relaxed)) {
      if ((TrailMcus_.size() & 1023) == 0 && Cancel_ && Cancel_->load(std::memory_order_relaxed)) break;
      if (TrailMcus_.size() >= scan.TotalMcus) break;   // more MCUs than the picture has
      if (TrailCapacity_ < TrailUsed_ + maxMcu) break;  // beyond the storage limit
      TStoreSink sink{TrailStore_.Data() + TrailUsed_, scan.Keep, scan.Component};
      std::copy(sums, sums + 4, sink.Sum);
      const size_t index = TrailMcus_.size();
      const uint64_t at = pos;
      TBitReader in(Bits_.Data(), pos);
      const bool ok = DecodeOneMcu(scan, in, sink);
      pos = in.Position();
      if (!ok) {
        // Out of step, or damaged data: start again past the bad code, forgetting everything;
        // unless the leading decode may already be reading what there is.
        std::lock_guard<std::mutex> lock(Lock_);
        if (Claimed_) break;
        TrailStore_.MarkWritten(TrailUsed_ + maxMcu);
        TrailMcus_.clear();
        Published_.store(0, std::memory_order_relaxed);
        TrailDcSums_.clear();
        std::fill(sums, sums + 4, 0);
        TrailUsed_ = 0;
        pos = (pos / 8 + 1) * 8;
        startedAgain = true;
        continue;
      }
      if (pos > DataBits_) break;  // the MCU ran past the data: not one libjpeg would decode whole
      if (!TrailMcus_.Add(at, TrailUsed_, pos)) break;
      if (index % kDcCheckpoint == 0) TrailDcSums_.insert(TrailDcSums_.end(), sums, sums + 4);
      std::copy(sink.Sum, sink.Sum + 4, sums);
      TrailUsed_ = static_cast<size_t>(sink.Out - TrailStore_.Data());
      if ((TrailMcus_.size() & 7) == 0) Publish();
    }
  } catch (...) {
  }
  TrailStore_.MarkWritten(TrailUsed_ + maxMcu);  // a failed MCU may have written past the last one
  if (!startedAgain && !Yield_.load(std::memory_order_relaxed) && TrailMcus_.size() > 0) {
    TrailCpu_ = ThreadCpuSeconds() - cpuStart;
    TrailWall_ = ClockSeconds() - wallStart;
    TrailBits_ = TrailMcus_.Bits[TrailMcus_.size()] - TrailStart_;
  }
  Publish();
  std::unique_lock<std::mutex> lock(Lock_);
  TrailDone_ = true;
  TrailFinished_.store(true, std::memory_order_release);
  Done_.notify_all();
  if (!Tail_) return;
  // Wait to hear whether the lower rows are the worker's.
  Done_.wait(lock, [this] { return TailDecided_ || Stop_.load(std::memory_order_relaxed); });
  if (!TailDecided_ || TailRow_ == 0) return;
  lock.unlock();
  RunTail();
}

// From the trailing decode's start on, at every MCU until the two have met: an MCU the trailing
// decode began at the leading decode's position is the same MCU. While the trailing decode has not
// got this far (it has only just started) the leading one waits for it as NextRecord does.
bool TParallelJpegEntropy::TryToJoin() noexcept {
  if (!Claimed_) {
    std::lock_guard<std::mutex> lock(Lock_);
    Claimed_ = true;
  }
  for (;;) {
    const bool finished = TrailFinished_.load(std::memory_order_acquire);
    Seen_ = std::max(Seen_, Published_.load(std::memory_order_acquire));
    while (TrailNext_ < Seen_ && TrailMcus_.Bits[TrailNext_] < Position_) ++TrailNext_;
    if (TrailNext_ < Seen_) {
      if (TrailMcus_.Bits[TrailNext_] != Position_) return false;
      Joined_ = Consuming_ = true;
      JoinedAt_ = McuIndex_;
      LeadCpu_ = ThreadCpuSeconds() - LeadCpu_;
      LeadWall_ = ClockSeconds() - LeadWall_;
      LeadBits_ = Position_;
      if (finished) HandOverTail();
      return true;
    }
    if (!NextRecord()) {
      TrailGone_ = true;
      return false;
    }
  }
}

// Asks the trailing decode to stop, keeps the lower rows with the leading decode and waits until
// the trailing decode has published its last MCU.
void TParallelJpegEntropy::StopTrailing() noexcept {
  Yield_.store(true, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(Lock_);
  if (!TailDecided_) {
    TailDecided_ = true;
    TailRow_ = 0;
  }
  Done_.notify_all();
  Done_.wait(lock, [this] { return TrailDone_; });
}

// True when the trailing decode's next MCU is there to take. When the leading decode has caught up
// with it, it waits while more come; when none comes for a while (the worker does not get the
// processor, or gets it slowly), the leading decode takes over.
bool TParallelJpegEntropy::NextRecord() noexcept {
  if (TrailNext_ < Seen_) return true;
  Seen_ = Published_.load(std::memory_order_acquire);
  if (TrailNext_ < Seen_) return true;
  // Sleep until a good many MCUs more are there (a row, and a 64th of the picture at least; the
  // worker wakes this thread), so that the two do not pass single MCUs to and fro: every wait
  // costs both threads a trip through the kernel. A worker that has published nothing yet may
  // not have started: it gets longer.
  const size_t batch =
      std::max<size_t>({1, static_cast<size_t>(McusPerRow_), static_cast<size_t>(Scan_->TotalMcus / 64)});
  const size_t want = TrailNext_ + (Joined_ ? batch : 1);
  const auto stall = Seen_ ? std::chrono::milliseconds(2) : std::chrono::milliseconds(20);
  std::unique_lock<std::mutex> lock(Lock_);
  WakeAt_.store(want, std::memory_order_relaxed);
  for (;;) {
    const size_t before = Seen_;
    Waiting_.store(true, std::memory_order_seq_cst);
    Done_.wait_for(lock, stall,
                   [this, want] { return TrailDone_ || Published_.load(std::memory_order_seq_cst) >= want; });
    Seen_ = Published_.load(std::memory_order_acquire);
    if (TrailDone_ || Seen_ >= want) break;
    if (Seen_ == before) {
      // No progress for a while (the worker does not get the processor): take over.
      Waiting_.store(false, std::memory_order_relaxed);
      lock.unlock();
      StopTrailing();
      Seen_ = Published_.load(std::memory_order_acquire);
      return TrailNext_ < Seen_;
    }
  }
  Waiting_.store(false, std::memory_order_relaxed);
  return TrailNext_ < Seen_;
}

// Called once the halves have met and the trailing decode is done, before the current MCU is
// applied: gives the worker the lower rows when its MCUs reach the end of the picture and there
// are enough rows to be worth a second decompressor. The leading decompressor's current read may
// reach up to 16 rows past the iMCU row it is in, so the worker's rows start beyond that.
void TParallelJpegEntropy::HandOverTail() noexcept {
  uint32_t row = 0;
  const bool complete = Seen_ - TrailNext_ >= Scan_->TotalMcus - McuIndex_;
  if (Tail_ && complete && McuRows_ > 0 && RowsPerMcuRow_ > 0) {
    const uint64_t currentRow = McuIndex_ / McusPerRow_;
    const uint64_t earliest = currentRow + 2 + (16 + RowsPerMcuRow_ - 1) / RowsPerMcuRow_;
    // Where both take as long: the worker gives McuRows_ - start rows after skipping `start`, each
    // skipped costing k of a row given, the leading decode start - currentRow rows.
    const double k = gSkipCost[Kind_].load(std::memory_order_relaxed) / 10000.0;
    const uint64_t half = static_cast<uint64_t>(static_cast<double>(currentRow + McuRows_ + 1) / (2 - k));
    const uint64_t start = std::max(earliest, half);
    if (start + 1 < McuRows_) row = static_cast<uint32_t>(start);
  }
  std::lock_guard<std::mutex> lock(Lock_);
  TailDecided_ = true;
  TailRow_ = row;
  JoinRecord_ = TrailNext_;
  HandOverMcu_ = McuIndex_;
  std::copy(Predictor_, Predictor_ + 4, JoinPredictor_);
  if (row) LeadingRows_ = row * RowsPerMcuRow_;
  Done_.notify_all();
}

// On the worker, once the lower rows are its: the DC predictors at their first MCU follow from
// those where the halves met and the stored differences in between.
void TParallelJpegEntropy::RunTail() noexcept {
  const TScan& scan = *Scan_;
  const uint64_t first = uint64_t{TailRow_} * McusPerRow_;
  std::copy(JoinPredictor_, JoinPredictor_ + 4, TailPredictor_);
  size_t record = JoinRecord_;
  uint64_t m = HandOverMcu_;
  bool overflow = false;
  if (Interval_) {
    // The predictors start from zero at the last interval before the lower rows.
    const uint64_t start = first / Interval_ * Interval_;
    if (start > m) {
      record += static_cast<size_t>(start - m);
      m = start;
      std::fill(TailPredictor_, TailPredictor_ + 4, 0);
    }
  } else {
    // Jump to the last checkpoint before the lower rows: the predictors move by the checkpoint's
    // sums less the sums at the joining record (its checkpoint plus the records after that).
    const size_t target = record + static_cast<size_t>(first - m);
    const size_t checkpoint = target / kDcCheckpoint;
    if (checkpoint * kDcCheckpoint > record && (checkpoint + 1) * 4 <= TrailDcSums_.size()) {
      const size_t base = record / kDcCheckpoint;
      int64_t atRecord[4];
      std::copy(&TrailDcSums_[base * 4], &TrailDcSums_[base * 4] + 4, atRecord);
      bool ignored = false;
      for (size_t r = base * kDcCheckpoint; r < record; ++r)
        ApplyStored(scan, TrailStore_.Data() + TrailMcus_.Offsets[r], nullptr, atRecord, ignored);
      for (int c = 0; c < 4; ++c) {
        TailPredictor_[c] += TrailDcSums_[checkpoint * 4 + c] - atRecord[c];
        if (TailPredictor_[c] > INT32_MAX || TailPredictor_[c] < INT32_MIN) overflow = true;
      }
      m += checkpoint * kDcCheckpoint - record;
      record = checkpoint * kDcCheckpoint;
    }
  }
  for (; m < first; ++m, ++record) {
    if (Interval_ && m % Interval_ == 0) std::fill(TailPredictor_, TailPredictor_ + 4, 0);
    ApplyStored(scan, TrailStore_.Data() + TrailMcus_.Offsets[record], nullptr, TailPredictor_, overflow);
  }
  TailFirstMcu_ = first;
  TailRecord_ = record;
  TailCalls_ = 0;
  TailStart_ = ClockSeconds();
  TailCpu_ = ThreadCpuSeconds();
  TailFirstRowAt_ = 0;
  if (overflow || !Tail_(TailRow_ * RowsPerMcuRow_)) {
    TailFailed_ = true;
    return;
  }
  // What skipping cost against giving the rows, when the worker had its core to itself and the
  // parts are long enough to time.
  const double end = ClockSeconds();
  const double rows = McuRows_ - TailRow_;
  if (TailFirstRowAt_ > TailStart_ && ThreadCpuSeconds() - TailCpu_ >= 0.9 * (end - TailStart_) &&
      end - TailFirstRowAt_ > 1e-3 && rows >= 8) {
    const double perRow = (end - TailFirstRowAt_) / rows;
    const double k = (TailFirstRowAt_ - TailStart_) / perRow / TailRow_;
    const int tenThousandths = static_cast<int>(std::clamp(k, 0.0, 0.2) * 10000);
    const int old = gSkipCost[Kind_].load(std::memory_order_relaxed);
    gSkipCost[Kind_].store((old + tenThousandths) / 2, std::memory_order_relaxed);
  }
}

bool TParallelJpegEntropy::AttachTail(jpeg_decompress_struct* cinfo) noexcept {
  if (!cinfo || !cinfo->entropy || TailHook_ || cinfo->blocks_in_MCU != Scan_->Blocks ||
      uint64_t{cinfo->MCUs_per_row} * cinfo->MCU_rows_in_scan != Scan_->TotalMcus)
    return false;
  try {
    TailHook_ = std::make_unique<THook>();
  } catch (...) {
    return false;
  }
  TailHook_->Pub.start_pass = HookStartPass;
  TailHook_->Pub.decode_mcu = HookDecodeMcu;
  TailHook_->Pub.insufficient_data = FALSE;
  TailHook_->Owner = this;
  TailHook_->Tail = true;
  cinfo->entropy = &TailHook_->Pub;
  return true;
}

// The blocks libjpeg gives for one MCU (none when it skips the MCU). They come cleared: the
// single-pass coefficient controller, the only one a decompressor this attaches to has, clears an
// MCU's blocks before it asks for them (its Huffman decoder writes only the nonzero values, and so
// do these). Clearing them again took 7% of the instructions of the Huffman decode.
namespace {
void McuBlocks(void* mcuData, int count, short** blocks) noexcept {
  auto* rows = static_cast<JBLOCKROW*>(mcuData);
  for (int b = 0; b < count; ++b) blocks[b] = rows ? reinterpret_cast<short*>(rows[b]) : nullptr;
}
}  // namespace

// The second decompressor's MCUs: those above its first row are skipped (and come out empty),
// the rest come from the stored blocks.
bool TParallelJpegEntropy::DecodeTailMcu(void* mcuData) noexcept {
  const TScan& scan = *Scan_;
  const uint64_t m = TailCalls_++;
  if (m < TailFirstMcu_ && !mcuData) return true;  // a skipped row: nothing to fill
  short* blocks[kMaxBlocks];
  McuBlocks(mcuData, scan.Blocks, blocks);
  if (m < TailFirstMcu_) return true;
  if (m == TailFirstMcu_) TailFirstRowAt_ = ClockSeconds();
  if (TailFailed_ || TailRecord_ >= TrailMcus_.size()) {
    TailFailed_ = true;
    return false;
  }
  bool overflow = false;
  if (Interval_ && m % Interval_ == 0) std::fill(TailPredictor_, TailPredictor_ + 4, 0);
  ApplyStored(scan, TrailStore_.Data() + TrailMcus_.Offsets[TailRecord_++], blocks, TailPredictor_, overflow);
  if (overflow) {
    TailFailed_ = true;
    return false;
  }
  return true;
}

bool TParallelJpegEntropy::DecodeMcu(void* mcuData) noexcept {
  const TScan& scan = *Scan_;
  short* blocks[kMaxBlocks];
  McuBlocks(mcuData, scan.Blocks, blocks);
  if (Failed_ || McuIndex_ >= scan.TotalMcus) {
    Fail();
    return false;
  }
  const bool intervalStart = Interval_ && McuIndex_ % Interval_ == 0;
  if (intervalStart) std::fill(Predictor_, Predictor_ + 4, 0);
  if (Consuming_) {
    if (!TailDecided_ && TrailFinished_.load(std::memory_order_acquire)) {
      Seen_ = Published_.load(std::memory_order_acquire);
      HandOverTail();
    }
    if (!NextRecord()) {
      // Past the trailing decode's last MCU: on from where it ends.
      Consuming_ = false;
      Position_ = TrailMcus_.Bits[TrailNext_];
    }
  }
  if (!Consuming_) {
    if (intervalStart && !EnterSegment(McuIndex_, Position_)) {
      Fail();
      return false;
    }
    if (!Joined_ && !TrailGone_ && Position_ >= TrailStart_) TryToJoin();
  }
  if (Consuming_) {
    bool overflow = false;
    ApplyStored(scan, TrailStore_.Data() + TrailMcus_.Offsets[TrailNext_], blocks, Predictor_, overflow);
    if (overflow) Fail();
    ++TrailNext_;
  } else {
    TBlockSink sink{blocks, scan.Component, Predictor_};
    TBitReader in(Bits_.Data(), Position_);
    const bool ok = DecodeOneMcu(scan, in, sink);
    Position_ = in.Position();
    if (!ok || sink.Overflow || Position_ > SegmentEnd(McuIndex_)) {
      Fail();
      return false;
    }
  }
  ++McuIndex_;
  return true;
}
