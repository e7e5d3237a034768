/*
 * Paints the tinted texture tiled over the band, or the button colour when there is none, then a
 * mid-colour line along the bottom row.
 */
#include "app/ui/cool_bar.h"

#include <QPainter>

#include "services/ui/window_services.h"

TCoolBar::TCoolBar(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

void TCoolBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage& texture = TintedTexture();
  if (texture.isNull())
    p.fillRect(rect(), palette().button());
  else
    p.drawTiledPixmap(rect(), QPixmap::fromImage(texture));
  p.setPen(palette().mid().color());
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
}
