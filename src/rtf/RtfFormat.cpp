/*
 * Resolves the family, size, weight, slant and underline a character format shows in, each from
 * its own property when set and otherwise from the document's default font. setOffsetTwips stores
 * a run's offset in twips and derives Qt's percentage from it, and refreshOffset repeats that
 * through effectivePointSize once the size has changed.
 */
#include "rtf/RtfFormat.h"

#include <algorithm>

#include <QStringList>

namespace RtfFormat {

int offsetTwips(const QTextCharFormat& format) {
    return format.hasProperty(OffsetTwipsProperty) ? format.intProperty(OffsetTwipsProperty) : 0;
}

void setOffsetTwips(QTextCharFormat& format, int twips, qreal pointSize) {
    // The offsets an RTF file can carry; beyond them a value would not read back.
    twips = std::clamp(twips, -kMaxOffsetTwips, kMaxOffsetTwips);
    // Zero removes both properties rather than storing 0, so offsetTwips reads 0 and refreshOffset
    // leaves the run alone.
    if (twips == 0) {
        format.clearProperty(OffsetTwipsProperty);
        format.clearProperty(QTextFormat::TextBaselineOffset);
        return;
    }
    format.setProperty(OffsetTwipsProperty, twips);
    if (pointSize <= 0) pointSize = 12;
    // Qt's offset is a percentage of the font size: 60 twips at 12 points is 3 points, 0.25 of the
    // size, so 25.
    format.setBaselineOffset(twips / 20.0 / pointSize * 100.0);
}

void refreshOffset(QTextCharFormat& format, const QFont& defaultFont) {
    if (format.hasProperty(OffsetTwipsProperty))
        setOffsetTwips(format, offsetTwips(format), effectivePointSize(format, defaultFont));
}

QString effectiveFamily(const QTextCharFormat& format, const QFont& defaultFont) {
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
        if (!families.isEmpty()) return families.first();
    }
    return defaultFont.family();
}

qreal effectivePointSize(const QTextCharFormat& format, const QFont& defaultFont) {
    if (format.hasProperty(QTextFormat::FontPointSize)) return format.fontPointSize();
    const qreal size = defaultFont.pointSizeF();
    // A default font without a point size (a pixel-sized one) gives 12, the same fallback
    // setOffsetTwips uses.
    return size > 0 ? size : 12.0;
}

bool effectiveBold(const QTextCharFormat& format, const QFont& defaultFont) {
    const int weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : defaultFont.weight();
    // Weights from DemiBold up count as bold.
    return weight >= QFont::DemiBold;
}

bool effectiveItalic(const QTextCharFormat& format, const QFont& defaultFont) {
    return format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : defaultFont.italic();
}

bool effectiveUnderline(const QTextCharFormat& format, const QFont& defaultFont) {
    // An explicit underline style wins over the plain underline flag.
    if (format.hasProperty(QTextFormat::TextUnderlineStyle))
        return format.underlineStyle() != QTextCharFormat::NoUnderline;
    if (format.hasProperty(QTextFormat::FontUnderline)) return format.fontUnderline();
    return defaultFont.underline();
}

}  // namespace RtfFormat
