// listing: lists, filters and sorts one folder as the browser does, and prints one line per entry
// ("size time name") or, with -q, only the count. Timed by bench/listing_peers.sh against
// `find DIR -maxdepth 1 -printf '%s %T@ %f\n'`.
//   listing [-q] [-all] [-key N] [-desc] [-repeat N] FOLDER
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/folder_listing.h"

int main(int argc, char** argv) {
  FileList list;
  bool quiet = false;
  int repeat = 1;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-q"))
      quiet = true;
    else if (!std::strcmp(argv[i], "-all"))
      list.ShowAllFiles = true;
    else if (!std::strcmp(argv[i], "-desc"))
      list.Descending = 1;
    else if (!std::strcmp(argv[i], "-key") && i + 1 < argc)
      list.SortKey = static_cast<uint8_t>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "-repeat") && i + 1 < argc)
      repeat = std::atoi(argv[++i]);
    else
      folder = argv[i];
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: listing [-q] [-all] [-key N] [-desc] [-repeat N] FOLDER\n");
    return 2;
  }
  for (int r = 0; r < repeat; ++r) {
    ListFolder(list, folder);
    FilterList(list);
    SortList(list);
  }
  if (quiet) {
    std::printf("%d\n", list.Count);
    return 0;
  }
  for (const brwsfil& e : list.Entries)
    std::printf("%llu %lld.%09lld %s\n", static_cast<unsigned long long>(e.Sr.Size),
                static_cast<long long>(e.Sr.Time / 1000000000),
                static_cast<long long>(e.Sr.Time % 1000000000), e.Sr.Name.c_str());
  return 0;
}
