// The entropy (Huffman) decode of a baseline JPEG on two cores, under libjpeg-turbo's own
// dequantisation, inverse DCT, upsampling and colour conversion.
//
// What it does: libjpeg-turbo's Huffman decode runs on one core and dominates a reduced (1/2, 1/4,
// 1/8) decode. TParallelJpegEntropy replaces the decompressor's entropy module after
// jpeg_start_decompress: the calling thread (the "leading" decode) decodes from the start of the
// entropy data in the true state and hands libjpeg each MCU as it asks for it; a worker (the
// "trailing" decode) starts at a byte near the middle of the data, guessing that an MCU starts
// there, decodes to the end and keeps its coefficients compactly, with the bit position of every
// MCU start it found. Huffman codes resynchronise on their own: once the leading decode reaches an
// MCU start that the trailing decode also began an MCU at, everything from there on is the same
// decode except the DC predictors, so the leading decode takes the stored blocks from there on and
// adds the stored DC differences to its own predictors. When the two never meet, the leading
// decode simply carries on to the end.
//
// The two run side by side: the trailing decode publishes each MCU as it stores it, and the
// leading decode takes them as they come, sleeping until a row more is there when it has caught
// up. When the trailing decode stops short (its storage limit, damaged data) or publishes nothing
// for a while (the worker does not get the processor), the leading decode stops it and decodes
// on itself from where its last MCU ends; the same when the trailing decode has not got as far as
// the leading one.
//
// When the worker has reached the end of the picture, it also gives the lower half of the rows the
// leading decode has not reached yet (the dequantising, inverse DCT and colour conversion on the
// second core too): a second decompressor over the same file skips to those rows and is fed the
// stored blocks (SetTailDecoder). Not where the upsampling needs rows of the neighbouring iMCU rows
// (smooth vertical chroma upsampling).
//
// The coefficients handed to libjpeg are exactly those its own Huffman decoder would give, so the
// pixels are the same bytes. Whatever libjpeg would only warn about (a code no table has, data
// running into a marker, a DC predictor beyond int range) makes Failed() true: the caller then
// decodes the file again with libjpeg-turbo alone, so a damaged file gives what it always gave.
//
// With restart markers no guess is needed: the trailing decode starts at the interval nearest the
// middle, and the intervals' data must follow each other exactly as libjpeg reads them (markers in
// order, nothing between an interval's last bits and the next marker), or Failed() is true.
//
// Applies to: baseline sequential Huffman, 8-bit samples, one scan holding every component (1 to
// 4), entropy data in memory. Anything else: Attach returns false and the decompressor is left
// untouched.
//
// Memory: a copy of the entropy data without its stuffed bytes, and the trailing decode's
// coefficients as (position, value) pairs, only those the (reduced) inverse DCT reads, with the
// bit position of each MCU; all bounded by the size of the file (at most 12 bytes a byte of data,
// 256 MB at most for the store, 16 bytes an MCU found for the positions), never by the header's
// claims. Files with fill bytes (0xFF 0xFF) inside the data are
// decoded only as far as them (libjpeg-turbo's own decoder treats them in a way of its own).
//
// Usage (the decompressor on a memory source, after jpeg_start_decompress):
//   TParallelJpegEntropy par;
//   if (par.Attach(cinfo, entropyBegin, bytesToEnd, cancel)) { ...jpeg_read_scanlines...; }
//   par.Finish();  // joins the worker; always call it before the decompressor goes away
//   if (par.Failed()) { decode again with libjpeg alone }
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct jpeg_decompress_struct;

// A large scratch block, mapped on its own and in huge pages where the system allows it, so that
// first touching it costs a few page faults rather than one per 4 KB. Uninitialised. Released
// mappings are kept for the next decodes (64 MB at most, unmapped after two idle seconds): the
// kernel clears every fresh page, which costs a reduced decode of a big picture more than a tenth
// of its time.
class TScratchBlock {
 public:
  TScratchBlock() = default;
  ~TScratchBlock() { Release(); }
  TScratchBlock(const TScratchBlock&) = delete;
  TScratchBlock& operator=(const TScratchBlock&) = delete;
  bool Allocate(size_t size) noexcept;  // false when the memory cannot be had
  void Release() noexcept;
  uint8_t* Data() const { return Data_; }
  // Tells how much of the block (from its start) has been written, so that a kept mapping counts
  // against the limit for what it holds, not for what it could hold. Without it, all of it counts.
  void MarkWritten(size_t bytes) { Written_ = Written_ == kUnknown ? bytes : std::max(Written_, bytes); }

 private:
  static constexpr size_t kUnknown = ~size_t{0};
  uint8_t* Data_ = nullptr;
  size_t Mapped_ = 0;    // 0: from operator new
  size_t Resident_ = 0;  // what a kept mapping held when it was taken
  size_t Written_ = kUnknown;
};

class TParallelJpegEntropy {
 public:
  TParallelJpegEntropy();
  ~TParallelJpegEntropy();
  TParallelJpegEntropy(const TParallelJpegEntropy&) = delete;
  TParallelJpegEntropy& operator=(const TParallelJpegEntropy&) = delete;

  // True when the decompressor's scan is of a kind this decodes and the worker was started; the
  // decompressor's entropy module is then replaced. `data`..`data + size` holds the bytes from the
  // start of the scan's entropy data to the end of the file. `trailingStart` (0..1) is where in
  // the data the trailing decode starts; negative chooses it from how fast the two halves went in
  // earlier decodes of the same kind (sampling and scale), so that the trailing decode is done
  // about when the leading one reaches it.
  bool Attach(jpeg_decompress_struct* cinfo, const uint8_t* data, size_t size,
              const std::atomic<bool>* cancel, double trailingStart = -1) noexcept;
  // Once the halves have met, the worker may also produce the lower rows of the picture: the
  // callback, run on the worker with the first output row it is to give, makes a second
  // decompressor over the same file, hands it to AttachTail, skips to that row and reads the rest.
  // From then on LeadingRows tells how many rows the caller's own decompressor is to give. Set
  // before Attach.
  using TTailDecoder = std::function<bool(uint32_t firstRow)>;
  void SetTailDecoder(TTailDecoder tail) { Tail_ = std::move(tail); }
  // The trailing decode stores no more than this many MCUs (0: as many as its storage allows).
  // Set before Attach.
  void LimitTrailing(size_t mcus) { TrailLimit_ = mcus; }
  // Replaces the second decompressor's entropy module (after jpeg_start_decompress, on the worker).
  bool AttachTail(jpeg_decompress_struct* cinfo) noexcept;
  // The output rows the caller's decompressor gives: all of them, or those above the worker's.
  uint32_t LeadingRows(uint32_t outputHeight) const { return LeadingRows_ ? LeadingRows_ : outputHeight; }

  // Stops and joins the worker. Safe to call more than once.
  void Finish() noexcept;
  // The leading decode met something libjpeg would only have warned about (or the worker could not
  // give its rows).
  bool Failed() const { return Failed_ || TailFailed_; }
  // The leading decode took the trailing decode's blocks (the two halves met).
  bool Joined() const { return Joined_; }
  // Where the halves met, as an MCU index (0 when they did not).
  uint64_t JoinedAtMcu() const { return JoinedAt_; }
  // The first output row the worker gave (0 when the caller's decompressor gave them all).
  uint32_t WorkerFirstRow() const { return LeadingRows_; }

  struct THuffman;  // a decoding table (defined in the .cpp)
  struct TScan;     // what the decode needs of the scan
  struct THook;     // the entropy module handed to libjpeg

  // Called by the hook: fills one MCU's blocks (null: decode and discard).
  bool DecodeMcu(void* mcuData) noexcept;
  bool DecodeTailMcu(void* mcuData) noexcept;

 private:
  void RunTrailing() noexcept;
  void RunTrailingIntervals();
  bool TryToJoin() noexcept;
  bool NextRecord() noexcept;
  void Publish() noexcept;
  void StopTrailing() noexcept;
  void HandOverTail() noexcept;
  void RunTail() noexcept;
  void Fail() noexcept;
  // Where the data of the interval holding MCU `mcu` ends (the whole data without restarts).
  uint64_t SegmentEnd(uint64_t mcu) const;
  // At an interval's first MCU: moves `pos` to that interval's data; false when it is not where
  // the previous interval ended (libjpeg would resynchronise there).
  bool EnterSegment(uint64_t mcu, uint64_t& pos) const;

  // Learns from this decode how much faster the trailing decode went per bit than the leading one.
  void LearnSplit() noexcept;

  std::unique_ptr<TScan> Scan_;
  std::unique_ptr<THook> Hook_;
  // The entropy data without stuffed zero bytes, followed by zero padding.
  TScratchBlock Bits_;
  uint64_t DataBits_ = 0;  // how many bits of Bits_ are data
  // With restart markers: MCUs per interval, and the bit where each interval's data starts (the
  // markers themselves are left out of Bits_).
  uint64_t Interval_ = 0;
  std::vector<uint64_t> SegmentBit_;
  const std::atomic<bool>* Cancel_ = nullptr;
  size_t TrailLimit_ = 0;

  // The leading decode.
  uint64_t Position_ = 0;  // next bit
  uint64_t McuIndex_ = 0;
  int64_t Predictor_[4] = {0, 0, 0, 0};
  bool Failed_ = false;
  bool Joined_ = false;
  bool Consuming_ = false;  // taking the trailing decode's MCUs (joined, not yet past them)
  bool TrailGone_ = false;  // nothing more to look for in the trailing decode
  uint64_t JoinedAt_ = 0;
  size_t TrailNext_ = 0;  // the first trailing MCU not yet passed by the leading decode
  size_t Seen_ = 0;       // trailing MCUs known to be published

  // The trailing decode (written by the worker until TrailDone_).
  std::thread Worker_;
  std::mutex Lock_;
  std::condition_variable Done_;
  bool TrailDone_ = false;
  // The two decodes run side by side: the trailing one publishes each MCU it adds (release), the
  // leading one takes them as they come. Once the leading decode has looked at them (Claimed_,
  // under Lock_) the trailing decode never starts again over them; when it falls behind or stalls
  // the leading decode asks it to stop (Yield_) and decodes the rest itself.
  std::atomic<size_t> Published_{0};
  std::atomic<bool> TrailFinished_{false};
  std::atomic<bool> Yield_{false};
  std::atomic<bool> Waiting_{false};  // the leading decode sleeps until Published_ reaches WakeAt_
  std::atomic<size_t> WakeAt_{0};
  bool Claimed_ = false;
  std::atomic<bool> Stop_{false};
  uint64_t TrailStart_ = 0;  // bit where it started
  // For choosing the next decodes' start: the kind of decode, whether this one's start was chosen
  // so, each half's processor time and time on the clock (seconds) and what it decoded in them.
  // The trailing decode's counts only when it ran to the end without starting again.
  int Kind_ = 0;
  bool LearnStart_ = false;
  double LeadCpu_ = 0, LeadWall_ = 0;
  uint64_t LeadBits_ = 0;
  double TrailCpu_ = 0, TrailWall_ = 0;
  uint64_t TrailBits_ = 0;
  uint64_t TrailSegment_ = 0;  // with restart markers: the interval it started at
  // Per MCU found: the bit position of its start and where its blocks begin in TrailStore_.
  struct TMcuList {
    TScratchBlock Block;
    uint64_t* Bits = nullptr;
    uint64_t* Offsets = nullptr;
    size_t Count = 0;
    size_t Capacity = 0;
    bool Reserve(size_t capacity) noexcept;
    size_t size() const { return Count; }
    void clear() { Count = 0; }
    // `end` is where the MCU's data ends: Bits[Count] holds it once the MCU is added.
    bool Add(uint64_t bit, uint64_t at, uint64_t end) {
      if (Count >= Capacity) return false;
      Bits[Count] = bit;
      Offsets[Count++] = at;
      Bits[Count] = end;
      return true;
    }
  };
  TMcuList TrailMcus_;
  // Without restart markers: before every kDcCheckpoint-th record, the DC differences of all the
  // records before it summed per component (four values each), so that the lower rows' DC
  // predictors need no walk over the records in between.
  static constexpr size_t kDcCheckpoint = 64;
  std::vector<int64_t> TrailDcSums_;
  TScratchBlock TrailStore_;
  size_t TrailCapacity_ = 0;
  size_t TrailUsed_ = 0;  // bytes of TrailStore_ in use

  // The lower rows on the worker: the iMCU row they start at (0: none), handed over under Lock_
  // with the record and the DC predictors where the halves met.
  TTailDecoder Tail_;
  uint64_t McusPerRow_ = 0;
  uint32_t McuRows_ = 0;        // MCU rows of the scan, each one iMCU row; 0 when that is not so
  uint32_t RowsPerMcuRow_ = 0;  // output rows of one
  uint32_t LeadingRows_ = 0;
  bool TailDecided_ = false;
  uint32_t TailRow_ = 0;
  size_t JoinRecord_ = 0;  // the record of HandOverMcu_, where the lower rows were decided
  uint64_t HandOverMcu_ = 0;
  int64_t JoinPredictor_[4] = {0, 0, 0, 0};
  std::unique_ptr<THook> TailHook_;
  uint64_t TailCalls_ = 0;  // MCUs the second decompressor asked for, skipped ones included
  uint64_t TailFirstMcu_ = 0;
  size_t TailRecord_ = 0;  // the record of TailFirstMcu_
  int64_t TailPredictor_[4] = {0, 0, 0, 0};
  bool TailFailed_ = false;
  // How long the second decompressor took to get to its first row (skipping the rows above it
  // costs a call per MCU) and to give its rows: teaches the next hand-overs of the same kind.
  double TailStart_ = 0, TailCpu_ = 0, TailFirstRowAt_ = 0;
};
