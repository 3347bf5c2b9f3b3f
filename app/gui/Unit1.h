// The calculator window: three input fields (expression, variable names,
// variable values) above three output fields (result, error message, error
// type). Every change of an input recalculates everything with a new engine.
#pragma once

#include <QWidget>

class QLineEdit;
class QString;

class TForm1 : public QWidget {
  Q_OBJECT

public:
  explicit TForm1(QWidget* parent = nullptr);

private slots:
  void Edit1Change();

private:
  void FormCreate();
  void Recalculate();
  void ShowException(const QString& message);
  QLineEdit* AddField(const char* name, const QString& hint, const QString& text);

  QLineEdit* Edit1; // expression
  QLineEdit* Edit2; // variable names
  QLineEdit* Edit3; // variable values
  QLineEdit* Edit4; // result
  QLineEdit* Edit5; // error message
  QLineEdit* Edit6; // error type
};
