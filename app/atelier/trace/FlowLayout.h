// Controls in a row that goes on to further lines when the panel is too
// narrow for it, so that a docked panel asks for little width.
#pragma once

#include <QLayout>
#include <QList>

namespace trace {

class FlowLayout : public QLayout {
public:
  explicit FlowLayout(QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(FItems.size()); }
  QLayoutItem* itemAt(int index) const override { return FItems.value(index); }
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

private:
  // Lays the items out within Rect (placing them when Apply); returns the
  // height taken.
  int Arrange(const QRect& rect, bool apply) const;
  int Spacing() const;

  QList<QLayoutItem*> FItems;
};

// Label and Field side by side, to stay together on one line of a FlowLayout.
QWidget* NewGroup(std::initializer_list<QWidget*> widgets);

} // namespace trace
