#include "tools/video/avi_compressor.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/native/replacing_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

std::atomic<int> g_liveWriters{0};

constexpr int kIoBufferSize = 256 * 1024;

// The offered codecs: four-character codes and the encoder each selects.
struct TCodecName {
  const char* FourCC;
  const char* Encoders[2];  // tried in order
};
constexpr TCodecName kCodecNames[] = {
    {"MJPG", {"mjpeg", nullptr}},         {"FFV1", {"ffv1", nullptr}},
    {"FMP4", {"mpeg4", nullptr}},         {"XVID", {"mpeg4", nullptr}},
    {"DIVX", {"mpeg4", nullptr}},         {"DX50", {"mpeg4", nullptr}},
    {"MP4V", {"mpeg4", nullptr}},         {"H264", {"libx264", "libopenh264"}},
    {"X264", {"libx264", "libopenh264"}}, {"AVC1", {"libx264", "libopenh264"}},
};
// The codecs the options dialog lists (one code per encoder family).
constexpr const char* kOfferedCodes[] = {"MJPG", "FFV1", "FMP4", "H264"};

std::string Upper4(const std::string& codec) {
  std::string c = codec.substr(0, 4);
  for (char& ch : c)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return c;
}

const AVCodec* FindEncoder(const TCodecName& name) {
  for (const char* e : name.Encoders)
    if (e)
      if (const AVCodec* codec = avcodec_find_encoder_by_name(e)) return codec;
  return nullptr;
}

const TCodecName* CodecName(const std::string& codec) {
  const std::string c = Upper4(codec);
  for (const TCodecName& n : kCodecNames)
    if (c == n.FourCC) return &n;
  return nullptr;
}

bool IsUncompressedCode(const std::string& codec) {
  const std::string c = Upper4(codec);
  return AviCodecCode(codec) == 0 || c == "DIB " || c == "DIB";
}

int Code(int averror) { return averror < 0 ? -averror : (averror == 0 ? EIO : averror); }

// The quantiser 2..31 of quality 0..10000: 10000 → 2, 5000 → 8, 0 → 31 (each step of quality
// changes the quantiser by the same factor, as the eye judges it).
int Quantiser(uint32_t quality) {
  const double q = std::min<uint32_t>(quality, 10000) / 10000.0;
  return std::clamp(static_cast<int>(std::lround(2.0 * std::pow(15.5, 1.0 - q))), 2, 31);
}

// The preferred pixel format of an encoder, else the one closest to our 32-bit pixels.
AVPixelFormat EncoderFormat(const AVCodec* codec) {
  AVPixelFormat preferred = AV_PIX_FMT_YUV420P;
  if (codec->id == AV_CODEC_ID_MJPEG) preferred = AV_PIX_FMT_YUVJ420P;
  if (codec->id == AV_CODEC_ID_FFV1) preferred = AV_PIX_FMT_BGR0;
  if (!codec->pix_fmts) return preferred;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == preferred) return preferred;
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGR0, 0, nullptr);
}

}  // namespace

uint32_t AviCodecCode(const std::string& codec) {
  uint32_t code = 0;
  for (size_t i = 0; i < 4 && i < codec.size(); ++i)
    code |= static_cast<uint32_t>(static_cast<uint8_t>(codec[i])) << (8 * i);
  return code;
}

std::vector<TAviCodec> AviCodecs() {
  std::vector<TAviCodec> list;
  list.push_back({"", "", "Uncompressed RGB 24 bit"});
  for (const char* code : kOfferedCodes) {
    const TCodecName* name = CodecName(code);
    if (const AVCodec* encoder = name ? FindEncoder(*name) : nullptr)
      list.push_back({code, encoder->name, encoder->long_name ? encoder->long_name : encoder->name});
  }
  return list;
}

bool AviEncoderOf(const std::string& codec, std::string& encoder) {
  encoder.clear();
  if (IsUncompressedCode(codec)) return true;
  const TCodecName* name = CodecName(codec);
  const AVCodec* found = name ? FindEncoder(*name) : nullptr;
  if (found) encoder = found->name;
  return found != nullptr;
}

std::string AviErrorText(int code) {
  if (code == kAviOk) return "";
  if (code == kAviCancelled) return "cancelled";
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(-code, text, sizeof text);
  return text;
}

// ---------------------------------------------------------------------------------------------

struct TAVICompressor::TState {
  std::unique_ptr<platform::TReplacingFile> file;
  uint64_t position = 0;  // where the muxer writes next
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;  // null for uncompressed frames
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  tjhandle jpegPlanes = nullptr;  // full-range 4:2:0 (MJPEG) frames come from TurboJPEG's converter
  std::vector<uint8_t> rows;      // one uncompressed frame
  AVRational timeBase{1, 1};      // of the frames; the muxer may give the stream another
  int64_t frames = 0;
  int64_t lastSamples = 0;
  int64_t lastBytes = 0;
  int error = 0;  // the first failure after Open

  ~TState() {
    sws_freeContext(scaler);
    if (jpegPlanes) tjDestroy(jpegPlanes);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&encoder);
    if (format) avformat_free_context(format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    // A file not committed is dropped by its destructor.
  }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int WritePacket(void* opaque, const uint8_t* data, int size){
#else
  static int WritePacket(void* opaque, uint8_t* data, int size) {
#endif
      auto* s = static_cast<TState*>(opaque);
  if (size < 0 || !s->file->WriteAt(s->position, data, static_cast<size_t>(size))) return AVERROR(EIO);
  s->position += static_cast<uint64_t>(size);
  return size;
}

static int64_t
Seek(void* opaque, int64_t offset, int whence) {
  auto* s = static_cast<TState*>(opaque);
  const int64_t size = static_cast<int64_t>(s->file->Size());
  int64_t to;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      to = offset;
      break;
    case SEEK_CUR:
      to = static_cast<int64_t>(s->position) + offset;
      break;
    case SEEK_END:
      to = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (to < 0 || to > size) return AVERROR(EINVAL);
  s->position = static_cast<uint64_t>(to);
  return to;
}

// Hands every packet the encoder has ready to the muxer.
int Drain() {
  for (;;) {
    int rc = avcodec_receive_packet(encoder, packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
    if (rc < 0) return rc;
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    lastBytes = packet->size;
    lastSamples = 1;
    rc = av_interleaved_write_frame(format, packet);
    if (rc < 0) return rc;
  }
}
}
;

TAVICompressor::TAVICompressor() {
  // The first writer quiets FFmpeg's console reports (encoder statistics); errors still print.
  if (g_liveWriters.fetch_add(1) == 0) av_log_set_level(AV_LOG_ERROR);
}

TAVICompressor::~TAVICompressor() {
  Abandon();
  g_liveWriters.fetch_sub(1);
}

int TAVICompressor::LiveWriters() { return g_liveWriters.load(); }

bool TAVICompressor::IsOpen() const { return state_ != nullptr; }
int64_t TAVICompressor::FramesWritten() const { return state_ ? state_->frames : 0; }
int64_t TAVICompressor::LastSamples() const { return state_ ? state_->lastSamples : 0; }
int64_t TAVICompressor::LastBytes() const { return state_ ? state_->lastBytes : 0; }

void TAVICompressor::Abandon() { state_.reset(); }

int TAVICompressor::Open(const std::string& fileName, const TAviSettings& given,
                         const TAviOptionsDialog& dialog) {
  Abandon();
  settings_ = given;
  settings_.Codec = settings_.Codec.substr(0, 7);
  if (settings_.Name.size() > 63) {
    size_t n = 63;
    while (n > 0 && (static_cast<uint8_t>(settings_.Name[n]) & 0xC0) == 0x80) --n;  // whole UTF-8 characters
    settings_.Name.resize(n);
  }
  if (settings_.Compress && settings_.AskOptions && dialog && !dialog(settings_)) return kAviCancelled;

  TAviSettings& s = settings_;
  if (s.Width == 0 || s.Height == 0 || s.Width > kAviMaxSide || s.Height > kAviMaxSide || s.Rate == 0 ||
      s.Scale == 0 || fileName.empty())
    return Code(AVERROR(EINVAL));
  const bool uncompressed = !s.Compress || IsUncompressedCode(s.Codec);
  const AVCodec* codec = nullptr;
  if (!uncompressed) {
    const TCodecName* name = CodecName(s.Codec);
    codec = name ? FindEncoder(*name) : nullptr;
    if (!codec) return Code(AVERROR_ENCODER_NOT_FOUND);
  }

  auto st = std::make_unique<TState>();
  st->file = std::make_unique<platform::TReplacingFile>(fileName);
  if (!st->file->IsOpen()) return Code(AVERROR(EACCES));
  int rc = avformat_alloc_output_context2(&st->format, nullptr, "avi", nullptr);
  if (rc < 0 || !st->format) return Code(rc);
  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!ioBuffer) return Code(AVERROR(ENOMEM));
  st->io =
      avio_alloc_context(ioBuffer, kIoBufferSize, 1, st.get(), nullptr, &TState::WritePacket, &TState::Seek);
  if (!st->io) {
    av_free(ioBuffer);
    return Code(AVERROR(ENOMEM));
  }
  st->format->pb = st->io;
  st->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  st->stream = avformat_new_stream(st->format, nullptr);
  st->packet = av_packet_alloc();
  if (!st->stream || !st->packet) return Code(AVERROR(ENOMEM));

  // Frames per second Rate / Scale, as a time base the encoders accept (MPEG-4 needs 16 bits).
  AVRational timeBase;
  av_reduce(&timeBase.num, &timeBase.den, s.Scale, s.Rate, 65535);
  if (timeBase.num <= 0 || timeBase.den <= 0) return Code(AVERROR(EINVAL));
  st->stream->time_base = timeBase;
  st->timeBase = timeBase;
  if (!s.Name.empty()) av_dict_set(&st->stream->metadata, "title", s.Name.c_str(), 0);
  const int w = static_cast<int>(s.Width), h = static_cast<int>(s.Height);

  if (uncompressed) {
    // 24-bit rows as a bitmap keeps them, each padded to four bytes; FFmpeg's AVI muxer marks them
    // top row first (negative height), so they are stored in that order.
    AVCodecParameters* par = st->stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    par->format = AV_PIX_FMT_BGR24;
    par->width = w;
    par->height = h;
    par->bits_per_coded_sample = 24;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    st->rows.assign(stride * static_cast<size_t>(h), 0);
  } else {
    st->encoder = avcodec_alloc_context3(codec);
    if (!st->encoder) return Code(AVERROR(ENOMEM));
    AVCodecContext* c = st->encoder;
    c->width = w;
    c->height = h;
    c->time_base = timeBase;
    c->framerate = av_inv_q(timeBase);
    c->pix_fmt = EncoderFormat(codec);
    c->sample_aspect_ratio = {1, 1};
    c->max_b_frames = 0;  // AVI keeps no presentation times
    c->thread_count = 0;  // as many as the processor has
    c->codec_tag = AviCodecCode(Upper4(s.Codec));
    if (s.CompressFlags & kAviCompressKeyFrames)
      c->gop_size = static_cast<int>(std::max<uint32_t>(1, s.KeyFrameEvery));
    const bool dataRate = (s.CompressFlags & kAviCompressDataRate) && s.BytesPerSecond > 0;
    AVDictionary* options = nullptr;
    if (codec->id == AV_CODEC_ID_MJPEG || (codec->id == AV_CODEC_ID_MPEG4 && !dataRate)) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      c->global_quality = FF_QP2LAMBDA * Quantiser(s.Quality);
    } else if (codec->id == AV_CODEC_ID_MPEG4) {
      c->bit_rate = int64_t{s.BytesPerSecond} * 8;
    } else if (codec->id == AV_CODEC_ID_H264) {
      if (dataRate)
        c->bit_rate = int64_t{s.BytesPerSecond} * 8;
      else
        av_dict_set_int(&options, "crf", 51 * (10000 - std::min<uint32_t>(s.Quality, 10000)) / 10000, 0);
    }
    if (codec->id == AV_CODEC_ID_FFV1) c->level = 3;  // slices: encoded on several threads
    if (st->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (rc < 0) return Code(rc);
    rc = avcodec_parameters_from_context(st->stream->codecpar, c);
    if (rc < 0) return Code(rc);
    st->picture = av_frame_alloc();
    if (!st->picture) return Code(AVERROR(ENOMEM));
    st->picture->format = c->pix_fmt;
    st->picture->width = w;
    st->picture->height = h;
    rc = av_frame_get_buffer(st->picture, 0);
    if (rc < 0) return Code(rc);
    if (c->pix_fmt == AV_PIX_FMT_YUVJ420P) st->jpegPlanes = tjInitCompress();
    if (c->pix_fmt != AV_PIX_FMT_BGR0 && !st->jpegPlanes) {
      st->scaler =
          sws_getContext(w, h, AV_PIX_FMT_BGR0, w, h, c->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!st->scaler) return Code(AVERROR(ENOMEM));
    }
  }
  rc = avformat_write_header(st->format, nullptr);
  if (rc < 0) return Code(rc);
  state_ = std::move(st);
  return kAviOk;
}

bool TAVICompressor::WriteFrame(const TPixelBuffer& frame) {
  if (!state_ || state_->error) return false;
  TState& st = *state_;
  auto fail = [&st](int rc) {
    st.error = Code(rc);
    return false;
  };
  const int w = static_cast<int>(settings_.Width), h = static_cast<int>(settings_.Height);
  if (frame.Empty() || frame.Width != settings_.Width || frame.Height != settings_.Height)
    return fail(AVERROR(EINVAL));
  const int stride = w * 4;
  if (!st.encoder) {
    const size_t rowBytes = st.rows.size() / static_cast<size_t>(h);
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = PixelAddress(frame, 0, y);
      uint8_t* out = st.rows.data() + rowBytes * static_cast<size_t>(y);
      for (int x = 0; x < w; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
    av_packet_unref(st.packet);
    int rc = av_new_packet(st.packet, static_cast<int>(st.rows.size()));
    if (rc < 0) return fail(rc);
    std::memcpy(st.packet->data, st.rows.data(), st.rows.size());
    st.packet->pts = st.packet->dts = av_rescale_q(st.frames, st.timeBase, st.stream->time_base);
    st.packet->duration = av_rescale_q(1, st.timeBase, st.stream->time_base);
    st.packet->flags |= AV_PKT_FLAG_KEY;
    st.packet->stream_index = st.stream->index;
    st.lastBytes = st.packet->size;
    st.lastSamples = 1;
    rc = av_interleaved_write_frame(st.format, st.packet);
    if (rc < 0) return fail(rc);
  } else {
    int rc = av_frame_make_writable(st.picture);
    if (rc < 0) return fail(rc);
    if (st.jpegPlanes) {
      // JPEG's own colour conversion and 2 × 2 averaging, with the processor's vector units.
      int strides[3] = {st.picture->linesize[0], st.picture->linesize[1], st.picture->linesize[2]};
      if (tjEncodeYUVPlanes(st.jpegPlanes, frame.Pixels, w, stride, h, TJPF_BGRX, st.picture->data, strides,
                            TJSAMP_420, 0) != 0)
        return fail(AVERROR_EXTERNAL);
    } else if (st.scaler) {
      const uint8_t* src[4] = {frame.Pixels, nullptr, nullptr, nullptr};
      const int srcStride[4] = {stride, 0, 0, 0};
      sws_scale(st.scaler, src, srcStride, 0, h, st.picture->data, st.picture->linesize);
    } else {
      av_image_copy_plane(st.picture->data[0], st.picture->linesize[0], frame.Pixels, stride, stride, h);
    }
    st.picture->pts = st.frames;
    if (st.encoder->flags & AV_CODEC_FLAG_QSCALE) st.picture->quality = st.encoder->global_quality;
    rc = avcodec_send_frame(st.encoder, st.picture);
    if (rc < 0) return fail(rc);
    rc = st.Drain();
    if (rc < 0) return fail(rc);
  }
  ++st.frames;
  return true;
}

int TAVICompressor::Close() {
  if (!state_) return kAviOk;
  std::unique_ptr<TState> st = std::move(state_);
  if (st->error) return st->error;
  if (st->encoder) {
    int rc = avcodec_send_frame(st->encoder, nullptr);
    if (rc < 0) return Code(rc);
    rc = st->Drain();
    if (rc < 0) return Code(rc);
  }
  int rc = av_write_trailer(st->format);
  if (rc < 0) return Code(rc);
  avio_flush(st->io);
  if (st->io->error < 0) return Code(st->io->error);
  if (!st->file->Commit()) return Code(AVERROR(EIO));
  return kAviOk;
}
