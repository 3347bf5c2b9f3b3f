#include "InputField.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace atelier {

TInputField::TInputField(QWidget* parent) : TLineField(QString(), parent) {}

void TInputField::ReplaceText(const QString& text) {
  if (text == this->text()) return;
  selectAll();
  // Through the field's own input path, which replaces the selection and
  // keeps the edit undoable (setText forgets the undo history).
  QInputMethodEvent e;
  e.setCommitString(text);
  QCoreApplication::sendEvent(this, &e);
  if (text.isEmpty()) del();
}

void TInputField::InsertToken(const QString& word) {
  const QString t = text();
  const qsizetype anchor = selectionAnchor(), cursor = cursorPosition();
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

bool TInputField::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Alt with a key (and without Control, which with Alt is AltGr on some
    // systems) is a mnemonic or a shortcut here, not a character.
    const auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers m = key->modifiers();
    if ((m & Qt::AltModifier) && !(m & Qt::ControlModifier)) return QWidget::event(e);
  }
  const bool handled = TLineField::event(e);
  // Keys, the mouse, input methods and edits all pass through here; a change
  // made by a call shows at the repaint that follows it.
  if (const qsizetype position = cursorPosition(); position != FReported) {
    FReported = position;
    emit CursorMoved(position);
  }
  return handled;
}

void TInputField::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
    emit Submitted();
    e->accept();
    return;
  }
  TLineField::keyPressEvent(e);
}

} // namespace atelier
