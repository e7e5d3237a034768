/*
 * Builds a panel's backdrop label from the BackdropStyle setting, the panel's tagged frames and
 * the tinted texture. A label that BackdropReusable accepts is reused instead of rebuilt.
 * TBackdropKeeper redraws the backdrop on show or resize and removes it on hide.
 */
#include "services/ui/backdrop.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include "imaging/qt/pixel_bridge.h"
#include "services/backdrop.h"
#include "services/settings.h"
#include "services/ui/window_services.h"

QLabel* BackdropOf(QWidget* panel) {
  if (!panel) return nullptr;
  // Only direct children are searched, so a nested panel's backdrop is never found here.
  return panel->findChild<QLabel*>(QStringLiteral("backgrimg"), Qt::FindDirectChildrenOnly);
}

void DrawBackdrop(QWidget* panel) {
  if (Closing() || !panel) return;
  const int style = Settings().BackdropStyle;
  const QSize size = panel->size();
  QLabel* label = BackdropOf(panel);
  if (label && BackdropReusable(label->width(), label->height(), label->property("Tag").toInt(), size.width(),
                                size.height(), style)) {
    label->move(0, 0);
    label->lower();
    return;
  }
  // Deleting nullptr does nothing; a label that cannot be reused is dropped before the new one is
  // built, so a failed build leaves no backdrop.
  delete label;
  std::vector<TBackdropBevel> bevels;
  for (QFrame* frame : panel->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant tag = frame->property("Tag");
    // Frames without a Tag, or hidden within the panel, are not bevels.
    if (!tag.isValid() || !frame->isVisibleTo(panel)) continue;
    const QRect r = frame->geometry();
    bevels.push_back({r.x(), r.y(), r.width(), r.height(), tag.toInt(),
                      frame->frameShape() == QFrame::Box && frame->frameShadow() == QFrame::Sunken});
  }
  TPixelBuffer texture;
  QImage textureImage = TintedTexture();
  // The texture is filled only for style 0; other styles get an empty buffer.
  if (style == 0 && !textureImage.isNull()) BitmapToBuffer(texture, textureImage);
  const QColor face = panel->palette().color(QPalette::Button);
  TPixelBuffer picture;
  const bool made =
      MakeBackdrop(picture, size.width(), size.height(), style, texture,
                   (uint32_t(face.red()) << 16) | (uint32_t(face.green()) << 8) | face.blue(), bevels);
  FreePixelBuffer(texture);
  if (!made) return;
  QImage image;
  BufferToBitmap32(picture, image);
  FreePixelBuffer(picture);
  label = new QLabel(panel);
  label->setObjectName(QStringLiteral("backgrimg"));
  label->setProperty("Tag", style);
  label->setGeometry(0, 0, size.width(), size.height());
  label->setPixmap(QPixmap::fromImage(image));
  // Mouse events pass through to the controls, and lower() keeps the label behind its siblings.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->lower();
  label->show();
}

void RemoveBackdrop(QWidget* panel) { delete BackdropOf(panel); }

namespace {

class TBackdropKeeper : public QObject {
 public:
  // Parented to the panel, so the keeper is deleted along with it.
  explicit TBackdropKeeper(QWidget* panel) : QObject(panel), panel_(panel) { panel->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == panel_) {
      // A resize while the panel is hidden is ignored; the next Show redraws.
      if (event->type() == QEvent::Show || (event->type() == QEvent::Resize && panel_->isVisible()))
        DrawBackdrop(panel_);
      else if (event->type() == QEvent::Hide)
        RemoveBackdrop(panel_);
    }
    // Returning false lets the panel receive every event as usual.
    return false;
  }

 private:
  QWidget* panel_;
};

}  // namespace

void AttachBackdrop(QWidget* panel) {
  if (panel) new TBackdropKeeper(panel);
}
