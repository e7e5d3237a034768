// Speech as a program module (services/ui/program_module.h): SpeechEngine (speech_engine.h) reaches
// espeak-ng and Qt Multimedia only through this table, so neither the program nor the text reader
// links them. The module file is orv_mod_speech.so; its entry `orv_speech_module` returns the table.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// One synthesiser with its own voice, speed, pitch and volume, and its playback: SpeechEngine's
// members of the same names.
class TSpeechBackend {
 public:
  virtual ~TSpeechBackend() = default;
  virtual int VoiceCount() const = 0;
  virtual QString VoiceName(int n) const = 0;
  virtual int Voice() const = 0;
  virtual bool SelectVoice(int n) = 0;
  virtual int Speed() const = 0;
  virtual int MinSpeed() const = 0;
  virtual int MaxSpeed() const = 0;
  virtual void SetSpeed(int v) = 0;
  virtual int Pitch() const = 0;
  virtual int MinPitch() const = 0;
  virtual int MaxPitch() const = 0;
  virtual void SetPitch(int v) = 0;
  virtual int Volume() const = 0;
  virtual int MinVolume() const = 0;
  virtual int MaxVolume() const = 0;
  virtual void SetVolume(int v) = 0;
  virtual bool Speak(const QString& text) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Reset() = 0;
  virtual bool Playing() const = 0;
  virtual bool Paused() const = 0;
  virtual int SampleRate() const = 0;
  virtual const std::vector<int16_t>& Pcm() const = 0;
  virtual size_t Position() const = 0;
  virtual size_t Pull(int16_t* out, size_t max) = 0;
  virtual std::vector<int16_t> Render(const QString& text) const = 0;
};

struct TSpeechModule {
  int Version;  // kSpeechModuleVersion
  bool (*Available)();
  QString (*EngineInfo)();
  QStringList (*VoiceNames)();
  // `output`: SpeechEngine::Output as int. `stopped` is called with the tag where SpeechEngine
  // sends AudioStop. The caller deletes the engine.
  TSpeechBackend* (*NewEngine)(int tag, int output, std::function<void(int)> stopped);
};
constexpr int kSpeechModuleVersion = 1;
constexpr const char* kSpeechModuleFile = "orv_mod_speech.so";
constexpr const char* kSpeechModuleEntry = "orv_speech_module";
using TSpeechModuleEntry = const TSpeechModule* (*)();
