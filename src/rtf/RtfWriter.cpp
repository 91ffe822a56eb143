#include "rtf/RtfWriter.h"

#include "rtf/RtfCodec.h"
#include "rtf/RtfFormat.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace RtfWriter {

namespace {

// The character properties last written, to write only what changes from run to run.
struct Written {
    int font = 0;
    int halfPoints = -1;  // not yet written
    int color = 0;
    int offset = 0;
    int vAlign = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum Align { AlignLeftPara, AlignCenterPara, AlignRightPara, AlignJustifyPara };

Align alignOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return AlignCenterPara;
    if (a & Qt::AlignRight) return AlignRightPara;
    if (a & Qt::AlignJustify) return AlignJustifyPara;
    return AlignLeftPara;
}

bool hasColor(const QTextCharFormat& f) {
    return f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush;
}

int vAlignOf(const QTextCharFormat& f) {
    switch (f.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript: return 1;
    case QTextCharFormat::AlignSubScript: return 2;
    default: return 0;
    }
}

constexpr char kHex[] = "0123456789abcdef";

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(&doc), defaultFont_(doc.defaultFont()) {}
    // For runPlain only: no document.
    explicit Writer(const QFont& font) : defaultFont_(font) {}

    // What run() writes for a document that holds the plain text in the default font: the
    // text's paragraphs split where QTextDocument::setPlainText splits them, every run in the
    // default format, without building the document.
    QString runPlain(QStringView text) {
        addFont(defaultFont_.family());
        out_.reserve(text.size() * 2 + 256);
        out_ += u"{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 ";
        writeFontName(fonts_[0]);
        out_ += u";}}\r\n{\\colortbl ;}\r\n\\uc1\\pard\\plain";
        needDelimiter_ = true;
        const QTextCharFormat plain;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            const char16_t u = end ? 0 : text[i].unicode();
            if (!end && u != u'\n' && u != u'\r' && u != QChar::ParagraphSeparator && u != 0xFDD0 && u != 0xFDD1)
                continue;
            writeFormat(plain);
            writeText(text.mid(start, i - start).toString());
            out_ += u"\\par\r\n";
            needDelimiter_ = false;
            if (!end && u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
        out_ += u'}';
        return out_;
    }

    QString run() {
        collectTables();
        out_.reserve(doc_->characterCount() * 2 + 256);
        out_ += u"{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
        for (qsizetype i = 0; i < fonts_.size(); ++i) {
            out_ += u"{\\f";
            out_ += QString::number(i);
            out_ += u"\\fnil\\fcharset134 ";
            writeFontName(fonts_[i]);
            out_ += u";}";
        }
        out_ += u"}\r\n{\\colortbl ;";
        for (QRgb rgb : colors_) {
            append(u"\\red", qRed(rgb));
            append(u"\\green", qGreen(rgb));
            append(u"\\blue", qBlue(rgb));
            out_ += u';';
        }
        out_ += u"}\r\n\\uc1\\pard\\plain";
        needDelimiter_ = true;

        for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
            const Align align = alignOf(block.blockFormat().alignment());
            if (align != align_) {
                static const char16_t* const words[] = {u"\\ql", u"\\qc", u"\\qr", u"\\qj"};
                word(words[align]);
                align_ = align;
            }
            if (block.length() <= 1) {
                writeFormat(block.charFormat());
            } else {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment fragment = it.fragment();
                    if (!fragment.isValid()) continue;
                    writeFormat(fragment.charFormat());
                    writeText(fragment.text());
                }
            }
            out_ += u"\\par\r\n";
            needDelimiter_ = false;
        }
        out_ += u'}';
        return out_;
    }

private:
    void collectTables() {
        addFont(defaultFont_.family());
        for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
            if (block.length() <= 1) {
                collect(block.charFormat());
                continue;
            }
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().isValid()) collect(it.fragment().charFormat());
        }
    }

    void collect(const QTextCharFormat& f) {
        addFont(RtfFormat::effectiveFamily(f, defaultFont_));
        if (hasColor(f)) {
            const QRgb rgb = f.foreground().color().rgb() & 0xFFFFFF;
            if (!colorIndex_.contains(rgb)) {
                colors_.append(rgb);
                colorIndex_.insert(rgb, static_cast<int>(colors_.size()));
            }
        }
    }

    int addFont(const QString& family) {
        const auto it = fontIndex_.constFind(family);
        if (it != fontIndex_.constEnd()) return *it;
        const int index = static_cast<int>(fonts_.size());
        fonts_.append(family);
        fontIndex_.insert(family, index);
        return index;
    }

    void writeFontName(const QString& name) {
        for (QChar ch : name) {
            const char16_t u = ch.unicode();
            if (u >= 0x20 && u < 0x80 && u != '\\' && u != '{' && u != '}' && u != ';') {
                out_ += ch;
                continue;
            }
            if (u < 0x20) continue;
            if (u < 0x80) {
                byteEscape(static_cast<char>(u));
                continue;
            }
            const quint16 code = RtfCodec::gbkCode(u);
            if (code == 0) {
                append(u"\\u", static_cast<qint16>(u));
                out_ += u'?';
                continue;
            }
            byteEscape(static_cast<char>(code >> 8));
            byteEscape(static_cast<char>(code & 0xFF));
        }
    }

    void byteEscape(char b) {
        const auto v = static_cast<unsigned char>(b);
        const char16_t escaped[4] = {u'\\', u'\'', char16_t(kHex[v >> 4]), char16_t(kHex[v & 15])};
        out_.append(reinterpret_cast<const QChar*>(escaped), 4);
    }

    // A control word and its value, written without a temporary string.
    void append(QStringView w, int value) {
        out_ += w;
        char16_t digits[12];
        qsizetype n = 0;
        unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
        do {
            digits[11 - n++] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) digits[11 - n++] = u'-';
        out_.append(reinterpret_cast<const QChar*>(digits + 12 - n), n);
    }

    void word(QStringView w) {
        out_ += w;
        needDelimiter_ = true;
    }

    void word(QStringView w, int value) {
        append(w, value);
        needDelimiter_ = true;
    }

    void writeFormat(const QTextCharFormat& f) {
        const int font = fontIndex_.value(RtfFormat::effectiveFamily(f, defaultFont_));
        const int halfPoints = std::clamp(qRound(RtfFormat::effectivePointSize(f, defaultFont_) * 2), 1, 3276);
        const int color = hasColor(f) ? colorIndex_.value(f.foreground().color().rgb() & 0xFFFFFF) : 0;
        const bool bold = RtfFormat::effectiveBold(f, defaultFont_);
        const bool italic = RtfFormat::effectiveItalic(f, defaultFont_);
        const bool underline = RtfFormat::effectiveUnderline(f, defaultFont_);
        const int vAlign = vAlignOf(f);
        const int offset = RtfFormat::offsetTwips(f);

        if (font != w_.font) word(u"\\f", font);
        if (halfPoints != w_.halfPoints) word(u"\\fs", halfPoints);
        if (color != w_.color) word(u"\\cf", color);
        if (bold != w_.bold) word(bold ? u"\\b" : u"\\b0");
        if (italic != w_.italic) word(italic ? u"\\i" : u"\\i0");
        if (underline != w_.underline) word(underline ? u"\\ul" : u"\\ulnone");
        if (vAlign != w_.vAlign) word(vAlign == 1 ? u"\\super" : vAlign == 2 ? u"\\sub" : u"\\nosupersub");
        if (offset != w_.offset) {
            // \up and \dn count half-points (10 twips); the exact twips follow when they differ.
            const int halfPointsOffset = (std::abs(offset) + 5) / 10;
            word(offset >= 0 ? u"\\up" : u"\\dn", halfPointsOffset);
            if (halfPointsOffset * 10 != std::abs(offset)) word(u"\\zvoffset", offset);
        }
        w_ = Written{font, halfPoints, color, offset, vAlign, bold, italic, underline};
    }

    void writeText(const QString& text) {
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            switch (u) {
            case '\\':
            case '{':
            case '}':
                out_ += u'\\';
                out_ += ch;
                needDelimiter_ = false;
                continue;
            case '\t': word(u"\\tab"); continue;
            case QChar::LineSeparator: word(u"\\line"); continue;
            case QChar::ParagraphSeparator: word(u"\\par"); continue;
            case QChar::Nbsp:
                out_ += u"\\~";
                needDelimiter_ = false;
                continue;
            case 0xFFFC:  // embedded objects are not written
            case 0xFDD0:
            case 0xFDD1: continue;
            default: break;
            }
            if (u < 0x20) continue;
            if (u < 0x80) {
                if (needDelimiter_ && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                                       || u == ' ' || u == '-'))
                    out_ += u' ';
                out_ += ch;
                needDelimiter_ = false;
                continue;
            }
            const quint16 fallback = RtfCodec::gbkCode(u);
            const int count = fallback == 0 ? 1 : 2;
            if (count != uc_) {
                word(u"\\uc", count);
                uc_ = count;
            }
            word(u"\\u", static_cast<qint16>(u));
            if (fallback == 0) {
                out_ += u'?';
            } else {
                byteEscape(static_cast<char>(fallback >> 8));
                byteEscape(static_cast<char>(fallback & 0xFF));
            }
            needDelimiter_ = false;
        }
    }

    const QTextDocument* doc_ = nullptr;
    const QFont defaultFont_;
    QStringList fonts_;
    QHash<QString, int> fontIndex_;
    QList<QRgb> colors_;
    QHash<QRgb, int> colorIndex_;
    QString out_;
    Written w_;
    Align align_ = AlignLeftPara;
    int uc_ = 1;
    bool needDelimiter_ = false;
};

}  // namespace

QString write(const QTextDocument& doc) {
    return Writer(doc).run();
}

QString writePlain(QStringView text, const QFont& font) {
    return Writer(font).runPlain(text);
}

}  // namespace RtfWriter
