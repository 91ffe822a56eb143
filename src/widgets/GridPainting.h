// How DataGrid paints: its cells' texts laid out once, and its scroll bars drawn once while
// nothing on them changes. Used by DataGrid only.
#pragma once

#include <QStyledItemDelegate>

class QStyle;

namespace GridPainting {

// Paints a cell as the Fusion style's item painter does, pixel for pixel (background, pen,
// wrapping, elision, alignment, clip, focus frame), but lays its text out once where the style
// lays it out three times (its size, its elision, its drawing), and draws the shapes of that
// layout instead of shaping the text again; a text that must be elided is laid out once more.
// A cell with a check box or an icon, or under another style, is left to the style.
class CellPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The style of the grids' scroll bars while the program's style is Fusion without a style sheet;
// otherwise none (the bars keep the program's style).
QStyle* ScrollBarStyle();

}  // namespace GridPainting
