/*
 * Creates media player windows through a separately loaded player module and limits how many are
 * open at once. TPlayerList holds guarded pointers, and it drops closed or hidden players before
 * counting.
 */
#include "browser/ui/media_player.h"

#include "services/ui/program_module.h"
#include "services/ui/window_services.h"

TMediaPlayerWindow* NewMediaPlayerWindow(const QString& fileName, QWidget* owner) {
  static const TPlayerModule* module = nullptr;
  // A module found once is cached. A failed lookup leaves it null, so it is tried again on the
  // next call.
  if (!module)
    module = ProgramModuleTable<TPlayerModule>(kPlayerModuleFile, kPlayerModuleEntry, kPlayerModuleVersion);
  if (!module) return nullptr;
  const TMediaPlayerIcons icons{ThemeIcon({"media-playback-start"}, QStyle::SP_MediaPlay),
                                ThemeIcon({"media-playback-pause"}, QStyle::SP_MediaPause)};
  return module->NewWindow(fileName, owner, icons);
}

void TPlayerList::Prune() {
  // A player that was deleted or hidden no longer counts toward the limit.
  players_.removeIf([](const QPointer<TMediaPlayerWindow>& p) { return p.isNull() || !p->isVisible(); });
}

bool TPlayerList::Full() {
  Prune();
  return players_.size() >= kMaxPlayers;
}

void TPlayerList::Add(TMediaPlayerWindow* player) { players_.append(player); }

int TPlayerList::Count() {
  Prune();
  return static_cast<int>(players_.size());
}

void TPlayerList::CloseAll() {
  for (auto& p : players_)
    if (p) p->close();
  players_.clear();
}
