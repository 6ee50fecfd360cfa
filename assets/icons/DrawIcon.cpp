// Draws the program's icon in every size the window uses and writes
// selkin-<size>.png into the folder given. The picture: a hand-held radio with
// its antenna, and an arrow bringing new firmware down into it.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <cstdio>

namespace {

// Drawn on a 64-unit square; small sizes thicken the thin parts so they survive.
void DrawIcon(QPainter& p, int size) {
  const bool small = size <= 24;
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);

  // Background tile.
  QLinearGradient sky(0, 0, 0, 64);
  sky.setColorAt(0, QColor(0x2f, 0x6d, 0xb5));
  sky.setColorAt(1, QColor(0x17, 0x3c, 0x6e));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRoundedRect(QRectF(1, 1, 62, 62), 12, 12);

  // Antenna.
  QPen antenna(QColor(0x20, 0x22, 0x26), small ? 6 : 4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(antenna);
  p.drawLine(QPointF(17, small ? 22 : 24), QPointF(17, small ? 5 : 6));

  // Body.
  QLinearGradient metal(8, 0, 40, 0);
  metal.setColorAt(0, QColor(0x4a, 0x50, 0x5a));
  metal.setColorAt(1, QColor(0x2a, 0x2e, 0x35));
  p.setPen(QPen(QColor(0xe8, 0xec, 0xf2), small ? 2.5 : 2));
  p.setBrush(metal);
  p.drawRoundedRect(QRectF(9, 20, 28, 39), 5, 5);

  // Display.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xa6, 0xf0, 0x8c));
  p.drawRoundedRect(QRectF(13, 25, 20, small ? 12 : 10), 2, 2);

  // Speaker grille (not at the smallest sizes, where it would be grey mush).
  if (!small) {
    p.setPen(QPen(QColor(0xc8, 0xce, 0xd6), 2, Qt::SolidLine, Qt::RoundCap));
    for (int y = 41; y <= 53; y += 4) p.drawLine(QPointF(15, y), QPointF(31, y));
  }

  // The arrow: new firmware going in.
  QPainterPath arrow;
  if (small) {
    arrow.moveTo(45, 6);
    arrow.lineTo(57, 6);
    arrow.lineTo(57, 28);
    arrow.lineTo(63, 28);
    arrow.lineTo(51, 46);
    arrow.lineTo(39, 28);
    arrow.lineTo(45, 28);
  } else {
    arrow.moveTo(46, 8);
    arrow.lineTo(56, 8);
    arrow.lineTo(56, 30);
    arrow.lineTo(62, 30);
    arrow.lineTo(51, 46);
    arrow.lineTo(40, 30);
    arrow.lineTo(46, 30);
  }
  arrow.closeSubpath();
  p.setPen(QPen(QColor(0x7a, 0x4a, 0x00), small ? 1.5 : 1.2));
  p.setBrush(QColor(0xff, 0xb3, 0x1a));
  p.drawPath(arrow);

  // The chip the arrow points at.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xff, 0xb3, 0x1a));
  p.drawRoundedRect(QRectF(43, small ? 50 : 50, 16, small ? 9 : 8), 2, 2);
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      DrawIcon(painter, size);
    }
    const QString path = folder.filePath(QStringLiteral("selkin-%1.png").arg(size));
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
