// collbench add FOLDER [--pictures]: adds every picture file of FOLDER (sorted by name) to the
// collection through the add dialog, offscreen, as shortcut entries (or picture entries), as the
// browser's ToolB2 (ToolB1) does. Prints "added N" on stdout and the time of the dialog's loop as
// "compute SECONDS" on stderr; bench/collection_peers.sh times the whole run against
// vipsthumbnail over the same files. Built with the windows (it needs Qt).
#include <QApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "imaging/picture_types.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/add_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3 || std::strcmp(argv[1], "add") != 0) {
    std::fprintf(stderr, "usage: collbench add FOLDER [--pictures]\n");
    return 2;
  }
  const bool pictures = argc > 3 && std::strcmp(argv[3], "--pictures") == 0;
  const QDir dir(QString::fromLocal8Bit(argv[2]));
  QStringList files;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
    if (IsPictureFile(name.toStdString())) files << dir.absoluteFilePath(name);
  if (files.isEmpty()) {
    std::fprintf(stderr, "collbench: no pictures in %s\n", argv[2]);
    return 1;
  }
  SetJpegBestQuality(pictures);
  TFormToColl& dialog = FormToColl();
  dialog.Prepare(files, pictures, false);
  dialog.show();
  const auto t0 = std::chrono::steady_clock::now();
  const int added = dialog.AddAll();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  dialog.hide();
  std::printf("added %d\n", added);
  std::fprintf(stderr, "compute %.6f\n", seconds);
  DeleteAllCollEntries();
  return added == files.size() ? 0 : 1;
}
