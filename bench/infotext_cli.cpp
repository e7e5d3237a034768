// infotext: prints the file list's details text of each file named on the command line (or read
// one per line from standard input with "-"): PictureInfoText for pictures, VideoInfoText for
// AVI and MPG. Timed by bench/listing_peers.sh against `gm identify -ping` over the same files.
//   infotext [-q] FILE... | infotext [-q] -
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "imaging/format_info.h"

namespace {

size_t g_nonEmpty = 0;

void Show(const std::string& name, bool quiet) {
  std::string text = PictureInfoText(name);
  if (text.empty()) text = VideoInfoText(name);
  if (!text.empty()) ++g_nonEmpty;
  if (!quiet) std::printf("%s\t%s\n", name.c_str(), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-q")) {
      quiet = true;
    } else if (!std::strcmp(argv[i], "-")) {
      std::string line;
      while (std::getline(std::cin, line))
        if (!line.empty()) Show(line, quiet);
    } else {
      Show(argv[i], quiet);
    }
  }
  if (quiet) std::printf("%zu recognised\n", g_nonEmpty);
  return 0;
}
