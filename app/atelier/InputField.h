// An input of the Atelier: the calculator's single-line field, with Enter
// signalled, cursor moves signalled, and the window's keys left to the
// window: Alt combinations (the label mnemonics, the panels) and every key an
// action of the window answers here, even an editing key of the field
// (Ctrl+E, the end of the line on X11, exports the plot while it is shown).
#pragma once

#include "common/LineField.h"

class QAction;
class QKeyEvent;

namespace atelier {

class TInputField : public TLineField {
  Q_OBJECT

public:
  explicit TInputField(QWidget* parent = nullptr);

  // Replaces the whole text as typing would: it can be undone.
  void ReplaceText(const QString& text);
  // Inserts Text at the cursor (in place of the selection), as typing would:
  // it can be undone. Blanks are added where it would touch another token.
  void InsertToken(const QString& text);

signals:
  void Submitted();                     // Enter
  void CursorMoved(qsizetype position); // the cursor moved, by a key, the mouse or a change

protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  // The action of the window that Key reaches from this field, as Qt's
  // shortcuts would if the window were active; null for none.
  QAction* WindowAction(const QKeyEvent* key) const;
  // The label whose mnemonic Key is, with a buddy to go to; null for none.
  QWidget* MnemonicBuddy(const QKeyEvent* key) const;

  qsizetype FReported = -1; // the cursor position last signalled
};

} // namespace atelier
