// An input of the Atelier: the calculator's single-line field, with Enter
// signalled, cursor moves signalled, and Alt combinations left to the
// window's shortcuts (the label mnemonics, the panels).
#pragma once

#include "common/LineField.h"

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
  qsizetype FReported = -1; // the cursor position last signalled
};

} // namespace atelier
