/*
 * Forwards each SpeechEngine call to a backend created by the speech module, which is looked up
 * and version-checked once per process. Without a usable module, each call returns a fixed default
 * instead. The backend's stopped callback becomes the AudioStop signal. WriteWav builds a 44-byte
 * PCM WAV header plus the samples in memory and hands them to the replacing writer.
 */
#include "platform/speech_engine.h"

#include <QCoreApplication>

#include "platform/module_loader.h"
#include "platform/native/replacing_file.h"
#include "platform/speech_module.h"
#include "platform/system.h"

namespace {

// The values an engine reports without the speech module.
constexpr int kDefaultSpeed = 175, kDefaultPitch = 50, kDefaultVolume = 100, kDefaultRate = 22050;

// The speech module's table, loaded once; null when it cannot be (speech is then not available).
const TSpeechModule* Module() {
  // Searches only the program folder, and the failure reason is not used. A table whose Version
  // differs counts as no module, so speech stays unavailable.
  static const TSpeechModule* table = [] {
    QString reason;
    const auto entry = reinterpret_cast<TSpeechModuleEntry>(
        platform::ModuleEntry({platform::ProgramFolder()}, kSpeechModuleFile, kSpeechModuleEntry, reason));
    const TSpeechModule* t = entry ? entry() : nullptr;
    return t && t->Version == kSpeechModuleVersion ? t : nullptr;
  }();
  return table;
}

// Pcm() returns this by reference when there is no backend, so it has to outlive every caller.
const std::vector<int16_t> kNoPcm;

}  // namespace

SpeechEngine::SpeechEngine(int tag, Output output, QObject* parent) : QObject(parent), Tag_(tag) {
  if (const TSpeechModule* m = Module())
    Engine_.reset(m->NewEngine(tag, static_cast<int>(output), [this](int t) { emit AudioStop(t); }));
}

SpeechEngine::~SpeechEngine() = default;

bool SpeechEngine::Available() {
  const TSpeechModule* m = Module();
  return m && m->Available();
}

QString SpeechEngine::EngineInfo() {
  const TSpeechModule* m = Module();
  return m ? m->EngineInfo() : QString();
}

QStringList SpeechEngine::VoiceNames() {
  const TSpeechModule* m = Module();
  return m ? m->VoiceNames() : QStringList();
}

int SpeechEngine::VoiceCount() const { return Engine_ ? Engine_->VoiceCount() : 0; }
QString SpeechEngine::VoiceName(int n) const { return Engine_ ? Engine_->VoiceName(n) : QString(); }
int SpeechEngine::Voice() const { return Engine_ ? Engine_->Voice() : 1; }
bool SpeechEngine::SelectVoice(int n) { return Engine_ && Engine_->SelectVoice(n); }

int SpeechEngine::Speed() const { return Engine_ ? Engine_->Speed() : kDefaultSpeed; }
// Without a backend, minimum, maximum and current value all equal the default.
int SpeechEngine::MinSpeed() const { return Engine_ ? Engine_->MinSpeed() : kDefaultSpeed; }
int SpeechEngine::MaxSpeed() const { return Engine_ ? Engine_->MaxSpeed() : kDefaultSpeed; }
void SpeechEngine::SetSpeed(int v) {
  if (Engine_) Engine_->SetSpeed(v);
}
int SpeechEngine::Pitch() const { return Engine_ ? Engine_->Pitch() : kDefaultPitch; }
int SpeechEngine::MinPitch() const { return Engine_ ? Engine_->MinPitch() : kDefaultPitch; }
int SpeechEngine::MaxPitch() const { return Engine_ ? Engine_->MaxPitch() : kDefaultPitch; }
void SpeechEngine::SetPitch(int v) {
  if (Engine_) Engine_->SetPitch(v);
}
int SpeechEngine::VolumeLeft() const { return Engine_ ? Engine_->Volume() : kDefaultVolume; }
int SpeechEngine::MinVolumeLeft() const { return Engine_ ? Engine_->MinVolume() : kDefaultVolume; }
int SpeechEngine::MaxVolumeLeft() const { return Engine_ ? Engine_->MaxVolume() : kDefaultVolume; }
void SpeechEngine::SetVolumeLeft(int v) {
  if (Engine_) Engine_->SetVolume(v);
}

bool SpeechEngine::Speak(const QString& text) { return Engine_ && Engine_->Speak(text); }
void SpeechEngine::Pause() {
  if (Engine_) Engine_->Pause();
}
void SpeechEngine::Resume() {
  if (Engine_) Engine_->Resume();
}
void SpeechEngine::Reset() {
  if (Engine_) Engine_->Reset();
}

bool SpeechEngine::Playing() const { return Engine_ && Engine_->Playing(); }
bool SpeechEngine::Paused() const { return Engine_ && Engine_->Paused(); }
int SpeechEngine::SampleRate() const { return Engine_ ? Engine_->SampleRate() : kDefaultRate; }
const std::vector<int16_t>& SpeechEngine::Pcm() const { return Engine_ ? Engine_->Pcm() : kNoPcm; }
size_t SpeechEngine::Position() const { return Engine_ ? Engine_->Position() : 0; }
size_t SpeechEngine::Pull(int16_t* out, size_t max) { return Engine_ ? Engine_->Pull(out, max) : 0; }
std::vector<int16_t> SpeechEngine::Render(const QString& text) const {
  return Engine_ ? Engine_->Render(text) : std::vector<int16_t>();
}

bool SpeechEngine::WriteWav(const QString& path, const std::vector<int16_t>& pcm, int rate) {
  std::string out;
  const auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  };
  const auto put16 = [&out](uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  // Data bytes are samples times two. For example, 22050 samples give 44100 data bytes and a RIFF
  // size of 36 + 44100 = 44136.
  const uint32_t data = uint32_t(pcm.size() * 2);
  out += "RIFF";
  put32(36 + data);
  out += "WAVEfmt ";
  // fmt chunk of 16 bytes: format 1 (PCM), one channel, the rate, a byte rate of rate*2, block
  // align 2 and 16 bits.
  put32(16);
  put16(1);
  put16(1);
  put32(uint32_t(rate));
  put32(uint32_t(rate) * 2);
  put16(2);
  put16(16);
  out += "data";
  put32(data);
  // Each sample is written little-endian through the unsigned cast, so negative values keep their
  // two's-complement bits.
  for (int16_t s : pcm) put16(uint16_t(s));
  return platform::WriteFileReplacing(path.toStdString(), out.data(), out.size());
}
