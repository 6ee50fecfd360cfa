#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace selkin {

// The window's geometry is given in dialog units of an 8- or 9-point
// "MS Sans Serif": a horizontal unit is a quarter of the font's average
// character width, a vertical one an eighth of its height. Converting with the
// metrics of the font actually used keeps the proportions wherever that font is
// missing and another stands in.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int X(int du) const;
  int Y(int du) const;
  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const;

  int BaseWidth() const { return baseWidth_; }
  int BaseHeight() const { return baseHeight_; }

 private:
  int baseWidth_;
  int baseHeight_;
};

// `family` (a dialog's "MS Sans Serif") at `pointSize`, or the system's
// sans-serif face where it is missing.
QFont DialogFont(const char* family, int pointSize);

}  // namespace selkin
