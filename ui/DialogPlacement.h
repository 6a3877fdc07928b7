// A dialog's placement kept in the settings store under
// "\software\Quenmoor\Tarnwex\Pos\" + its component name, and the widths
// of a list's columns before any were kept. Window's thread only.
#pragma once

#include <vector>

class QRect;
class QTreeView;
class QWidget;

namespace tw {

class TRegStore;
struct TPlacement;

// Moves and sizes the window as it was last closed; nothing when the store
// holds no usable placement for it.
void RestoreDialogPlacement(QWidget& window, TRegStore& store);
void SaveDialogPlacement(const QWidget& window, TRegStore& store);
// The ten stored values of a rectangle, maximized (show command 3) or not.
TPlacement PlacementOf(const QRect& r, bool maximized = false);
// Widens the first `columns` columns of `list` whose texts would not fit
// and narrows none; the view measures the rows in sight only, however many
// there are.
void WidenColumnsToContents(QTreeView& list, int columns);
// Narrows the `yielding` columns (down to `narrowest`) until the columns up
// to `lastColumn` fit the list's width, so that they show without scrolling.
void YieldWidthToFit(QTreeView& list, int lastColumn, const std::vector<int>& yielding, int narrowest);
// Narrows the first `columns` columns of `list` until together they are no
// wider than `width`: each gives up width in proportion to what it has
// beyond the width its caption needs, and only when the captions alone are
// wider does every column narrow in proportion to its width.
void FitColumnsToWidth(QTreeView& list, int columns, int width);

}  // namespace tw
