// Places controls where the window was designed (at 96 dpi) and keeps them anchored when their
// parent changes size: a control anchored left and right stretches with its parent's width, one
// anchored right only keeps its distance to the right edge; the same holds for top and bottom.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace morvane {

enum Anchor { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };

class AnchorLayout {
 public:
  // Places `widget` at `design` inside a parent of `parent_design` size. Parents are placed
  // before their children so that apply() sees their new size first.
  void place(QWidget* widget, const QRect& design, int anchors, const QSize& parent_design);

  // Moves and sizes every placed control for the current size of its parent.
  void apply() const;

 private:
  struct Entry {
    QWidget* widget;
    QRect design;
    int anchors;
    QSize parent_design;
  };
  std::vector<Entry> entries_;
};

}  // namespace morvane
