// A single-line text field that stays quick with texts of millions of
// characters. Qt's QLineEdit lays out and shapes its whole text on every change
// and draws the whole line on every repaint (each cursor blink included), and
// a laid-out line holds at most 8,388,607 pixels, past which it shows the wrong
// part of the text. This field keeps the text whole but lays out only the
// slice around what is shown: editing, moving and painting cost in proportion
// to the field's width, not to the text's length.
#pragma once

#include <QBasicTimer>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QStyleOptionFrame;

class TLineField : public QWidget {
  Q_OBJECT

public:
  explicit TLineField(const QString& text = QString(), QWidget* parent = nullptr);
  ~TLineField() override;

  QString text() const { return Text; }
  void setText(const QString& text); // no undo history, cursor at the end

  qsizetype cursorPosition() const { return Cursor; }
  void setCursorPosition(qsizetype position);
  bool hasSelectedText() const { return Anchor != Cursor; }
  qsizetype selectionAnchor() const { return Anchor; } // the selection's other end (the cursor without one)
  QString selectedText() const;
  void setSelection(qsizetype start, qsizetype length);

  // A hint drawn in the placeholder colour while the field is empty.
  QString placeholderText() const { return Placeholder; }
  void setPlaceholderText(const QString& text);

  // Where the cursor is drawn, in the field's coordinates.
  QRect cursorRect() const;

  // The standard edit menu (undo, redo, cut, copy, paste, delete, select
  // all), in the application's language; the caller owns it.
  QMenu* createStandardContextMenu();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
  void selectAll();
  void deselect();
  void undo();
  void redo();
  void cut();
  void copy() const;
  void paste();
  void del(); // the selection, or the character after the cursor

signals:
  void textChanged(const QString& text);

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  // Formats of the shown characters [From, To), appended to Formats with
  // their starts counted from From; the selection is drawn over them. None
  // here.
  virtual void AddTextFormats(qsizetype From, qsizetype To, QList<QTextLayout::FormatRange>& Formats) const;

private:
  friend class TLineFieldAccessible; // assistive technologies read and edit the text as the keys do

  // A laid-out stretch of the text: characters [From, To) on one line.
  struct Slice {
    qsizetype From = 0;
    qsizetype To = 0;
    std::unique_ptr<QTextLayout> Layout;
    qreal X(qsizetype position) const; // x of a position inside, from the slice's start
  };

  // One change of the text, as undo needs it.
  struct Edit {
    qsizetype Position;
    QString Removed;
    QString Inserted;
    qsizetype CursorBefore;
    qsizetype AnchorBefore;
  };

  std::pair<qsizetype, qsizetype> Selection() const { return {std::min(Anchor, Cursor), std::max(Anchor, Cursor)}; }
  QStyleOptionFrame FrameOption() const;
  QRect TextRect() const;
  Slice Lay(qsizetype from, qsizetype to) const;
  Slice SliceFrom(qsizetype first, qreal width) const;
  Slice SliceBefore(qsizetype last, qreal width) const;
  const Slice& Shown() const;
  qreal ShownX(qsizetype position) const; // in the field's coordinates
  qsizetype PositionAt(qreal x) const;

  void Replace(qsizetype from, qsizetype to, const QString& with, bool typing);
  void Insert(const QString& text, bool typing);
  void MoveCursor(qsizetype position, bool select);
  void Changed(); // after any change of the cursor, selection or text
  void Signal();  // after a change of the text
  // Tells assistive technologies that Removed at Position became Inserted.
  void AnnounceEdit(qsizetype position, const QString& removed, const QString& inserted);
  void ScrollToCursor();
  void AnchorRight(qsizetype position);
  void RestartBlink();
  void CopyToSelectionClipboard() const;
  qsizetype NextCharacter(qsizetype position) const;
  qsizetype PreviousCharacter(qsizetype position) const;
  qsizetype NextWord(qsizetype position) const;
  qsizetype PreviousWord(qsizetype position) const;

  QString Text;
  QString Placeholder;
  QString Preedit; // an input method's composition, shown at the cursor
  qsizetype Cursor = 0;
  qsizetype Anchor = 0;

  // The view: character First begins FirstX pixels (<= 0) right of the text
  // rectangle's left edge.
  qsizetype First = 0;
  qreal FirstX = 0;
  mutable std::unique_ptr<Slice> ShownSlice; // laid out when first painted

  std::vector<Edit> Edits;
  std::size_t Done = 0;    // edits [0, Done) are applied, the rest can be redone
  bool TypingOpen = false; // the next typed character joins the last edit

  QBasicTimer Blink;
  bool CursorOn = true;
  bool Selecting = false; // a mouse drag in progress
  // The cursor and anchor assistive technologies were last told of.
  qsizetype AnnouncedCursor = -1;
  qsizetype AnnouncedAnchor = -1;
};
