/*
 * Draws a push button's caption on two lines when it is wider than the style's contents rectangle,
 * without changing text(). ShownLines chooses the lines from the current font and size, and
 * paintEvent asks it on every paint, leaving single-line cases to QPushButton.
 */
#include "widgets/WrapButton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

QStringList WrapButton::ShownLines() const {
    const QString caption = text();
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // A caption shorter than two characters, or one that already holds a line break, is never
    // split.
    if (caption.size() < 2 || caption.contains(QLatin1Char('\n')) ||
        QFontMetrics(font()).horizontalAdvance(caption) <= room.width())
        return {caption};
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    // Only the first blank splits: "a b c" gives "a" and "b c".
    if (blank > 0) return {caption.left(blank).trimmed(), caption.mid(blank + 1).trimmed()};
    // Five characters give a half of 3, so the first line takes three and the second two.
    const qsizetype half = (caption.size() + 1) / 2;
    return {caption.left(half), caption.mid(half)};
}

void WrapButton::paintEvent(QPaintEvent* event) {
    const QStringList lines = ShownLines();
    if (lines.size() < 2) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The bevel and focus frame without the caption, then the two lines centred within.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // isEnabled chooses the palette's disabled colours for a disabled button.
    style()->drawItemText(&p, room, Qt::AlignCenter, palette(), isEnabled(), lines.join(QLatin1Char('\n')),
                          QPalette::ButtonText);
}
