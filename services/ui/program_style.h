// The program's style: the platform's default style, except for the standard icons the tool bars
// ask for (the extension button's arrows). Qt's own style reads those pictures through
// QIcon::addFile, which loads every image-format plug-in of the system to find the reader of a PNG
// file — on the first QToolBar built, at the start of the program. TProgramStyle serves the same
// pictures read as PNG with format detection switched off, so no plug-in is loaded for them, and
// keeps the other standard icons it made, so that each is read once.
#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>
#include <QStringList>

class TProgramStyle : public QProxyStyle {
 public:
  TProgramStyle() = default;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;

 private:
  // Read on first use, kept with the style (the application owns it and deletes it before it ends).
  mutable QIcon horizontal_, horizontalRtl_, vertical_;
  // The other standard icons asked for without an option or a widget, under the icon theme named.
  mutable QHash<int, QIcon> cached_;
  mutable QString cachedTheme_;
};

// Makes a TProgramStyle over the default style the application's style; before the first window.
void InstallProgramStyle();

// An icon of the PNG pictures `files` (each at its own size), read as PNG without format
// detection when the icon is first drawn or asked about; a file that cannot be read is left out.
QIcon PngIcon(const QStringList& files);
