#include "widgets/GridPainting.h"

#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextLayout>

namespace GridPainting {

namespace {

// The Fusion style itself, as Qt draws it (not a style sheet's or a proxy's over it).
bool PlainFusion(const QStyle* style) { return qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0; }

// A cell whose text takes the whole cell (as in a table), with nothing beside the text, drawn
// by the plain Fusion style (not a style sheet's or a proxy's).
bool ours(const QStyleOptionViewItem& opt, const QStyle* style) {
    using F = QStyleOptionViewItem;
    if (!PlainFusion(style)) return false;
    if (opt.features & (F::HasCheckIndicator | F::HasDecoration) || opt.state & QStyle::State_Editing) return false;
    if (!opt.showDecorationSelected || opt.decorationPosition != F::Left) return false;
    // A multi-length text is cut at its first variant that fits by the style's elision only.
    return !opt.text.contains(QChar(0x9c));
}

// Lays the text out in lines of the width; with a height, stops after the last line that
// leaves room for one more and says which it is (-1: all lines laid out).
void layOut(QTextLayout& layout, int width, int maxHeight = -1, int* lastVisible = nullptr) {
    if (lastVisible) *lastVisible = -1;
    qreal height = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (maxHeight > 0 && lastVisible && height + line.height() > maxHeight) {
            *lastVisible = layout.createLine().isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
}

// The text in the cell less the style's margins: the lines that show, the last one elided when
// the next does not fit or a line is too wide, placed as the style places them.
void drawText(QPainter* painter, const QStyleOptionViewItem& opt, const QStyle* style) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect rect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(opt.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                         : QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    // Kept after the layout: drawing what was laid out shapes the text again otherwise.
    layout.setCacheEnabled(true);
    int lastVisible = -1;
    layOut(layout, rect.width(), opt.displayAlignment & Qt::AlignVCenter ? rect.height() : -1, &lastVisible);
    const QRect placed =
        QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, layout.boundingRect().size().toSize(), rect);
    QPointF at(rect.x(), placed.top());
    QString shown;
    qreal height = 0;
    const int lines = layout.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        height += line.height();
        if (height + placed.top() <= rect.top()) {  // above the cell
            at.ry() += line.height();
            continue;
        }
        const bool tooWide = line.naturalTextWidth() > rect.width();
        bool lastShown = lastVisible == i;
        // Elided when less than half of the next line would show.
        if (!tooWide && i + 1 < lines &&
            static_cast<int>(height + layout.lineAt(i + 1).height() / 2) + placed.top() > rect.height() + rect.top())
            lastShown = true;
        QString text = layout.text().mid(line.textStart(), line.textLength());
        if (tooWide || lastShown) {
            if (lastShown) {
                if (text.endsWith(QChar::LineSeparator)) text.chop(1);
                text += QChar(0x2026);
            }
            shown += QFontMetrics(opt.font).elidedText(text, opt.textElideMode, rect.width());
            if (i < lines - 1 && !shown.endsWith(QChar::LineSeparator)) shown += QChar::LineSeparator;
        } else {
            shown += text;
        }
        if (height + placed.top() >= rect.bottom() || (lastVisible >= 0 && lastVisible == i)) break;
    }
    // Shown whole: the layout made is the one to draw.
    if (shown == opt.text) return layout.draw(painter, at);
    QTextLayout cut(shown, opt.font);
    cut.setTextOption(textOption);
    cut.setCacheEnabled(true);
    layOut(cut, rect.width());
    cut.draw(painter, at);
}

}  // namespace

void CellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!ours(opt, style)) return QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setClipRect(opt.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
        painter->setPen(
            opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        drawText(painter, opt, style);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

namespace {

// Keeps the Fusion style's drawing of a scroll bar and lays it down again while nothing it shows
// has changed (the next window with the same bar, a repaint). Qt's raster engine hands a fill of
// more than 95 spans (a cosmetic line gives one a pixel) to the shared thread pool in parts and
// waits for them: drawing a grid's bars costs a few times what the rest of a bar does. The bar is
// drawn whole into a transparent image; its first fill is its opaque groove over the whole bar,
// so the image laid down gives the pixels of drawing the bar in place.
class KeptScrollBars final : public QProxyStyle {
public:
    KeptScrollBars() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || !keepable(*bar, painter, widget))
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QString key = keyOf(*bar, ratio, widget);
        QPixmap drawn;
        if (!QPixmapCache::find(key, &drawn)) {
            QImage image(bar->rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHints(painter->renderHints());
            p.setFont(painter->font());
            p.setPen(painter->pen());
            p.setBrush(painter->brush());
            p.translate(-bar->rect.topLeft());
            QProxyStyle::drawComplexControl(control, option, &p, widget);
            p.end();
            drawn = QPixmap::fromImage(std::move(image));
            QPixmapCache::insert(key, drawn);
        }
        painter->drawPixmap(bar->rect.topLeft(), drawn);
    }

private:
    // A bar with an opaque groove that is not a fading one, drawn whole pixels to whole pixels
    // with nothing in the painter that the image would change.
    bool keepable(const QStyleOptionSlider& bar, const QPainter* painter, const QWidget* widget) const {
        if (bar.rect.isEmpty() || bar.palette.button().color().alpha() != 255 ||
            styleHint(SH_ScrollBar_Transient, &bar, widget))
            return false;
        const qreal ratio = painter->device()->devicePixelRatioF();
        return ratio == std::floor(ratio) && painter->transform().type() <= QTransform::TxTranslate &&
               painter->opacity() == 1.0 && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    }

    // Everything the style's drawing of the bar reads: its size and range, the slider, the state
    // and the parts under the mouse or pressed, the colours, the background of its view, and the
    // screen's dots per inch (in the font metrics) by which the style sizes arrows and buttons.
    static QString keyOf(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) {
        const QWidget* view = widget && widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr;
        const QList<qint64> parts = {bar.rect.width(),
                                     bar.rect.height(),
                                     bar.orientation,
                                     bar.minimum,
                                     bar.maximum,
                                     bar.sliderPosition,
                                     bar.sliderValue,
                                     bar.pageStep,
                                     bar.singleStep,
                                     bar.upsideDown,
                                     bar.direction,
                                     static_cast<qint64>(bar.state.toInt()),
                                     static_cast<qint64>(bar.subControls.toInt()),
                                     static_cast<qint64>(bar.activeSubControls.toInt()),
                                     static_cast<qint64>(bar.palette.cacheKey()),
                                     view ? static_cast<qint64>(view->palette().color(QPalette::Base).rgba()) : -1,
                                     qRound(ratio * 100),
                                     qRound(bar.fontMetrics.fontDpi() * 100)};
        QString key = QStringLiteral("zorvik-scrollbar");
        for (const qint64 part : parts) key += QLatin1Char('-') + QString::number(part);
        return key;
    }
};

}  // namespace

QStyle* ScrollBarStyle() {
    if (!PlainFusion(QApplication::style()) || !qApp->styleSheet().isEmpty()) return nullptr;
    static QPointer<QStyle> style;
    if (!style) {
        style = new KeptScrollBars;
        style->setParent(qApp);  // kept as long as the application
    }
    return style;
}

}  // namespace GridPainting
