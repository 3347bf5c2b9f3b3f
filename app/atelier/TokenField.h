// The expression field: the calculator's single-line field (TLineField, which
// stays quick with millions of characters), with its tokens coloured by
// kind, the failing token and a chosen token marked, completion of keywords
// and names (Ctrl+Espace), and signals for Enter and for cursor moves.
//
// The colours are formats handed to the field's own drawing, for the
// stretch of text it shows only, so that a repaint costs what the field's
// width costs, whatever the text's length.
// (A QSyntaxHighlighter over a single-line QPlainTextEdit lays out and
// colours the whole line on every keystroke: measured under Xvfb, 89 ms a
// keystroke at 10,000 tokens and 1.4 s at 100,000, for the field alone.)
#pragma once

#include <QStringList>

#include <vector>

#include "InputField.h"
#include "Tokens.h"

class QCompleter;
class QStringListModel;

namespace atelier {

class TTokenField : public TInputField {
  Q_OBJECT

public:
  explicit TTokenField(QWidget* parent = nullptr);

  // Names and the decimal comma, which decide the tokens' kinds; the field
  // keeps a copy.
  void SetClassifier(const TTokenClassifier& classifier);
  const TTokenClassifier& Classifier() const { return FClassifier; }
  // The token of the error (underlined and tinted) and the token chosen in
  // the stack panel (tinted); -1 for none.
  void SetErrorToken(int index);
  void SetMarkedToken(int index);
  int ErrorToken() const { return FErrorToken; }
  int MarkedToken() const { return FMarkedToken; }
  const std::vector<TToken>& Tokens() const { return FTokens; }

  // The words offered by completion.
  void SetCompletionWords(const QStringList& words);
  QCompleter* Completer() const { return FCompleter; }
  // Opens the completion list for the word before the cursor.
  void Complete();
  // Selects token Index (for the stack panel) and shows it.
  void SelectToken(int index);

  // The colour of the character at Position as drawn (for the tests).
  QColor ColourAt(qsizetype position) const;

protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void AddTextFormats(qsizetype from, qsizetype to, QList<QTextLayout::FormatRange>& formats) const override;

private:
  void Retokenize();
  void InsertCompletion(const QString& word);
  qsizetype CompletionStart() const; // where the word before the cursor starts

  std::vector<TToken> FTokens;
  TTokenClassifier FClassifier;
  int FErrorToken = -1;
  int FMarkedToken = -1;
  QCompleter* FCompleter;
  QStringListModel* FWords;
  QString FPreedit;
};

} // namespace atelier
