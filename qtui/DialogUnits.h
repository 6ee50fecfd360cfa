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

// The size, in points, of the desktop's text when the user has chosen no
// other: the toolkit's own default on a desktop that says nothing.
inline constexpr double kStandardTextPoints = 9.0;

// `family` (a dialog's "MS Sans Serif"), or the system's sans-serif face
// where it is missing, at `pointSize` made as much larger as the desktop's
// text is larger than its standard size: a user who chose larger text gets a
// larger window, in proportion, since its dialog units follow its font. Never
// smaller than `pointSize`. The screen's DPI is the toolkit's high-DPI
// scaling's, on top of this.
QFont DialogFont(const char* family, int pointSize);

}  // namespace selkin
