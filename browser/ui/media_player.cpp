#include "browser/ui/media_player.h"

#include "platform/message_box.h"
#include "services/ui/program_module.h"
#include "services/ui/window_services.h"

TMediaPlayerWindow* NewMediaPlayerWindow(const QString& fileName, QWidget* owner) {
  static const TPlayerModule* module = nullptr;
  if (!module) {
    const auto entry =
        reinterpret_cast<TPlayerModuleEntry>(ProgramModuleEntry(kPlayerModuleFile, kPlayerModuleEntry));
    if (!entry) return nullptr;
    const TPlayerModule* table = entry();
    if (!table || table->Version != kPlayerModuleVersion) {
      ShowMessageBox(LangQ(15), LangQ(26) + QString::fromUtf8(kPlayerModuleFile),
                     platform::MB_OK | platform::MB_ICONWARNING);
      return nullptr;
    }
    module = table;
  }
  const TMediaPlayerIcons icons{ThemeIcon({"media-playback-start"}, QStyle::SP_MediaPlay),
                                ThemeIcon({"media-playback-pause"}, QStyle::SP_MediaPause)};
  return module->NewWindow(fileName, owner, icons);
}

void TPlayerList::Prune() {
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
