#include "rtf/RtfWriter.h"

#include "rtf/RtfCodec.h"
#include "rtf/RtfContent.h"
#include "rtf/RtfFormat.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <string_view>
#include <vector>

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

using RtfContent::Align;
using RtfContent::AlignCenterPara;
using RtfContent::AlignJustifyPara;
using RtfContent::AlignLeftPara;
using RtfContent::AlignRightPara;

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

// The most a UTF-16 unit of the text can write: "\uc2", "\u-32768" and two "\'hh".
constexpr qsizetype kMostPerUnit = 20;

void put(char16_t*& d, std::u16string_view s) {
    std::copy(s.begin(), s.end(), d);
    d += s.size();
}

// The value in decimal, written from its last digit back once its length is known.
void putNumber(char16_t*& d, int value) {
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    if (value < 0) *d++ = u'-';
    int n = 1;
    for (unsigned rest = magnitude; rest >= 10; rest /= 10) ++n;
    for (int k = n - 1; k >= 0; --k) {
        d[k] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    d += n;
}

// "\\u" and the unit as a signed 16-bit number (at most five digits).
void putUnit(char16_t*& d, char16_t unit) {
    put(d, u"\\u");
    putNumber(d, static_cast<qint16>(unit));
}

void putByte(char16_t*& d, unsigned v) {
    d[0] = u'\\';
    d[1] = u'\'';
    d[2] = char16_t(kHex[v >> 4]);
    d[3] = char16_t(kHex[v & 15]);
    d += 4;
}

// A control word that a letter, digit, blank or hyphen after it would run into.
void putWord(char16_t*& d, std::u16string_view word, bool& needDelimiter) {
    put(d, word);
    needDelimiter = true;
}

// The entries of a font or colour table in the order first met, each found by a look along the
// few there mostly are, or through a hash once there are many.
template <class T>
class Table {
public:
    // The entry's index, added at the end when new.
    int add(const T& value) {
        if (m_index.isEmpty()) {
            const auto it = std::find(m_items.begin(), m_items.end(), value);
            if (it != m_items.end()) return int(it - m_items.begin());
        } else if (const auto it = m_index.constFind(value); it != m_index.constEnd()) {
            return *it;
        }
        const int index = int(m_items.size());
        m_items.push_back(value);
        if (!m_index.isEmpty()) {
            m_index.insert(value, index);
        } else if (m_items.size() > kFew) {
            for (size_t i = 0; i < m_items.size(); ++i) m_index.insert(m_items[i], int(i));
        }
        return index;
    }
    const std::vector<T>& items() const { return m_items; }

private:
    static constexpr size_t kFew = 16;
    std::vector<T> m_items;
    QHash<T, int> m_index;  // empty while there are few
};

// Writes the text's characters into d, which has room for kMostPerUnit units for each of
// them. needDelimiter (whether the next character must be kept apart from a control word) and
// uc (the count of fallback bytes last stated) carry the writer's state. plainParagraphs: the
// line ends and paragraph marks end a paragraph where QTextDocument::setPlainText ends one (CR
// LF counts once); otherwise the text is a fragment of a document's paragraph, in which a
// paragraph separator is a \par and the other marks are not written.
void escapeText(char16_t*& d, QStringView text, bool& needDelimiter, int& uc, bool plainParagraphs) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u >= 0x20 && u < 0x80) {
            if (u == '\\' || u == '{' || u == '}') {
                *d++ = u'\\';
            } else if (needDelimiter && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                                         u == ' ' || u == '-')) {
                *d++ = u' ';
            }
            *d++ = u;
            needDelimiter = false;
            continue;
        }
        // No unit from U+3000 to U+FDCF (CJK punctuation and ideographs, most of a question's
        // text) means anything of its own here: those go straight to their \u.
        if (u < 0x3000 || u >= 0xFDD0) {
            if (plainParagraphs &&
                (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1)) {
                put(d, u"\\par\r\n");
                needDelimiter = false;
                if (u == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
                continue;
            }
            switch (u) {
            case u'\t': putWord(d, u"\\tab", needDelimiter); continue;
            case QChar::LineSeparator: putWord(d, u"\\line", needDelimiter); continue;
            case QChar::ParagraphSeparator: putWord(d, u"\\par", needDelimiter); continue;
            case QChar::Nbsp:
                put(d, u"\\~");
                needDelimiter = false;
                continue;
            case 0xFFFC:  // embedded objects are not written
            case 0xFDD0:
            case 0xFDD1: continue;
            default: break;
            }
            if (u < 0x20) continue;
        }
        const quint16 fallback = RtfCodec::gbkCode(u);
        const int count = fallback == 0 ? 1 : 2;
        if (count != uc) {
            put(d, u"\\uc");
            *d++ = char16_t(u'0' + count);
            uc = count;
        }
        putUnit(d, u);
        if (fallback == 0) {
            *d++ = u'?';
        } else {
            putByte(d, fallback >> 8);
            putByte(d, fallback & 0xFF);
        }
        needDelimiter = false;
    }
}

// Room for more units at the end of out, grown by at least its size, so that documents
// appended one after another do not copy what is there each time.
void roomFor(QString& out, qsizetype more) {
    if (out.capacity() - out.size() < more) out.reserve(std::max(out.size() + more, 2 * out.capacity()));
}

// Writes one document at the end of out.
class Writer {
public:
    Writer(const QTextDocument& doc, QString& out) : m_doc(&doc), m_defaultFont(doc.defaultFont()), m_out(out) {}
    // For the content and the plain head: no document.
    Writer(const QFont& font, QString& out) : m_defaultFont(font), m_out(out) {}

    // What run() writes, for a document that holds plain text in the default font, before the
    // text of its first paragraph: the header and the default format. Every later paragraph
    // has the same format, so nothing more of the format is written.
    void plainHead() {
        Effective e = effective(QTextCharFormat());
        collect(e);
        writeTables();
        writeFormat(e);
    }

    void run() {
        addFont(m_defaultFont.family());
        // Each run's (or empty block's) effective format, worked out once in the order written.
        std::vector<Effective> formats;
        for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
            if (block.length() <= 1) {
                formats.push_back(effective(block.charFormat()));
                collect(formats.back());
                continue;
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (!it.fragment().isValid()) continue;
                formats.push_back(effective(it.fragment().charFormat()));
                collect(formats.back());
            }
        }
        room(m_doc->characterCount() * 2 + 256);
        writeTables();
        size_t next = 0;
        for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
            writeAlign(alignOf(block.blockFormat().alignment()));
            if (block.length() <= 1) {
                writeFormat(formats[next++]);
            } else {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment fragment = it.fragment();
                    if (!fragment.isValid()) continue;
                    writeFormat(formats[next++]);
                    writeText(fragment.text());
                }
            }
            endParagraph();
        }
        m_out += u'}';
    }

    // The same for what the reader laid out as content: each format's effective properties
    // are worked out once. An empty paragraph without a format of its own is written in the
    // default format, as an empty block without one.
    void run(const RtfContent::Content& c) {
        addFont(m_defaultFont.family());
        std::vector<Effective> formats;
        formats.reserve(c.formats.size() + 1);
        for (const RtfContent::Format& f : c.formats) formats.push_back(effective(f));
        formats.push_back(effective(QTextCharFormat()));
        const auto emptyFormat = [&formats](const RtfContent::Paragraph& p) -> Effective& {
            return p.emptyFormat >= 0 && size_t(p.emptyFormat) < formats.size() ? formats[size_t(p.emptyFormat)]
                                                                                : formats.back();
        };
        for (const RtfContent::Paragraph& p : c.paragraphs) {
            if (p.runs == 0) {
                collect(emptyFormat(p));
                continue;
            }
            for (int r = p.firstRun; r < p.firstRun + p.runs; ++r) collect(formats[size_t(c.runs[size_t(r)].format)]);
        }
        room(c.text.size() * 2 + 256);
        writeTables();
        for (const RtfContent::Paragraph& p : c.paragraphs) {
            writeAlign(p.align);
            if (p.runs == 0) {
                writeFormat(emptyFormat(p));
            } else {
                for (int r = p.firstRun; r < p.firstRun + p.runs; ++r) {
                    const RtfContent::Run& run = c.runs[size_t(r)];
                    writeFormat(formats[size_t(run.format)]);
                    writeText(QStringView(c.text).mid(run.start, run.length));
                }
            }
            endParagraph();
        }
        m_out += u'}';
    }

private:
    // The properties a run shows in, as the writer states them.
    struct Effective {
        QString family;
        int halfPoints = 0;
        QRgb rgb = 0;
        bool hasColor = false;
        bool bold = false, italic = false, underline = false;
        int vAlign = 0;
        int offset = 0;
        // Its entries in the tables, set when it is first collected.
        bool collected = false;
        int font = 0;
        int color = 0;  // 0 the default colour
    };

    Effective effective(const QTextCharFormat& f) const {
        Effective e;
        e.family = RtfFormat::effectiveFamily(f, m_defaultFont);
        e.halfPoints = std::clamp(qRound(RtfFormat::effectivePointSize(f, m_defaultFont) * 2), 1, 3276);
        e.hasColor = hasColor(f);
        if (e.hasColor) e.rgb = f.foreground().color().rgb() & 0xFFFFFF;
        e.bold = RtfFormat::effectiveBold(f, m_defaultFont);
        e.italic = RtfFormat::effectiveItalic(f, m_defaultFont);
        e.underline = RtfFormat::effectiveUnderline(f, m_defaultFont);
        e.vAlign = vAlignOf(f);
        e.offset = RtfFormat::offsetTwips(f);
        return e;
    }

    // What effective() gives for the format a document's reader makes of f.
    Effective effective(const RtfContent::Format& f) const {
        Effective e;
        e.family = f.family.isEmpty() ? m_defaultFont.family() : f.family;
        qreal size = f.halfPoints > 0 ? f.halfPoints / 2.0 : m_defaultFont.pointSizeF();
        if (size <= 0) size = 12.0;
        e.halfPoints = std::clamp(qRound(size * 2), 1, 3276);
        e.hasColor = f.hasColor;
        if (f.hasColor) e.rgb = f.rgb & 0xFFFFFF;
        e.bold = f.bold;
        e.italic = f.italic;
        e.underline = f.underline;
        e.vAlign = f.vAlign;
        e.offset = std::clamp(f.offset, -RtfFormat::kMaxOffsetTwips, RtfFormat::kMaxOffsetTwips);
        return e;
    }

    // Puts the run's font and colour in the tables, the first time it is met.
    void collect(Effective& e) {
        if (e.collected) return;
        e.collected = true;
        e.font = addFont(e.family);
        e.color = e.hasColor ? m_colors.add(e.rgb) + 1 : 0;
    }

    // The header with the font and colour tables. Most documents of a run have the same
    // tables: the last ones a thread wrote are kept and written again as they are.
    void writeTables() {
        struct Tables {
            std::vector<QString> fonts;
            std::vector<QRgb> colors;
            QString text;
        };
        thread_local Tables last;
        if (!last.text.isEmpty() && last.fonts == m_fonts.items() && last.colors == m_colors.items()) {
            m_out += last.text;
            m_needDelimiter = true;
            return;
        }
        const qsizetype at = m_out.size();
        m_out += u"{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
        for (size_t i = 0; i < m_fonts.items().size(); ++i) {
            append(u"{\\f", int(i));
            m_out += u"\\fnil\\fcharset134 ";
            writeFontName(m_fonts.items()[i]);
            m_out += u";}";
        }
        m_out += u"}\r\n{\\colortbl ;";
        for (QRgb rgb : m_colors.items()) {
            append(u"\\red", qRed(rgb));
            append(u"\\green", qGreen(rgb));
            append(u"\\blue", qBlue(rgb));
            m_out += u';';
        }
        m_out += u"}\r\n\\uc1\\pard\\plain";
        m_needDelimiter = true;
        last.fonts = m_fonts.items();
        last.colors = m_colors.items();
        last.text = m_out.sliced(at);
    }

    void writeAlign(Align align) {
        if (align == m_align) return;
        static const char16_t* const words[] = {u"\\ql", u"\\qc", u"\\qr", u"\\qj"};
        word(words[align]);
        m_align = align;
    }

    void endParagraph() {
        m_out += u"\\par\r\n";
        m_needDelimiter = false;
    }

    int addFont(const QString& family) { return m_fonts.add(family); }

    void room(qsizetype more) { roomFor(m_out, more); }

    void writeFontName(const QString& name) {
        for (QChar ch : name) {
            const char16_t u = ch.unicode();
            if (u >= 0x20 && u < 0x80 && u != '\\' && u != '{' && u != '}' && u != ';') {
                m_out += ch;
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
                m_out += u'?';
                continue;
            }
            byteEscape(static_cast<char>(code >> 8));
            byteEscape(static_cast<char>(code & 0xFF));
        }
    }

    void byteEscape(char b) {
        char16_t escaped[4];
        char16_t* d = escaped;
        putByte(d, static_cast<unsigned char>(b));
        m_out.append(reinterpret_cast<const QChar*>(escaped), d - escaped);
    }

    // A control word and its value, written without a temporary string.
    void append(QStringView w, int value) {
        m_out += w;
        char16_t digits[12];
        char16_t* d = digits;
        putNumber(d, value);
        m_out.append(reinterpret_cast<const QChar*>(digits), d - digits);
    }

    void word(QStringView w) {
        m_out += w;
        m_needDelimiter = true;
    }

    void word(QStringView w, int value) {
        append(w, value);
        m_needDelimiter = true;
    }

    void writeFormat(const Effective& e) {
        const int font = e.font;
        const int color = e.color;
        if (font != m_w.font) word(u"\\f", font);
        if (e.halfPoints != m_w.halfPoints) word(u"\\fs", e.halfPoints);
        if (color != m_w.color) word(u"\\cf", color);
        if (e.bold != m_w.bold) word(e.bold ? u"\\b" : u"\\b0");
        if (e.italic != m_w.italic) word(e.italic ? u"\\i" : u"\\i0");
        if (e.underline != m_w.underline) word(e.underline ? u"\\ul" : u"\\ulnone");
        if (e.vAlign != m_w.vAlign) word(e.vAlign == 1 ? u"\\super" : e.vAlign == 2 ? u"\\sub" : u"\\nosupersub");
        if (e.offset != m_w.offset) {
            // \up and \dn count half-points (10 twips); the exact twips follow when they differ.
            const int halfPointsOffset = (std::abs(e.offset) + 5) / 10;
            word(e.offset >= 0 ? u"\\up" : u"\\dn", halfPointsOffset);
            if (halfPointsOffset * 10 != std::abs(e.offset)) word(u"\\zvoffset", e.offset);
        }
        m_w = Written{font, e.halfPoints, color, e.offset, e.vAlign, e.bold, e.italic, e.underline};
    }

    // The text escaped a part at a time, so that the room asked for stays near what is written.
    void writeText(QStringView text) {
        constexpr qsizetype kPart = 256;
        for (qsizetype from = 0; from < text.size(); from += kPart) {
            const QStringView part = text.sliced(from, std::min(kPart, text.size() - from));
            const qsizetype at = m_out.size();
            room(part.size() * kMostPerUnit);
            m_out.resize(at + part.size() * kMostPerUnit);
            char16_t* const begin = reinterpret_cast<char16_t*>(m_out.data()) + at;
            char16_t* d = begin;
            escapeText(d, part, m_needDelimiter, m_uc, false);
            m_out.truncate(at + (d - begin));
        }
    }

    const QTextDocument* m_doc = nullptr;
    const QFont m_defaultFont;
    Table<QString> m_fonts;
    Table<QRgb> m_colors;
    QString& m_out;
    Written m_w;
    Align m_align = AlignLeftPara;
    int m_uc = 1;
    bool m_needDelimiter = false;
};

}  // namespace

QString write(const QTextDocument& doc) {
    QString out;
    Writer(doc, out).run();
    return out;
}

void writeTo(QString& out, const QTextDocument& doc) { Writer(doc, out).run(); }

QString write(const RtfContent::Content& content, const QFont& defaultFont) {
    QString out;
    Writer(defaultFont, out).run(content);
    return out;
}

void writeTo(QString& out, const RtfContent::Content& content, const QFont& defaultFont) {
    Writer(defaultFont, out).run(content);
}

PlainWriter::PlainWriter(const QFont& font) { Writer(font, m_head).plainHead(); }

namespace {
// The most units a plain text of length units takes after head.
qsizetype mostForPlain(const QString& head, qsizetype length) { return head.size() + length * kMostPerUnit + 16; }

// Writes head and the plain text at d, which has room for mostForPlain units; returns the end.
char16_t* writePlainAt(char16_t* d, const QString& head, QStringView text) {
    d = std::copy_n(reinterpret_cast<const char16_t*>(head.constData()), head.size(), d);
    bool needDelimiter = true;
    int uc = 1;
    escapeText(d, text, needDelimiter, uc, true);
    put(d, u"\\par\r\n}");
    return d;
}
}  // namespace

QString PlainWriter::write(QStringView text) const {
    // The text is written into a buffer of the thread that is large enough for any text of
    // its length, then copied once into a string of the exact size.
    thread_local std::vector<char16_t> buffer;
    const size_t most = size_t(mostForPlain(m_head, text.size()));
    if (buffer.size() < most) buffer.resize(most);
    char16_t* const begin = buffer.data();
    const char16_t* const end = writePlainAt(begin, m_head, text);
    return QString(reinterpret_cast<const QChar*>(begin), end - begin);
}

void PlainWriter::writeTo(QString& out, QStringView text) const {
    const qsizetype at = out.size();
    const qsizetype most = mostForPlain(m_head, text.size());
    roomFor(out, most);
    out.resize(at + most);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + at;
    out.truncate(at + (writePlainAt(begin, m_head, text) - begin));
}

QString writePlain(QStringView text, const QFont& font) { return PlainWriter(font).write(text); }

}  // namespace RtfWriter
