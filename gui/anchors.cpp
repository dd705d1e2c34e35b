/*
 * Recomputes each control's rectangle from its design rectangle and its parent's growth. place()
 * records an entry and sets the design geometry; apply() then walks the entries in placing order.
 * Growth is measured from the design size, not the last size, so repeated calls do not add up.
 */
#include "gui/anchors.h"

#include <QWidget>

namespace morvane {

namespace {

// Start and length along one axis for a parent that grew by `growth`.
void anchor_axis(int start, int length, bool near, bool far, int growth, int& new_start,
                 int& new_length) {
  new_start = start;
  new_length = length;
  // Start 10, length 100, growth 50: both anchors give 10 and 150, far alone 60 and 100.
  if (near && far) {
    new_length = length + growth;
  } else if (far) {
    new_start = start + growth;
  }
}

}  // namespace

void AnchorLayout::place(QWidget* widget, const QRect& design, int anchors,
                         const QSize& parent_design) {
  entries_.push_back({widget, design, anchors, parent_design});
  widget->setGeometry(design);
}

void AnchorLayout::apply() const {
  for (const Entry& e : entries_) {
    const QSize parent = e.widget->parentWidget()->size();
    int x, width, y, height;
    anchor_axis(e.design.x(), e.design.width(), e.anchors & kAnchorLeft, e.anchors & kAnchorRight,
                parent.width() - e.parent_design.width(), x, width);
    anchor_axis(e.design.y(), e.design.height(), e.anchors & kAnchorTop, e.anchors & kAnchorBottom,
                parent.height() - e.parent_design.height(), y, height);
    e.widget->setGeometry(x, y, width, height);
  }
}

}  // namespace morvane
