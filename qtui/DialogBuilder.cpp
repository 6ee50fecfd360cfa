#include "qtui/DialogBuilder.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "qtui/DialogUnits.h"
#include "qtui/UiResources.h"

namespace selkin {

namespace {

// A list's height in the layout includes the dropped-down list. The closed box
// takes the toolkit's own height; the rest of the given height is list, at
// eight units a line.
int VisibleListLines(int heightDu) {
  constexpr int kClosedBoxDu = 12;
  constexpr int kLineDu = 8;
  const int lines = (heightDu - kClosedBoxDu) / kLineDu;
  return lines < 1 ? 1 : lines;
}

Qt::Alignment HorizontalAlignment(ControlKind kind) {
  switch (kind) {
    case ControlKind::TextCentre:
      return Qt::AlignHCenter;
    case ControlKind::TextRight:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}

QWidget* MakeControl(QDialog& dialog, const DialogControl& control, const DialogUnits& du) {
  const QRect place =
      du.Rect(control.place.x, control.place.y, control.place.width, control.place.height);
  const QString text = QString::fromLatin1(control.text != nullptr ? control.text : "");
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, &dialog);
      button->setDefault(control.kind == ControlKind::DefPushButton);
      button->setGeometry(place);
      widget = button;
      break;
    }
    case ControlKind::DropDownList: {
      auto* box = new QComboBox(&dialog);
      box->setEditable(false);
      box->setInsertPolicy(QComboBox::InsertAtBottom);
      box->setMaxVisibleItems(VisibleListLines(control.place.height));
      box->setGeometry(place.x(), place.y(), place.width(), box->sizeHint().height());
      widget = box;
      break;
    }
    case ControlKind::TextLeft:
    case ControlKind::TextCentre:
    case ControlKind::TextRight: {
      auto* label = new QLabel(text, &dialog);
      label->setTextFormat(Qt::PlainText);
      // Words of the layout's own sit mid-height beside the lists, as the
      // toolkit sets labels; texts filled in later start at the top, where the
      // platform's static texts put them.
      label->setAlignment(HorizontalAlignment(control.kind) |
                          (text.isEmpty() ? Qt::AlignTop : Qt::AlignVCenter));
      label->setGeometry(place);
      widget = label;
      break;
    }
    case ControlKind::Icon: {
      auto* icon = new QLabel(&dialog);
      icon->setPixmap(AppIcon().pixmap(32, 32));
      icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      icon->setGeometry(place);
      widget = icon;
      break;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(&dialog);
      bar->setGeometry(place);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      widget = bar;
      break;
    }
  }
  widget->setObjectName(QString::fromLatin1(control.name));
  widget->setProperty("controlId", control.id);
  widget->setEnabled((control.styles & kStyleDisabled) == 0);
  return widget;
}

}  // namespace

QString WithoutMnemonic(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && ++i == text.size()) break;
    plain += text[i];
  }
  return plain;
}

std::vector<QWidget*> BuildDialog(QDialog& dialog, const DialogLayout& layout) {
  dialog.setObjectName(QString::fromLatin1(layout.name));
  dialog.setProperty("dialogId", layout.id);
  dialog.setWindowTitle(QString::fromLatin1(layout.caption));
  dialog.setFont(DialogFont(layout.fontName, layout.fontPoints));
  const DialogUnits du(dialog.font());

  std::vector<QWidget*> controls;
  QWidget* lastTabStop = nullptr;
  for (const DialogControl& control : layout.controls) {
    QWidget* widget = MakeControl(dialog, control, du);
    controls.push_back(widget);
    if ((control.styles & kStyleTabStop) != 0) {
      if (lastTabStop != nullptr) QWidget::setTabOrder(lastTabStop, widget);
      lastTabStop = widget;
    }
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const DialogControl* label = LabelOf(layout, i);
    if (label == nullptr) continue;
    auto* text =
        qobject_cast<QLabel*>(controls[static_cast<std::size_t>(label - layout.controls.data())]);
    if (text == nullptr) continue;
    text->setBuddy(controls[i]);
    // The toolkit names a list by its entry and gives the label as its
    // labelled-by relation; the name is set all the same for those that read it.
    controls[i]->setAccessibleName(WithoutMnemonic(text->text()));
  }
  dialog.setFixedSize(du.Size(layout.width, layout.height));
  return controls;
}

}  // namespace selkin
