// avimake: the AVI maker's writing loop without its window, for timing against ffmpeg
// (bench/avimake_peers.sh). Every picture of SRC (sorted by name) is loaded, fitted into the frame
// on black and written as one frame, as TFormAv does.
//
//   avimake SRC OUT.avi [CODEC [WIDTH HEIGHT [MS]]]     CODEC default MJPG, frame 640 x 480, 100 ms
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/picture_io.h"
#include "tools/video/avi_compressor.h"
#include "tools/video/avi_sequence.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: avimake SRC OUT.avi [CODEC [WIDTH HEIGHT [MS]]]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(argv[1]))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "avimake: no files in %s\n", argv[1]);
    return 1;
  }
  TAviSettings s;
  s.Codec = argc > 3 ? argv[3] : "MJPG";
  s.Width = argc > 5 ? static_cast<uint32_t>(std::atoi(argv[4])) : 640;
  s.Height = argc > 5 ? static_cast<uint32_t>(std::atoi(argv[5])) : 480;
  const int ms = argc > 6 ? std::atoi(argv[6]) : 100;
  const TAviTiming timing = AviTiming(static_cast<int32_t>(files.size()), ms);
  s.Rate = timing.Rate;
  s.Scale = timing.Scale;
  s.KeyFrameEvery = 100;
  s.AskOptions = false;
  s.Name = argv[2];
  TAVICompressor avi;
  int rc = avi.Open(argv[2], s);
  if (rc != kAviOk) {
    std::fprintf(stderr, "avimake: %s\n", AviErrorText(rc).c_str());
    return 1;
  }
  TPixelBuffer frame;
  for (const std::string& file : files) {
    TPixelBuffer picture;
    if (!LoadPicture(file, picture)) ErrorPicture(picture);
    const bool ok = ComposeFrame(picture, static_cast<int32_t>(s.Width), static_cast<int32_t>(s.Height),
                                 false, 0, frame) &&
                    avi.WriteFrame(frame);
    FreePixelBuffer(picture);
    if (!ok) {
      std::fprintf(stderr, "avimake: frame of %s failed\n", file.c_str());
      avi.Abandon();
      return 1;
    }
  }
  FreePixelBuffer(frame);
  rc = avi.Close();
  if (rc != kAviOk) {
    std::fprintf(stderr, "avimake: %s\n", AviErrorText(rc).c_str());
    return 1;
  }
  return 0;
}
