#include "platform/speech_engine.h"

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

#include "platform/native/replacing_file.h"

namespace {

constexpr int kMinSpeed = 80, kMaxSpeed = 450, kDefaultSpeed = 175;
constexpr int kMinPitch = 0, kMaxPitch = 100, kDefaultPitch = 50;
constexpr int kMinVolume = 0, kMaxVolume = 200, kDefaultVolume = 100;
constexpr int kPaceMs = 40;

struct TEspeak {
  std::mutex Lock;
  int Rate = 0;  // 0: espeak-ng did not start
  std::vector<std::string> Ids;
  QStringList Names;
  std::vector<int16_t>* Target = nullptr;
};

int Collect(short* wav, int count, espeak_EVENT*);

TEspeak& Espeak() {
  static TEspeak* e = [] {
    auto* s = new TEspeak;
    // espeak_Initialize ends the process when the data folder is missing; the espeak_ng_ calls
    // report it instead.
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK) return s;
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
        if (std::strncmp(lang, "ru", 2) != 0 && std::strncmp(lang, "en", 2) != 0) continue;
        if (lang[2] != 0 && lang[2] != '-') continue;
        s->Ids.emplace_back(v->identifier ? v->identifier : v->name);
        s->Names << QString::fromUtf8(v->name);
      }
    }
    return s;
  }();
  return *e;
}

int Collect(short* wav, int count, espeak_EVENT*) {
  TEspeak& e = Espeak();
  if (wav && count > 0 && e.Target) e.Target->insert(e.Target->end(), wav, wav + count);
  return 0;
}

}  // namespace

// What QAudioSink reads: the engine's buffer from its play position.
class TPcmSource : public QIODevice {
 public:
  explicit TPcmSource(SpeechEngine* engine) : QIODevice(engine), Engine(engine) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return qint64((Engine->Pcm_.size() - Engine->Pos_) * 2) + QIODevice::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    return qint64(Engine->Take(data, size_t(std::max<qint64>(max, 0))));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  SpeechEngine* Engine;
};

SpeechEngine::SpeechEngine(int tag, Output output, QObject* parent)
    : QObject(parent),
      Tag_(tag),
      Output_(output),
      Speed_(kDefaultSpeed),
      Pitch_(kDefaultPitch),
      Volume_(kDefaultVolume),
      Rate_(Espeak().Rate > 0 ? Espeak().Rate : 22050) {}

SpeechEngine::~SpeechEngine() { StopOutput(); }

bool SpeechEngine::Available() { return Espeak().Rate > 0 && !Espeak().Ids.empty(); }

QString SpeechEngine::EngineInfo() {
  const char* data = nullptr;
  const char* version = espeak_Info(&data);
  return QStringLiteral("eSpeak NG %1\n%2")
      .arg(QString::fromUtf8(version ? version : "?"), QString::fromUtf8(data ? data : ""));
}

QStringList SpeechEngine::VoiceNames() { return Espeak().Names; }

int SpeechEngine::VoiceCount() const { return int(Espeak().Ids.size()); }

QString SpeechEngine::VoiceName(int n) const {
  return n >= 1 && n <= VoiceCount() ? Espeak().Names.at(n - 1) : QString();
}

bool SpeechEngine::SelectVoice(int n) {
  if (n < 1 || n > VoiceCount()) return false;
  Voice_ = n;
  return true;
}

int SpeechEngine::MinSpeed() const { return kMinSpeed; }
int SpeechEngine::MaxSpeed() const { return kMaxSpeed; }
void SpeechEngine::SetSpeed(int v) { Speed_ = std::clamp(v, kMinSpeed, kMaxSpeed); }
int SpeechEngine::MinPitch() const { return kMinPitch; }
int SpeechEngine::MaxPitch() const { return kMaxPitch; }
void SpeechEngine::SetPitch(int v) { Pitch_ = std::clamp(v, kMinPitch, kMaxPitch); }
int SpeechEngine::MinVolumeLeft() const { return kMinVolume; }
int SpeechEngine::MaxVolumeLeft() const { return kMaxVolume; }
void SpeechEngine::SetVolumeLeft(int v) { Volume_ = std::clamp(v, kMinVolume, kMaxVolume); }

std::vector<int16_t> SpeechEngine::Render(const QString& text) const {
  std::vector<int16_t> pcm;
  TEspeak& e = Espeak();
  if (!Available() || text.trimmed().isEmpty()) return pcm;
  const QByteArray utf8 = text.toUtf8();
  std::lock_guard<std::mutex> hold(e.Lock);
  if (espeak_SetVoiceByName(e.Ids.at(size_t(Voice_ - 1)).c_str()) != EE_OK) return pcm;
  espeak_SetParameter(espeakRATE, Speed_, 0);
  espeak_SetParameter(espeakPITCH, Pitch_, 0);
  espeak_SetParameter(espeakVOLUME, Volume_, 0);
  e.Target = &pcm;
  const espeak_ERROR err = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  e.Target = nullptr;
  if (err != EE_OK) pcm.clear();
  return pcm;
}

bool SpeechEngine::Speak(const QString& text) {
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

void SpeechEngine::Pause() {
  if (!Playing_ || Paused_) return;
  Paused_ = true;
  if (Sink_) Sink_->suspend();
  if (Pacer_) Pacer_->stop();
}

void SpeechEngine::Resume() {
  if (!Playing_ || !Paused_) return;
  Paused_ = false;
  if (Sink_) Sink_->resume();
  if (Pacer_) Pacer_->start();
}

void SpeechEngine::Reset() {
  const bool was = Playing_;
  StopOutput();
  Pcm_.clear();
  Pos_ = 0;
  Playing_ = Paused_ = false;
  if (was) emit AudioStop(Tag_);
}

size_t SpeechEngine::Pull(int16_t* out, size_t max) {
  if (Output_ != Output::Manual) return 0;
  const size_t bytes = Take(reinterpret_cast<char*>(out), max * 2);
  return bytes / 2;
}

size_t SpeechEngine::Take(char* out, size_t max_bytes) {
  if (!Playing_ || Paused_) return 0;
  const size_t n = std::min(max_bytes / 2, Pcm_.size() - Pos_);
  if (out && n) std::memcpy(out, Pcm_.data() + Pos_, n * 2);
  Pos_ += n;
  // The device takes the last samples before it has played them; the sink's idle state ends
  // the text there. The other outputs end it here.
  if (Pos_ >= Pcm_.size() && !Sink_) Finish();
  return n * 2;
}

void SpeechEngine::Finish() {
  if (!Playing_ || Pos_ < Pcm_.size()) return;
  StopOutput();
  Playing_ = Paused_ = false;
  emit AudioStop(Tag_);
}

void SpeechEngine::StartOutput() {
  if (Output_ == Output::Device) {
    QAudioFormat format;
    format.setSampleRate(Rate_);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull() && device.isFormatSupported(format)) {
      Source_ = new TPcmSource(this);
      Source_->open(QIODevice::ReadOnly);
      Sink_ = new QAudioSink(device, format, this);
      connect(Sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState && Pos_ >= Pcm_.size()) Finish();
      });
      Sink_->start(Source_);
      if (Sink_->error() == QAudio::NoError) return;
      StopOutput();
    }
  }
  if (Output_ != Output::Manual) {
    Pacer_ = new QTimer(this);
    Pacer_->setInterval(kPaceMs);
    connect(Pacer_, &QTimer::timeout, this, [this] { Take(nullptr, size_t(Rate_) * kPaceMs / 1000 * 2); });
    Pacer_->start();
  }
}

void SpeechEngine::StopOutput() {
  if (Sink_) {
    Sink_->disconnect(this);
    Sink_->stop();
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

bool SpeechEngine::WriteWav(const QString& path, const std::vector<int16_t>& pcm, int rate) {
  std::string out;
  const auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  };
  const auto put16 = [&out](uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  const uint32_t data = uint32_t(pcm.size() * 2);
  out += "RIFF";
  put32(36 + data);
  out += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(uint32_t(rate));
  put32(uint32_t(rate) * 2);
  put16(2);
  put16(16);
  out += "data";
  put32(data);
  for (int16_t s : pcm) put16(uint16_t(s));
  return platform::WriteFileReplacing(path.toStdString(), out.data(), out.size());
}
