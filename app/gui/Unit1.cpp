#include "gui/Unit1.h"

#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>

#include <polonaise/Polonaise_inverse.h>

#include "common/LineField.h"

namespace {

// The layout as designed at 96 pixels per inch: fields 28 high, 4 apart, 8 from
// the left and top; the client area is the outer 612 x 237 less a 4-pixel frame
// and a 26-pixel caption, which leaves 15 pixels right of the 581-wide fields.
constexpr int FieldHeight = 28;
constexpr int FieldSpacing = 4;
constexpr QMargins ClientMargins(8, 8, 15, 7);
constexpr QPoint WindowPosition(256, 185);
constexpr QSize WindowSize(612, 237);
constexpr QSize ClientSize(604, 203);

// Stand-ins for characters that Latin-1 cannot hold (QString::toLatin1 would
// make them "?", which may be a variable's name). Neither is a blank, a digit
// or part of a keyword, so a token holding one is no keyword and no number,
// and a value holding one is unreadable; the names use the other one, so such
// an expression token never matches a name either: the engine reports it as
// unknown.
constexpr char ExpressionStandIn = '\x7F';
constexpr char NameStandIn = '\x80';

QFont SansSerifBold(int pixelSize) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}

// One byte per character: a surrogate pair, or a lone surrogate, is one
// character beyond Latin-1.
std::string ToEngineText(const QString& text, char standIn) {
  std::string bytes(static_cast<std::size_t>(text.size()), '\0');
  std::size_t n = 0;
  const QChar* units = text.constData();
  for (qsizetype i = 0, size = text.size(); i < size; ++i) {
    const char16_t c = units[i].unicode();
    if (c <= 0xFF) {
      bytes[n++] = static_cast<char>(c);
    } else {
      if (QChar::isHighSurrogate(c) && i + 1 < size && units[i + 1].isLowSurrogate()) ++i;
      bytes[n++] = standIn;
    }
  }
  bytes.resize(n);
  return bytes;
}

QString FromEngineText(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

QPoint TForm1::FittedPosition(QPoint wanted, QSize outer, const QRect& available) {
  const auto fit = [](int wanted, int size, int first, int room) {
    return std::max(first, std::min(wanted, first + room - size));
  };
  return {fit(wanted.x(), outer.width(), available.left(), available.width()),
          fit(wanted.y(), outer.height(), available.top(), available.height())};
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Polonaise"));
  setBackgroundRole(QPalette::Button);
  setFont(SansSerifBold(11));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(ClientMargins);
  layout->setSpacing(FieldSpacing);

  Edit1 = AddField("Edit1", QStringLiteral("Expression polonaise inverse"), QStringLiteral("6 y 2 + 312 / - 12 +"));
  Edit2 = AddField("Edit2", QStringLiteral("Listes des variables"), QStringLiteral("x y"));
  Edit3 = AddField("Edit3", QStringLiteral("Valeurs des variables"), QStringLiteral("2 24"));
  Edit4 = AddField("Edit4", QStringLiteral("Résultat"), QString());
  Edit5 = AddField("Edit5", QStringLiteral("Erreur spécifique"), QString());
  Edit6 = AddField("Edit6", QStringLiteral("Erreur type"), QString());
  layout->addStretch();

  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, Edit4);
  setTabOrder(Edit4, Edit5);
  setTabOrder(Edit5, Edit6);

  resize(ClientSize);
  // The frame is not known before the window is shown: the designed outer
  // size stands for it.
  const QScreen* screen = QGuiApplication::screenAt(WindowPosition);
  if (!screen) screen = QGuiApplication::primaryScreen();
  move(screen
           ? FittedPosition(WindowPosition, WindowSize.expandedTo(frameGeometry().size()), screen->availableGeometry())
           : WindowPosition);

  // Connected only now: loading the initial texts recalculates nothing.
  for (TLineField* input : {Edit1, Edit2, Edit3}) connect(input, &TLineField::textChanged, this, &TForm1::Edit1Change);

  FormCreate();
}

TLineField* TForm1::AddField(const char* name, const QString& hint, const QString& text) {
  auto* field = new TLineField(text, this);
  field->setObjectName(QLatin1StringView(name));
  field->setToolTip(hint);
  field->setAccessibleName(hint);
  field->setFont(SansSerifBold(16));
  field->setFixedHeight(FieldHeight);
  layout()->addWidget(field);
  return field;
}

void TForm1::FormCreate() { Edit1Change(); }

// Shared by the three inputs. Nothing may escape into Qt's event dispatch: a
// fault ends the recalculation where it happened and is shown in a box.
void TForm1::Edit1Change() {
  try {
    Recalculate();
  } catch (const std::exception& e) {
    ShowException(QString::fromLatin1(e.what()));
  } catch (...) {
    ShowException(QStringLiteral("Exception inconnue"));
  }
}

// The outputs are written in this order and only from here, so that a fault
// thrown by Compile or Evaluate leaves the texts not yet written as they were.
void TForm1::Recalculate() {
  polonaise::TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  const std::string names = ToEngineText(Edit2->text(), NameStandIn);
  const std::string expression = ToEngineText(Edit1->text(), ExpressionStandIn);
  if (engine.Compile(expression, names)) {
    std::string result;
    engine.Evaluate(ToEngineText(Edit3->text(), ExpressionStandIn), result);
    Edit4->setText(FromEngineText(result));
  }
  if (engine.FError) {
    Edit4->setText(QString());
    Edit5->setText(FromEngineText(engine.ErrorMessageText()));
    Edit6->setText(FromEngineText(engine.ErrorTypeText()));
  } else {
    Edit5->setText(QString());
    Edit6->setText(QString());
  }
}

void TForm1::ShowException(const QString& message) {
  const QString text = message.endsWith(u'.') ? message : message + u'.';
  QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
}
