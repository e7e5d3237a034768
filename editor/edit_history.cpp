/*
 * Record pushes a copy of the picture onto the undo deque. Undo and Redo each push the caller's
 * current picture onto one deque and hand back the newest step of the other. bytes_ stays the
 * summed size of the pictures held in both deques.
 */
#include "editor/edit_history.h"

bool TEditHistory::Record(const TPixelBuffer& before, const std::string& fileName) {
  if (before.Empty()) return false;
  TEditStep step;
  if (!DuplicateBuffer(before, step.Picture)) return false;
  step.FileName = fileName;
  // Redo pictures leave the count before they are freed.
  for (TEditStep& r : redo_) bytes_ -= SizeOf(r.Picture);
  FreeAll(redo_);
  bytes_ += SizeOf(step.Picture);
  undo_.push_back(step);
  Trim();
  return true;
}

bool TEditHistory::Undo(TPixelBuffer& current, std::string& fileName) {
  if (undo_.empty()) return false;
  TEditStep step = undo_.back();
  undo_.pop_back();
  redo_.push_back({current, fileName});
  bytes_ += SizeOf(current);
  bytes_ -= SizeOf(step.Picture);
  current = step.Picture;
  fileName = step.FileName;
  return true;
}

bool TEditHistory::Redo(TPixelBuffer& current, std::string& fileName) {
  if (redo_.empty()) return false;
  TEditStep step = redo_.back();
  redo_.pop_back();
  undo_.push_back({current, fileName});
  bytes_ += SizeOf(current);
  bytes_ -= SizeOf(step.Picture);
  current = step.Picture;
  fileName = step.FileName;
  Trim();
  return true;
}

void TEditHistory::Trim() {
  // The redo side only exists right after undoing, when nothing grows; the oldest undo steps go.
  while (undo_.size() > minSteps_ && bytes_ > budget_) {
    bytes_ -= SizeOf(undo_.front().Picture);
    FreePixelBuffer(undo_.front().Picture);
    undo_.pop_front();
  }
}

void TEditHistory::FreeAll(std::deque<TEditStep>& steps) {
  for (TEditStep& s : steps) FreePixelBuffer(s.Picture);
  steps.clear();
}

void TEditHistory::Clear() {
  FreeAll(undo_);
  FreeAll(redo_);
  bytes_ = 0;
}
