/*
 * Lays widgets out from left to right and wraps them onto further lines. Arrange does the wrapping
 * for both heightForWidth, which only measures, and setGeometry, which also places, so the height
 * announced matches the placement. Empty items, such as hidden widgets, are left out of sizes and
 * lines alike. The layout owns its items until takeAt hands them over.
 */
#include "FlowLayout.h"

#include <QBoxLayout>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace trace {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

// Relies on takeAt giving null once the list is empty. Deleting a widget's item leaves the widget
// itself to its parent.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { FItems.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

int FlowLayout::Spacing() const {
  // A negative spacing() means none was set; the style of the parent widget then decides, or 6
  // pixels without a parent.
  if (spacing() >= 0) return spacing();
  const QWidget* parent = parentWidget();
  return parent ? parent->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, parent) : 6;
}

// The zero height does no harm: Arrange reads only the top, left and width of its rectangle.
int FlowLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item; as tall as one line (the height for a
  // given width is heightForWidth's).
  QSize size;
  for (const QLayoutItem* item : FItems)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // All on one line.
  int width = 0, height = 0;
  for (const QLayoutItem* item : FItems) {
    if (item->isEmpty()) continue;
    // The gap goes between items only: widths 50 and 30 with a gap of 6 give 86.
    width += (width > 0 ? Spacing() : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  // The base class records the rectangle, so that geometry() reports it.
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int FlowLayout::Arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = Spacing();
  int top = area.top();
  std::vector<QLayoutItem*> line;
  int lineWidth = 0, lineHeight = 0;
  // Each line's items centred on the line's height.
  const auto finish = [&] {
    if (apply) {
      int x = area.left();
      for (QLayoutItem* item : line) {
        // An item wider than the area is narrowed to it; its height is left unbounded.
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        item->setGeometry(QRect(QPoint(x, top + (lineHeight - size.height()) / 2), size));
        x += size.width() + gap;
      }
    }
    // An empty line takes no height, so a layout without visible items adds no stray gap.
    if (!line.empty()) top += lineHeight + gap;
    line.clear();
    lineWidth = lineHeight = 0;
  };
  for (QLayoutItem* item : FItems) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // In 100 pixels with a gap of 6, items of 50 and 40 take 96; a third of 30 would need 132 and
    // starts a new line. The first item of a line is accepted whatever its width, or a wide one
    // would never be placed.
    if (!line.empty() && lineWidth + gap + size.width() > area.width()) finish();
    lineWidth += (line.empty() ? 0 : gap) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.push_back(item);
  }
  // The last line has no following item to close it.
  finish();
  const QMargins m = contentsMargins();
  // Each line added a gap below itself, so the last one is taken off: two lines of 20 with a gap
  // of 6 advance top by 52 and give 46. Without lines the difference is negative, hence the floor
  // at 0.
  return std::max(0, top - gap - area.top()) + m.top() + m.bottom();
}

// The group has no parent yet; adding it to a layout installed on a widget gives it one. Zero
// margins keep its controls in line with ungrouped ones.
QWidget* NewGroup(std::initializer_list<QWidget*> widgets) {
  auto* group = new QWidget;
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) layout->addWidget(w);
  return group;
}

} // namespace trace
