// Throughput of the text reader's core: splitting, code-page detection, RTF extraction and LZTXT
// decoding, on generated Russian-like text.
#include <benchmark/benchmark.h>

#include <string>

#include "textreader/code_pages.h"
#include "textreader/lztxt.h"
#include "textreader/rtf_extract.h"
#include "textreader/text_cleanup.h"
#include "textreader/text_doc.h"

namespace {

// About `bytes` of Windows-1251 prose-like text with CR LF lines of 60..75 characters.
std::string MakeText(size_t bytes) {
  // Nine words, chosen by (seed >> 16) % 9 below; the 9 there must match the count of this array.
  static const char* kWords[] = {"\xEE\xED",
                                 "\xE8",
                                 "\xEF\xF0\xE8\xF8\xB8\xEB",
                                 "\xE4\xEE\xEC\xEE\xE9",
                                 "\xE2",
                                 "\xF2\xEE\xF2",
                                 "\xE2\xE5\xF7\xE5\xF0",
                                 "\xEA\xE0\xEA",
                                 "\xF1\xEA\xE0\xE7\xE0\xEB"};
  std::string s;
  s.reserve(bytes + 100);
  size_t line = 0;
  // A fixed seed makes every run build the same text.
  unsigned seed = 1;
  // The loop stops only after passing bytes, so the text can run one word and separator over; the
  // reserve of bytes + 100 leaves room for that.
  while (s.size() < bytes) {
    // Linear congruential step on a 32-bit unsigned value; the upper bits are used because its low
    // bits repeat with short periods.
    seed = seed * 1103515245u + 12345u;
    const std::string word = kWords[(seed >> 16) % 9];
    s += word;
    line += word.size() + 1;
    // The limit is 60 to 74; line counts each word plus its separator, so a 3-byte word adds 4.
    if (line > 60 + (seed >> 8) % 15) {
      s += "\r\n";
      line = 0;
    } else {
      s += ' ';
    }
  }
  return s;
}

void BM_SplitLines(benchmark::State& state) {
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    TTextDoc doc = MakeTextDoc(text);
    // range(1) picks the case: 0 splits only at line ends, 1 also wraps at kWrapColumn.
    SplitLines(doc, state.range(1) ? kWrapColumn : 0);
    benchmark::DoNotOptimize(doc.Lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SplitLines)->Args({8 << 20, 0})->Args({8 << 20, 1});

void BM_DetectCodePage(benchmark::State& state) {
  std::string text = MakeText(8 << 20);
  // The text is converted once, outside the timed loop, so detection is timed on the code page
  // given by range(0).
  TranslateCodePage(reinterpret_cast<uint8_t*>(text.data()), text.size(), kCpWindows1251,
                    static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(DetectCodePage(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DetectCodePage)->Arg(1)->Arg(3);

void BM_RtfExtract(benchmark::State& state) {
  const std::string text = MakeText(4 << 20);
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
  // CR becomes \par, LF a raw CR LF in the RTF source, and bytes from 0x80 an escape: 0xC0 gives c
  // >> 4 = 12, 'c', and c & 15 = 0, '0', so \'c0.
  for (unsigned char c : text) {
    if (c == '\r')
      rtf += "\\par";
    else if (c == '\n')
      rtf += "\r\n";
    else if (c >= 0x80) {
      static const char kHex[] = "0123456789abcdef";
      rtf += "\\'";
      rtf += kHex[c >> 4];
      rtf += kHex[c & 15];
    } else {
      rtf += static_cast<char>(c);
    }
  }
  rtf += "}";
  for (auto _ : state) benchmark::DoNotOptimize(ExtractRtfText(rtf));
  // Throughput is counted on the RTF input, not on the extracted text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_RtfExtract);

void BM_LztxtDecode(benchmark::State& state) {
  const std::string packed = EncodeLztxt(MakeText(8 << 20));
  std::string text;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeLztxt(packed, text));
  }
  // The bytes are counted from text after the loop, the output the decode left there, not from the
  // packed input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LztxtDecode);

}  // namespace
