/*
 * Edits and draws a single line of text, laying out only the stretch near the view so that cost
 * follows the width shown and not the length of the text. Keys, mouse, input methods and assistive
 * technologies end in Replace, which records an undoable edit, or in MoveCursor and setSelection.
 * These call Changed, which scrolls to the cursor, restarts the blink, repaints and announces the
 * cursor. The view is First, the leftmost character, and FirstX, its offset in pixels. ShownSlice
 * caches the layout of that view, and ScrollToCursor drops it, so whatever alters text, font,
 * width or view must reach ScrollToCursor.
 */
#include "common/LineField.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Characters laid out beyond each end of what is shown, so that shaping sees
// the neighbours of the first and last characters drawn.
constexpr qsizetype ContextChars = 32;
// Characters laid out at first to find where a view ends; doubled until enough.
constexpr qsizetype FirstStretch = 256;
// Room kept between the frame's contents and the text, as in Qt's own fields.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// Characters around the cursor given to input methods as surrounding text.
constexpr qsizetype SurroundingChars = 256;

enum class CharClass { Blank, Word, Other };

// Word moves and double clicks treat a run of one class as a unit. The point and underscore count
// as letters, so "3.14" and "x_1" are one word each, while "2+3" is three runs. Surrogates are
// words so that the two halves of a pair fall in the same run.
CharClass ClassOf(QChar c) {
  if (c.isSpace()) return CharClass::Blank;
  if (c.isLetterOrNumber() || c.isMark() || c == u'_' || c == u'.' || c.isSurrogate()) return CharClass::Word;
  return CharClass::Other;
}

// Standard keys this field handles itself, so that no shortcut takes them.
constexpr QKeySequence::StandardKey OwnKeys[] = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::SelectAll,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Cut,
    QKeySequence::Delete,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
};

// True for a key press that inserts its text. Return, Tab and Escape carry control characters,
// which are not printable, so they fall through to the parent widget. A character outside the
// basic plane starts with a surrogate, which is not printable by itself and has to be let in
// explicitly.
bool IsTyping(const QKeyEvent* e) {
  const QString text = e->text();
  if (text.isEmpty()) return false;
  const QChar c = text.front();
  if (!c.isPrint() && !c.isSurrogate()) return false;
  // Control alone makes a command; Control with Alt is AltGr on some systems.
  const Qt::KeyboardModifiers m = e->modifiers();
  return !(m & Qt::ControlModifier) || (m & Qt::AltModifier);
}

QAccessibleInterface* AccessibleLineField(const QString& className, QObject* object);

} // namespace

// What assistive technologies see: an editable text with the field's text as
// its value, its cursor and selection, and the characters where they are
// drawn; edits made through it are undone as typed ones are.
class TLineFieldAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
  explicit TLineFieldAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

  // The class has several bases at different addresses, and the result is a bare void*. Each
  // static_cast therefore has to pick the right base before the type is lost.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Field()->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
  }

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    // Both offsets are already 0 here, so a caller that asks for a selection that does not exist
    // reads an empty range.
    if (selectionIndex != 0 || !Field()->hasSelectedText()) return;
    const auto [from, to] = Field()->Selection();
    *startOffset = Offset(from);
    *endOffset = Offset(to);
  }
  int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
  // The field holds one selection at most, so adding one replaces the selection there was.
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) Field()->deselect();
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) Field()->setSelection(startOffset, endOffset - startOffset);
  }
  int cursorPosition() const override { return Offset(Field()->cursorPosition()); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
  QString text(int startOffset, int endOffset) const override {
    const auto [from, to] = Range(startOffset, endOffset);
    return Field()->Text.mid(from, to - from);
  }
  int characterCount() const override { return Offset(Field()->Text.size()); }
  // In screen coordinates; empty for a character out of view.
  QRect characterRect(int offset) const override {
    const TLineField* f = Field();
    if (offset < 0 || offset >= f->Text.size()) return QRect();
    const TLineField::Slice& s = f->Shown();
    // Shown() lays out only the view and some context. Slice::X would clamp an offset outside it
    // to an end of the slice and give a false position, hence the test first.
    if (offset < s.From || offset >= s.To) return QRect();
    const QRect r = f->TextRect();
    const qreal left = f->ShownX(offset), right = f->ShownX(f->NextCharacter(offset));
    // In right-to-left text the next character lies to the left, so the two edges are put in
    // order. QRect takes its last pixel as inside, hence the - 1: edges at 10.2 and 18.4 give
    // pixels 10 to 17, a width of 8.
    const QRect character(QPoint(qRound(std::min(left, right)), r.top()),
                          QPoint(qRound(std::max(left, right)) - 1, r.bottom()));
    // The context characters of the slice are laid out but lie outside the text rectangle, so they
    // count as out of view.
    if (!character.intersects(r)) return QRect();
    return QRect(f->mapToGlobal(character.topLeft()), character.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const TLineField* f = Field();
    const QPoint local = f->mapFromGlobal(point);
    if (!f->TextRect().contains(local)) return -1;
    return Offset(f->PositionAt(local.x()));
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    // The end comes first and the start second: the view moves as little as it can, so the start
    // is sure to be shown and the end stays in view when both fit. The cursor is left at the start
    // and a selection is lost.
    Field()->setCursorPosition(endIndex);
    Field()->setCursorPosition(startIndex);
  }
  // The whole text is reported as one run without attributes.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
  }

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    const auto [from, to] = Range(startOffset, endOffset);
    // With typing false, each edit made this way is an undo step of its own and does not join what
    // the user was typing.
    Field()->Replace(from, to, text, false);
  }

private:
  TLineField* Field() const { return static_cast<TLineField*>(widget()); }
  // The accessibility interface counts in int while the text counts in qsizetype; larger positions
  // stop at INT_MAX instead of wrapping to negative ones.
  static int Offset(qsizetype position) { return static_cast<int>(std::min<qsizetype>(position, INT_MAX)); }
  // Turns offsets from outside into a range that lies within the text and never runs backwards:
  // with 10 characters, (7, 3) gives 7 to 7 and (4, -1) gives 4 to 10.
  std::pair<qsizetype, qsizetype> Range(int startOffset, int endOffset) const {
    const qsizetype size = Field()->Text.size();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, size);
    // -1 stands for the end, as assistive technologies write it.
    const qsizetype to = endOffset < 0 ? size : std::clamp<qsizetype>(endOffset, from, size);
    return {from, to};
  }
};

namespace {

// Qt asks factories with the name of an object's class and then with those of its base classes, so
// widgets derived from TLineField get this interface too. Returning null leaves the object to
// other factories.
QAccessibleInterface* AccessibleLineField(const QString& className, QObject* object) {
  if (className == QLatin1StringView("TLineField") && object && object->isWidgetType())
    return new TLineFieldAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

} // namespace

qreal TLineField::Slice::X(qsizetype position) const {
  // Positions are those of the whole text, while the layout counts from From. A position outside
  // the slice gives the x of its nearer end, so callers for whom that matters compare with From
  // and To themselves.
  const qsizetype inside = std::clamp(position, From, To) - From;
  return Layout->lineAt(0).cursorToX(static_cast<int>(inside));
}

TLineField::TLineField(const QString& text, QWidget* parent) : QWidget(parent), Text(text) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_MacShowFocusRect);
  setBackgroundRole(QPalette::Base);
  setCursor(Qt::IBeamCursor);
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  Cursor = Anchor = Text.size();
  // A static local runs its initialiser once, so the first field built installs the factory and
  // later ones do not install it again. The comma only gives the variable a value.
  static const bool accessible = (QAccessible::installFactory(AccessibleLineField), true);
  Q_UNUSED(accessible);
}

TLineField::~TLineField() = default;

void TLineField::setText(const QString& text) {
  // An equal text leaves the cursor and the undo history alone and emits nothing, which also stops
  // two objects that set each other's text from looping.
  if (text == Text) return;
  const QString old = Text;
  Text = text;
  // The recorded edits hold positions in the old text and would corrupt the new one if undone, so
  // the history goes with it.
  Edits.clear();
  Done = 0;
  TypingOpen = false;
  Cursor = Anchor = Text.size();
  if (QAccessible::isActive()) AnnounceEdit(0, old, Text);
  Changed();
  Signal();
}

void TLineField::setCursorPosition(qsizetype position) {
  MoveCursor(std::clamp<qsizetype>(position, 0, Text.size()), false);
}

QString TLineField::selectedText() const {
  const auto [from, to] = Selection();
  return Text.mid(from, to - from);
}

// The anchor is put at start and the cursor at the other end, so a negative length leaves the
// cursor before the anchor. Both are clamped: in a text of 5 characters, start 2 and length 10
// select 2 to 5.
void TLineField::setSelection(qsizetype start, qsizetype length) {
  Anchor = std::clamp<qsizetype>(start, 0, Text.size());
  Cursor = std::clamp<qsizetype>(start + length, 0, Text.size());
  TypingOpen = false;
  Changed();
}

void TLineField::selectAll() { setSelection(0, Text.size()); }

void TLineField::deselect() { MoveCursor(Cursor, false); }

void TLineField::undo() {
  // Edits[0] to Edits[Done - 1] are applied to the text; those from Done on have been undone and
  // wait for redo. Undoing steps Done back first, redoing steps it forward after.
  if (Done == 0) return;
  const Edit& e = Edits[--Done];
  Text.replace(e.Position, e.Inserted.size(), e.Removed);
  // The cursor and anchor from before the edit come back, so undoing the replacement of a
  // selection selects the restored text again.
  Cursor = e.CursorBefore;
  Anchor = e.AnchorBefore;
  TypingOpen = false;
  if (QAccessible::isActive()) AnnounceEdit(e.Position, e.Inserted, e.Removed);
  Changed();
  Signal();
}

void TLineField::redo() {
  if (Done == Edits.size()) return;
  const Edit& e = Edits[Done++];
  Text.replace(e.Position, e.Removed.size(), e.Inserted);
  Cursor = Anchor = e.Position + e.Inserted.size();
  TypingOpen = false;
  if (QAccessible::isActive()) AnnounceEdit(e.Position, e.Removed, e.Inserted);
  Changed();
  Signal();
}

void TLineField::cut() {
  if (!hasSelectedText()) return;
  // The copy has to come first, since del() removes the selection it reads.
  copy();
  del();
}

void TLineField::copy() const {
  if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void TLineField::paste() {
  const QString text = QGuiApplication::clipboard()->text();
  // With an empty clipboard a selection is still replaced, by nothing, and so deleted; without a
  // selection there would be nothing to do.
  if (!text.isEmpty() || hasSelectedText()) Insert(text, false);
}

void TLineField::del() {
  if (hasSelectedText()) {
    Insert(QString(), false);
  } else if (Cursor < Text.size()) {
    Replace(Cursor, NextCharacter(Cursor), QString(), false);
  }
}

// The frame as the style draws a line edit's.
QStyleOptionFrame TLineField::FrameOption() const {
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = contentsRect();
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  return option;
}

// The room in which text is drawn, in widget coordinates. Scrolling, painting and hit tests all
// measure from this rectangle, so they agree on where a character is.
QRect TLineField::TextRect() const {
  const QStyleOptionFrame option = FrameOption();
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return contents.adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

// Lays out [from, to), widened so that no surrogate pair or combining sequence
// is cut. Characters that would break the line are drawn as blanks.
TLineField::Slice TLineField::Lay(qsizetype from, qsizetype to) const {
  const qsizetype size = Text.size();
  from = std::clamp<qsizetype>(from, 0, size);
  to = std::clamp<qsizetype>(to, from, size);
  while (from > 0 && from < size && (Text[from].isLowSurrogate() || Text[from].isMark())) --from;
  while (to < size && (Text[to].isLowSurrogate() || Text[to].isMark())) ++to;

  // The replacements below are one for one, so an index in the copy plus From is still a position
  // in Text. Only the copy changes: copying from the field gives the original characters.
  QString shown = Text.mid(from, to - from);
  for (QChar& c : shown) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == QChar::LineSeparator || u == QChar::ParagraphSeparator ||
        u == QChar::ObjectReplacementCharacter)
      c = u' ';
  }
  Slice slice;
  slice.From = from;
  slice.To = to;
  slice.Layout = std::make_unique<QTextLayout>(shown, font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  slice.Layout->setTextOption(option);
  slice.Layout->setCacheEnabled(true);
  // The text being composed by an input method is not in Text. It goes into the layout at the
  // cursor, if the cursor lies in this slice, and so takes up room when widths are measured.
  if (!Preedit.isEmpty() && Cursor >= from && Cursor <= to)
    slice.Layout->setPreeditArea(static_cast<int>(Cursor - from), Preedit);
  slice.Layout->beginLayout();
  slice.Layout->createLine();
  slice.Layout->endLayout();
  return slice;
}

// A slice holding at least Width pixels of text from First on (or the rest of
// the text), with some context on both sides.
TLineField::Slice TLineField::SliceFrom(qsizetype first, qreal width) const {
  // The stretch doubles until the text measured is wide enough, so narrow characters cost a few
  // more layouts and a long text is never laid out whole without need. With first at 1000 the
  // passes lay out 968 to 1288, then 968 to 1544.
  for (qsizetype stretch = FirstStretch;; stretch *= 2) {
    Slice slice = Lay(first - ContextChars, first + stretch + ContextChars);
    // The context at the end is left out of the measure: its last characters may be shaped
    // differently for lack of neighbours, so the view must not depend on them.
    const qsizetype end = std::max(first, slice.To - ContextChars);
    if (slice.To == Text.size() || slice.X(end) - slice.X(first) >= width) return slice;
  }
}

// A slice holding at least Width pixels of text before Last (or all of the
// text before it), with some context on both sides.
TLineField::Slice TLineField::SliceBefore(qsizetype last, qreal width) const {
  // The mirror of SliceFrom. With last at 1000 the first pass lays out 712 to 1032 and measures
  // from 744 to 1000, leaving the context on the left out.
  for (qsizetype stretch = FirstStretch;; stretch *= 2) {
    Slice slice = Lay(last - stretch - ContextChars, last + ContextChars);
    const qsizetype start = std::min(last, slice.From + ContextChars);
    if (slice.From == 0 || slice.X(last) - slice.X(start) >= width) return slice;
  }
}

const TLineField::Slice& TLineField::Shown() const {
  // FirstX is zero or negative when the first character is partly hidden, so subtracting it asks
  // for the hidden pixels as well. The reference returned holds until ScrollToCursor next drops
  // the slice.
  if (!ShownSlice) ShownSlice = std::make_unique<Slice>(SliceFrom(First, TextRect().width() - FirstX + 1));
  return *ShownSlice;
}

qreal TLineField::ShownX(qsizetype position) const {
  const Slice& s = Shown();
  // First is drawn at FirstX from the left edge, and other positions follow by their distance from
  // it in the layout. With the edge at 4, FirstX at -3, X(First) at 200 and X(position) at 250,
  // the result is 51.
  return TextRect().left() + FirstX + s.X(position) - s.X(First);
}

qsizetype TLineField::PositionAt(qreal x) const {
  const Slice& s = Shown();
  // The inverse of ShownX: 51 less (4 - 3 - 200) gives 250 in the layout. A point beyond the edge
  // of the view can fall on a context character, which is how dragging past an edge scrolls.
  const qreal inside = x - (TextRect().left() + FirstX - s.X(First));
  return s.From + s.Layout->lineAt(0).xToCursor(inside, QTextLine::CursorBetweenCharacters);
}

QRect TLineField::cursorRect() const {
  const QRect r = TextRect();
  const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  const int x = static_cast<int>(std::floor(ShownX(Cursor)));
  // One pixel wider than the cursor on each side, so that a repaint of this rectangle alone covers
  // a cursor drawn at a fraction of a pixel.
  return QRect(x - 1, r.top(), width + 2, r.height());
}

// Replaces [from, to) and records the edit; callers pass a range already within the text. Typing
// is merged into one undo step: "a" at 0 records an insertion at 0, then "b" at 1 falls where that
// one ends (0 + 1) and extends it to "ab". A cursor move, an undo or any other edit clears
// TypingOpen and ends the run.
void TLineField::Replace(qsizetype from, qsizetype to, const QString& with, bool typing) {
  if (from == to && with.isEmpty()) return;
  const bool joins = typing && TypingOpen && Done == Edits.size() && Done > 0 && from == to &&
                     Edits.back().Position + Edits.back().Inserted.size() == from;
  if (joins) {
    Edits.back().Inserted += with;
  } else {
    // A new edit discards the undone ones, whose positions no longer fit the text. With three
    // edits and one undone, Done is 2 and the third is dropped.
    Edits.resize(Done);
    Edits.push_back({from, Text.mid(from, to - from), with, Cursor, Anchor});
    Done = Edits.size();
  }
  TypingOpen = typing;
  // Taken before the text changes, and only when someone listens, since the removed part may be
  // long.
  const QString removed = QAccessible::isActive() ? Text.mid(from, to - from) : QString();
  Text.replace(from, to - from, with);
  Cursor = Anchor = from + with.size();
  if (QAccessible::isActive()) AnnounceEdit(from, removed, with);
  Changed();
  Signal();
}

void TLineField::Insert(const QString& text, bool typing) {
  const auto [from, to] = Selection();
  Replace(from, to, text, typing);
}

// Sets the cursor without clamping, so callers pass a position within the text. With select the
// anchor stays where it is, and the selection is what lies between the two, in either order.
void TLineField::MoveCursor(qsizetype position, bool select) {
  Cursor = position;
  if (!select) Anchor = position;
  TypingOpen = false;
  Changed();
}

// Called last in every change of the text, after Changed, so that slots connected to textChanged
// find the cursor, view and history already settled and may edit the field again.
void TLineField::Signal() {
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, Text);
    QAccessible::updateAccessibility(&event);
  }
  emit textChanged(Text);
}

void TLineField::Changed() {
  ScrollToCursor();
  RestartBlink();
  update();
  // Many calls change only the view or the composed text; comparing with the last announced
  // positions keeps a screen reader from repeating itself.
  if (QAccessible::isActive() && (Cursor != AnnouncedCursor || Anchor != AnnouncedAnchor)) {
    if (Anchor != Cursor || AnnouncedAnchor != AnnouncedCursor) { // a selection made, changed or gone
      const auto [from, to] = Selection();
      QAccessibleTextSelectionEvent selection(this, static_cast<int>(from), static_cast<int>(to));
      selection.setCursorPosition(static_cast<int>(Cursor));
      QAccessible::updateAccessibility(&selection);
    }
    QAccessibleTextCursorEvent cursor(this, static_cast<int>(Cursor));
    QAccessible::updateAccessibility(&cursor);
    AnnouncedCursor = Cursor;
    AnnouncedAnchor = Anchor;
  }
}

void TLineField::AnnounceEdit(qsizetype position, const QString& removed, const QString& inserted) {
  QAccessibleTextUpdateEvent event(this, static_cast<int>(position), removed, inserted);
  QAccessible::updateAccessibility(&event);
}

// Keeps the cursor inside the text rectangle, moving the view as little as
// possible; never leaves blank room right of the text while some of it is
// hidden on the left. Costs what laying out one view's width of text costs.
void TLineField::ScrollToCursor() {
  const qreal width = TextRect().width();
  First = std::min(First, Text.size());
  // The cursor is left of the view, or on a first character that is partly cut off: it becomes the
  // left edge, shown whole.
  if (Cursor < First || (Cursor == First && FirstX < 0)) {
    First = Cursor;
    FirstX = 0;
  } else {
    const Slice s = SliceFrom(First, width - FirstX);
    // X clamps to the slice, so a cursor beyond it would seem to stand at its end; the first test
    // catches that. The limit is width - 1, the same as in AnchorRight, which leaves a pixel for
    // the cursor.
    if (Cursor > s.To || FirstX + s.X(Cursor) - s.X(First) > width - 1) AnchorRight(Cursor);
  }
  // Something is hidden on the left. If the end of the text now falls short of the right edge, as
  // after a deletion or a widening of the field, the view slides back to put the end there.
  if (First > 0 || FirstX < 0) {
    const Slice s = SliceFrom(First, width - FirstX);
    if (s.To == Text.size() && FirstX + s.X(Text.size()) - s.X(First) < width - 1) AnchorRight(Text.size());
  }
  // Text, font, width or view may have changed since the slice was laid out; the next call of
  // Shown() makes a new one.
  ShownSlice.reset();
}

// Moves the view so that Position sits at the right edge of the text
// rectangle, or shows the text from its start if all before Position fits.
void TLineField::AnchorRight(qsizetype position) {
  const qreal room = TextRect().width() - 1;
  const Slice s = SliceBefore(position, room);
  const qreal right = s.X(position);
  const QTextLayout& layout = *s.Layout;
  // Steps back over the layout's own cursor positions, so the view never starts inside a cluster.
  // With room 99 and a character starting 102 pixels before Position, First becomes that character
  // and FirstX is 99 - 102 = -3: three of its pixels are cut off and Position lands exactly on 99.
  for (qsizetype i = position; i > s.From;) {
    const qsizetype previous = s.From + layout.previousCursorPosition(static_cast<int>(i - s.From));
    if (previous >= i) break;
    if (right - s.X(previous) >= room) {
      First = previous;
      FirstX = room - (right - s.X(previous));
      return;
    }
    i = previous;
  }
  // The walk reached the start of the slice without filling the room, so all the text before
  // Position fits.
  First = 0;
  FirstX = 0;
}

void TLineField::RestartBlink() {
  // The cursor shows at once after a move or an edit, and the blink starts afresh from there. A
  // flash time of 1000 ms toggles it every 500; below 2 it stays on without a timer.
  CursorOn = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash >= 2)
    Blink.start(flash / 2, this);
  else
    Blink.stop();
}

void TLineField::CopyToSelectionClipboard() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hasSelectedText() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
}

// Steps over a whole character as the reader sees it: from 0 in "e" followed by a combining
// accent, the result is 2. PreviousCharacter is its mirror, and both stop at the ends of the text.
qsizetype TLineField::NextCharacter(qsizetype position) const {
  const qsizetype size = Text.size();
  if (position >= size) return size;
  ++position;
  while (position < size && (Text[position].isLowSurrogate() || Text[position].isMark())) ++position;
  return position;
}

qsizetype TLineField::PreviousCharacter(qsizetype position) const {
  if (position <= 0) return 0;
  --position;
  while (position > 0 && (Text[position].isLowSurrogate() || Text[position].isMark())) --position;
  return position;
}

// Ctrl+Right: past the rest of this word (or run of signs), then past blanks.
qsizetype TLineField::NextWord(qsizetype position) const {
  const qsizetype size = Text.size();
  if (position >= size) return size;
  // In "12.5 dup", from 0 the run ends at 4 and the blank takes the result to 5. From a blank the
  // first loop is skipped and only blanks are passed.
  const CharClass here = ClassOf(Text[position]);
  if (here != CharClass::Blank)
    while (position < size && ClassOf(Text[position]) == here) ++position;
  while (position < size && ClassOf(Text[position]) == CharClass::Blank) ++position;
  return position;
}

// Ctrl+Left: back over blanks, then to the start of the word before them.
qsizetype TLineField::PreviousWord(qsizetype position) const {
  while (position > 0 && ClassOf(Text[position - 1]) == CharClass::Blank) --position;
  if (position == 0) return 0;
  // In "12.5 dup", from 8 the result is 5, and from 5 it is 0, the blank being passed first. The
  // class is read after the blanks, so the run is that of the word before them.
  const CharClass there = ClassOf(Text[position - 1]);
  while (position > 0 && ClassOf(Text[position - 1]) == there) --position;
  return position;
}

// The caller owns the menu and has to delete it; otherwise it lives as long as the field, its
// parent. What is enabled is settled now and does not follow later changes.
QMenu* TLineField::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("qt_edit_menu"));
  const bool shortcuts = QGuiApplication::styleHints()->showShortcutsInContextMenus();
  const auto add = [&](const char* name, const char* label, QKeySequence::StandardKey key, bool enabled, auto slot) {
    // The labels are looked up in the context of Qt's own line edit, so Qt's translations serve
    // here too.
    QString text = QCoreApplication::translate("QLineEdit", label);
    if (shortcuts && key != QKeySequence::UnknownKey) {
      const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
      // QMenu shows what follows a tab in the shortcut column without registering a shortcut, so
      // the keys still come to keyPressEvent.
      if (!keys.isEmpty()) text += u'\t' + keys;
    }
    QAction* action = menu->addAction(text, this, slot);
    action->setObjectName(QLatin1StringView(name));
    action->setEnabled(enabled);
  };
  const bool selection = hasSelectedText();
  add("edit-undo", "&Undo", QKeySequence::Undo, Done > 0, &TLineField::undo);
  add("edit-redo", "&Redo", QKeySequence::Redo, Done < Edits.size(), &TLineField::redo);
  menu->addSeparator();
  add("edit-cut", "Cu&t", QKeySequence::Cut, selection, &TLineField::cut);
  add("edit-copy", "&Copy", QKeySequence::Copy, selection, &TLineField::copy);
  add("edit-paste", "&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), &TLineField::paste);
  add("edit-delete", "Delete", QKeySequence::UnknownKey, selection, &TLineField::del);
  menu->addSeparator();
  add("select-all", "Select All", QKeySequence::SelectAll,
      !Text.isEmpty() && Selection() != std::pair<qsizetype, qsizetype>(0, Text.size()), &TLineField::selectAll);
  return menu;
}

QSize TLineField::sizeHint() const {
  ensurePolished();
  const QFontMetrics metrics(font());
  QStyleOptionFrame option;
  option.initFrom(this);
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  // Room for 17 letters x and a height of at least 14 pixels before margins: with a font 12 high
  // whose x is 8 wide, the contents are 140 by 16, to which the style adds its frame.
  const int h = std::max(metrics.height(), 14) + 2 * VerticalMargin;
  const int w = metrics.horizontalAdvance(u'x') * 17 + 2 * HorizontalMargin;
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize TLineField::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics metrics(font());
  QStyleOptionFrame option;
  option.initFrom(this);
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  const int h = metrics.height() + 2 * VerticalMargin;
  const int w = metrics.maxWidth() + 2 * HorizontalMargin;
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QVariant TLineField::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Input methods see a window of text around the cursor, and positions count from its start. With
  // the cursor at 1000 the window is 744 to 1256 and the cursor is at 256; an anchor at 100 is
  // reported at 0, the edge of the window.
  const qsizetype start = std::max<qsizetype>(0, Cursor - SurroundingChars);
  switch (query) {
  case Qt::ImEnabled:
    return true;
  case Qt::ImCursorRectangle:
  case Qt::ImAnchorRectangle:
    return cursorRect();
  case Qt::ImFont:
    return font();
  case Qt::ImCursorPosition:
    return static_cast<int>(Cursor - start);
  case Qt::ImAnchorPosition:
    return static_cast<int>(std::clamp<qsizetype>(Anchor, start, Cursor + SurroundingChars) - start);
  case Qt::ImSurroundingText:
    return Text.mid(start, Cursor + SurroundingChars - start);
  case Qt::ImCurrentSelection:
    return selectedText();
  default:
    return QWidget::inputMethodQuery(query);
  }
}

bool TLineField::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(e);
    const bool own = std::any_of(std::begin(OwnKeys), std::end(OwnKeys),
                                 [key](QKeySequence::StandardKey k) { return key->matches(k); });
    // Accepting a ShortcutOverride makes Qt deliver the key as a normal press instead of firing a
    // shortcut bound to it. Backspace is named because its text is a control character, which
    // IsTyping refuses.
    if (own || IsTyping(key) || key->key() == Qt::Key_Backspace) {
      e->accept();
      return true;
    }
  }
  return QWidget::event(e);
}

// Adds nothing here. paintEvent passes the bounds of the shown slice and gives the list to that
// slice's layout, so the start of a range counts from the first argument and not from the start of
// the text.
void TLineField::AddTextFormats(qsizetype, qsizetype, QList<QTextLayout::FormatRange>&) const {}

void TLineField::setPlaceholderText(const QString& text) {
  if (text == Placeholder) return;
  Placeholder = text;
  if (Text.isEmpty()) update();
}

void TLineField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QStyleOptionFrame option = FrameOption();
  // The panel is drawn before the clip is set, since it reaches outside the text rectangle.
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

  const QRect r = TextRect();
  painter.setClipRect(r);
  const Slice& s = Shown();
  const QFontMetrics metrics(font());
  // Places the layout so that First falls at FirstX from the left edge; the context before it
  // lands further left and is clipped away.
  const QPointF origin(r.left() + FirstX - s.X(First), r.top() + (r.height() - metrics.height() + 1) / 2);

  QList<QTextLayout::FormatRange> formats;
  AddTextFormats(s.From, s.To, formats);
  const auto [from, to] = Selection();
  // The selection can be far longer than the slice; only their overlap is given to the layout, in
  // its own positions.
  const qsizetype shownFrom = std::max(from, s.From), shownTo = std::min(to, s.To);
  if (shownFrom < shownTo) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(shownFrom - s.From);
    range.length = static_cast<int>(shownTo - shownFrom);
    range.format.setBackground(palette().brush(QPalette::Highlight));
    range.format.setForeground(palette().brush(QPalette::HighlightedText));
    formats.append(range);
  }
  if (Text.isEmpty() && Preedit.isEmpty() && !Placeholder.isEmpty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(Placeholder,
                                        layoutDirection() == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight,
                                        r.width()));
  }
  painter.setPen(palette().color(QPalette::Text));
  s.Layout->draw(&painter, origin, formats);
  if (hasFocus() && CursorOn) {
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    s.Layout->drawCursor(&painter, origin, static_cast<int>(std::clamp(Cursor, s.From, s.To) - s.From), width);
  }
}

void TLineField::keyPressEvent(QKeyEvent* e) {
  const qsizetype size = Text.size();
  const auto [from, to] = Selection();
  const bool selection = from != to;
  if (e->matches(QKeySequence::Undo)) {
    undo();
  } else if (e->matches(QKeySequence::Redo)) {
    redo();
  } else if (e->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (e->matches(QKeySequence::Copy)) {
    copy();
  } else if (e->matches(QKeySequence::Paste)) {
    paste();
  } else if (e->matches(QKeySequence::Cut)) {
    cut();
  } else if (e->matches(QKeySequence::Delete)) {
    del();
  } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
    selection ? del() : Replace(PreviousWord(Cursor), Cursor, QString(), false);
  } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
    selection ? del() : Replace(Cursor, NextWord(Cursor), QString(), false);
  } else if (e->matches(QKeySequence::MoveToNextChar)) {
    // A plain arrow with a selection only collapses it to the side of the arrow: with 3 to 7
    // selected, Right goes to 7 and Left to 3.
    MoveCursor(selection ? to : NextCharacter(Cursor), false);
  } else if (e->matches(QKeySequence::MoveToPreviousChar)) {
    MoveCursor(selection ? from : PreviousCharacter(Cursor), false);
  } else if (e->matches(QKeySequence::SelectNextChar)) {
    MoveCursor(NextCharacter(Cursor), true);
  } else if (e->matches(QKeySequence::SelectPreviousChar)) {
    MoveCursor(PreviousCharacter(Cursor), true);
  } else if (e->matches(QKeySequence::MoveToNextWord)) {
    MoveCursor(NextWord(Cursor), false);
  } else if (e->matches(QKeySequence::MoveToPreviousWord)) {
    MoveCursor(PreviousWord(Cursor), false);
  } else if (e->matches(QKeySequence::SelectNextWord)) {
    MoveCursor(NextWord(Cursor), true);
  } else if (e->matches(QKeySequence::SelectPreviousWord)) {
    MoveCursor(PreviousWord(Cursor), true);
  } else if (e->matches(QKeySequence::MoveToStartOfLine) || e->matches(QKeySequence::MoveToStartOfBlock) ||
             e->matches(QKeySequence::MoveToStartOfDocument)) {
    MoveCursor(0, false);
  } else if (e->matches(QKeySequence::MoveToEndOfLine) || e->matches(QKeySequence::MoveToEndOfBlock) ||
             e->matches(QKeySequence::MoveToEndOfDocument)) {
    MoveCursor(size, false);
  } else if (e->matches(QKeySequence::SelectStartOfLine) || e->matches(QKeySequence::SelectStartOfBlock) ||
             e->matches(QKeySequence::SelectStartOfDocument)) {
    MoveCursor(0, true);
  } else if (e->matches(QKeySequence::SelectEndOfLine) || e->matches(QKeySequence::SelectEndOfBlock) ||
             e->matches(QKeySequence::SelectEndOfDocument)) {
    MoveCursor(size, true);
  } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
    if (selection) {
      del();
    } else if (Cursor > 0) {
      // One character back: a combining mark alone, a surrogate pair whole.
      qsizetype previous = Cursor - 1;
      if (previous > 0 && Text[previous].isLowSurrogate() && Text[previous - 1].isHighSurrogate()) --previous;
      Replace(previous, Cursor, QString(), false);
    }
  } else if (IsTyping(e)) {
    // Tested after the commands. This is the one edit passed as typing, so only typed characters
    // share an undo step.
    Insert(e->text(), true);
  } else {
    // A key not used here goes on to the parent widget, so that Return or Escape can still act on
    // a dialog.
    e->ignore();
    return;
  }
  e->accept();
}

void TLineField::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  // The input method may replace text around the cursor, counted from it: at 10, a start of -3 and
  // a length of 3 replace 7 to 10. Otherwise the committed text takes the place of the selection.
  if (e->replacementLength() > 0 || e->replacementStart() != 0) {
    const qsizetype from = std::clamp<qsizetype>(Cursor + e->replacementStart(), 0, Text.size());
    const qsizetype to = std::clamp<qsizetype>(from + e->replacementLength(), from, Text.size());
    Replace(from, to, commit, false);
  } else if (!commit.isEmpty()) {
    Insert(commit, false);
  }
  if (Preedit != e->preeditString()) {
    Preedit = e->preeditString();
    // Text is unchanged, so no textChanged goes out, but the composed text alters the layout and
    // may push the cursor out of view.
    Changed();
  }
  e->accept();
}

void TLineField::mousePressEvent(QMouseEvent* e) {
  const qsizetype position = PositionAt(e->position().x());
  if (e->button() == Qt::LeftButton) {
    MoveCursor(position, e->modifiers() & Qt::ShiftModifier);
    Selecting = true;
  } else if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    // Moving the cursor first drops the selection, so the middle button inserts where it is
    // pressed and does not overwrite what was selected.
    MoveCursor(position, false);
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!text.isEmpty()) Insert(text, false);
  } else {
    QWidget::mousePressEvent(e);
    return;
  }
  e->accept();
}

void TLineField::mouseMoveEvent(QMouseEvent* e) {
  if (Selecting && (e->buttons() & Qt::LeftButton)) MoveCursor(PositionAt(e->position().x()), true);
}

void TLineField::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && Selecting) {
    Selecting = false;
    // The selection clipboard is filled when the button is released and not at every move of the
    // drag.
    CopyToSelectionClipboard();
  }
}

void TLineField::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  qsizetype start = PositionAt(e->position().x()), end = start;
  if (end < Text.size()) {
    // The run extends both ways from the character after the position clicked, over its class: in
    // "2.5 dup" the whole of "2.5" is taken.
    const CharClass c = ClassOf(Text[end]);
    while (start > 0 && ClassOf(Text[start - 1]) == c) --start;
    while (end < Text.size() && ClassOf(Text[end]) == c) ++end;
  }
  setSelection(start, end - start);
  CopyToSelectionClipboard();
}

void TLineField::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  // The menu's parent is the field, so without this each opening would leave a menu behind.
  // popup() returns at once, hence no deletion here.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

void TLineField::focusInEvent(QFocusEvent* e) {
  const Qt::FocusReason reason = e->reason();
  // Arriving by keyboard selects the whole text, ready to be replaced. A click does not, since the
  // mouse press sets the cursor itself.
  if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) &&
      !hasSelectedText())
    selectAll();
  RestartBlink();
  update();
  QWidget::focusInEvent(e);
}

void TLineField::focusOutEvent(QFocusEvent* e) {
  const Qt::FocusReason reason = e->reason();
  // The selection survives a change of window or a popup: the context menu takes the focus as one,
  // and its Cut and Copy need the selection.
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Anchor = Cursor;
  Blink.stop();
  update();
  QWidget::focusOutEvent(e);
}

void TLineField::resizeEvent(QResizeEvent* e) {
  // The cached slice was laid out for the old width, and the cursor may now be out of view or
  // leave blank room at the right.
  ScrollToCursor();
  QWidget::resizeEvent(e);
}

void TLineField::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
    // Every width measured so far came from the old font or style, so FirstX and the cached slice
    // have to be worked out again.
    ScrollToCursor();
    update();
  }
  QWidget::changeEvent(e);
}

void TLineField::timerEvent(QTimerEvent* e) {
  // The widget may have other timers, whose events are passed on.
  if (e->timerId() != Blink.timerId()) {
    QWidget::timerEvent(e);
    return;
  }
  CursorOn = !CursorOn;
  // Only the cursor's rectangle is repainted, and the cached layout serves again, so blinking
  // costs no new layout.
  update(cursorRect());
}
