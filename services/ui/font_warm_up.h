// Fontconfig's start (reading its configuration files and font caches, some 10 ms) is done by the
// first window that lays out text, on the program's critical path to its first frame.
// TFontWarmUp, made first thing at the start, runs it on another thread meanwhile (fontconfig's
// initialisation is thread-safe; Qt's own call then finds it done). Joined when destroyed.
#pragma once

#include <thread>

class TFontWarmUp {
 public:
  TFontWarmUp();
  ~TFontWarmUp();
  TFontWarmUp(const TFontWarmUp&) = delete;
  TFontWarmUp& operator=(const TFontWarmUp&) = delete;

 private:
  std::thread thread_;
};
