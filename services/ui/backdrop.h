// Backdrops of dialog panels: DrawBackdrop puts a picture label named "backgrimg" behind every
// other control of the panel, drawn in the style of the setting BackdropStyle (services/backdrop.h
// draws it); RemoveBackdrop frees it. Bevels are the panel's QFrame children that carry an int
// property "Tag" (1000..1199 shift by Tag - 1100; a sunken box darkens by 15).
#pragma once

class QWidget;
class QLabel;

// Nothing while the program is closing or without a panel. The label keeps its "Tag" property
// (the style it was drawn with); one of the same size and style is only moved to (0, 0).
void DrawBackdrop(QWidget* panel);
void RemoveBackdrop(QWidget* panel);
// The panel's backdrop label, or nullptr.
QLabel* BackdropOf(QWidget* panel);
// Keeps a backdrop on `panel` for its life: drawn when it is shown or resized, removed when it is
// hidden (the dialog closing).
void AttachBackdrop(QWidget* panel);
