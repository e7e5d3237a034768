/*
 * Checks the editor title text and the per-mode table. The table gives each mode's parameter
 * count, first range, default and panels, and the tests also fix the dialog size derived from a
 * row, the mode's text number, the track tick spacing and how a mode's text splits into caption,
 * labels and hints.
 */
#include "editor/tool_modes.h"

#include <gtest/gtest.h>

TEST(ToolModes, EditorTitle) {
  EXPECT_EQ(EditorTitle("Редактор", false, 0, 0, false, 0, 0, 0, 0), "Редактор");
  // The size shows only when the second argument is true, and the selection part only when the
  // fifth is.
  EXPECT_EQ(EditorTitle("E", true, 300, 200, false, 0, 0, 300, 200), "E        (300x200)");
  EXPECT_EQ(EditorTitle("E", true, 300, 200, true, 10, 20, 50, 40),
            "E        (300x200)        X:10  Y:20     H:50  V:40");
}

TEST(ToolModes, RowsTextsAndSizes) {
  struct Case {
    int mode, params, min1, max1, def, panels, width, height;
    bool spaces;
  } cases[] = {
      {1, 1, -255, 255, 0, 0, 146, 314, false},  {3, 3, -255, 255, 0, 0, 172, 412, true},
      {6, 2, 1, 255, 0, 0, 146, 314, false},     {7, 1, -1800, 1800, 0, 1, 146, 412, false},
      {14, 1, 2, 100, 2, 0, 146, 314, false},    {17, 1, 0, 256, 0, 4, 146, 412, false},
      {20, 1, -255, 800, 0, 0, 146, 314, false}, {21, 2, 1, 8000, 0, 1, 146, 412, false},
  };
  for (const Case& c : cases) {
    const TToolMode& row = ToolModeRow(c.mode);
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(row.Parameters, c.params);
    EXPECT_EQ(row.Ranges[0].Min, c.min1);
    EXPECT_EQ(row.Ranges[0].Max, c.max1);
    EXPECT_EQ(row.Default, c.def);
    EXPECT_EQ(row.ColourPanels, c.panels);
    EXPECT_EQ(row.ColourSpaces, c.spaces);
    EXPECT_EQ(ToolDialogWidth(row), c.width);
    EXPECT_EQ(ToolDialogHeight(row), c.height);
  }
  // Modes 3 and 6 map to mode + 743 and modes 7 and 25 to mode + 744, so one number is skipped
  // between 6 and 7.
  EXPECT_EQ(ToolModeTextNumber(3), 746);
  EXPECT_EQ(ToolModeTextNumber(6), 749);
  EXPECT_EQ(ToolModeTextNumber(7), 751);
  EXPECT_EQ(ToolModeTextNumber(25), 769);
  EXPECT_EQ(TrackTickFrequency({0, 50}), 10);
  EXPECT_EQ(TrackTickFrequency({-255, 255}), 32);
  EXPECT_EQ(TrackTickFrequency({-1800, 1800}), 250);

  // Fields split at '|'. With two hints ending in Цвет фона, the hints here begin at the sixth
  // field, after the caption, description and label fields.
  TModeTexts t = SplitModeText("Поворот|Описание|Угол||||Цвет фона", false, 0);
  EXPECT_EQ(t.Caption, "Поворот");
  EXPECT_EQ(t.Labels[0], "Угол");
  ASSERT_EQ(t.PanelHints.size(), 2u);
  EXPECT_EQ(t.PanelHints[1], "Цвет фона");
  // With the colour-space flag and space 2, the labels come from the channel names, Cb second, and
  // the third field is already a hint.
  t = SplitModeText("Сдвиг|Описание|hint", true, 2);
  EXPECT_EQ(t.Labels[1], "Cb");
  ASSERT_EQ(t.PanelHints.size(), 1u);
  EXPECT_EQ(t.PanelHints[0], "hint");
}
