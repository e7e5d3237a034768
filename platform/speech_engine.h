// SpeechEngine: text to speech for the reader. espeak-ng renders a whole text to 16-bit mono PCM,
// and the engine plays that buffer itself, so pause, resume and reset act at once, even in the
// middle of a word. AudioStop is sent when a text has been played out or was reset.
//
// Outputs: Device plays through QAudioSink (falling back to Silent when no sound device opens);
// Silent plays out at real-time pace without sound; Manual plays only as far as Pull is asked to
// read, as a sound device would, which is how tests follow the playback sample by sample.
//
// espeak-ng is one process-wide synthesiser; every instance keeps its own voice, speed, pitch
// and volume and sets them before each text it renders. The synthesiser and the playback live in
// the speech module (platform/speech_module.h, orv_mod_speech.so), loaded by the first Available()
// or engine; without the module speech is not available.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TSpeechBackend;

class SpeechEngine : public QObject {
  Q_OBJECT
 public:
  enum class Output { Device, Silent, Manual };

  explicit SpeechEngine(int tag, Output output = Output::Device, QObject* parent = nullptr);
  ~SpeechEngine() override;

  // True when espeak-ng started and has at least one voice.
  static bool Available();
  // The engine's version and data folder, for the information dialog.
  static QString EngineInfo();
  // The Russian and English voices (names as the engine gives them).
  static QStringList VoiceNames();

  int Tag() const { return Tag_; }
  int VoiceCount() const;
  QString VoiceName(int n) const;  // 1-based; empty when out of range
  int Voice() const;
  bool SelectVoice(int n);  // 1-based

  // Properties, each clamped to its own minimum and maximum.
  int Speed() const;
  int MinSpeed() const;
  int MaxSpeed() const;
  void SetSpeed(int v);
  int Pitch() const;
  int MinPitch() const;
  int MaxPitch() const;
  void SetPitch(int v);
  int VolumeLeft() const;
  int MinVolumeLeft() const;
  int MaxVolumeLeft() const;
  void SetVolumeLeft(int v);
  void SetVolumeRight(int v) { SetVolumeLeft(v); }

  // Renders `text` and starts playing it in place of anything playing. False (and no AudioStop)
  // when there is nothing to say or the engine failed.
  bool Speak(const QString& text);
  void Pause();
  void Resume();
  // Stops and discards what is playing; sends AudioStop when something was playing.
  void Reset();

  bool Playing() const;
  bool Paused() const;
  int SampleRate() const;
  const std::vector<int16_t>& Pcm() const;
  size_t Position() const;
  // Output::Manual: reads up to `max` samples of what is playing, as the sound device would;
  // nothing while paused. Reaching the end sends AudioStop.
  size_t Pull(int16_t* out, size_t max);

  // Renders `text` with this instance's settings without playing it.
  std::vector<int16_t> Render(const QString& text) const;
  // Writes mono 16-bit PCM as a WAV file (replacing any file of that name only on success).
  static bool WriteWav(const QString& path, const std::vector<int16_t>& pcm, int rate);

 signals:
  void AudioStop(int tag);

 private:
  int Tag_;
  std::unique_ptr<TSpeechBackend> Engine_;  // null without the speech module
};
