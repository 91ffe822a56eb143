#include "rtf/RtfReader.h"

#include "rtf/RtfCodec.h"
#include "rtf/RtfContent.h"
#include "rtf/RtfFormat.h"

#include <QColor>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace RtfReader {

namespace {

enum class Dest : quint8 { Text, FontTable, ColorTable, Skip };

// Character properties as RTF states them; turned into a QTextCharFormat per run of text.
// Writers that split text by script (LibreOffice) give the properties of double-byte text as
// associated properties after \dbch (\af \afs \ab \ai); they are kept apart in the db*
// fields and apply to wide (CJK) characters only.
struct CharState {
    int font = -1;       // font number, -1 none
    int halfPoints = 0;  // \fs, 0 not given
    int color = 0;       // colour table index, 0 automatic
    int offset = 0;      // baseline offset in twips, positive up
    quint8 vAlign = 0;   // 0 normal, 1 \super, 2 \sub
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    int dbFont = -1;       // -1: as font
    int dbHalfPoints = 0;  // 0: as halfPoints
    qint8 dbBold = -1;     // -1: as bold
    qint8 dbItalic = -1;   // -1: as italic
    bool operator==(const CharState&) const = default;

    bool hasDb() const { return dbFont != -1 || dbHalfPoints != 0 || dbBold != -1 || dbItalic != -1; }

    // The properties that a character shows in.
    CharState forChar(bool wide) const {
        CharState s = *this;
        if (wide) {
            if (dbFont != -1) s.font = dbFont;
            if (dbHalfPoints != 0) s.halfPoints = dbHalfPoints;
            if (dbBold != -1) s.bold = dbBold != 0;
            if (dbItalic != -1) s.italic = dbItalic != 0;
        }
        s.dbFont = -1;
        s.dbHalfPoints = 0;
        s.dbBold = -1;
        s.dbItalic = -1;
        return s;
    }
};

// Characters that script-splitting writers put in double-byte runs: CJK, kana, hangul,
// full-width forms and characters beyond the BMP.
bool isWide(char16_t u) {
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2460 && u <= 0x24FF) || (u >= 0x2E80 && u <= 0xA4CF) ||
           (u >= 0xAC00 && u <= 0xDFFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

bool isNeutral(char16_t u) {
    if (u < 0x80) return !((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'));
    return u == 0xA0 || (u >= 0x2000 && u <= 0x206F);
}

using RtfContent::Align;
using RtfContent::AlignCenterPara;
using RtfContent::AlignJustifyPara;
using RtfContent::AlignLeftPara;
using RtfContent::AlignRightPara;

struct State {
    CharState chr;
    Dest dest = Dest::Text;
    bool dbch = false;  // \dbch is the latest of \loch \hich \dbch \rtlch \ltrch
    Align align = AlignLeftPara;
    int uc = 1;  // fallback characters after \uN
};

struct FontEntry {
    QString name;
    int codePage = 0;  // 0: the document's
};

struct ColorEntry {
    QRgb rgb = 0;
    bool isAuto = true;
};

// The fonts of a document by number. Documents number their fonts from 0 up, so the small
// numbers are kept in a vector by number, without hashing; any other number in a map.
class FontTable {
public:
    // The entry of font n, a new empty one when there is none.
    FontEntry& operator[](int n) {
        if (n >= 0 && n < kDirect) {
            if (size_t(n) >= m_direct.size()) m_direct.resize(size_t(n) + 1);
            m_defined[size_t(n)] = true;
            return m_direct[size_t(n)];
        }
        return m_other[n];
    }
    // The entry of font n, null when there is none.
    const FontEntry* find(int n) const {
        if (n >= 0 && n < kDirect)
            return size_t(n) < m_direct.size() && m_defined[size_t(n)] ? &m_direct[size_t(n)] : nullptr;
        const auto it = m_other.find(n);
        return it != m_other.end() ? &it->second : nullptr;
    }
    void clear() {
        m_direct.clear();
        m_defined.reset();
        if (m_other.bucket_count() > 64)
            m_other = {};  // a document of many numbered fonts does not keep its table's memory
        else
            m_other.clear();
    }

private:
    static constexpr int kDirect = 256;
    std::vector<FontEntry> m_direct;
    std::bitset<kDirect> m_defined;
    std::unordered_map<int, FontEntry> m_other;
};

enum class Kw : quint8 {
    Unknown,
    Rtf,
    Ansi,
    AnsiCpg,
    Mac,
    Pc,
    Pca,
    Deff,
    FontTbl,
    ColorTbl,
    Red,
    Green,
    Blue,
    F,
    FCharset,
    Cpg,
    Fs,
    Cf,
    B,
    I,
    Ul,
    UlNone,
    V,
    Up,
    Dn,
    ZvOffset,
    Super,
    Sub,
    NoSuperSub,
    Plain,
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Par,
    Line,
    Tab,
    U,
    Uc,
    Bin,
    SkipDest,
    Emdash,
    Endash,
    Emspace,
    Enspace,
    Qmspace,
    Bullet,
    Lquote,
    Rquote,
    Ldblquote,
    Rdblquote,
    Zwj,
    Zwnj,
    Ltrmark,
    Rtlmark,
    Dbch,
    OtherCh,
    Af,
    Afs,
    Ab,
    Ai
};

const std::unordered_map<std::string_view, Kw>& keywords() {
    static const std::unordered_map<std::string_view, Kw> table = [] {
        std::unordered_map<std::string_view, Kw> t{
            {"rtf", Kw::Rtf},
            {"ansi", Kw::Ansi},
            {"ansicpg", Kw::AnsiCpg},
            {"mac", Kw::Mac},
            {"pc", Kw::Pc},
            {"pca", Kw::Pca},
            {"deff", Kw::Deff},
            {"fonttbl", Kw::FontTbl},
            {"colortbl", Kw::ColorTbl},
            {"red", Kw::Red},
            {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"f", Kw::F},
            {"fcharset", Kw::FCharset},
            {"cpg", Kw::Cpg},
            {"fs", Kw::Fs},
            {"cf", Kw::Cf},
            {"b", Kw::B},
            {"i", Kw::I},
            {"ulnone", Kw::UlNone},
            {"v", Kw::V},
            {"up", Kw::Up},
            {"dn", Kw::Dn},
            {"zvoffset", Kw::ZvOffset},
            {"super", Kw::Super},
            {"sub", Kw::Sub},
            {"nosupersub", Kw::NoSuperSub},
            {"plain", Kw::Plain},
            {"pard", Kw::Pard},
            {"ql", Kw::Ql},
            {"qc", Kw::Qc},
            {"qr", Kw::Qr},
            {"qj", Kw::Qj},
            {"qd", Kw::Qj},
            {"par", Kw::Par},
            {"sect", Kw::Par},
            {"page", Kw::Par},
            {"row", Kw::Par},
            {"nestrow", Kw::Par},
            {"line", Kw::Line},
            {"tab", Kw::Tab},
            {"cell", Kw::Tab},
            {"nestcell", Kw::Tab},
            {"u", Kw::U},
            {"uc", Kw::Uc},
            {"bin", Kw::Bin},
            {"emdash", Kw::Emdash},
            {"endash", Kw::Endash},
            {"emspace", Kw::Emspace},
            {"enspace", Kw::Enspace},
            {"qmspace", Kw::Qmspace},
            {"bullet", Kw::Bullet},
            {"lquote", Kw::Lquote},
            {"rquote", Kw::Rquote},
            {"ldblquote", Kw::Ldblquote},
            {"rdblquote", Kw::Rdblquote},
            {"zwj", Kw::Zwj},
            {"zwnj", Kw::Zwnj},
            {"ltrmark", Kw::Ltrmark},
            {"rtlmark", Kw::Rtlmark},
            {"dbch", Kw::Dbch},
            {"loch", Kw::OtherCh},
            {"hich", Kw::OtherCh},
            {"rtlch", Kw::OtherCh},
            {"ltrch", Kw::OtherCh},
            {"af", Kw::Af},
            {"afs", Kw::Afs},
            {"ab", Kw::Ab},
            {"ai", Kw::Ai},
        };
        // Every underline style shows as a plain underline.
        for (const char* ul :
             {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
              "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(ul, Kw::Ul);
        // Destinations whose content is not text of the document.
        for (const char* d : {"pict",         "object",     "objdata",
                              "header",       "headerl",    "headerr",
                              "headerf",      "footer",     "footerl",
                              "footerr",      "footerf",    "info",
                              "stylesheet",   "listtable",  "listoverridetable",
                              "revtbl",       "rsidtbl",    "generator",
                              "fldinst",      "themedata",  "colorschememapping",
                              "latentstyles", "datastore",  "xmlnstbl",
                              "footnote",     "annotation", "atnid",
                              "atnauthor",    "pn",         "pntext",
                              "listtext",     "nonshppict", "shpinst",
                              "pgdsctbl",     "userprops",  "docvar",
                              "fchars",       "lchars",     "xe",
                              "tc",           "template",   "filetbl",
                              "bkmkstart",    "bkmkend",    "ftnsep",
                              "ftnsepc",      "ftncn",      "aftnsep",
                              "aftnsepc",     "aftncn",     "upr",
                              "falt",         "panose",     "fontemb",
                              "fontfile",     "mmathPr",    "wgrffmtfilter",
                              "private"})
            t.emplace(d, Kw::SkipDest);
        return t;
    }();
    return table;
}

// A control word of at most 8 letters as one number: its letters from the lowest byte up. Two
// such words are the same exactly when their numbers are (a letter is never a zero byte).
constexpr size_t kPackedLetters = 8;
quint64 packWord(std::string_view word) {
    quint64 packed = 0;
    for (size_t i = 0; i < word.size(); ++i) packed |= quint64(static_cast<unsigned char>(word[i])) << (8 * i);
    return packed;
}

// The keywords of at most 8 letters (nearly every word a document holds) by their number, in
// an open-addressed table under a third full: a word is found by one multiplication and mostly
// one probe, without hashing its letters.
class ShortKeywords {
public:
    ShortKeywords() {
        for (const auto& [word, kw] : keywords()) {
            if (word.size() > kPackedLetters) continue;
            const quint64 packed = packWord(word);
            size_t i = slot(packed);
            while (m_words[i] != 0) i = (i + 1) % kSlots;
            m_words[i] = packed;
            m_kws[i] = kw;
        }
    }
    // The keyword of a packed word, Unknown for none. A packed word is never 0.
    Kw find(quint64 packed) const {
        for (size_t i = slot(packed);; i = (i + 1) % kSlots) {
            if (m_words[i] == packed) return m_kws[i];
            if (m_words[i] == 0) return Kw::Unknown;
        }
    }

private:
    static constexpr size_t kSlots = 512;
    static size_t slot(quint64 packed) { return size_t((packed * 0x9E3779B97F4A7C15ULL) >> 55); }
    std::array<quint64, kSlots> m_words{};
    std::array<Kw, kSlots> m_kws{};
};

const ShortKeywords& shortKeywords() {
    static const ShortKeywords table;
    return table;
}

constexpr size_t kMaxDepth = 4096;
constexpr int kMaxHalfPoints = 3276;  // 1638 points
constexpr int kMaxOffsetTwips = 32767;
constexpr size_t kMaxColors = 1 << 16;

bool isAsciiLetter(char16_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }
bool isDigit(char16_t u) { return u >= '0' && u <= '9'; }

// The value of a hex digit, -1 for any other character. A table: the digits of escapes come in
// no order a branch could guess.
constexpr std::array<qint8, 128> kHexValues = [] {
    std::array<qint8, 128> t{};
    for (int c = 0; c < 128; ++c) {
        if (c >= '0' && c <= '9')
            t[c] = qint8(c - '0');
        else if (c >= 'a' && c <= 'f')
            t[c] = qint8(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            t[c] = qint8(c - 'A' + 10);
        else
            t[c] = -1;
    }
    return t;
}();
int hexValue(char16_t u) { return u < 128 ? kHexValues[u] : -1; }

// The byte of a whole escape \'hh at p, before end; -1 when p holds none.
int escapedByte(const QChar* p, const QChar* end) {
    if (end - p < 4 || p[0].unicode() != '\\' || p[1].unicode() != '\'') return -1;
    const int high = hexValue(p[2].unicode()), low = hexValue(p[3].unicode());
    return (high | low) < 0 ? -1 : high * 16 + low;
}

// Characters that never go into the document as they are: control characters, and the ones
// QTextDocument takes as block or frame boundaries or embedded objects.
bool isDroppedChar(char16_t u) {
    return u < 0x20 || u == 0x7F || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC || u == 0xFFFE || u == 0xFFFF;
}

Qt::Alignment qtAlignment(Align align) {
    switch (align) {
    case AlignCenterPara: return Qt::AlignHCenter;
    case AlignRightPara: return Qt::AlignRight;
    case AlignJustifyPara: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

Align alignOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return AlignCenterPara;
    if (a & Qt::AlignRight) return AlignRightPara;
    if (a & Qt::AlignJustify) return AlignJustifyPara;
    return AlignLeftPara;
}

using RtfContent::Format;

// Lays the parsed text out in a document at a cursor: runs with their formats, blocks, the
// blocks' alignment and an empty block's character format.
class DocumentSink {
public:
    explicit DocumentSink(QTextCursor& cursor) : m_cur(cursor) {
        m_defaultPointSize = cursor.document()->defaultFont().pointSizeF();
        if (m_defaultPointSize <= 0) m_defaultPointSize = 12;
    }
    Align align() const { return alignOf(m_cur.blockFormat().alignment()); }
    bool blockHasText() const { return m_cur.block().length() > 1; }
    void text(const QString& run, const Format& format) { m_cur.insertText(run, charFormat(format)); }
    void block() { m_cur.insertBlock(); }
    void setAlign(Align align) {
        QTextBlockFormat bf = m_cur.blockFormat();
        bf.setAlignment(qtAlignment(align));
        m_cur.setBlockFormat(bf);
    }
    void setEmptyFormat(const Format& format) { m_cur.setBlockCharFormat(charFormat(format)); }

private:
    const QTextCharFormat& charFormat(const Format& s) {
        if (m_formatValid && m_formatOf == s) return m_format;
        QTextCharFormat f;
        if (!s.family.isEmpty()) f.setFontFamilies({s.family});
        if (s.halfPoints > 0) f.setFontPointSize(s.halfPoints / 2.0);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        if (s.hasColor) f.setForeground(QColor::fromRgb(s.rgb));
        if (s.vAlign == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (s.vAlign == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (s.offset != 0) {
            const qreal size = s.halfPoints > 0 ? s.halfPoints / 2.0 : m_defaultPointSize;
            RtfFormat::setOffsetTwips(f, s.offset, size);
        }
        m_format = f;
        m_formatOf = s;
        m_formatValid = true;
        return m_format;
    }

    QTextCursor& m_cur;
    qreal m_defaultPointSize = 12;
    QTextCharFormat m_format;
    Format m_formatOf;
    bool m_formatValid = false;
};

// Lays the parsed text out in a Content, as DocumentSink lays it out in a new document.
class ContentSink {
public:
    explicit ContentSink(RtfContent::Content& content) : m_c(content) {
        m_c.clear();
        m_c.paragraphs.push_back({});
    }
    Align align() const { return AlignLeftPara; }
    bool blockHasText() const { return false; }
    void text(const QString& run, const Format& format) {
        if (m_c.formats.empty() || !(m_c.formats.back() == format)) m_c.formats.push_back(format);
        RtfContent::Paragraph& p = m_c.paragraphs.back();
        m_c.runs.push_back({m_c.text.size(), run.size(), int(m_c.formats.size()) - 1});
        m_c.text += run;
        p.end = m_c.text.size();
        ++p.runs;
    }
    // A new block takes the alignment of the one before, as QTextCursor::insertBlock does.
    void block() {
        RtfContent::Paragraph next;
        next.start = next.end = m_c.text.size();
        next.firstRun = int(m_c.runs.size());
        next.align = m_c.paragraphs.back().align;
        m_c.paragraphs.push_back(next);
    }
    void setAlign(Align align) { m_c.paragraphs.back().align = align; }
    void setEmptyFormat(const Format& format) {
        m_c.formats.push_back(format);
        m_c.paragraphs.back().emptyFormat = int(m_c.formats.size()) - 1;
    }

private:
    RtfContent::Content& m_c;
};

// The parser's working storage. readContent keeps one per thread from one text to the next, so
// that the many short texts an export reads allocate next to nothing each.
struct Buffers {
    std::vector<State> stack;
    FontTable fonts;
    QString fontName;
    std::vector<ColorEntry> colors;
    std::string bytes;
    QString decoded, run;

    // Emptied for another text. The memory is kept, but not what an unusually large text made
    // them take.
    void clear() {
        constexpr qsizetype kKeep = 1 << 14;
        if (stack.capacity() > 256)
            stack = {};
        else
            stack.clear();
        fonts.clear();
        if (colors.capacity() > 256)
            colors = {};
        else
            colors.clear();
        if (qsizetype(bytes.capacity()) > kKeep)
            bytes = {};
        else
            bytes.clear();
        for (QString* s : {&fontName, &decoded, &run})
            if (s->capacity() > kKeep)
                s->clear();
            else
                s->resize(0);
    }
};

template <class Sink>
class Parser {
public:
    // buffers is empty.
    Parser(QStringView src, bool rawBytes, Sink& sink, Buffers& buffers)
        : m_buf(buffers), m_p(src.data()), m_end(src.data() + src.size()), m_rawBytes(rawBytes), m_sink(sink) {
        m_blockAlign = sink.align();
        m_paraHasText = sink.blockHasText();
        m_stack.reserve(64);
    }

    void run() {
        while (m_p < m_end && !m_done) {
            const char16_t u = m_p->unicode();
            switch (u) {
            case '\\':
                ++m_p;
                controlWord();
                break;
            case '{':
                ++m_p;
                openGroup();
                break;
            case '}':
                ++m_p;
                closeGroup();
                break;
            case '\r':
            case '\n': ++m_p; break;
            default:
                if (m_rawBytes && u >= 0x80 && u <= 0xFF) {
                    ++m_p;
                    byteChar(static_cast<char>(u));
                } else if (m_st.dest == Dest::Text && m_skip == 0 && m_bytes.empty() && !m_st.chr.hidden &&
                           !m_st.chr.hasDb() && isPlain(u)) {
                    const QChar* start = m_p++;
                    while (m_p < m_end && isPlain(m_p->unicode())) ++m_p;
                    ensureRun(m_st.chr);
                    m_run.append(start, m_p - start);
                } else {
                    ++m_p;
                    textChar(u);
                }
            }
        }
        if (!m_done) finishDocument();
    }

private:
    bool isPlain(char16_t u) const {
        if (u < 0x80) return u >= 0x20 && u != '\\' && u != '{' && u != '}' && u != 0x7F;
        if (m_rawBytes && u <= 0xFF) return false;
        return keptInRun(u);
    }

    // ---- groups

    void openGroup() {
        flushBytes();
        m_skip = 0;
        if (m_stack.size() >= kMaxDepth) {
            ++m_excessDepth;
            return;
        }
        m_stack.push_back(m_st);
    }

    void closeGroup() {
        flushBytes();
        m_skip = 0;
        if (m_excessDepth > 0) {
            --m_excessDepth;
            return;
        }
        if (m_stack.empty()) return;  // a stray brace before any group
        if (m_st.dest == Dest::FontTable) commitFontName();
        if (m_stack.size() == 1) {
            // The document's own group closes: what follows it is not part of the document.
            finishDocument();
            m_done = true;
            return;
        }
        m_st = m_stack.back();
        m_stack.pop_back();
    }

    void finishDocument() {
        flushBytes();
        if (m_st.dest == Dest::FontTable) commitFontName();
        flushRun();
        if (!m_needBlock) endParagraph();
    }

    // ---- control words

    void controlWord() {
        if (m_p >= m_end) return;
        const char16_t first = m_p->unicode();
        if (!isAsciiLetter(first)) {
            ++m_p;
            controlSymbol(first);
            return;
        }
        char name[33];
        size_t length = 0;
        bool overlong = false;
        quint64 packed = 0;  // packWord of the name while it is short
        while (m_p < m_end && isAsciiLetter(m_p->unicode())) {
            if (length < kPackedLetters) packed |= quint64(m_p->unicode()) << (8 * length);
            if (length < 32)
                name[length++] = static_cast<char>(m_p->unicode());
            else
                overlong = true;
            ++m_p;
        }
        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        if (m_p + 1 < m_end && m_p->unicode() == '-' && isDigit(m_p[1].unicode())) {
            negative = true;
            ++m_p;
        }
        while (m_p < m_end && isDigit(m_p->unicode())) {
            hasParam = true;
            if (value < 10'000'000'000LL) value = value * 10 + (m_p->unicode() - '0');
            ++m_p;
        }
        if (m_p < m_end && m_p->unicode() == ' ') ++m_p;
        if (negative) value = -value;
        const int param = static_cast<int>(std::clamp<qint64>(value, -2147483647LL, 2147483647LL));
        const Kw kw = overlong                   ? Kw::Unknown
                      : length <= kPackedLetters ? m_shortKeywords.find(packed)
                                                 : lookup(std::string_view(name, length));
        handleWord(kw, hasParam, param);
    }

    // The keyword of a word longer than kPackedLetters.
    static Kw lookup(std::string_view word) {
        const auto& table = keywords();
        const auto it = table.find(word);
        return it == table.end() ? Kw::Unknown : it->second;
    }

    void controlSymbol(char16_t u) {
        if (u == '\'') {
            int byte = 0;
            int digits = 0;
            while (digits < 2 && m_p < m_end) {
                const int h = hexValue(m_p->unicode());
                if (h < 0) break;
                byte = byte * 16 + h;
                ++digits;
                ++m_p;
            }
            if (digits == 2) byteChar(static_cast<char>(byte));
            // A text in a code page is mostly escapes, one after another: take the ones that
            // follow here rather than each through the main loop.
            takeEscapedBytes();
            for (int next; (next = escapedByte(m_p, m_end)) >= 0;) {
                m_p += 4;
                byteChar(static_cast<char>(next));
            }
            return;
        }
        if (u == '*') {
            flushBytes();
            m_st.dest = Dest::Skip;
            return;
        }
        flushBytes();
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        switch (u) {
        case '\\':
        case '{':
        case '}': emitChar(u); break;
        case '~': emitChar(0x00A0); break;
        case '_': emitChar(0x2011); break;
        case '\t': emitChar('\t'); break;
        case '\r':
        case '\n': paragraph(); break;
        default: break;  // \- \: \| and anything unknown
        }
    }

    // What byteChar does for each of the escapes that follow, where it would only add each byte
    // to m_bytes: nothing to skip, a destination that keeps bytes, bytes of the code page now.
    void takeEscapedBytes() {
        if (m_skip > 0 || m_bytes.empty() || codePageNow() != m_bytesCodePage) return;
        if (!(m_st.dest == Dest::FontTable || (m_st.dest == Dest::Text && !m_st.chr.hidden))) return;
        const QChar* p = m_p;
        const QChar* const end = m_end;
        std::string& bytes = m_bytes;
        for (int next; (next = escapedByte(p, end)) >= 0; p += 4) bytes.push_back(static_cast<char>(next));
        m_p = p;
    }

    // Skips what follows \uN as its fallback while it is escapes \'hh or printable ASCII, as
    // the main loop would skip them one by one; anything else is left to the main loop.
    void skipFallback() {
        const QChar* p = m_p;
        while (m_skip > 0 && p < m_end) {
            const char16_t u = p->unicode();
            if (u == '\\') {
                if (escapedByte(p, m_end) < 0) break;
                p += 4;
            } else if (u >= 0x20 && u < 0x7F && u != '{' && u != '}') {
                ++p;
            } else {
                break;
            }
            --m_skip;
        }
        m_p = p;
    }

    void handleWord(Kw kw, bool hasParam, int param) {
        flushBytes();
        if (kw == Kw::Bin) {
            // Binary data follows whatever happens to the word itself.
            const qint64 n = std::min<qint64>(std::max(param, 0), m_end - m_p);
            m_p += n;
        }
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        CharState& c = m_st.chr;
        const bool on = !hasParam || param != 0;
        switch (kw) {
        case Kw::Unknown:
        case Kw::Rtf:
        case Kw::Bin: break;
        case Kw::Ansi: m_docCodePage = 1252; break;
        case Kw::AnsiCpg:
            if (param > 0) m_docCodePage = param;
            break;
        case Kw::Mac: m_docCodePage = 10000; break;
        case Kw::Pc: m_docCodePage = 437; break;
        case Kw::Pca: m_docCodePage = 850; break;
        case Kw::Deff:
            m_defaultFont = param;
            if (c.font < 0) c.font = param;
            break;
        case Kw::FontTbl:
            flushRun();  // text so far shows in the fonts it was written in
            m_st.dest = Dest::FontTable;
            m_fontEntry = -1;
            m_fontName.clear();
            break;
        case Kw::ColorTbl:
            flushRun();
            m_st.dest = Dest::ColorTable;
            m_colors.clear();
            m_pendingColor = ColorEntry{};
            m_formatValid = false;
            break;
        case Kw::Red:
        case Kw::Green:
        case Kw::Blue:
            if (m_st.dest == Dest::ColorTable) setColorComponent(kw, param);
            break;
        case Kw::F:
            if (m_st.dest == Dest::FontTable) {
                // A later font table (documents joined into one) redefines the numbers.
                commitFontName();
                m_fontEntry = param;
                m_fonts[param] = FontEntry{};
                m_codePageFont = kNoFont;
            } else {
                c.font = param;
            }
            break;
        case Kw::FCharset:
            if (m_st.dest == Dest::FontTable && m_fontEntry != -1) {
                FontEntry& e = m_fonts[m_fontEntry];
                if (e.codePage == 0) e.codePage = RtfCodec::codePageOfCharset(param);
                m_codePageFont = kNoFont;
            }
            break;
        case Kw::Cpg:
            if (m_st.dest == Dest::FontTable && m_fontEntry != -1 && param > 0) {
                m_fonts[m_fontEntry].codePage = param;
                m_codePageFont = kNoFont;
            }
            break;
        case Kw::Fs: c.halfPoints = !hasParam ? 24 : std::clamp(param, 0, kMaxHalfPoints); break;
        case Kw::Cf: c.color = std::max(param, 0); break;
        case Kw::B: c.bold = on; break;
        case Kw::I: c.italic = on; break;
        case Kw::Ul: c.underline = on; break;
        case Kw::UlNone: c.underline = false; break;
        case Kw::V: c.hidden = on; break;
        case Kw::Up: c.offset = std::clamp(hasParam ? param : 6, 0, kMaxHalfPoints) * 10; break;
        case Kw::Dn: c.offset = -std::clamp(hasParam ? param : 6, 0, kMaxHalfPoints) * 10; break;
        case Kw::ZvOffset: c.offset = std::clamp(param, -kMaxOffsetTwips, kMaxOffsetTwips); break;
        case Kw::Super: c.vAlign = 1; break;
        case Kw::Sub: c.vAlign = 2; break;
        case Kw::NoSuperSub: c.vAlign = 0; break;
        case Kw::Plain:
            c = CharState{};
            c.font = m_defaultFont;
            m_st.dbch = false;
            break;
        case Kw::Dbch: m_st.dbch = true; break;
        case Kw::OtherCh: m_st.dbch = false; break;
        case Kw::Af:
            if (m_st.dbch) c.dbFont = param;
            break;
        case Kw::Afs:
            if (m_st.dbch) c.dbHalfPoints = !hasParam ? 24 : std::clamp(param, 1, kMaxHalfPoints);
            break;
        case Kw::Ab:
            if (m_st.dbch) c.dbBold = on ? 1 : 0;
            break;
        case Kw::Ai:
            if (m_st.dbch) c.dbItalic = on ? 1 : 0;
            break;
        case Kw::Pard: m_st.align = AlignLeftPara; break;
        case Kw::Ql: m_st.align = AlignLeftPara; break;
        case Kw::Qc: m_st.align = AlignCenterPara; break;
        case Kw::Qr: m_st.align = AlignRightPara; break;
        case Kw::Qj: m_st.align = AlignJustifyPara; break;
        case Kw::Par: paragraph(); break;
        case Kw::Line: emitChar(QChar::LineSeparator); break;
        case Kw::Tab: emitChar('\t'); break;
        case Kw::U: {
            int code = param;
            if (code < 0) code += 65536;
            emitChar(code >= 0 && code <= 0xFFFF ? static_cast<char16_t>(code) : char16_t(QChar::ReplacementCharacter));
            m_skip = m_st.uc;
            skipFallback();
            break;
        }
        case Kw::Uc: m_st.uc = !hasParam ? 1 : std::clamp(param, 0, 64); break;
        case Kw::SkipDest: m_st.dest = Dest::Skip; break;
        case Kw::Emdash: emitChar(0x2014); break;
        case Kw::Endash: emitChar(0x2013); break;
        case Kw::Emspace: emitChar(0x2003); break;
        case Kw::Enspace: emitChar(0x2002); break;
        case Kw::Qmspace: emitChar(0x2005); break;
        case Kw::Bullet: emitChar(0x2022); break;
        case Kw::Lquote: emitChar(0x2018); break;
        case Kw::Rquote: emitChar(0x2019); break;
        case Kw::Ldblquote: emitChar(0x201C); break;
        case Kw::Rdblquote: emitChar(0x201D); break;
        case Kw::Zwj: emitChar(0x200D); break;
        case Kw::Zwnj: emitChar(0x200C); break;
        case Kw::Ltrmark: emitChar(0x200E); break;
        case Kw::Rtlmark: emitChar(0x200F); break;
        }
    }

    // ---- tables

    void setColorComponent(Kw kw, int value) {
        const int v = std::clamp(value, 0, 255);
        QColor c = QColor::fromRgb(m_pendingColor.rgb);
        if (kw == Kw::Red) c.setRed(v);
        if (kw == Kw::Green) c.setGreen(v);
        if (kw == Kw::Blue) c.setBlue(v);
        m_pendingColor.rgb = c.rgb();
        m_pendingColor.isAuto = false;
    }

    void commitColor() {
        if (m_colors.size() < kMaxColors) m_colors.push_back(m_pendingColor);
        m_pendingColor = ColorEntry{};
        m_formatValid = false;
    }

    void commitFontName() {
        if (m_fontEntry != -1 && !m_fontName.isEmpty()) {
            FontEntry& e = m_fonts[m_fontEntry];
            if (e.name.isEmpty()) e.name = QStringView(m_fontName).trimmed().toString();
            m_formatValid = false;
        }
        m_fontName.resize(0);  // keeps its memory for the next name
    }

    // ---- text

    // A character of the document's source text (not an escape).
    void textChar(char16_t u) {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        flushBytes();
        switch (m_st.dest) {
        case Dest::Text: putChar(u); break;
        case Dest::FontTable:
            if (u == ';') {
                commitFontName();
            } else if (u >= 0x20) {
                m_fontName.append(QChar(u));
            }
            break;
        case Dest::ColorTable:
            if (u == ';') commitColor();
            break;
        case Dest::Skip: break;
        }
    }

    // A character stated by an escape or control word: never a table separator.
    void emitChar(char16_t u) {
        if (m_st.dest == Dest::Text)
            putChar(u);
        else if (m_st.dest == Dest::FontTable && u >= 0x20)
            m_fontName.append(QChar(u));
    }

    void putChar(char16_t u) {
        if (m_st.chr.hidden) return;
        if (!keptInRun(u)) {
            if (u == 0x2029) paragraph();
            return;
        }
        if (m_st.chr.hasDb()) {
            // Blanks and punctuation go with the script of the character before them.
            if (!isNeutral(u)) m_lastWide = isWide(u);
            ensureRun(m_st.chr.forChar(m_lastWide));
        } else
            ensureRun(m_st.chr);
        m_run.append(QChar(u));
    }

    // putChar for each character of text, a stretch of them at a time where the format is one.
    void putText(QStringView text) {
        if (m_st.chr.hidden) return;
        if (m_st.chr.hasDb()) {
            for (QChar ch : text) putChar(ch.unicode());
            return;
        }
        const QChar* p = text.data();
        const QChar* const end = p + text.size();
        while (p < end) {
            const QChar* start = p;
            while (p < end && keptInRun(p->unicode())) ++p;
            if (p > start) {
                ensureRun(m_st.chr);
                m_run.append(start, p - start);
            }
            if (p < end) {
                if (p->unicode() == 0x2029) paragraph();
                ++p;
            }
        }
    }

    // Whether a character goes into the run as it is: all but paragraph ends (which end the
    // paragraph) and the dropped characters, a tab kept.
    static bool keptInRun(char16_t u) { return u == '\t' || (u != 0x2029 && !isDroppedChar(u)); }

    void byteChar(char byte) {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_st.dest == Dest::Skip || m_st.dest == Dest::ColorTable) return;
        if (m_st.dest == Dest::Text && m_st.chr.hidden) return;
        const int cp = codePageNow();
        if (!m_bytes.empty() && cp != m_bytesCodePage) flushBytes();
        m_bytesCodePage = cp;
        m_bytes.push_back(byte);
    }

    // Every byte of an escape asks, so the font's own code page is looked up once until the
    // font or the font table changes.
    int codePageNow() {
        const int font = m_st.dest == Dest::FontTable ? m_fontEntry : m_st.chr.font;
        if (font == -1) return m_docCodePage;
        if (font != m_codePageFont) {
            const FontEntry* e = m_fonts.find(font);
            m_fontCodePage = e ? e->codePage : 0;
            m_codePageFont = font;
        }
        return m_fontCodePage > 0 ? m_fontCodePage : m_docCodePage;
    }

    void flushBytes() {
        if (m_bytes.empty()) return;
        m_decoded.resize(0);  // keeps its memory for the next bytes
        RtfCodec::decodeAppend(m_bytesCodePage, m_bytes, m_decoded);
        m_bytes.clear();
        if (m_st.dest == Dest::FontTable) {
            // A control character is no part of a font name, however it is written (as the
            // text's own characters and the escapes of emitChar are not): the writer writes none.
            for (QChar ch : std::as_const(m_decoded))
                if (ch.unicode() >= 0x20) m_fontName.append(ch);
            return;
        }
        putText(m_decoded);
    }

    // ---- output

    void ensureRun(const CharState& state) {
        if (m_needBlock) newBlock();
        if (!m_runValid || !(m_runState == state)) {
            flushRun();
            m_runState = state;
            m_runValid = true;
        }
        m_paraHasText = true;
    }

    void flushRun() {
        if (m_run.isEmpty()) return;
        m_sink.text(m_run, formatOf(m_runState));
        m_run.resize(0);
    }

    void paragraph() {
        if (m_st.dest != Dest::Text) return;
        if (m_needBlock) newBlock();
        flushRun();
        endParagraph();
        m_needBlock = true;
    }

    void newBlock() {
        flushRun();
        m_sink.block();
        m_needBlock = false;
        m_paraHasText = false;
    }

    // Paragraph properties are those in force at the paragraph mark; an empty paragraph also
    // takes the character format there, which sets its height.
    void endParagraph() {
        if (m_st.align != m_blockAlign) {
            m_sink.setAlign(m_st.align);
            m_blockAlign = m_st.align;
        }
        if (!m_paraHasText) m_sink.setEmptyFormat(formatOf(m_st.chr.forChar(false)));
    }

    // The format a run in state s shows in, with the font and colour tables as they are now.
    const Format& formatOf(const CharState& s) {
        if (m_formatValid && m_formatState == s) return m_format;
        Format& f = m_format;
        // The family is assigned only when it changes: a string's copy counts its references.
        const FontEntry* font = s.font != -1 ? m_fonts.find(s.font) : nullptr;
        if (font) {
            if (!f.family.isSharedWith(font->name)) f.family = font->name;
        } else if (!f.family.isNull()) {
            f.family = QString();
        }
        f.halfPoints = std::max(s.halfPoints, 0);
        f.bold = s.bold;
        f.italic = s.italic;
        f.underline = s.underline;
        f.hasColor = false;
        f.rgb = 0;
        if (s.color > 0 && static_cast<size_t>(s.color) < m_colors.size() && !m_colors[s.color].isAuto) {
            f.hasColor = true;
            f.rgb = m_colors[s.color].rgb;
        }
        f.vAlign = s.vAlign <= 2 ? s.vAlign : 0;
        f.offset = std::clamp(s.offset, -kMaxOffsetTwips, kMaxOffsetTwips);
        m_formatState = s;
        m_formatValid = true;
        return m_format;
    }

    Buffers& m_buf;
    const ShortKeywords& m_shortKeywords = shortKeywords();
    const QChar* m_p;
    const QChar* m_end;
    const bool m_rawBytes;
    Sink& m_sink;
    bool m_done = false;

    State m_st;
    std::vector<State>& m_stack = m_buf.stack;
    size_t m_excessDepth = 0;
    int m_skip = 0;

    int m_docCodePage = 1252;
    int m_defaultFont = -1;
    FontTable& m_fonts = m_buf.fonts;
    int m_fontEntry = -1;
    // The font whose code page codePageNow() last looked up, and that code page (0 none).
    static constexpr qint64 kNoFont = std::numeric_limits<qint64>::min();
    qint64 m_codePageFont = kNoFont;
    int m_fontCodePage = 0;
    QString& m_fontName = m_buf.fontName;
    std::vector<ColorEntry>& m_colors = m_buf.colors;
    ColorEntry m_pendingColor;

    std::string& m_bytes = m_buf.bytes;  // the bytes of escapes not yet decoded
    int m_bytesCodePage = 1252;
    QString& m_decoded = m_buf.decoded;  // the text of m_bytes

    QString& m_run = m_buf.run;
    CharState m_runState;
    bool m_runValid = false;
    bool m_needBlock = false;
    bool m_paraHasText = false;
    bool m_lastWide = false;
    Align m_blockAlign = AlignLeftPara;

    Format m_format;
    CharState m_formatState;
    bool m_formatValid = false;
};

void parseInto(QStringView rtf, bool rawBytes, QTextCursor& cursor) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    DocumentSink sink(cursor);
    {
        // Freed before the edit block ends and the document lays itself out, as a large text's
        // buffers would otherwise stay beside the layout's memory.
        Buffers buffers;
        Parser<DocumentSink>(rtf, rawBytes, sink, buffers).run();
    }
    cursor.endEditBlock();
}

}  // namespace

bool isRtf(QStringView text) { return text.startsWith(u"{\\rtf"); }

void read(QStringView rtf, QTextDocument& doc) {
    doc.clear();
    QTextCursor cursor(&doc);
    parseInto(rtf, false, cursor);
}

void readBytes(QByteArrayView rtf, QTextDocument& doc) {
    doc.clear();
    QTextCursor cursor(&doc);
    const QString latin1 = QString::fromLatin1(rtf.data(), rtf.size());
    parseInto(latin1, true, cursor);
}

void insert(QStringView rtf, QTextCursor& cursor) { parseInto(rtf, false, cursor); }

bool readContent(QStringView rtf, RtfContent::Content& content) {
    ContentSink sink(content);
    thread_local Buffers buffers;  // empty between texts: cleared after each one
    Parser<ContentSink>(rtf, false, sink, buffers).run();
    buffers.clear();  // what a large text made them take is given back now, not at the next text
    // A paragraph without text has the format the reader gave it.
    for (const RtfContent::Paragraph& p : content.paragraphs)
        if (p.runs == 0 && p.emptyFormat < 0) return false;
    // Surrogates only in pairs within one run: the one content a document might keep otherwise.
    // Most texts hold none at all, which one pass over the text without branches tells.
    const char16_t* text = reinterpret_cast<const char16_t*>(content.text.constData());
    char16_t surrogateBits = 0;
    for (qsizetype i = 0, n = content.text.size(); i < n; ++i) surrogateBits |= char16_t((text[i] & 0xF800) == 0xD800);
    if (!surrogateBits) return true;
    for (const RtfContent::Run& r : content.runs) {
        const char16_t* u = reinterpret_cast<const char16_t*>(content.text.constData()) + r.start;
        for (qsizetype i = 0; i < r.length; ++i) {
            if (QChar::isHighSurrogate(u[i]) && i + 1 < r.length && QChar::isLowSurrogate(u[i + 1]))
                ++i;
            else if (QChar::isSurrogate(u[i]))
                return false;
        }
    }
    return true;
}

}  // namespace RtfReader
