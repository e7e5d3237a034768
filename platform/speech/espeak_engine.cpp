// orv_mod_speech.so: speech through espeak-ng, played through QAudioSink, behind the table of
// platform/speech_module.h. espeak-ng renders a whole text to 16-bit mono PCM and the engine plays
// that buffer itself, so pause, resume and reset act at once.
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/speech_module.h"

namespace {

// Setters clamp to these limits, and every engine starts at the defaults. kPaceMs is the tick of
// the timer that consumes samples when no sound device plays.
constexpr int kMinSpeed = 80, kMaxSpeed = 450, kDefaultSpeed = 175;
constexpr int kMinPitch = 0, kMaxPitch = 100, kDefaultPitch = 50;
constexpr int kMinVolume = 0, kMaxVolume = 200, kDefaultVolume = 100;
constexpr int kPaceMs = 40;

// Synthesiser state shared by every engine. Lock serialises rendering because espeak-ng has a
// single set of parameters and a single callback. Target is where Collect appends samples during a
// render and is null otherwise.
struct TEspeak {
  std::mutex Lock;
  int Rate = 0;  // 0: espeak-ng did not start
  // Ids and Names run in parallel, in espeak's list order; voice n (1-based) is Ids[n-1].
  std::vector<std::string> Ids;
  QStringList Names;
  std::vector<int16_t>* Target = nullptr;
};

int Collect(short* wav, int count, espeak_EVENT*);

TEspeak& Espeak() {
  // Built on first use and never deleted. If any start-up step fails, Rate stays 0 and Ids stays
  // empty, so Available() reports false.
  static TEspeak* e = [] {
    auto* s = new TEspeak;
    // espeak_Initialize ends the process when the data folder is missing; the espeak_ng_ calls
    // report it instead.
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK) return s;
    // Synchronous mode renders in the calling thread and hands the audio to the synth callback
    // instead of playing it.
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK) return s;
    const int rate = espeak_ng_GetSampleRate();
    if (rate <= 0) return s;
    s->Rate = rate;
    espeak_SetSynthCallback(Collect);
    if (const espeak_VOICE** voices = espeak_ListVoices(nullptr)) {
      for (; *voices; ++voices) {
        const espeak_VOICE* v = *voices;
        // languages: a priority byte, then the language name, repeated; the first one counts.
        const char* lang = v->languages ? v->languages + 1 : "";
        // Keeps a voice only if its first language is "ru" or "en", alone or followed by "-". So
        // "en-us" passes, "eo" fails the first test and "rue" fails the second.
        if (std::strncmp(lang, "ru", 2) != 0 && std::strncmp(lang, "en", 2) != 0) continue;
        if (lang[2] != 0 && lang[2] != '-') continue;
        // Selection later goes through espeak_SetVoiceByName with this string; the name alone goes
        // to Names for display.
        s->Ids.emplace_back(v->identifier ? v->identifier : v->name);
        s->Names << QString::fromUtf8(v->name);
      }
    }
    return s;
  }();
  return *e;
}

// Synth callback: appends each chunk to the render in progress, and returning 0 lets synthesis go
// on. Chunks that arrive with no Target are dropped.
int Collect(short* wav, int count, espeak_EVENT*) {
  TEspeak& e = Espeak();
  if (wav && count > 0 && e.Target) e.Target->insert(e.Target->end(), wav, wav + count);
  return 0;
}

// Same order as SpeechEngine::Output, because the value crosses the module boundary as an int and
// is cast back.
enum class TOutput { Device, Silent, Manual };  // SpeechEngine::Output

class TPcmSource;

// One playback engine. Its settings belong to the instance and are applied to the shared
// synthesiser at each Render. A text's whole PCM sits in Pcm_, and Pos_ marks how far the sink,
// the pacing timer or Pull has consumed it.
class TEspeakEngine final : public QObject, public TSpeechBackend {
 public:
  TEspeakEngine(int tag, TOutput output, std::function<void(int)> stopped);
  ~TEspeakEngine() override;

  int VoiceCount() const override;
  QString VoiceName(int n) const override;
  int Voice() const override { return Voice_; }
  bool SelectVoice(int n) override;
  int Speed() const override { return Speed_; }
  int MinSpeed() const override;
  int MaxSpeed() const override;
  void SetSpeed(int v) override;
  int Pitch() const override { return Pitch_; }
  int MinPitch() const override;
  int MaxPitch() const override;
  void SetPitch(int v) override;
  int Volume() const override { return Volume_; }
  int MinVolume() const override;
  int MaxVolume() const override;
  void SetVolume(int v) override;
  bool Speak(const QString& text) override;
  void Pause() override;
  void Resume() override;
  void Reset() override;
  bool Playing() const override { return Playing_; }
  bool Paused() const override { return Paused_; }
  int SampleRate() const override { return Rate_; }
  const std::vector<int16_t>& Pcm() const override { return Pcm_; }
  size_t Position() const override { return Pos_; }
  size_t Pull(int16_t* out, size_t max) override;
  std::vector<int16_t> Render(const QString& text) const override;

 private:
  friend class TPcmSource;
  size_t Take(char* out, size_t max_bytes);
  void Finish();
  void StartOutput();
  void StopOutput();

  int Tag_;
  TOutput Output_;
  std::function<void(int)> Stopped_;
  // 1-based index into the shared Ids.
  int Voice_ = 1;
  int Speed_;
  int Pitch_;
  int Volume_;
  // Sample rate of Pcm_; 22050 when espeak-ng did not start.
  int Rate_;
  std::vector<int16_t> Pcm_;
  size_t Pos_ = 0;
  bool Playing_ = false;
  bool Paused_ = false;
  // While a text plays, Device output holds Sink_ and Source_, or Pacer_ if the device would not
  // open. Silent holds Pacer_, and Manual holds none of them.
  QAudioSink* Sink_ = nullptr;
  TPcmSource* Source_ = nullptr;
  QTimer* Pacer_ = nullptr;
};

// What QAudioSink reads: the engine's buffer from its play position.
class TPcmSource : public QIODevice {
 public:
  explicit TPcmSource(TEspeakEngine* engine) : QIODevice(engine), Engine(engine) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    // Remaining samples times two bytes, plus the base class's buffer. For example, Pos_ 400 of
    // 1400 samples gives 2000 bytes.
    return qint64((Engine->Pcm_.size() - Engine->Pos_) * 2) + QIODevice::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    // A negative request becomes 0, and Take gives 0 bytes while paused.
    return qint64(Engine->Take(data, size_t(std::max<qint64>(max, 0))));
  }
  // Write attempts fail (-1); the sink only reads.
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  TEspeakEngine* Engine;
};

TEspeakEngine::TEspeakEngine(int tag, TOutput output, std::function<void(int)> stopped)
    : Tag_(tag),
      Output_(output),
      Stopped_(std::move(stopped)),
      Speed_(kDefaultSpeed),
      Pitch_(kDefaultPitch),
      Volume_(kDefaultVolume),
      Rate_(Espeak().Rate > 0 ? Espeak().Rate : 22050) {}

TEspeakEngine::~TEspeakEngine() { StopOutput(); }

// Needs both a started synthesiser and at least one kept ru or en voice.
bool Available() { return Espeak().Rate > 0 && !Espeak().Ids.empty(); }

QString EngineInfo() {
  const char* data = nullptr;
  const char* version = espeak_Info(&data);
  return QStringLiteral("eSpeak NG %1\n%2")
      .arg(QString::fromUtf8(version ? version : "?"), QString::fromUtf8(data ? data : ""));
}

QStringList VoiceNames() { return Espeak().Names; }

int TEspeakEngine::VoiceCount() const { return int(Espeak().Ids.size()); }

QString TEspeakEngine::VoiceName(int n) const {
  return n >= 1 && n <= VoiceCount() ? Espeak().Names.at(n - 1) : QString();
}

bool TEspeakEngine::SelectVoice(int n) {
  if (n < 1 || n > VoiceCount()) return false;
  Voice_ = n;
  return true;
}

int TEspeakEngine::MinSpeed() const { return kMinSpeed; }
int TEspeakEngine::MaxSpeed() const { return kMaxSpeed; }
// Example: SetSpeed(500) stores 450, and SetSpeed(10) stores 80.
void TEspeakEngine::SetSpeed(int v) { Speed_ = std::clamp(v, kMinSpeed, kMaxSpeed); }
int TEspeakEngine::MinPitch() const { return kMinPitch; }
int TEspeakEngine::MaxPitch() const { return kMaxPitch; }
void TEspeakEngine::SetPitch(int v) { Pitch_ = std::clamp(v, kMinPitch, kMaxPitch); }
int TEspeakEngine::MinVolume() const { return kMinVolume; }
int TEspeakEngine::MaxVolume() const { return kMaxVolume; }
void TEspeakEngine::SetVolume(int v) { Volume_ = std::clamp(v, kMinVolume, kMaxVolume); }

// Holds the lock through setup and synthesis so another engine's parameters or Target cannot
// interleave. Returns empty for whitespace-only text, an unavailable engine, a refused voice or a
// synth error.
std::vector<int16_t> TEspeakEngine::Render(const QString& text) const {
  std::vector<int16_t> pcm;
  TEspeak& e = Espeak();
  if (!Available() || text.trimmed().isEmpty()) return pcm;
  const QByteArray utf8 = text.toUtf8();
  std::lock_guard<std::mutex> hold(e.Lock);
  // Voice, rate, pitch and volume are reapplied on every render because the synthesiser is shared
  // between instances.
  if (espeak_SetVoiceByName(e.Ids.at(size_t(Voice_ - 1)).c_str()) != EE_OK) return pcm;
  espeak_SetParameter(espeakRATE, Speed_, 0);
  espeak_SetParameter(espeakPITCH, Pitch_, 0);
  espeak_SetParameter(espeakVOLUME, Volume_, 0);
  e.Target = &pcm;
  // The length counts the terminating zero, hence size + 1.
  const espeak_ERROR err = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  // Target is cleared before the lock is released, so no later callback writes into this local
  // vector.
  e.Target = nullptr;
  // A failed synthesis drops any partial samples, so callers see only empty or complete audio.
  if (err != EE_OK) pcm.clear();
  return pcm;
}

// Renders before stopping the current text, so a failed render leaves playback untouched.
// Replacing a text does not call Stopped_.
bool TEspeakEngine::Speak(const QString& text) {
  std::vector<int16_t> pcm = Render(text);
  if (pcm.empty()) return false;
  StopOutput();
  Pcm_ = std::move(pcm);
  Pos_ = 0;
  Playing_ = true;
  Paused_ = false;
  StartOutput();
  return true;
}

void TEspeakEngine::Pause() {
  // The sink or timer is halted here, and Take also refuses while paused, which covers Pull in
  // Manual mode.
  if (!Playing_ || Paused_) return;
  Paused_ = true;
  if (Sink_) Sink_->suspend();
  if (Pacer_) Pacer_->stop();
}

void TEspeakEngine::Resume() {
  if (!Playing_ || !Paused_) return;
  Paused_ = false;
  if (Sink_) Sink_->resume();
  if (Pacer_) Pacer_->start();
}

void TEspeakEngine::Reset() {
  const bool was = Playing_;
  StopOutput();
  Pcm_.clear();
  Pos_ = 0;
  Playing_ = Paused_ = false;
  // Stopped_ fires only if a text was playing, including a paused one.
  if (was)
    if (Stopped_) Stopped_(Tag_);
}

size_t TEspeakEngine::Pull(int16_t* out, size_t max) {
  if (Output_ != TOutput::Manual) return 0;
  // max samples become max*2 bytes, and the byte count from Take is halved back to samples.
  const size_t bytes = Take(reinterpret_cast<char*>(out), max * 2);
  return bytes / 2;
}

size_t TEspeakEngine::Take(char* out, size_t max_bytes) {
  if (!Playing_ || Paused_) return 0;
  // Example: asked for 1000 bytes with 300 samples left, it takes 300 samples and returns 600
  // bytes.
  const size_t n = std::min(max_bytes / 2, Pcm_.size() - Pos_);
  // The pacing timer passes null and only advances Pos_.
  if (out && n) std::memcpy(out, Pcm_.data() + Pos_, n * 2);
  Pos_ += n;
  // The device takes the last samples before it has played them; the sink's idle state ends
  // the text there. The other outputs end it here.
  if (Pos_ >= Pcm_.size() && !Sink_) Finish();
  return n * 2;
}

void TEspeakEngine::Finish() {
  // Ignores calls before the end is reached or after playback has already stopped.
  if (!Playing_ || Pos_ < Pcm_.size()) return;
  StopOutput();
  Playing_ = Paused_ = false;
  // State is cleared before the callback, so a handler can Speak again at once.
  if (Stopped_) Stopped_(Tag_);
}

void TEspeakEngine::StartOutput() {
  if (Output_ == TOutput::Device) {
    QAudioFormat format;
    format.setSampleRate(Rate_);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Only the default output is tried, and only if it accepts 16-bit mono at Rate_. Otherwise
    // control falls to the silent timer.
    if (!device.isNull() && device.isFormatSupported(format)) {
      Source_ = new TPcmSource(this);
      Source_->open(QIODevice::ReadOnly);
      Sink_ = new QAudioSink(device, format, this);
      connect(Sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Going idle ends the text only once every sample has been handed over.
        if (state == QAudio::IdleState && Pos_ >= Pcm_.size()) Finish();
      });
      Sink_->start(Source_);
      if (Sink_->error() == QAudio::NoError) return;
      // A sink that failed to start is torn down, and control falls through to the timer.
      StopOutput();
    }
  }
  if (Output_ != TOutput::Manual) {
    Pacer_ = new QTimer(this);
    Pacer_->setInterval(kPaceMs);
    // Each tick consumes 40 ms of audio: at 22050 Hz that is 22050*40/1000 = 882 samples, or 1764
    // bytes.
    connect(Pacer_, &QTimer::timeout, this, [this] { Take(nullptr, size_t(Rate_) * kPaceMs / 1000 * 2); });
    Pacer_->start();
  }
}

void TEspeakEngine::StopOutput() {
  if (Sink_) {
    // Disconnected first, so no state change raised by stop() reaches Finish.
    Sink_->disconnect(this);
    Sink_->stop();
    // deleteLater, because StopOutput can run inside this sink's own stateChanged handler through
    // Finish.
    Sink_->deleteLater();
    Sink_ = nullptr;
  }
  if (Source_) {
    Source_->close();
    Source_->deleteLater();
    Source_ = nullptr;
  }
  if (Pacer_) {
    Pacer_->stop();
    Pacer_->deleteLater();
    Pacer_ = nullptr;
  }
}

// The table handed to the loader; whoever calls NewEngine owns the engine it returns.
const TSpeechModule kModule = {
    kSpeechModuleVersion,
    &Available,
    &EngineInfo,
    &VoiceNames,
    [](int tag, int output, std::function<void(int)> stopped) -> TSpeechBackend* {
      return new TEspeakEngine(tag, static_cast<TOutput>(output), std::move(stopped));
    },
};

}  // namespace

// Exported with default visibility so the loader can find the table by name.
extern "C" __attribute__((visibility("default"))) const TSpeechModule* orv_speech_module() {
  return &kModule;
}
