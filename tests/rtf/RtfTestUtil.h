// Helpers of the RTF tests: building documents run by run and describing what a document
// holds (text and the formatting each character shows in) in one comparable text.
#pragma once

#include "rtf/RtfFormat.h"

#include <QColor>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <optional>
#include <vector>

#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Writes each element quoted inside braces, so a failed list comparison shows { "a" "b" }, and an
// empty list shows { }.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (const QString& s : list) *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

namespace RtfTest {

// One run of text and the formatting it is given, built as Span(u"x"_qs).b().pt(12).
struct Span {
    QString text;
    QString family;   // empty: the document's default
    double size = 0;  // 0: the document's default
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Unset means the run gets no foreground at all, which describe() tells apart from every set
    // colour, black included.
    std::optional<QColor> color;
    int offset = 0;  // twips
    // Independent of offset: sup() and sub() set this while up() sets a twip offset, and a run may
    // carry both.
    QTextCharFormat::VerticalAlignment vAlign = QTextCharFormat::AlignNormal;

    Span(QString t) : text(std::move(t)) {}  // NOLINT: plain runs are written as bare texts
    // Each builder returns a changed copy and leaves this Span as it was, so one Span can be
    // pushed into several paragraphs or extended further.
    Span font(const QString& f) const {
        Span r = *this;
        r.family = f;
        return r;
    }
    Span pt(double s) const {
        Span r = *this;
        r.size = s;
        return r;
    }
    Span b() const {
        Span r = *this;
        r.bold = true;
        return r;
    }
    Span i() const {
        Span r = *this;
        r.italic = true;
        return r;
    }
    Span u() const {
        Span r = *this;
        r.underline = true;
        return r;
    }
    Span fg(const QColor& c) const {
        Span r = *this;
        r.color = c;
        return r;
    }
    Span up(int twips) const {
        Span r = *this;
        r.offset = twips;
        return r;
    }
    Span sup() const {
        Span r = *this;
        r.vAlign = QTextCharFormat::AlignSuperScript;
        return r;
    }
    Span sub() const {
        Span r = *this;
        r.vAlign = QTextCharFormat::AlignSubScript;
        return r;
    }
};

using Paragraph = std::vector<Span>;

// Weight, italic, underline and vertical alignment are set on every run, so a plain run states
// them as off; family, size, colour and offset are set only when given.
inline QTextCharFormat formatOf(const Span& r, const QFont& base) {
    QTextCharFormat f;
    if (!r.family.isEmpty()) f.setFontFamilies({r.family});
    if (r.size > 0) f.setFontPointSize(r.size);
    f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(r.italic);
    f.setFontUnderline(r.underline);
    if (r.color) f.setForeground(*r.color);
    f.setVerticalAlignment(r.vAlign);
    // The offset is scaled by the run's own size, or by the document default when the run has
    // none: up(96) with no pt() under a 12 pt default passes 12.
    if (r.offset != 0) RtfFormat::setOffsetTwips(f, r.offset, r.size > 0 ? r.size : base.pointSizeF());
    return f;
}

// Replaces the document's content: the first paragraph fills the block a cleared document already
// has and each later one opens a new block, so three paragraphs give three blocks and {{}} gives
// one empty block.
inline void build(QTextDocument& doc, const std::vector<Paragraph>& paragraphs) {
    doc.clear();
    QTextCursor c(&doc);
    bool first = true;
    for (const Paragraph& p : paragraphs) {
        if (!first) c.insertBlock();
        first = false;
        for (const Span& r : p) c.insertText(r.text, formatOf(r, doc.defaultFont()));
    }
}

inline QString describeFormat(const QTextCharFormat& f, const QFont& base) {
    // Family and size are resolved against the default font, so a run set to the default and one
    // that inherits it describe alike.
    QString d = RtfFormat::effectiveFamily(f, base) + u" "_qs + QString::number(RtfFormat::effectivePointSize(f, base));
    if (RtfFormat::effectiveBold(f, base)) d += u" b";
    if (RtfFormat::effectiveItalic(f, base)) d += u" i";
    if (RtfFormat::effectiveUnderline(f, base)) d += u" u";
    // Only a set foreground with a visible brush counts; a run without fg() shows no colour.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        d += u" "_qs + f.foreground().color().name();
    // The sign is written out: 96 gives " +96tw", -30 gives " -30tw", and 0 adds nothing.
    if (const int off = RtfFormat::offsetTwips(f)) d += QStringLiteral(" %1%2tw").arg(off > 0 ? u"+" : u"").arg(off);
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) d += u" sup";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) d += u" sub";
    return d;
}

// Each paragraph on a line: its alignment when not left, then [format]"text" for each stretch
// of characters that show alike. Fragment boundaries do not matter, only what shows.
inline QString describe(const QTextDocument& doc) {
    const QFont base = doc.defaultFont();
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line;
        const Qt::Alignment a = b.blockFormat().alignment();
        if (a & Qt::AlignHCenter) line += u"<center>";
        if (a & Qt::AlignRight) line += u"<right>";
        if (a & Qt::AlignJustify) line += u"<justify>";
        // The description of the pending stretch; it starts empty so the first fragment never
        // flushes any text.
        QString last;
        QString text;
        auto flush = [&] {
            if (!text.isEmpty()) line += u"["_qs + last + u"]\""_qs + text + u"\""_qs;
            text.clear();
        };
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QString d = describeFormat(fr.charFormat(), base);
            // A changed description closes the stretch; fragments that describe alike join into
            // one [format]"text".
            if (d != last) flush();
            last = d;
            text += fr.text();
        }
        // Writes the block's last stretch; an empty block leaves only its alignment prefix, or an
        // empty line.
        flush();
        lines << line;
    }
    return lines.join(u'\n');
}

// The plain text of each block in order, with formatting ignored.
inline QStringList paragraphs(const QTextDocument& doc) {
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ZORVIK_SOURCE_DIR must expand to a string literal, joined with "/" at compile time.
inline QString sourcePath(const QString& relative) { return QStringLiteral(ZORVIK_SOURCE_DIR "/") + relative; }

}  // namespace RtfTest
