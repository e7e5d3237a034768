// The editor's undo and redo history: pictures as they were before each accepted result.
//
// Each step owns a copy of a whole picture. Recording a step drops the redo side; the oldest steps
// are dropped when the history holds more than its byte budget, except that the newest MinSteps
// steps are always kept (so the bound is the larger of MinSteps steps and the budget). A picture
// that cannot be copied is not recorded and the history is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "imaging/pixel_buffer.h"

struct TEditStep {
  TPixelBuffer Picture;  // owned
  std::string FileName;  // the editor's file name with that picture
};

class TEditHistory {
 public:
  static constexpr size_t DefaultMinSteps = 10;
  static constexpr size_t DefaultBudget = size_t{500} << 20;

  explicit TEditHistory(size_t minSteps = DefaultMinSteps, size_t budget = DefaultBudget)
      : minSteps_(minSteps), budget_(budget) {}
  ~TEditHistory() { Clear(); }
  TEditHistory(const TEditHistory&) = delete;
  TEditHistory& operator=(const TEditHistory&) = delete;

  // Records the picture as it is before a change (copies it); empties the redo side. False when
  // the copy cannot be made (nothing changes then) or the picture is empty.
  bool Record(const TPixelBuffer& before, const std::string& fileName);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Exchanges the current picture with the last recorded one: `current` (ownership passes to the
  // history) goes to the redo side and the returned step's picture (ownership passes to the
  // caller) becomes current. False when there is nothing to undo.
  bool Undo(TPixelBuffer& current, std::string& fileName);
  bool Redo(TPixelBuffer& current, std::string& fileName);
  void Clear();
  size_t UndoCount() const { return undo_.size(); }
  size_t RedoCount() const { return redo_.size(); }
  size_t Bytes() const { return bytes_; }

 private:
  static size_t SizeOf(const TPixelBuffer& b) { return size_t{b.Width} * b.Height * 4; }
  void Trim();
  static void FreeAll(std::deque<TEditStep>& steps);
  size_t minSteps_, budget_;
  size_t bytes_ = 0;
  std::deque<TEditStep> undo_, redo_;
};
