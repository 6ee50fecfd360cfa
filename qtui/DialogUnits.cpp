#include "qtui/DialogUnits.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

namespace selkin {

namespace {

// Rounded like the platform's MulDiv, so the same units give the same pixels.
int Scale(int units, int base, int divisor) {
  const long long product = static_cast<long long>(units) * base;
  return static_cast<int>((product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width the way dialog templates measure it: the advance of the
  // 52 letters, halved twice with rounding, rather than the font's own figure.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseWidth_ = (letters / 26 + 1) / 2;
  baseHeight_ = metrics.height();
}

int DialogUnits::X(int du) const {
  return Scale(du, baseWidth_, 4);
}

int DialogUnits::Y(int du) const {
  return Scale(du, baseHeight_, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return {X(x), Y(y), X(width), Y(height)};
}

QSize DialogUnits::Size(int width, int height) const {
  return {X(width), Y(height)};
}

QFont DialogFont(const char* family, int pointSize) {
  QFont font(QString::fromLatin1(family));
  font.setStyleHint(QFont::SansSerif);
  // What the desktop's text measures, however it was given (points or pixels).
  const QFont desktop = QGuiApplication::font();
  const double desktopPoints =
      desktop.pointSizeF() > 0 ? desktop.pointSizeF() : QFontInfo(desktop).pointSizeF();
  if (desktopPoints > kStandardTextPoints) {
    font.setPointSizeF(pointSize * desktopPoints / kStandardTextPoints);
  } else {
    font.setPointSize(pointSize);
  }
  return font;
}

}  // namespace selkin
