/*
 * Colours the tokens of an input field as they are typed, marks two of them on request and
 * completes the word before the cursor. Each text change splits the text again and clears both
 * marks, so a caller must set the marks after the text. Drawing then combines those tokens with
 * the classifier and the marks. Ctrl+Space opens the completion list, and the chosen word comes
 * back as a committed input-method string.
 */
#include "TokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextLayout>

#include <algorithm>

#include "Theme.h"

namespace atelier {
namespace {

// The room the field keeps between its frame's contents and the text.
constexpr int HorizontalMargin = 2;

} // namespace

TTokenField::TTokenField(QWidget* parent)
    : TInputField(parent), FCompleter(new QCompleter(this)), FWords(new QStringListModel(this)) {
  FCompleter->setModel(FWords);
  FCompleter->setWidget(this);
  FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  FCompleter->setCompletionMode(QCompleter::PopupCompletion);
  // The words are offered in the order given, and the completer must not assume they are sorted
  // when it searches.
  FCompleter->setModelSorting(QCompleter::UnsortedModel);
  FCompleter->popup()->setAccessibleName(QStringLiteral("Complétions"));
  connect(FCompleter, qOverload<const QString&>(&QCompleter::activated), this, &TTokenField::InsertCompletion);
  connect(this, &TLineField::textChanged, this, &TTokenField::Retokenize);
}

void TTokenField::Retokenize() {
  FTokens = SplitTokens(text());
  FErrorToken = FMarkedToken = -1; // they belonged to the text before
  update();
}

void TTokenField::SetClassifier(const TTokenClassifier& classifier) {
  FClassifier = classifier;
  update();
}

// Counts tokens, not characters; -1 matches no token and so removes the mark.
void TTokenField::SetErrorToken(int index) {
  if (index == FErrorToken) return;
  FErrorToken = index;
  update();
}

void TTokenField::SetMarkedToken(int index) {
  if (index == FMarkedToken) return;
  FMarkedToken = index;
  update();
}

// Setting the list resets the model, which would disturb an open popup, so an equal list is left
// alone.
void TTokenField::SetCompletionWords(const QStringList& words) {
  if (FWords->stringList() != words) FWords->setStringList(words);
}

// Goes back to a blank or line break: in "2 ab" with the cursor at 4 it returns 2. Right after a
// blank it returns the cursor itself, an empty prefix that matches every word.
qsizetype TTokenField::CompletionStart() const {
  const QString t = text();
  qsizetype start = cursorPosition();
  while (start > 0 && t[start - 1] != u' ' && t[start - 1] != u'\r' && t[start - 1] != u'\n') --start;
  return start;
}

void TTokenField::Complete() {
  const qsizetype start = CompletionStart();
  FCompleter->setCompletionPrefix(text().mid(start, cursorPosition() - start));
  QRect rect = cursorRect();
  // The popup takes its width from this rectangle, so it is widened to fit the words and the
  // scroll bar.
  rect.setWidth(FCompleter->popup()->sizeHintForColumn(0) +
                FCompleter->popup()->verticalScrollBar()->sizeHint().width() + 2 * HorizontalMargin);
  FCompleter->complete(rect);
  if (FCompleter->completionCount() == 1 && !FCompleter->currentCompletion().isEmpty()) {
    // One word only: no list to choose from.
    FCompleter->popup()->hide();
    InsertCompletion(FCompleter->currentCompletion());
  }
}

// Replaces the typed characters, not just the missing ones, so the word's own case wins over the
// case typed. With "ab" before the cursor, typed is 2 and the commit replaces the two characters
// from -2. Text after the cursor stays.
void TTokenField::InsertCompletion(const QString& word) {
  const qsizetype start = CompletionStart();
  const qsizetype typed = cursorPosition() - start;
  QInputMethodEvent e;
  e.setCommitString(word, -typed, typed);
  QCoreApplication::sendEvent(this, &e);
}

void TTokenField::SelectToken(int index) {
  if (index < 0 || index >= static_cast<int>(FTokens.size())) return;
  const TToken& token = FTokens[static_cast<std::size_t>(index)];
  setSelection(token.Start, token.Length);
}

QColor TTokenField::ColourAt(qsizetype position) const {
  const int i = TokenAt(FTokens, position);
  if (i < 0 || position >= FTokens[static_cast<std::size_t>(i)].End()) return palette().color(QPalette::Text);
  const TToken& t = FTokens[static_cast<std::size_t>(i)];
  return TokenColour(FClassifier.Kind(QStringView(text()).mid(t.Start, t.Length)), palette());
}

// Ranges are clipped to the piece from "from" to "to" and counted from its start: a token from 8
// to 12 in a piece starting at 10 gives start 0, length 2.
void TTokenField::AddTextFormats(qsizetype from, qsizetype to, QList<QTextLayout::FormatRange>& formats) const {
  if (!FPreedit.isEmpty()) return; // an input method composing: the text is drawn plainly
  const QString t = text();
  const QPalette& p = palette();
  for (int i = std::max(0, TokenAt(FTokens, from));
       i < static_cast<int>(FTokens.size()) && FTokens[static_cast<std::size_t>(i)].Start < to; ++i) {
    const TToken& token = FTokens[static_cast<std::size_t>(i)];
    const qsizetype start = std::max(token.Start, from), end = std::min(token.End(), to);
    if (start >= end) continue;
    QTextLayout::FormatRange range{static_cast<int>(start - from), static_cast<int>(end - start), {}};
    range.format.setForeground(TokenColour(FClassifier.Kind(QStringView(t).mid(token.Start, token.Length)), p));
    if (i == FMarkedToken) range.format.setBackground(MarkBackground(p));
    // Comes after the mark so that the error background wins when both fall on one token.
    if (i == FErrorToken) {
      range.format.setBackground(ErrorBackground(p));
      range.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      range.format.setUnderlineColor(ErrorColour(p));
    }
    formats.append(range);
  }
}

void TTokenField::keyPressEvent(QKeyEvent* e) {
  if (FCompleter->popup()->isVisible() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                                           e->key() == Qt::Key_Tab || e->key() == Qt::Key_Escape)) {
    e->ignore(); // the completion list's: it chooses, or closes
    return;
  }
  if (e->key() == Qt::Key_Space && (e->modifiers() & Qt::ControlModifier)) {
    Complete();
    e->accept();
    return;
  }
  TInputField::keyPressEvent(e);
}

void TTokenField::inputMethodEvent(QInputMethodEvent* e) {
  // Stored before the base class handles the event, so that formats asked for meanwhile already
  // see the composition.
  FPreedit = e->preeditString();
  TInputField::inputMethodEvent(e);
}

bool TTokenField::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Ctrl+Space completes here, whatever shortcut the window has.
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
      // Accepting the override makes Qt send the key as an ordinary press, which keyPressEvent
      // turns into a completion.
      e->accept();
      return true;
    }
  }
  return TInputField::event(e);
}

} // namespace atelier
