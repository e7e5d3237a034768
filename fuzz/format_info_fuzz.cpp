// libFuzzer target: every header probe (pictures, AVI, MPEG) over arbitrary bytes. The first two
// bytes pick the JPEG frame-header hint so that the fast try is exercised as well as the walk.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/format_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 2) SetJpegSofHint((data[0] << 8) | data[1]);
  TProbeBytes in(std::span<const uint8_t>(data, size));
  using Probe = bool (*)(TProbeInput&, TProbeResult&);
  for (Probe p :
       {ProbeBmp, ProbeJpeg, ProbePcx, ProbeTga, ProbePng, ProbeGif, ProbeTiff, ProbeAvi, ProbeMpeg}) {
    TProbeResult r;
    if (p(in, r) && (r.Width < 1 || r.Width > 32767 || r.Height < 1 || r.Height > 32767)) __builtin_trap();
  }
  DurationText(static_cast<int64_t>(size) * 1000003);
  return 0;
}
