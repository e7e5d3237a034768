// The one thing the page asks of the screen saver: is it active, and switch it on or off.
// The platform layer supplies the real implementation; without one, automatic scrolling simply
// leaves the screen saver alone.
#pragma once

class IScreenSaverControl {
 public:
  virtual ~IScreenSaverControl() = default;
  virtual bool IsActive() const = 0;
  virtual void SetActive(bool active) = 0;
};
