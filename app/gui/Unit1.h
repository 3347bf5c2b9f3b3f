// The calculator window: three input fields (expression, variable names,
// variable values) above three output fields (result, error message, error
// type). Every change of an input recalculates everything with a new engine.
#pragma once

#include <QWidget>

class TLineField;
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
  TLineField* AddField(const char* name, const QString& hint, const QString& text);

  TLineField* Edit1; // expression
  TLineField* Edit2; // variable names
  TLineField* Edit3; // variable values
  TLineField* Edit4; // result
  TLineField* Edit5; // error message
  TLineField* Edit6; // error type
};
