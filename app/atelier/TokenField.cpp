#include "TokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <cmath>

#include "Theme.h"

namespace atelier {
namespace {

// The room the field keeps between its frame's contents and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// Characters laid out at first on each side of the cursor; doubled until enough.
constexpr qsizetype FirstReach = 128;

bool Joins(QChar c) { return c.isLowSurrogate() || c.isMark(); }

// The stretch of text [From, To) around the cursor, laid out as the field
// lays out what it shows (line breaks drawn as blanks).
struct Stretch {
  qsizetype From = 0, To = 0;
  QTextLayout Layout;
  qreal X(qsizetype position) const {
    return Layout.lineAt(0).cursorToX(static_cast<int>(std::clamp(position, From, To) - From));
  }
};

void LayOut(Stretch& s, const QString& text, qsizetype from, qsizetype to, const QFont& font) {
  const qsizetype size = text.size();
  from = std::clamp<qsizetype>(from, 0, size);
  to = std::clamp<qsizetype>(to, from, size);
  while (from > 0 && from < size && Joins(text[from])) --from;
  while (to < size && Joins(text[to])) ++to;
  QString shown = text.mid(from, to - from);
  for (QChar& c : shown) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == QChar::LineSeparator || u == QChar::ParagraphSeparator ||
        u == QChar::ObjectReplacementCharacter)
      c = u' ';
  }
  s.From = from;
  s.To = to;
  s.Layout.setText(shown);
  s.Layout.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  s.Layout.setTextOption(option);
  s.Layout.beginLayout();
  s.Layout.createLine();
  s.Layout.endLayout();
}

} // namespace

TTokenField::TTokenField(QWidget* parent)
    : TInputField(parent), FCompleter(new QCompleter(this)), FWords(new QStringListModel(this)) {
  FCompleter->setModel(FWords);
  FCompleter->setWidget(this);
  FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  FCompleter->setCompletionMode(QCompleter::PopupCompletion);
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

void TTokenField::SetCompletionWords(const QStringList& words) {
  if (FWords->stringList() != words) FWords->setStringList(words);
}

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
  rect.setWidth(FCompleter->popup()->sizeHintForColumn(0) +
                FCompleter->popup()->verticalScrollBar()->sizeHint().width() + 2 * HorizontalMargin);
  FCompleter->complete(rect);
  if (FCompleter->completionCount() == 1 && !FCompleter->currentCompletion().isEmpty()) {
    // One word only: no list to choose from.
    FCompleter->popup()->hide();
    InsertCompletion(FCompleter->currentCompletion());
  }
}

void TTokenField::InsertCompletion(const QString& word) {
  const qsizetype start = CompletionStart();
  const qsizetype typed = cursorPosition() - start;
  QInputMethodEvent e;
  e.setCommitString(word, -typed, typed);
  QCoreApplication::sendEvent(this, &e);
}

void TTokenField::InsertToken(const QString& word) {
  const QString t = text();
  const qsizetype anchor = Anchor(), cursor = cursorPosition();
  const qsizetype from = std::min(anchor, cursor), to = std::max(anchor, cursor);
  const auto isBreak = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
  QString insert = word;
  if (from > 0 && !isBreak(t[from - 1])) insert.prepend(u' ');
  if (to < t.size() && !isBreak(t[to])) insert.append(u' ');
  if (to == t.size()) insert.append(u' ');
  if (from != to) setSelection(from, to - from);
  // The edit goes through the field's own input path, which keeps it undoable
  // and replaces the selection.
  QInputMethodEvent e;
  e.setCommitString(insert);
  QCoreApplication::sendEvent(this, &e);
}

void TTokenField::SelectToken(int index) {
  if (index < 0 || index >= static_cast<int>(FTokens.size())) return;
  const TToken& token = FTokens[static_cast<std::size_t>(index)];
  setSelection(token.Start, token.Length);
}

qsizetype TTokenField::Anchor() const {
  // The field gives input methods the anchor within 256 characters of the
  // cursor; farther, the selected text's length says where it is.
  const qsizetype cursor = cursorPosition();
  if (!hasSelectedText()) return cursor;
  const qsizetype start = std::max<qsizetype>(0, cursor - 256);
  const qsizetype anchor = start + inputMethodQuery(Qt::ImAnchorPosition).toLongLong();
  if (anchor > start && anchor < cursor + 256) return anchor;
  const qsizetype length = selectedText().size();
  return anchor <= start ? cursor - length : cursor + length;
}

// The frame as the field's style draws it, and the text's room inside it,
// as the field lays them out.
QStyleOptionFrame TTokenField::FrameOption() const {
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = contentsRect();
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  return option;
}

QRect TTokenField::TextArea() const {
  const QStyleOptionFrame option = FrameOption();
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return contents.adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

QColor TTokenField::ColourAt(qsizetype position) const {
  const int i = TokenAt(FTokens, position);
  if (i < 0 || position >= FTokens[static_cast<std::size_t>(i)].End()) return palette().color(QPalette::Text);
  const TToken& t = FTokens[static_cast<std::size_t>(i)];
  return TokenColour(FClassifier.Kind(QStringView(text()).mid(t.Start, t.Length)), palette());
}

void TTokenField::paintEvent(QPaintEvent* e) {
  if (!FPreedit.isEmpty()) {
    TInputField::paintEvent(e); // an input method composing: the field draws it plainly
    return;
  }
  const QString t = text();
  const qsizetype cursor = cursorPosition();
  const qsizetype anchor = Anchor();
  if (cursor != FLastCursor || anchor != FLastAnchor || !t.isSharedWith(FLastText)) {
    FCursorOn = true; // the field restarts its blink on every change
    FLastCursor = cursor;
    FLastAnchor = anchor;
    FLastText = t;
  }

  QPainter painter(this);
  const QStyleOptionFrame option = FrameOption();
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

  const QRect r = TextArea();
  painter.setClipRect(r);
  // The field draws the cursor at a whole pixel: its x anchors the stretch.
  const qreal cursorX = cursorRect().left() + 1;
  Stretch s;
  for (qsizetype reach = FirstReach;; reach *= 2) {
    LayOut(s, t, cursor - reach, cursor + reach, font());
    const bool left = s.From == 0 || s.X(cursor) - s.X(s.From) >= cursorX - r.left();
    const bool right = s.To == t.size() || s.X(s.To) - s.X(cursor) >= r.right() - cursorX;
    if (left && right) break;
  }
  const QFontMetrics metrics(font());
  const QPointF origin(cursorX - s.X(cursor), r.top() + (r.height() - metrics.height() + 1) / 2);

  QList<QTextLayout::FormatRange> formats;
  const auto add = [&](qsizetype from, qsizetype to, const QTextCharFormat& format) {
    from = std::max(from, s.From);
    to = std::min(to, s.To);
    if (from < to) formats.append({static_cast<int>(from - s.From), static_cast<int>(to - from), format});
  };
  const QPalette& p = palette();
  int first = std::max(0, TokenAt(FTokens, s.From));
  for (int i = first; i < static_cast<int>(FTokens.size()) && FTokens[static_cast<std::size_t>(i)].Start < s.To; ++i) {
    const TToken& token = FTokens[static_cast<std::size_t>(i)];
    QTextCharFormat format;
    format.setForeground(TokenColour(FClassifier.Kind(QStringView(t).mid(token.Start, token.Length)), p));
    if (i == FMarkedToken) format.setBackground(MarkBackground(p));
    if (i == FErrorToken) {
      format.setBackground(ErrorBackground(p));
      format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      format.setUnderlineColor(ErrorColour(p));
    }
    add(token.Start, token.End(), format);
  }
  if (anchor != cursor) {
    QTextCharFormat selected;
    selected.setBackground(p.brush(QPalette::Highlight));
    selected.setForeground(p.brush(QPalette::HighlightedText));
    add(std::min(anchor, cursor), std::max(anchor, cursor), selected);
  }
  painter.setPen(p.color(QPalette::Text));
  s.Layout.draw(&painter, origin, formats);
  if (hasFocus() && FCursorOn) {
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    s.Layout.drawCursor(&painter, origin, static_cast<int>(cursor - s.From), width);
  }
}

void TTokenField::timerEvent(QTimerEvent* e) {
  // The field's only timer is its cursor's blink.
  FCursorOn = !FCursorOn;
  TInputField::timerEvent(e);
}

void TTokenField::focusInEvent(QFocusEvent* e) {
  FCursorOn = true;
  TInputField::focusInEvent(e);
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
  FPreedit = e->preeditString();
  TInputField::inputMethodEvent(e);
}

bool TTokenField::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Ctrl+Space completes here, whatever shortcut the window has.
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
      e->accept();
      return true;
    }
  }
  return TInputField::event(e);
}

} // namespace atelier
