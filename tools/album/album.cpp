/*
 * Produces HTML picture albums from a settings record and a list of picture files. The settings
 * have a line-based text form of count-prefixed groups, read back tolerantly and then clamped.
 * GenerateAlbum walks the pictures page by page: it makes each thumbnail, optionally frames it,
 * copies the picture and writes either one thumbnail file per picture for a table layout or one
 * composite image with an image map, then writes the page with its navigation. Picture sizes
 * gathered on the way feed an optional slideshow page whose script rebuilds the file names from a
 * front-coded list; written files and the first failure are collected in TAlbumResult.
 */
#include "tools/album/album.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "imaging/resample.h"
#include "imaging/shading.h"
#include "platform/native/replacing_file.h"
#include "services/language.h"
#include "tools/collection/collection.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCrLf = "\r\n";

std::string Num(int64_t v) { return std::to_string(v); }

// Every line written by this file ends with CR LF.
void Line(std::string& out, std::string_view text) {
  out += text;
  out += kCrLf;
}

// Trims spaces and tabs, accepts a leading plus and needs the whole rest to be a number: " +12 "
// gives 12, while "12a" and "" fail.
bool ParseInt(std::string_view s, int64_t& value) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    // The search continues after the inserted text, so a replacement that contains the searched
    // text is not scanned again.
    pos += with.size();
  }
  return text;
}

std::string Pad3(int32_t n) {
  char buf[16];
  // At least three digits: 7 becomes "007", 1234 stays "1234".
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::string ThumbExtension(int saveType) {
  // An unknown save type falls back to the jpg extension.
  if (saveType >= 1 && saveType <= SaveTypeCount()) return SaveType(saveType).Name;
  return "jpg";
}

// The file name with its extension replaced (or one added).
std::string WithExtension(const std::string& fileName, const std::string& ext) {
  // Only the last dot counts: "a.b.jpg" with "png" gives "a.b.png", and "readme" gives
  // "readme.png".
  const size_t dot = fileName.rfind('.');
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + "." + ext;
}

}  // namespace

// ------------------------------------------------------------------------------------ settings

std::string SlideLabelDescription(int k) { return LangTextPart(2650 + k, 0); }

void LoadSlideTextDefaults(TAlbumSettings& settings) {
  // Each language entry holds two parts: part 0 is the description or label, part 1 the default
  // value.
  for (int k = 0; k < kAlbumSlideLabels; ++k) settings.SlideLabels[k] = LangTextPart(2650 + k, 1);
  for (int k = 0; k < kAlbumDelayEntries; ++k) {
    settings.Delays[k].Label = LangTextPart(2710 + k, 0);
    int64_t ms = 0;
    // A delay that does not parse or lies outside 0..100000000 ms defaults to 1000.
    settings.Delays[k].Milliseconds = ParseInt(LangTextPart(2710 + k, 1), ms) && ms >= 0 && ms <= 100000000
                                          ? static_cast<int32_t>(ms)
                                          : 1000;
  }
}

TAlbumSettings DefaultAlbumSettings(const std::string& folder) {
  TAlbumSettings s;
  s.Folder = folder;
  LoadSlideTextDefaults(s);
  return s;
}

void ClampAlbumSettings(TAlbumSettings& s) {
  s.Source = std::clamp(s.Source, 0, 1);
  s.Method = std::clamp(s.Method, 0, 1);
  s.ThumbWidth = std::clamp(s.ThumbWidth, 16, 384);
  s.ThumbHeight = std::clamp(s.ThumbHeight, 16, 384);
  s.Columns = std::clamp(s.Columns, 1, 50);
  s.Rows = std::clamp(s.Rows, 1, 200);
  s.FastStep = std::clamp(s.FastStep, 0, 1000);
  s.FrameWidth = std::clamp(s.FrameWidth, 0, kFrameWidthMax);
  s.ShadowWidth = std::clamp(s.ShadowWidth, 0, kShadowWidthMax);
  s.ShadowContrast = std::clamp(s.ShadowContrast, 0, kShadowContrastMax);
  // Colours keep only their low 24 bits, the part HtmlColour writes.
  for (uint32_t& c : s.Colours) c &= 0xFFFFFFu;
  // Delays lie between 100 ms and 100000000 ms.
  for (TAlbumDelay& d : s.Delays) d.Milliseconds = std::clamp(d.Milliseconds, 100, 100000000);
  if (s.ThumbType < 1 || s.ThumbType > SaveTypeCount()) s.ThumbType = kJpegSaveType;
}

// Each group is its count line followed by that many values; ReadAlbumSettingsText depends on this
// order.
std::string AlbumSettingsText(const TAlbumSettings& s) {
  std::string out;
  // The check boxes form one bit mask: copying pictures with sizes shown gives 1 | 8 = 9.
  const int mask = (s.CopyPictures ? 1 : 0) | (s.OpenWhenDone ? 2 : 0) | (s.ShowName ? 4 : 0) |
                   (s.ShowSize ? 8 : 0) | (s.ShowFileSize ? 16 : 0) | (s.Slideshow ? 32 : 0);
  // CR LF is replaced before LF so that no stray CR remains; each line break becomes a bar so a
  // text stays on one line.
  auto bars = [](std::string t) { return ReplaceAll(ReplaceAll(std::move(t), "\r\n", "|"), "\n", "|"); };
  Line(out, "1");
  Line(out, Num(mask));
  Line(out, "5");
  for (int32_t v : {s.ThumbWidth, s.ThumbHeight, s.Columns, s.Rows, s.FastStep}) Line(out, Num(v));
  Line(out, "6");
  for (uint32_t c : s.Colours) Line(out, Num(c));
  Line(out, "5");
  for (const std::string* t : {&s.Folder, &s.Title, &s.PageLabel, &s.PrevLabel, &s.NextLabel})
    Line(out, bars(*t));
  Line(out, "2");
  Line(out, bars(s.TextAbove));
  Line(out, bars(s.TextBelow));
  Line(out, "2");
  Line(out, Num(s.Source));
  Line(out, Num(s.Method));
  Line(out, Num(kAlbumSlideLabels));
  for (const std::string& l : s.SlideLabels) Line(out, bars(l));
  Line(out, Num(kAlbumDelayEntries));
  for (const TAlbumDelay& d : s.Delays) {
    Line(out, bars(d.Label));
    Line(out, Num(d.Milliseconds));
  }
  Line(out, "3");
  // The frame values are stored as distances from their maximum, and reading reverses this.
  Line(out, Num(kFrameWidthMax - s.FrameWidth));
  Line(out, Num(kShadowWidthMax - s.ShadowWidth));
  Line(out, Num(kShadowContrastMax - s.ShadowContrast));
  // Two empty groups close the file.
  Line(out, "0");
  Line(out, "0");
  return out;
}

namespace {

class TLineReader {
 public:
  explicit TLineReader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Splits on LF and drops a trailing CR; a last line without a newline is still returned, and a
  // text ending in a newline yields no extra empty line.
  bool Next(std::string& line) {
    if (AtEnd()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view l = text_.substr(pos_, end - pos_);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line.assign(l);
    pos_ = end + 1;
    return true;
  }
  // A count line; false at the end or when it is not a number.
  bool Count(int64_t& n) {
    std::string l;
    // Negative counts are refused as well as non-numbers.
    if (!Next(l) || !ParseInt(l, n) || n < 0) return false;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Every bar becomes a newline again.
std::string FromBars(const std::string& t) { return ReplaceAll(t, "|", "\n"); }

}  // namespace

bool ReadAlbumSettingsText(std::string_view text, TAlbumSettings& s) {
  // A UTF-8 byte order mark is skipped.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  TLineReader r(text);
  std::string l;
  int64_t n = 0, v = 0;
  // Group 1: the check-box mask (only the first line is used).
  if (!r.Count(n) || n < 1) return false;
  if (!r.Next(l) || !ParseInt(l, v)) return false;
  s.CopyPictures = v & 1;
  s.OpenWhenDone = v & 2;
  s.ShowName = v & 4;
  s.ShowSize = v & 8;
  s.ShowFileSize = v & 16;
  s.Slideshow = v & 32;
  // A file that ends inside group 1 is accepted with only the mask applied.
  for (int64_t i = 1; i < n; ++i)
    if (!r.Next(l)) return true;
  // Groups 2 to 6: the values the window has, more lines skipped.
  auto group = [&](int have, const std::function<void(int, const std::string&)>& take) {
    int64_t count = 0;
    if (!r.Count(count)) return false;
    for (int64_t i = 0; i < count; ++i) {
      if (!r.Next(l)) return false;
      if (i < have) take(static_cast<int>(i), l);
    }
    return true;
  };
  // Only values within the int32 range are stored; otherwise the target keeps its earlier value.
  auto number = [](const std::string& t, auto& target) {
    int64_t x = 0;
    if (ParseInt(t, x) && x >= INT32_MIN && x <= INT32_MAX)
      target = static_cast<std::remove_reference_t<decltype(target)>>(x);
  };
  int32_t* spins[] = {&s.ThumbWidth, &s.ThumbHeight, &s.Columns, &s.Rows, &s.FastStep};
  std::string* edits[] = {&s.Folder, &s.Title, &s.PageLabel, &s.PrevLabel, &s.NextLabel};
  std::string* memos[] = {&s.TextAbove, &s.TextBelow};
  int* radios[] = {&s.Source, &s.Method};
  // A failing group stops the chain; values taken up to then stay, and the function still ends
  // with clamping and success.
  bool ok = group(5, [&](int i, const std::string& t) { number(t, *spins[i]); }) &&
            group(kAlbumColours, [&](int i, const std::string& t) { number(t, s.Colours[i]); }) &&
            group(5, [&](int i, const std::string& t) { *edits[i] = FromBars(t); }) &&
            group(2, [&](int i, const std::string& t) { *memos[i] = FromBars(t); }) &&
            group(2, [&](int i, const std::string& t) { number(t, *radios[i]); });
  // Groups 7 to 9 only while the file goes on.
  if (ok && !r.AtEnd())
    ok = group(kAlbumSlideLabels, [&](int i, const std::string& t) { s.SlideLabels[i] = FromBars(t); });
  // Delays are two lines per entry; entries beyond kAlbumDelayEntries are consumed but ignored.
  if (ok && !r.AtEnd()) {
    int64_t count = 0;
    ok = r.Count(count);
    for (int64_t i = 0; ok && i < count; ++i) {
      std::string label, delay;
      ok = r.Next(label) && r.Next(delay);
      if (ok && i < kAlbumDelayEntries) {
        s.Delays[i].Label = FromBars(label);
        number(delay, s.Delays[i].Milliseconds);
      }
    }
  }
  if (ok && !r.AtEnd()) {
    // Starts from the current values so that a position missing from the group keeps its setting.
    int32_t pos[3] = {kFrameWidthMax - s.FrameWidth, kShadowWidthMax - s.ShadowWidth,
                      kShadowContrastMax - s.ShadowContrast};
    // The frame values change only when the whole group was read.
    if (group(3, [&](int i, const std::string& t) { number(t, pos[i]); })) {
      s.FrameWidth = kFrameWidthMax - pos[0];
      s.ShadowWidth = kShadowWidthMax - pos[1];
      s.ShadowContrast = kShadowContrastMax - pos[2];
    }
  }
  // Clamping puts every value read, or left unchanged, into its valid range.
  ClampAlbumSettings(s);
  return true;
}

bool SaveAlbumSettings(const std::string& path, const TAlbumSettings& settings) {
  const std::string text = AlbumSettingsText(settings);
  return platform::WriteFileReplacing(path, text.data(), text.size());
}

bool LoadAlbumSettings(const std::string& path, TAlbumSettings& settings) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // Files over 1 MiB, or whose size cannot be read, are refused.
  if (ec || size > (1u << 20)) return false;  // a settings file is a few hundred bytes
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading goes into a copy, so a failed read leaves the caller's settings untouched.
  TAlbumSettings read = settings;
  if (!ReadAlbumSettingsText(text, read)) return false;
  settings = std::move(read);
  return true;
}

// ------------------------------------------------------------------------------------- escapes

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Escapes for a double-quoted script string; "<" becomes \x3C so that no text can close the script
// block.
std::string ScriptEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '<':
        out += "\\x3C";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string UrlForm(std::string_view name) {
  std::string raw;
  const bool drive = name.size() >= 2 && name[1] == ':';
  if (drive) {
    raw = "file:///";
    for (char c : name) raw += c == '\\' ? '/' : c;
  } else if (!name.empty() && name.front() == '/') {
    raw = "file://";
    raw += name;
  } else {
    raw = name;
  }
  // The scheme itself stays as it is; everything after it is encoded.
  const size_t start = drive ? 8 : (!name.empty() && name.front() == '/') ? 7 : 0;
  std::string out = raw.substr(0, start);
  static const char* hex = "0123456789ABCDEF";
  for (size_t i = start; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~/:!$()*+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
    // Any other byte, including each byte of a multibyte UTF-8 character, is percent-encoded as
    // two upper-case hex digits.
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string HtmlColour(uint32_t colour) {
  char buf[8];
  // The top byte is dropped: 0xFF123456 gives "#123456".
  std::snprintf(buf, sizeof buf, "#%06X", colour & 0xFFFFFFu);
  return buf;
}

std::string PageText(std::string_view text) {
  std::string t = ReplaceAll(HtmlEscape(text), "\r\n", "\n");
  t = ReplaceAll(std::move(t), "\n", "<BR>");
  // Pairs of spaces become non-breaking ones; the last step fixes odd runs, so three spaces become
  // "&nbsp;&nbsp; " and then three &nbsp;. Single spaces stay so lines can wrap.
  t = ReplaceAll(std::move(t), "  ", "&nbsp;&nbsp;");
  return ReplaceAll(std::move(t), "&nbsp; ", "&nbsp;&nbsp;");
}

// --------------------------------------------------------------------------------------- pages

int32_t AlbumPageCount(int32_t pictures, int32_t columns, int32_t rows) {
  // Zero pictures or an empty grid gives no pages.
  if (pictures <= 0 || columns <= 0 || rows <= 0) return 0;
  const int64_t per = int64_t{columns} * rows;
  // Rounds up: 25 pictures on a 4 × 3 grid need 3 pages; the 64-bit product keeps a large grid
  // from overflowing.
  return static_cast<int32_t>((pictures + per - 1) / per);
}

std::string PageFileName(int32_t page) { return "page_" + Pad3(page) + ".htm"; }

std::string NavigationText(const TAlbumSettings& s, int32_t page, int32_t pages) {
  std::string out;
  // Nothing but the text below is written for a single page without a slideshow.
  if (pages >= 2 || s.Slideshow) {
    std::string line = "<TR><TD><BR>";
    if (pages > 1) {
      if (!s.PageLabel.empty()) line += "<B>" + HtmlEscape(s.PageLabel) + ":</B>&nbsp;&nbsp;";
      // Above 30 pages, links are grouped: 10 up to 199 pages, 25 up to 499, 50 up to 999, then
      // 100.
      const int32_t group = pages >= 1000  ? 100
                            : pages >= 500 ? 50
                            : pages >= 200 ? 25
                            : pages > 30   ? 10
                                           : pages;
      // With 45 pages on page 17, groups are 10 and this group starts at 11: pages 11..20 are
      // listed one by one with 17 in bold, the others as range links 1-10, 21-30, 31-40 and 41-45.
      const int32_t ownFirst = (page - 1) / group * group + 1;
      int items = 0;
      auto item = [&](const std::string& text) {
        line += text;
        // Every fifth item is followed by a plain space, giving the browser a place to wrap.
        line += ++items % 5 == 0 ? " " : "&nbsp;";
      };
      for (int32_t first = 1; first <= pages; first += group) {
        const int32_t last = std::min(pages, first + group - 1);
        if (first == ownFirst) {
          for (int32_t p = first; p <= last; ++p)
            item(p == page ? "<B>" + Num(p) + "</B>"
                           : "<A HREF=\"" + PageFileName(p) + "\">" + Num(p) + "</A>");
        } else {
          item("<A HREF=\"" + PageFileName(first) + "\">" + Num(first) +
               (last > first ? "-" + Num(last) : "") + "</A>");
        }
      }
    }
    if (s.Slideshow)
      line += " <A HREF=\"slidshow.htm\">" + ReplaceAll(HtmlEscape(s.SlideLabels[0]), " ", "&nbsp;") +
              "</A>&nbsp;";
    line += "</TD></TR><P>";
    Line(out, line);
    if (pages > 1) {
      auto part = [&](const std::string& label, int32_t target) -> std::string {
        if (label.empty()) return {};
        // A target outside the pages, such as the previous page of page 1, gives the label in
        // brackets without a link; an empty label gives nothing.
        if (target >= 1 && target <= pages)
          return "[ <A HREF=\"" + PageFileName(target) + "\">" + HtmlEscape(label) + "</A> ]";
        return "[ " + HtmlEscape(label) + " ]";
      };
      const std::string prev = part(s.PrevLabel, page - 1), next = part(s.NextLabel, page + 1);
      std::string both = prev;
      if (!prev.empty() && !next.empty()) both += "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
      both += next;
      if (!both.empty()) Line(out, "<TR><TD>" + both + "</TD></TR>");
    }
  }
  // The text below appears on every page, whether or not there is navigation.
  if (!s.TextBelow.empty()) Line(out, "<TR><TD><BR><BR>" + PageText(s.TextBelow) + "</TD></TR>");
  return out;
}

TFrameMode FrameModeOf(const TAlbumSettings& s) {
  // A shadow needs both a width and a contrast, and the 3D frame takes precedence over a plain
  // border.
  if (s.ShadowWidth != 0 && s.ShadowContrast != 0) return TFrameMode::ThreeD;
  if (s.FrameWidth != 0) return TFrameMode::Border;
  return TFrameMode::None;
}

std::string PageHeadText(const TAlbumSettings& s, TFrameMode mode, bool tableStyle,
                         std::string_view bodyExtra) {
  std::string out;
  Line(out, "<HTML><HEAD><META name=\"GENERATOR\" content=\"Orvane v0.70\">");
  Line(out, "<META charset=\"utf-8\"><TITLE>" + HtmlEscape(s.Title) + "</TITLE>");
  Line(out, "<STYLE TYPE=\"text/css\"><!--");
  Line(out,
       "TD{margin-top:0pt;margin-bottom:0pt;align:center;valign:bottom;text-align:center;font-size:8pt;"
       "font-family:Verdana,Arial,Helvetica,Sans-Serif;}");
  if (tableStyle) {
    // The CSS border is used only for the table layout in border mode; in 3D mode the frame is
    // already drawn into the thumbnails.
    if (s.FrameWidth == 0 || mode == TFrameMode::ThreeD)
      Line(out, "IMG{border-width:0pt;}");
    else
      Line(out, "IMG{border-width:" + Num(s.FrameWidth) +
                    "pt;border-color:" + HtmlColour(s.Colours[kColFrame]) + ";}");
  }
  Line(out, "--></STYLE>");
  auto attr = [&](int c) { return "=\"" + HtmlColour(s.Colours[c]) + "\""; };
  // bodyExtra goes inside the BODY tag; the slideshow uses it for its event handlers.
  Line(out, "</HEAD><BODY text" + attr(kColText) + " link" + attr(kColLink) + " vlink" + attr(kColVisited) +
                " alink" + attr(kColActive) + " bgcolor" + attr(kColBackground) +
                " leftmargin=\"4\" topmargin=\"2\" marginwidth=\"4\" marginheight=\"0\"" +
                std::string(bodyExtra) + ">");
  return out;
}

// ------------------------------------------------------------------------------------ pictures

bool FrameThumbnail(const TPixelBuffer& thumb, int32_t b, int32_t s, int32_t k, uint32_t frameColour,
                    uint32_t background, TPixelBuffer& result) {
  // Reset first, so a failure leaves an empty result.
  result = TPixelBuffer{};
  if (thumb.Empty()) return false;
  const auto w = static_cast<int32_t>(thumb.Width), h = static_cast<int32_t>(thumb.Height);
  // The result grows by the frame on both sides and the shadow once: a 100 × 80 thumbnail with b 2
  // and s 4 gives 108 × 88.
  if (!AllocPixelBuffer(result, static_cast<uint32_t>(w + 2 * b + s), static_cast<uint32_t>(h + 2 * b + s),
                        0))
    return false;
  FillRect(0, 0, static_cast<int32_t>(result.Width), result, background, static_cast<int32_t>(result.Height));
  ShadowFrame(result, b, b, w, h, b, s, k, frameColour);
  // The thumbnail goes inside the frame at (b, b); the shadow lies in the extra right and bottom
  // space.
  CopyRect(thumb, b, b, result, h, w, 0, 0);
  return true;
}

bool FrameSample(const TAlbumSettings& s, int32_t width, int32_t height, TPixelBuffer& result) {
  result = TPixelBuffer{};
  if (width < 1 || height < 1) return false;
  const int32_t b = s.FrameWidth, sh = s.ShadowWidth, k = s.ShadowContrast;
  const int32_t extra = 2 * b + sh;
  // The sample keeps a 20-pixel margin on each side besides the frame.
  const int32_t sw = width - extra - 40, shh = height - extra - 40;
  if (!AllocPixelBuffer(result, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0)) return false;
  FillRect(0, 0, width, result, s.Colours[kColBackground], height);
  // When the area is too small for a sample, only the background is shown and the call still
  // succeeds.
  if (sw < 1 || shh < 1) return true;
  TPixelBuffer sample;
  if (!AllocPixelBuffer(sample, static_cast<uint32_t>(sw), static_cast<uint32_t>(shh), 0)) return true;
  FillRect(0, 0, sw, sample, 0u, shh);
  CornerGradient(0, 0, sw, shh, sample, 256, 0xFFFFFF, 0x42EF20, 0x8282FF, 0xFF8080);
  TPixelBuffer framed;
  const bool draw = b != 0 || (sh != 0 && k != 0);
  bool ok;
  if (draw) {
    ok = FrameThumbnail(sample, b, sh, k, s.Colours[kColFrame], s.Colours[kColBackground], framed);
  } else {
    ok = DuplicateBuffer(sample, framed);
  }
  FreePixelBuffer(sample);
  // From here on a failure leaves the background alone, still reported as success; false comes
  // only from a bad size or the result's allocation.
  if (!ok) return true;
  // The framed sample is centred in the result.
  CopyRect(framed, (width - static_cast<int32_t>(framed.Width)) / 2,
           (height - static_cast<int32_t>(framed.Height)) / 2, result, static_cast<int32_t>(framed.Height),
           static_cast<int32_t>(framed.Width), 0, 0);
  FreePixelBuffer(framed);
  return true;
}

// ----------------------------------------------------------------------------------- slideshow

TNameList BuildNameList(const std::vector<std::string>& names) {
  TNameList list;
  const size_t n = names.size();
  if (n == 0) return list;
  // The shared prefix is taken only with two or more names; a single name gets none.
  if (n >= 2) {
    size_t p = names[0].size();
    for (size_t i = 1; i < n; ++i) {
      size_t j = 0;
      while (j < p && j < names[i].size() && names[i][j] == names[0][j]) ++j;
      p = j;
    }
    list.Prefix = names[0].substr(0, p);
  }
  const size_t pre = list.Prefix.size();
  // The suffix is bounded by what remains after the prefix, so the two never overlap; with one
  // name the whole name becomes the suffix and its entry is empty.
  size_t suf = names[0].size() - pre;
  for (size_t i = 1; i < n; ++i) {
    const std::string& a = names[0];
    const std::string& b = names[i];
    size_t j = 0;
    while (j < suf && j < b.size() - pre && a[a.size() - 1 - j] == b[b.size() - 1 - j]) ++j;
    suf = j;
  }
  list.Suffix = names[0].substr(names[0].size() - suf);
  std::string previous;
  for (size_t i = 0; i < n; ++i) {
    const std::string middle = names[i].substr(pre, names[i].size() - pre - suf);
    // Each entry that starts a block of 64 is stored whole; the others store the two-digit count
    // of characters shared with the previous middle, capped at 99, then the rest.
    if (i % 64 == 0) {
      list.Entries.push_back(middle);
    } else {
      size_t shared = 0;
      while (shared < 99 && shared < middle.size() && shared < previous.size() &&
             middle[shared] == previous[shared])
        ++shared;
      char digits[4];
      std::snprintf(digits, sizeof digits, "%02zu", shared);
      // With prefix pics/img_0 and suffix .jpg, the middles 10, 11, 20 are stored as 10, 011,
      // 0020.
      list.Entries.push_back(digits + middle.substr(shared));
    }
    previous = middle;
  }
  return list;
}

void TSizeList::Add(uint32_t width, uint32_t height) {
  // The first size of each block of 64 is written in full; later ones write 0 for a width or
  // height equal to the previous one, as the slideshow script expects: 800 × 600 then 800 × 533
  // gives ",800,600,0,533".
  const bool blockStart = count_ % 64 == 0;
  const std::string item = "," + (!blockStart && width == lastWidth_ ? std::string("0") : Num(width)) + "," +
                           (!blockStart && height == lastHeight_ ? std::string("0") : Num(height));
  text_ += item;
  sinceBreak_ += item.size();
  // A line break follows once more than 100 characters have been added since the last one.
  if (sinceBreak_ > 100) {
    text_ += kCrLf;
    sinceBreak_ = 0;
  }
  lastWidth_ = width;
  lastHeight_ = height;
  ++count_;
}

void TSizeList::Clear() { *this = TSizeList{}; }

std::string SlideshowPageText(const TAlbumSettings& s, const std::vector<std::string>& links,
                              const std::string& sizeList) {
  // The names are split in their URL form, so the script puts together exactly the addresses the
  // pages link, and no name can leave its script string.
  std::vector<std::string> urls;
  urls.reserve(links.size());
  for (const std::string& l : links) urls.push_back(UrlForm(l));
  const TNameList names = BuildNameList(urls);
  const auto n = static_cast<int64_t>(links.size());
  const int64_t f = s.FastStep;
  std::string out = PageHeadText(s, FrameModeOf(s), s.Method == 0, {});
  // The head's body line is written with the slideshow's handlers below; drop it here.
  out.erase(out.rfind("</HEAD><BODY"));
  Line(out, "<SCRIPT LANGUAGE=\"JavaScript\"><!--//");
  std::string line = "nm=new Array(\"" + names.Prefix + "\"";
  for (const std::string& e : names.Entries) {
    line += ",\"" + e + "\"";
    // Array entries are broken over lines after 100 characters; the script array literal allows
    // this.
    if (line.size() > 100) {
      Line(out, line);
      line.clear();
    }
  }
  Line(out, line + ");");
  // The leading 0 puts picture j's width and height at indexes j*2-1 and j*2.
  Line(out, "sz=new Array(0" + sizeList + ");");
  // i is the current picture, d the direction (1 forward, -1 back, 0 random), j whether it plays,
  // v the delay in ms and z the picture count.
  Line(out, "var i=1;d=1;j=0;v=" + Num(s.Delays[0].Milliseconds) + ";z=" + Num(n) +
                ";opx=0;opy=0;isAll=document.all!=null;");
  // ShIm finds the start of picture j's block of 64, then applies each front-coded entry and each
  // non-zero size up to j, undoing BuildNameList and TSizeList.
  for (const char* fixed :
       {"function _el(id){return (isAll)?document.all[id]:document.getElementById(id);}",
        "function StTp(){d=document.fr1.seltp.value}",
        "function StDl(){v=document.fr1.seldl.value;if(j==1){window.clearTimeout(y);Nx()}}",
        "function StSz(){mx=_el(\"id1\").clientWidth-2;my=_el(\"id1\").clientHeight-2;",
        "if((my>document.body.clientHeight-50)&&(my>57))my=document.body.clientHeight-57;x=opx;y=opy;",
        "if((opx>mx)||(opy>my)){if((mx*opy)<(my*opx)){m=mx;dt=opx;}else{m=my;dt=opy;}x=Math.floor((opx*m)/"
        "dt);",
        "y=Math.floor((opy*m)/(dt));}_el(\"iPic\").width=x;_el(\"iPic\").height=y;}",
        "function ShIm(j){x=opx;y=opy;dt=(j-1)&63;ad=j-dt;op=nm[ad];opx=sz[ad*2-1];opy=sz[ad*2];",
        "for(j1=ad;j1++<j;){op=op.substring(0,nm[j1].substring(0,2))+nm[j1].substring(2,nm[j1].length)",
        "j2=j1*2;if(sz[j2-1]!=0)opx=sz[j2-1];if(sz[j2]!=0)opy=sz[j2];}"})
    Line(out, fixed);
  std::string title = "document.title=";
  if (!s.Title.empty()) title += "\"" + ScriptEscape(s.Title) + " \"+";
  // The title reads as the album title, then picture number and count, such as "Trip 3/25".
  title += "j+\"/" + Num(n) + "\";s=nm[0]+op";
  if (!names.Suffix.empty()) title += "+\"" + names.Suffix + "\"";
  Line(out, title + ";");
  Line(out,
       "if(_el(\"iPic\").src!=s){if((x!=opx)||(y!=opy))_el(\"iPic\").src=\"\";StSz();_el(\"iPic\").src=s;}"
       "else{StSz();}");
  Line(out, "_el(\"iPic\").alt=s;document.links[0].href=s}");
  // With a single picture the random order keeps it (there is no other to choose).
  Line(out,
       n > 1 ? "function ChkI(){if(d==0){s=i;do{i=Math.round(Math.random()*(z-1))+1}while(s==i)}else{i-=-d;"
               "if(i<1){i=1;PlCl()}if(i>z){i=z;PlCl()}}}"
             : "function ChkI(){if(d==0){i=1}else{i-=-d;if(i<1){i=1;PlCl()}if(i>z){i=z;PlCl()}}}");
  Line(out, "function Nx(){ChkI();ShIm(i);if(j==1)y=window.setTimeout('Nx()',v)}");
  Line(out, "function PlCl(){if(j==1){window.clearTimeout(y);j=0;document.fr1.Pl.value=\"" +
                ScriptEscape(s.SlideLabels[1]) + "\"}else{j=1;document.fr1.Pl.value=\"" +
                ScriptEscape(s.SlideLabels[2]) + "\";Nx()}}");
  Line(out,
       "function "
       "AdCl(x){if(j==1)window.clearTimeout(y);i-=-x;if(i<1){i=1}if(i>z){i=z}ShIm(i);if(j==1)y=window."
       "setTimeout('Nx()',v);}");
  // Pause/Break toggles play, the arrows move by one, Page Up and Page Down by the fast step, Home
  // and End by the picture count, which AdCl clamps to the first or last picture.
  Line(out,
       "function KeCl(){switch(window.event.keyCode){case 19:PlCl();break;case 37:AdCl(-1);break;case "
       "39:AdCl(1);break;");
  Line(out, "case 33:AdCl(" + Num(-f) + ");break;case 34:AdCl(" + Num(f) + ");break;case 36:AdCl(" + Num(-n) +
                ");break;case 35:AdCl(" + Num(n) + ");}}");
  Line(out, "//-->");
  Line(out, "</SCRIPT>");
  // Builds the head again with the handlers and keeps only its body line.
  out += PageHeadText(s, FrameModeOf(s), s.Method == 0,
                      " onload=\"ShIm(1)\" onresize=\"StSz()\" onkeyup=\"KeCl()\"")
             .substr(PageHeadText(s, FrameModeOf(s), s.Method == 0, {}).rfind("</HEAD><BODY"));
  Line(out,
       "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=\"100%\"><tr><td "
       "ID=\"id1\" "
       "height=\"100%\" align=\"center\">");
  Line(out,
       "<a NAME=\"iLin\" href=\" \" target=\"_blank\"><img id=\"iPic\" border=\"0\" src=\"\" height=\"\" "
       "width=\"\"></a>");
  Line(out, "</td></tr><tr height=\"8\"><td></td></tr><tr><td>");
  Line(out, "<form name=\"fr1\" method=\"post\" action=\"\">");
  auto button = [&](const std::string& name, const std::string& caption, const std::string& action) {
    Line(out, "<input type=\"button\" name=\"" + name + "\" value=\"" + caption + "\" OnClick=\"" + action +
                  "\">");
  };
  button("Pl", HtmlEscape(s.SlideLabels[1]), "PlCl()");
  button("mn1", " &lt; ", "AdCl(-1)");
  button("pl1", " &gt; ", "AdCl(1)");
  if (f > 1) {
    // The fast buttons appear only for a step above 1, and the step shown never exceeds the
    // picture count.
    const int64_t fs = std::min(f, n);
    button("mn2", "&lt;&lt; " + Num(-fs), "AdCl(" + Num(-fs) + ")");
    button("pl2", "+" + Num(fs) + " &gt;&gt;", "AdCl(" + Num(fs) + ")");
  }
  auto select = [&](const std::string& caption, const char* name, const char* action,
                    const std::string& options) {
    out += "&nbsp;&nbsp;&nbsp;&nbsp;<B>" + HtmlEscape(caption) + "</B><select name=\"" + name +
           "\" OnChange=\"" + action + "\">" + kCrLf + options;
    Line(out, "</select>");
  };
  std::string delays;
  bool first = true;
  for (const TAlbumDelay& d : s.Delays) {
    // Delays with an empty label are left out of the list; the first one listed is preselected.
    if (d.Label.empty()) continue;
    delays += "<option value=\"" + Num(d.Milliseconds) + "\"" + (first ? " selected" : "") + ">" +
              HtmlEscape(d.Label) + "</option>" + kCrLf;
    first = false;
  }
  if (!delays.empty()) select(s.SlideLabels[4], "seldl", "StDl()", delays);
  // The option values 1, -1 and 0 are the direction values the script keeps in d.
  select(s.SlideLabels[5], "seltp", "StTp()",
         "<option value=\"1\" selected>" + HtmlEscape(s.SlideLabels[6]) + "</option>" + kCrLf +
             "<option value=\"-1\">" + HtmlEscape(s.SlideLabels[7]) + "</option>" + kCrLf +
             "<option value=\"0\">" + HtmlEscape(s.SlideLabels[8]) + "</option>" + kCrLf);
  out += "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
  button("Bk1", HtmlEscape(s.SlideLabels[3]), "history.back()");
  Line(out, "</form></td></tr></TABLE></BODY></HTML>");
  return out;
}

// ---------------------------------------------------------------------------------- generation

TFolderState AlbumFolderState(const std::string& folder) {
  std::error_code ec;
  // An empty or nonexistent folder is Missing; an existing one that is not a directory or cannot
  // be listed is Unlistable.
  if (folder.empty()) return TFolderState::Missing;
  const fs::file_status st = fs::status(folder, ec);
  if (ec || !fs::exists(st)) return TFolderState::Missing;
  if (!fs::is_directory(st)) return TFolderState::Unlistable;
  fs::directory_iterator it(folder, ec);
  return ec ? TFolderState::Unlistable : TFolderState::Usable;
}

namespace {

struct TThumb {
  TPixelBuffer Picture;  // framed or plain
  uint32_t TrueWidth = 0, TrueHeight = 0;
  std::string Link;      // bare file name when copied, else the full path
  std::string FileName;  // the picture's own file name
  std::string SizeText;  // file size text
};

// The size FitDown gives a w × h picture in the box.
void FitInBox(int64_t boxW, int64_t boxH, int64_t w, int64_t h, int64_t& outW, int64_t& outH) {
  if (w <= boxW && h <= boxH) {
    outW = w;
    outH = h;
    return;
  }
  // Scales by the limiting side: a 1600 × 900 picture in a 160 × 120 box gives 160 × 90, and
  // neither side goes below 1.
  const bool heightLimits = boxW * h >= boxH * w;
  const int64_t l = heightLimits ? boxH : boxW, s = heightLimits ? h : w;
  outW = std::max<int64_t>(1, w * l / s);
  outH = std::max<int64_t>(1, h * l / s);
}

// Loads the picture (a JPEG decoded no larger than the thumbnail needs) and reduces it to the box.
bool MakeThumbnail(const std::string& path, int32_t boxW, int32_t boxH, TPixelBuffer& thumb, uint32_t& trueW,
                   uint32_t& trueH) {
  TPixelBuffer pic;
  int scale = 1;
  // The loader is told the thumbnail size, so it can decode at a reduced scale.
  const TNeededSize needed = [boxW, boxH](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
    int64_t tw = 0, th = 0;
    FitInBox(boxW, boxH, w, h, tw, th);
    nw = static_cast<uint32_t>(tw);
    nh = static_cast<uint32_t>(th);
  };
  // A picture that fails to load is replaced by the error picture, whose own size is reported as
  // the true size.
  if (!LoadPictureForView(path, pic, needed, &scale) || pic.Empty()) {
    FreePixelBuffer(pic);
    if (!ErrorPicture(pic)) return false;
    trueW = pic.Width;
    trueH = pic.Height;
  } else if (scale > 1) {
    // With a reduced decode the buffer is smaller than the picture, so the true size comes from
    // the loader's last picture information.
    trueW = LastPictureInfo().Width;
    trueH = LastPictureInfo().Height;
  } else {
    trueW = pic.Width;
    trueH = pic.Height;
  }
  int64_t tw = 0, th = 0;
  FitInBox(boxW, boxH, trueW, trueH, tw, th);
  bool ok;
  // When the loaded buffer already has the thumbnail size it becomes the thumbnail and is not
  // freed here.
  if (pic.Width == tw && pic.Height == th) {
    thumb = pic;
    return true;
  }
  // A larger buffer is shrunk to the exact size; otherwise FitDown works from the box.
  if (pic.Width >= tw && pic.Height >= th)
    ok = ShrinkTo(0, 0, static_cast<int32_t>(pic.Width), static_cast<int32_t>(pic.Height), pic,
                  static_cast<int32_t>(tw), static_cast<int32_t>(th), thumb);
  else
    ok = FitDown(boxW, boxH, pic, thumb);
  FreePixelBuffer(pic);
  return ok;
}

bool CopyPicture(const std::string& from, const fs::path& to) {
  std::error_code ec;
  // A picture already at its target, the same file, is not copied onto itself.
  if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return true;  // already there
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  platform::TReplacingFile out(to);
  if (!out.IsOpen()) return false;
  std::vector<char> block(1 << 20);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<size_t>(in.gcount());
    if (got > 0 && !out.Write(block.data(), got)) return false;
  }
  if (in.bad()) return false;
  // Success depends on the final Commit as well as on every block written.
  return out.Commit();
}

bool WriteText(const fs::path& path, const std::string& text, TAlbumResult& result) {
  if (!platform::WriteFileReplacing(path, text.data(), text.size())) {
    // Only the first failing file is recorded; every later write is still attempted.
    if (result.Ok) result.FailedFile = path.string();
    result.Ok = false;
    return false;
  }
  result.Written.push_back(path.string());
  return true;
}

}  // namespace

TAlbumResult GenerateAlbum(const TAlbumSettings& s, const TAlbumRun& run) {
  TAlbumResult result;
  result.Ok = true;
  const fs::path folder(s.Folder);
  const TFrameMode mode = FrameModeOf(s);
  const bool table = s.Method == 0;
  const auto n = static_cast<int32_t>(run.Pictures.size());
  const int32_t per = s.Columns * s.Rows;
  result.Pages = AlbumPageCount(n, s.Columns, s.Rows);
  result.FirstPage = (folder / PageFileName(1)).string();
  const std::string ext = ThumbExtension(s.ThumbType);
  // The frame is drawn into the thumbnails in 3D mode, and in border mode for the image map.
  const bool drawFrame = mode == TFrameMode::ThreeD || (mode == TFrameMode::Border && !table);
  TSizeList sizes;
  std::vector<std::string> links;
  // Copied pictures are linked by bare name, next to the pages; others by their full path.
  for (const std::string& p : run.Pictures) links.push_back(s.CopyPictures ? FileNameOf(p) : p);
  int32_t done = 0;
  auto fail = [&](const std::string& file) {
    if (result.Ok) result.FailedFile = file;
    result.Ok = false;
  };

  // Generation stops at the first page whose pictures fail.
  for (int32_t page = 1; page <= result.Pages && result.Ok; ++page) {
    std::string out = PageHeadText(s, mode, table, {});
    Line(out, "<TABLE ALIGN=CENTER>");
    if (!s.TextAbove.empty())
      Line(out, "<TR><TD><FONT size=\"+0\"><B>" + PageText(s.TextAbove) + "</B><BR></FONT></TD></TR><P>");
    Line(out, table ? "<TR><TD><TABLE>" : "<TR><TD>");
    const int32_t firstIndex = (page - 1) * per;
    // The last page may be partial: 25 pictures, 12 per page, gives page 3 one picture starting at
    // index 24.
    const int32_t count = std::min(per, n - firstIndex);

    // Every thumbnail of the page, made (and the pictures copied) in album order.
    std::vector<TThumb> thumbs;
    for (int32_t i = 0; i < count && result.Ok; ++i) {
      const std::string& path = run.Pictures[static_cast<size_t>(firstIndex + i)];
      TThumb t;
      t.Link = links[static_cast<size_t>(firstIndex + i)];
      t.FileName = FileNameOf(path);
      TPixelBuffer plain;
      if (!MakeThumbnail(path, s.ThumbWidth, s.ThumbHeight, plain, t.TrueWidth, t.TrueHeight)) {
        fail(path);
        break;
      }
      // Sizes are added in album order, matching the slideshow's picture numbers.
      sizes.Add(t.TrueWidth, t.TrueHeight);
      if (drawFrame) {
        const bool ok = FrameThumbnail(plain, s.FrameWidth, s.ShadowWidth, s.ShadowContrast,
                                       s.Colours[kColFrame], s.Colours[kColBackground], t.Picture);
        FreePixelBuffer(plain);
        if (!ok) {
          fail(path);
          break;
        }
      } else {
        t.Picture = plain;
      }
      std::error_code ec;
      const auto bytes = fs::file_size(path, ec);
      // A file size that cannot be read shows as 0; spaces become non-breaking so the text stays
      // on one line.
      t.SizeText = ReplaceAll(HtmlEscape(CollSizeText(ec ? 0 : bytes, run.Kilo1024)), " ", "&nbsp;");
      if (s.CopyPictures) {
        const fs::path target = folder / t.FileName;
        if (!CopyPicture(path, target)) {
          FreePixelBuffer(t.Picture);
          fail(target.string());
          break;
        }
        result.Written.push_back(target.string());
      }
      if (table) {
        // Thumbnail files are named TN_ plus the picture's file name with the thumbnail extension.
        const std::string tn = "TN_" + WithExtension(t.FileName, ext);
        const fs::path target = folder / tn;
        if (SavePicture(target.string(), t.Picture, s.ThumbType, false) != 0) {
          FreePixelBuffer(t.Picture);
          fail(target.string());
          break;
        }
        result.Written.push_back(target.string());
      }
      thumbs.push_back(t);
      ++done;
      if (run.Progress) run.Progress(done);
    }

    if (table) {
      for (size_t i = 0; i < thumbs.size(); i += static_cast<size_t>(s.Columns)) {
        std::string row = "<TR VALIGN=BOTTOM>";
        for (size_t c = i; c < std::min(thumbs.size(), i + static_cast<size_t>(s.Columns)); ++c) {
          const TThumb& t = thumbs[c];
          std::string caption, alt;
          // A detail switched on goes into the caption under the picture; one switched off goes
          // into the ALT text, lines joined by CR LF.
          auto text = [&](bool on, const std::string& captionText, const std::string& altText) {
            if (on) {
              caption += "<BR>" + captionText;
            } else {
              if (!alt.empty()) alt += kCrLf;
              alt += altText;
            }
          };
          text(s.ShowName, HtmlEscape(t.FileName), HtmlEscape(t.Link));
          const std::string dims = Num(t.TrueWidth) + "x" + Num(t.TrueHeight);
          text(s.ShowSize, dims, dims);
          text(s.ShowFileSize, t.SizeText, t.SizeText);
          row += "<TD><A HREF=\"" + UrlForm(t.Link) + "\" target=\"_blank\"><IMG SRC=\"" +
                 UrlForm("TN_" + WithExtension(t.FileName, ext)) + "\" ALT=\"" + alt + "\" width=\"" +
                 Num(t.Picture.Width) + "\" height=\"" + Num(t.Picture.Height) + "\">" + caption +
                 "</A></TD>";
        }
        // A spacer row follows every row except the one numbered Rows.
        const bool lastRow = i / static_cast<size_t>(s.Columns) + 1 == static_cast<size_t>(s.Rows);
        row += lastRow ? "</TR>" : "</TR><TR><TD><BR></TD></TR>";
        Line(out, row);
      }
      Line(out, "</TABLE></TD></TR>");
    } else if (!thumbs.empty()) {
      const auto m = static_cast<int32_t>(thumbs.size());
      // With 5 thumbnails and 3 columns the map is 3 × 2; each column is as wide as its widest
      // thumbnail, each row as high as its tallest.
      const int32_t cols = std::min(s.Columns, m);
      const int32_t rows = (m + cols - 1) / cols;
      std::vector<int32_t> colW(static_cast<size_t>(cols)), rowH(static_cast<size_t>(rows));
      for (int32_t i = 0; i < m; ++i) {
        colW[static_cast<size_t>(i % cols)] =
            std::max(colW[static_cast<size_t>(i % cols)],
                     static_cast<int32_t>(thumbs[static_cast<size_t>(i)].Picture.Width));
        rowH[static_cast<size_t>(i / cols)] =
            std::max(rowH[static_cast<size_t>(i / cols)],
                     static_cast<int32_t>(thumbs[static_cast<size_t>(i)].Picture.Height));
      }
      // 8 pixels separate columns and 10 separate rows.
      int64_t cw = 8 * (cols - 1), ch = 10 * (rows - 1);
      for (int32_t v : colW) cw += v;
      for (int32_t v : rowH) ch += v;
      const std::string name = "TN_pg" + Pad3(page) + "." + ext;
      Line(out, "<IMG SRC=\"" + UrlForm(name) + "\" width=\"" + Num(cw) + "\" height=\"" + Num(ch) +
                    "\" border=\"0\" USEMAP=\"#navig\"><MAP NAME=\"navig\">");
      TPixelBuffer composite;
      bool ok = AllocPixelBuffer(composite, static_cast<uint32_t>(cw), static_cast<uint32_t>(ch), 0);
      if (ok)
        FillRect(0, 0, static_cast<int32_t>(cw), composite, s.Colours[kColBackground],
                 static_cast<int32_t>(ch));
      int32_t y = 0;
      for (int32_t r = 0; r < rows; ++r) {
        int32_t x = 0;
        for (int32_t c = 0; c < cols; ++c) {
          const int32_t i = r * cols + c;
          if (i >= m) break;
          const TThumb& t = thumbs[static_cast<size_t>(i)];
          const auto tw = static_cast<int32_t>(t.Picture.Width), th = static_cast<int32_t>(t.Picture.Height);
          // Each thumbnail is centred within its cell.
          const int32_t x1 = x + (colW[static_cast<size_t>(c)] - tw) / 2,
                        y1 = y + (rowH[static_cast<size_t>(r)] - th) / 2;
          if (ok) CopyRect(t.Picture, x1, y1, composite, th, tw, 0, 0);
          std::string alt;
          auto add = [&](bool on, const std::string& text) {
            if (!on) return;
            if (!alt.empty()) alt += kCrLf;
            alt += text;
          };
          add(s.ShowName, HtmlEscape(t.FileName));
          add(s.ShowSize, Num(t.TrueWidth) + "x" + Num(t.TrueHeight));
          add(s.ShowFileSize, t.SizeText);
          // The area is the thumbnail's rectangle within the composite image.
          std::string area = "<AREA SHAPE=\"rect\" COORDS=\"" + Num(x1) + "," + Num(y1) + "," + Num(x1 + tw) +
                             "," + Num(y1 + th) + "\" HREF=\"" + UrlForm(t.Link) + "\"";
          if (!alt.empty()) area += " ALT=\"" + alt + "\"";
          Line(out, area + " target=\"_blank\">");
          x += colW[static_cast<size_t>(c)] + 8;
        }
        y += rowH[static_cast<size_t>(r)] + 10;
      }
      Line(out, "</MAP>");
      const fs::path target = folder / name;
      // If the composite could not be allocated, the map is still written but the image file is
      // reported as failed.
      if (!ok || SavePicture(target.string(), composite, s.ThumbType, false) != 0)
        fail(target.string());
      else
        result.Written.push_back(target.string());
      FreePixelBuffer(composite);
      Line(out, "</TD></TR>");
    } else {
      Line(out, "</TD></TR>");
    }
    for (TThumb& t : thumbs) FreePixelBuffer(t.Picture);
    out += NavigationText(s, page, result.Pages);
    Line(out, "</TABLE></BODY></HTML>");
    WriteText(folder / PageFileName(page), out, result);
  }
  if (s.Slideshow && n > 0)
    WriteText(folder / "slidshow.htm", SlideshowPageText(s, links, sizes.Text()), result);
  return result;
}

// ---------------------------------------------------------------------------------- window texts

namespace {

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte, so a 10-byte Cyrillic word of 5
  // letters counts 5.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string PadTo(std::string s, size_t width) {
  const size_t len = Utf8Length(s);
  // Pads by characters, so columns line up in Cyrillic too; longer text is left as it is.
  if (len < width) s.append(width - len, ' ');
  return s;
}

}  // namespace

std::string DelayClockText(int32_t milliseconds) {
  // Negative delays show as zero: 3723500 ms is 3723 s, shown as "1:02:03".
  const int64_t seconds = std::max<int32_t>(milliseconds, 0) / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return buf;
}

std::string SlideLabelLine(const std::string& description, const std::string& label) {
  return PadTo(description, 16) + label;
}

std::string DelayLine(const TAlbumDelay& delay, const std::string& unit) {
  // The label is padded to 16 characters, the clock text to 25.
  return PadTo(delay.Label + " ", 16) + PadTo(DelayClockText(delay.Milliseconds) + " ", 25) +
         Num(delay.Milliseconds) + " " + unit;
}

std::vector<std::string> CollectionAlbumPictures(const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> marked, all;
  // Collection entries are numbered from 1; entries without a name or whose file is reported
  // missing are skipped.
  for (int i = 1; i <= CollCount(); ++i) {
    const colltype& e = CollEntry(i);
    if (e.FileName.empty() || !exists(e.FileName)) continue;
    all.push_back(e.FileName);
    if (e.Marked) marked.push_back(e.FileName);
  }
  // The marked pictures win when there are any; otherwise every existing picture is used.
  return marked.empty() ? all : marked;
}
