#include "InputField.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace atelier {
namespace {

// The sequences a key event can stand for: as typed, and without the Shift
// that some layouts need for the key ("Ctrl++" is Ctrl+Shift+= on many).
QList<QKeySequence> Sequences(const QKeyEvent* key) {
  const Qt::KeyboardModifiers m = key->modifiers() & ~Qt::KeypadModifier;
  const auto k = static_cast<Qt::Key>(key->key());
  QList<QKeySequence> sequences{QKeySequence(QKeyCombination(m, k))};
  if ((m & Qt::ShiftModifier) && !(k >= Qt::Key_A && k <= Qt::Key_Z))
    sequences.append(QKeySequence(QKeyCombination(m & ~Qt::ShiftModifier, k)));
  if (k == Qt::Key_Enter) sequences.append(QKeySequence(QKeyCombination(m, Qt::Key_Return)));
  return sequences;
}

// Whether Action, shown through Object, answers its keys from Field: the
// rules of Qt's shortcuts, with Field's window taken as the active one.
bool Reaches(const QAction* action, const QObject* object, const QWidget* field, int depth = 0) {
  if (const auto* menu = qobject_cast<const QMenu*>(object)) {
    // An item of a menu: it answers where the menu's own item does.
    const QAction* item = menu->menuAction();
    if (depth > 8 || !item->isEnabled()) return false;
    for (const QObject* o : item->associatedObjects())
      if (Reaches(action, o, field, depth + 1)) return true;
    return false;
  }
  const auto* w = qobject_cast<const QWidget*>(object);
  if (!w || !w->isVisible() || !w->isEnabled()) return false;
  switch (action->shortcutContext()) {
  case Qt::ApplicationShortcut:
    return true;
  case Qt::WidgetShortcut:
    return w == field;
  case Qt::WidgetWithChildrenShortcut:
    return w == field || w->isAncestorOf(field);
  case Qt::WindowShortcut:
    break;
  }
  const QWidget* window = w->window();
  if (const auto* dock = qobject_cast<const QDockWidget*>(window); dock && dock->isFloating() && dock->parentWidget())
    window = dock->parentWidget()->window(); // a floating panel keeps its window's keys
  return window == field->window();
}

} // namespace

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

QAction* TInputField::WindowAction(const QKeyEvent* key) const {
  const QList<QKeySequence> sequences = Sequences(key);
  for (QAction* a : window()->findChildren<QAction*>()) {
    if (!a->isEnabled()) continue;
    const QList<QKeySequence> shortcuts = a->shortcuts();
    if (std::none_of(sequences.begin(), sequences.end(), [&](const QKeySequence& s) { return shortcuts.contains(s); }))
      continue;
    const QList<QObject*> objects = a->associatedObjects();
    if (std::any_of(objects.begin(), objects.end(), [&](const QObject* o) { return Reaches(a, o, this); })) return a;
  }
  return nullptr;
}

QWidget* TInputField::MnemonicBuddy(const QKeyEvent* key) const {
  const QList<QKeySequence> sequences = Sequences(key);
  for (QLabel* label : window()->findChildren<QLabel*>()) {
    QWidget* buddy = label->buddy();
    if (buddy && label->isVisible() && buddy->isEnabled() && label->window() == window() &&
        sequences.contains(QKeySequence::mnemonic(label->text())))
      return buddy;
  }
  return nullptr;
}

bool TInputField::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Alt with a key (and without Control, which with Alt is AltGr on some
    // systems) is a mnemonic or a shortcut here, not a character; a key an
    // action of the window answers is the action's.
    const auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers m = key->modifiers();
    if (((m & Qt::AltModifier) && !(m & Qt::ControlModifier)) || WindowAction(key)) return QWidget::event(e);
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
  // A window's key that reaches the field itself: its window is not the
  // active one (keys go to the window under the pointer when no window
  // manager gives the focus), so Qt's shortcuts did not see it.
  if (QAction* action = WindowAction(e)) {
    action->trigger();
    e->accept();
    return;
  }
  const Qt::KeyboardModifiers m = e->modifiers();
  if ((m & Qt::AltModifier) && !(m & Qt::ControlModifier)) {
    if (QWidget* buddy = MnemonicBuddy(e)) {
      buddy->setFocus(Qt::ShortcutFocusReason);
      e->accept();
    } else {
      e->ignore(); // never a character
    }
    return;
  }
  TLineField::keyPressEvent(e);
}

} // namespace atelier
