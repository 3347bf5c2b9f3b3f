// The calculator window: three input fields (expression, variable names,
// variable values) above three output fields (result, error message, error
// type). Every change of an input recalculates everything with a new engine.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class TLineField;
class QString;

class TForm1 : public QWidget {
  Q_OBJECT

public:
  explicit TForm1(QWidget* parent = nullptr);

  // Where a window of the given outer size goes: at Wanted if it fits on the
  // available area, else moved (not resized) just as far as needed onto it,
  // its top left corner on the area when it is larger than the area.
  static QPoint FittedPosition(QPoint wanted, QSize outer, const QRect& available);

private slots:
  void Edit1Change();

private:
  void FormCreate();
  void Recalculate();
  void ShowException(const QString& message);
  TLineField* AddField(const char* name, const QString& hint, const QString& text);

  TLineField* Edit1; // expression
  TLineField* Edit2; // variable names
  TLineField* Edit3; // variable values
  TLineField* Edit4; // result
  TLineField* Edit5; // error message
  TLineField* Edit6; // error type
};
