/*
 * Stores and restores a dialog's geometry in the settings store, keyed by its object name under
 * Pos, and fits a tree view's columns to their contents or to a width. A placement keeps a normal
 * rectangle whose right and bottom are left plus width and top plus height, so both directions
 * subtract the same way.
 */
#include "ui/DialogPlacement.h"

#include <algorithm>

#include <QHeaderView>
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
  // With no stored record, or one of zero or negative size, the window is left as it is.
  if (!store.ReadPlacement(PlacementKey(window), p)) return;
  const int width = p.NormPosRight - p.NormPosLeft;
  const int height = p.NormPosBottom - p.NormPosTop;
  if (width > 0 && height > 0) window.setGeometry(p.NormPosLeft, p.NormPosTop, width, height);
}

TPlacement PlacementOf(const QRect& r, bool maximized) {
  TPlacement p;
  p.ShowCmd = maximized ? 3 : 1;
  // The minimized and maximized positions are not kept and are written as -1.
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
    // resizeColumnToContents may narrow a column, so the old width is put back; columns only grow.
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

void FitColumnsToWidth(QTreeView& list, int columns, int width) {
  if (columns <= 0 || width <= 0) return;
  std::vector<int> widths(static_cast<size_t>(columns)), floors(widths.size());
  int used = 0, spare = 0, floorsUsed = 0;
  for (int c = 0; c < columns; ++c) {
    const size_t i = static_cast<size_t>(c);
    widths[i] = list.columnWidth(c);
    // A column's floor is the smaller of its width and the header's size hint, so it never rises
    // above the current width.
    floors[i] = std::min(widths[i], list.header()->sectionSizeHint(c));
    used += widths[i];
    spare += widths[i] - floors[i];
    floorsUsed += floors[i];
  }
  int excess = used - width;
  if (excess <= 0) return;
  if (spare >= excess) {
    // Each column's share rounded up, so that the shares cover the excess;
    // the last columns give up what is left of it.
    for (size_t i = 0; i < widths.size() && excess > 0; ++i) {
      const int own = widths[i] - floors[i];
      // Rounding up: an excess of 10 with spare 30 takes ceil(10*20/30) = 7 from a column with 20
      // to spare, then ceil(3*10/10) = 3 from one with 10.
      const int share = std::min({excess, own, static_cast<int>((int64_t{excess} * own + spare - 1) / spare)});
      widths[i] -= share;
      excess -= share;
      spare -= own;
      if (spare <= 0) break;
    }
  } else {
    for (size_t i = 0; i < widths.size(); ++i)
      widths[i] = std::max(1, static_cast<int>(int64_t{floors[i]} * width / std::max(1, floorsUsed)));
  }
  for (int c = 0; c < columns; ++c) list.setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

}  // namespace tw
