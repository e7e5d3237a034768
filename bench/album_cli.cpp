// album: makes an HTML album with the default settings (3 × 2 thumbnails of 128 × 96 per page, 3D
// frame, slideshow page; the pictures linked, not copied) from the JPEG and BMP files of a folder,
// in name order. Prints the seconds the generation took. Used by bench/album_peers.sh.
//
//   album OUTPUT_FOLDER PICTURE_FOLDER
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/picture_types.h"
#include "tools/album/album.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: album OUTPUT_FOLDER PICTURE_FOLDER\n");
    return 2;
  }
  TAlbumRun run;
  for (const auto& e : fs::directory_iterator(argv[2]))
    if (e.is_regular_file() && IsPictureFile(e.path().string())) run.Pictures.push_back(e.path().string());
  std::sort(run.Pictures.begin(), run.Pictures.end());
  TAlbumSettings s;
  s.Folder = argv[1];
  s.CopyPictures = false;
  s.OpenWhenDone = false;
  s.Slideshow = true;
  fs::create_directories(s.Folder);
  const auto start = std::chrono::steady_clock::now();
  const TAlbumResult r = GenerateAlbum(s, run);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!r.Ok) {
    std::fprintf(stderr, "album: could not write %s\n", r.FailedFile.c_str());
    return 1;
  }
  std::printf("%zu pictures, %d pages: %.3f s\n", run.Pictures.size(), r.Pages, seconds);
  return 0;
}
