// The generated album in a real browser: headless Chromium driven over its DevTools pipe
// (--remote-debugging-pipe: JSON messages ended by a NUL byte on file descriptors 3 and 4). Runs
// where /usr/bin/chromium is installed and is skipped elsewhere. With ORV_ALBUM_SHOTS set, the
// screenshots of page 1 and the slideshow are written to that prefix + "page1.png" / "slideshow.png".
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tools/album/album.h"

#ifdef __linux__
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A fixed path; the test is skipped when nothing is there.
constexpr const char* kChromium = "/usr/bin/chromium";

#ifdef __linux__
// Runs Chromium as a child process that talks over two pipes, sends DevTools commands and matches
// their replies, and stops the browser on destruction.
class TChromium {
 public:
  explicit TChromium(const fs::path& profile) {
    // toChrome carries commands to the browser and fromChrome carries its replies and events back.
    int toChrome[2], fromChrome[2];
    // If a pipe cannot be made, pid_ stays -1 and Started() returns false.
    if (pipe(toChrome) != 0 || pipe(fromChrome) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChrome[0], 3);
      dup2(fromChrome[1], 4);
      // Closes descriptors 5 to 255 in the child, so the browser keeps the standard streams and
      // the two pipe ends moved to 3 and 4.
      for (int fd = 5; fd < 256; ++fd) close(fd);
      // The browser's own output goes to /dev/null and does not mix with the test's output.
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string dir = "--user-data-dir=" + profile.string();
      execl(kChromium, kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--allow-file-access-from-files", "--window-size=1000,800",
            "--remote-debugging-pipe", dir.c_str(), "about:blank", static_cast<char*>(nullptr));
      // Reached only when execl fails. The parent then reads end-of-file, and Call returns an
      // empty object.
      _exit(127);
    }
    // The parent closes the child's ends so that a read on in_ returns 0 once the browser has
    // exited.
    close(toChrome[0]);
    close(fromChrome[1]);
    out_ = toChrome[1];
    in_ = fromChrome[0];
  }
  // Closes the pipes first, then sends SIGTERM and waits up to 50 × 100 ms = 5 s. If the browser
  // is still alive it is killed, and the blocking waitpid reaps it.
  ~TChromium() {
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }
  bool Started() const { return pid_ > 0 && in_ >= 0; }

  // Sends a command (to the page's session when `session` is not empty) and waits at most 20 s
  // for its answer; events on the way are dropped.
  QJsonObject Call(const QString& method, const QJsonObject& params = {}, const QString& session = {}) {
    // Ids count up from 1, and a reply is matched by its id. Events carry no id, which reads as 0,
    // so they never match and are dropped.
    QJsonObject message{{"id", ++id_}, {"method", method}, {"params", params}};
    // With a flattened session, sessionId sends the command to the page's target and not to the
    // browser.
    if (!session.isEmpty()) message["sessionId"] = session;
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The protocol ends every message with a NUL byte.
    bytes.append('\0');
    if (write(out_, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // buffer_ can hold several messages or part of one. Complete messages are taken first, and
      // any unmatched remainder stays for the next Call.
      const size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        const QJsonObject reply =
            QJsonDocument::fromJson(QByteArray::fromStdString(buffer_.substr(0, end))).object();
        buffer_.erase(0, end + 1);
        if (reply.value("id").toInt() == id_) return reply;
        continue;
      }
      pollfd p{in_, POLLIN, 0};
      // Polls in 200 ms steps so the 20-second deadline is checked even when nothing arrives.
      if (poll(&p, 1, 200) <= 0) continue;
      char block[65536];
      const ssize_t got = read(in_, block, sizeof block);
      // A read of 0 means the browser has gone, and an error also ends the wait.
      if (got <= 0) return {};
      buffer_.append(block, static_cast<size_t>(got));
    }
    // On timeout the empty object makes every value the caller reads empty, so checks on it fail
    // instead of hanging.
    return {};
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  int id_ = 0;
  std::string buffer_;
};

// A page of its own, with a session to drive it.
struct TPage {
  // Borrowed; the TChromium must outlive the page.
  TChromium& chrome;
  QString session;

  QJsonValue Eval(const QString& expression) {
    const QJsonObject r =
        chrome.Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, session);
    // The outer "result" is the reply's payload and the inner one is the evaluated object. Its
    // "value" is present because returnByValue is set, and it is undefined otherwise, which reads
    // as false.
    return r.value("result").toObject().value("result").toObject().value("value");
  }
  // Polls the expression until it is true (at most 10 s).
  bool WaitFor(const QString& expression) {
    // 100 tries 100 ms apart, about 10 s plus the time each evaluation takes.
    for (int i = 0; i < 100; ++i) {
      if (Eval(expression).toBool()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void Navigate(const fs::path& file) {
    chrome.Call("Page.navigate", {{"url", "file://" + QString::fromStdString(file.string())}}, session);
  }
  // Clicks the centre of the element's bounding box, in CSS pixels. The selector is placed inside
  // a single-quoted JavaScript string, so it must not contain a single quote.
  void Click(const QString& selector) {
    const QJsonObject box = Eval("(()=>{const r=document.querySelector('" + selector +
                                 "').getBoundingClientRect();"
                                 "return {x:r.left+r.width/2,y:r.top+r.height/2};})()")
                                .toObject();
    // A press followed by a release makes one click.
    for (const char* type : {"mousePressed", "mouseReleased"})
      chrome.Call("Input.dispatchMouseEvent",
                  {{"type", type},
                   {"x", box.value("x")},
                   {"y", box.value("y")},
                   {"button", "left"},
                   {"clickCount", 1}},
                  session);
  }
  // code is set to the same value as key, and both virtual key codes get the caller's number, for
  // example 39 with "ArrowRight".
  void Key(const QString& key, int code) {
    for (const char* type : {"keyDown", "keyUp"})
      chrome.Call("Input.dispatchKeyEvent",
                  {{"type", type},
                   {"key", key},
                   {"code", key},
                   {"windowsVirtualKeyCode", code},
                   {"nativeVirtualKeyCode", code}},
                  session);
  }
  bool Screenshot(const std::string& path) {
    const QJsonObject r = chrome.Call("Page.captureScreenshot", {{"format", "png"}}, session);
    // If the reply has no data the decoded bytes are empty, and the method returns false without
    // writing a file.
    const QByteArray png =
        QByteArray::fromBase64(r.value("result").toObject().value("data").toString().toLatin1());
    if (png.isEmpty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(png.constData(), png.size());
    return static_cast<bool>(out);
  }
};
#endif

}  // namespace

TEST(AlbumInChromium, PageOneShowsThumbnailsAndTheSlideshowPlaysAndSteps) {
#ifndef __linux__
  GTEST_SKIP() << "the browser is driven through a Linux pipe";
#else
  if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
  orvtest::GuiApp();
  ResetPictureTypes();
  orvtest::TempDir src, out, profile;
  TAlbumRun run;
  // Seven pictures, each with its own colour so that they differ; page 1 is expected to show six
  // of them and link to page 2.
  const uint32_t colours[] = {0xE04030, 0x30A0E0, 0x40C040, 0xE0C020, 0x9050D0, 0x208080, 0xD07080};
  for (int i = 0; i < 7; ++i) {
    TPixelBuffer p = orvtest::MakePatternPicture(600, 400);
    FillRect(40, 40, 520, p, colours[i], 320);
    const fs::path path = src.path() / ("photo " + std::to_string(i + 1) + ".jpg");
    // SavePicture returns 0 on success.
    ASSERT_EQ(SavePicture(path.string(), p, kJpegSaveType, false), 0);
    FreePixelBuffer(p);
    run.Pictures.push_back(path.string());
  }
  TAlbumSettings s;
  s.Folder = out.path().string();
  s.Title = "Holiday";
  s.Slideshow = true;
  s.ShowSize = true;
  s.TextAbove = "Our summer";
  // The "Play" and "Stop" labels are the values the Pl button is checked against below.
  const char* labels[] = {
      "Slide show", "Play", "Stop", "Back", "Delay:", "Order:", "Forward", "Backward", "Random"};
  for (int k = 0; k < kAlbumSlideLabels; ++k) s.SlideLabels[k] = labels[k];
  // The first delay entry, 300 ms, is the step the Play check relies on; the other entries get k
  // seconds, for example "2 s" and 2000 ms.
  s.Delays[0] = {"0.3 s", 300};
  for (int k = 1; k < kAlbumDelayEntries; ++k) s.Delays[k] = {std::to_string(k) + " s", 1000 * k};
  const TAlbumResult r = GenerateAlbum(s, run);
  ASSERT_TRUE(r.Ok) << r.FailedFile;

  TChromium chrome(profile.path());
  ASSERT_TRUE(chrome.Started());
  // Opens a new tab, which is then attached with flatten set so that its sessionId can carry the
  // page commands.
  const QJsonObject target =
      chrome.Call("Target.createTarget", {{"url", "about:blank"}}).value("result").toObject();
  ASSERT_FALSE(target.value("targetId").toString().isEmpty());
  const QString session =
      chrome.Call("Target.attachToTarget", {{"targetId", target.value("targetId")}, {"flatten", true}})
          .value("result")
          .toObject()
          .value("sessionId")
          .toString();
  ASSERT_FALSE(session.isEmpty());
  TPage page{chrome, session};
  // A fixed 1000 × 760 viewport at scale 1 keeps the layout and the screenshots the same from run
  // to run. The slideshow picture must fit within it.
  chrome.Call("Emulation.setDeviceMetricsOverride",
              {{"width", 1000}, {"height", 760}, {"deviceScaleFactor", 1}, {"mobile", false}}, session);

  // Page 1: six thumbnails, all loaded, and the links to page 2 and the slideshow.
  page.Navigate(out.path() / "page_001.htm");
  ASSERT_TRUE(page.WaitFor("document.readyState=='complete'"));
  // Only six of the seven pictures are on page 1, which is why a link to page_002.htm is expected.
  EXPECT_EQ(page.Eval("document.images.length").toInt(), 6);
  EXPECT_TRUE(page.WaitFor("Array.from(document.images).every(i=>i.complete&&i.naturalWidth==134)"));
  EXPECT_EQ(page.Eval("document.title").toString(), "Holiday");
  EXPECT_TRUE(page.Eval("!!document.querySelector('a[href=\"slidshow.htm\"]')").toBool());
  EXPECT_TRUE(page.Eval("!!document.querySelector('a[href=\"page_002.htm\"]')").toBool());
  const char* shots = std::getenv("ORV_ALBUM_SHOTS");
  if (shots) {
    EXPECT_TRUE(page.Screenshot(std::string(shots) + "page1.png"));
  }

  // The slideshow: picture 1 on load, scaled down to the window.
  page.Navigate(out.path() / "slidshow.htm");
  ASSERT_TRUE(page.WaitFor("document.readyState=='complete'"));
  ASSERT_TRUE(page.WaitFor("document.title=='Holiday 1/7'"))
      << page.Eval("document.title").toString().toStdString();
  EXPECT_TRUE(page.WaitFor(
      "document.getElementById('iPic').complete&&document.getElementById('iPic').naturalWidth==600"));
  // The space in "photo 1.jpg" appears as %20 in the image URL.
  EXPECT_TRUE(page.Eval("document.getElementById('iPic').src.endsWith('/photo%201.jpg')").toBool());
  EXPECT_LE(page.Eval("document.getElementById('iPic').width").toInt(), 600);
  if (shots) {
    EXPECT_TRUE(page.Screenshot(std::string(shots) + "slideshow.png"));
  }

  // Right and Left step by one.
  page.Click("body");
  page.Key("ArrowRight", 39);
  EXPECT_TRUE(page.WaitFor("document.title=='Holiday 2/7'"));
  page.Key("ArrowRight", 39);
  EXPECT_TRUE(page.WaitFor("document.title=='Holiday 3/7'"));
  page.Key("ArrowLeft", 37);
  EXPECT_TRUE(page.WaitFor("document.title=='Holiday 2/7'"));
  EXPECT_TRUE(page.Eval("document.getElementById('iPic').src.endsWith('/photo%202.jpg')").toBool());

  // Play advances every 300 ms and runs to the end, where it stops.
  page.Click("input[name=Pl]");
  EXPECT_TRUE(page.WaitFor("document.fr1.Pl.value=='Stop'"));
  // Starting from picture 2, reaching 4/7 shows that Play advances on its own. At 7/7 the button
  // reads Play again, because the show stops at the end.
  EXPECT_TRUE(page.WaitFor("document.title=='Holiday 4/7'"));
  EXPECT_TRUE(page.WaitFor("document.title=='Holiday 7/7'&&document.fr1.Pl.value=='Play'"));
#endif
}
