// The editor's lossless JPEG turns: offered while the editor holds a JPEG file unmodified; a turn
// rewrites the file (the picture's blocks turned) and shows it again, still offered.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <memory>

#include "editor/lossless_jpeg.h"
#include "editor/ui/editor_window.h"
#include "imaging/jpeg_codec.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"

namespace {

std::vector<uint8_t> TestJpeg() {
  TPixelBuffer picture;
  EXPECT_TRUE(AllocPixelBuffer(picture, 48, 32, 0));
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 48; ++x) PixelRow(picture, int32_t(y))[x] = x < 24 ? 0xFF0000u : 0x0000FFu;
  std::vector<uint8_t> jpeg;
  EXPECT_TRUE(CompressJpeg(picture, 90, jpeg));
  FreePixelBuffer(picture);
  return jpeg;
}

TEST(LosslessTurnInTheEditor, TurnsTheUnmodifiedFileAndIsWithdrawnOnceThePictureChanges) {
  orvtest::GuiApp();
  auto ed = std::make_unique<TFormEd>();
  ed->resize(600, 400);
  ed->show();
  QApplication::processEvents();
  orvtest::TempDir dir;
  const auto file = dir / "turn.jpg";
  const std::vector<uint8_t> original = TestJpeg();
  orvtest::WriteBytes(file, original);
  ed->openredimg(QString::fromStdString(file.string()));
  ASSERT_TRUE(ed->PicturePresent());
  ASSERT_TRUE(ed->NLossless->menuAction()->isEnabled());

  ed->findChild<QAction*>(QStringLiteral("NLossRight"))->trigger();
  std::vector<uint8_t> expected;
  std::string error;
  ASSERT_TRUE(TurnJpegLosslessly(original, TLosslessTurn::Right90, expected, error));
  EXPECT_EQ(orvtest::ReadBytes(file), expected);
  EXPECT_EQ(ed->EditorPicture().Width, 32u);
  EXPECT_EQ(ed->EditorPicture().Height, 48u);
  // Turned right: the red left half is now the top.
  EXPECT_GT(PixelRow(ed->EditorPicture(), 2)[16] >> 16 & 255, 200u);
  EXPECT_LT(PixelRow(ed->EditorPicture(), 45)[16] >> 16 & 255, 60u);
  EXPECT_TRUE(ed->NLossless->menuAction()->isEnabled());

  // Any change of the picture in the editor withdraws the offer; the file stays as it was.
  ed->Nrot->trigger();
  ed->UpdateCommands();
  EXPECT_FALSE(ed->NLossless->menuAction()->isEnabled());
  ed->findChild<QAction*>(QStringLiteral("NLoss180"))->trigger();
  EXPECT_EQ(orvtest::ReadBytes(file), expected);
  ed->close();
}

}  // namespace
