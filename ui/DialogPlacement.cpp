#include "ui/DialogPlacement.h"

#include <algorithm>

#include <QTreeView>
#include <QWidget>

#include "base/RegUtils.h"
#include "state/Settings.h"
#include "ui/Text.h"

namespace tw {
namespace {

std::string PlacementKey(const QWidget& window) { return RegKey("Pos\\" + S(window.objectName())); }

}  // namespace

void RestoreDialogPlacement(QWidget& window, TRegStore& store) {
  TPlacement p;
  if (!store.ReadPlacement(PlacementKey(window), p)) return;
  const int width = p.NormPosRight - p.NormPosLeft;
  const int height = p.NormPosBottom - p.NormPosTop;
  if (width > 0 && height > 0) window.setGeometry(p.NormPosLeft, p.NormPosTop, width, height);
}

TPlacement PlacementOf(const QRect& r, bool maximized) {
  TPlacement p;
  p.ShowCmd = maximized ? 3 : 1;
  p.MinPosX = p.MinPosY = p.MaxPosX = p.MaxPosY = -1;
  p.NormPosLeft = r.left();
  p.NormPosTop = r.top();
  p.NormPosRight = r.left() + r.width();
  p.NormPosBottom = r.top() + r.height();
  return p;
}

void SaveDialogPlacement(const QWidget& window, TRegStore& store) {
  store.WritePlacement(PlacementKey(window), PlacementOf(window.geometry()));
}

void WidenColumnsToContents(QTreeView& list, int columns) {
  for (int c = 0; c < columns; ++c) {
    const int kept = list.columnWidth(c);
    list.resizeColumnToContents(c);
    if (list.columnWidth(c) < kept) list.setColumnWidth(c, kept);
  }
}

void YieldWidthToFit(QTreeView& list, int lastColumn, const std::vector<int>& yielding, int narrowest) {
  int used = 0;
  for (int c = 0; c <= lastColumn; ++c) used += list.columnWidth(c);
  const int excess = used - list.viewport()->width();
  if (excess <= 0) return;
  int spare = 0;
  for (int c : yielding) spare += std::max(0, list.columnWidth(c) - narrowest);
  if (spare == 0) return;
  // Each yielding column gives up its share of the excess, by what it has
  // to spare; the last one takes the rounding.
  int left = std::min(excess, spare);
  const int cut = left;
  for (size_t i = 0; i < yielding.size(); ++i) {
    const int c = yielding[i];
    const int own = std::max(0, list.columnWidth(c) - narrowest);
    const int share = i + 1 == yielding.size() ? std::min(left, own) : cut * own / spare;
    list.setColumnWidth(c, list.columnWidth(c) - share);
    left -= share;
  }
}

}  // namespace tw
