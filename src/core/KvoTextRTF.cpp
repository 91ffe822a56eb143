#include "core/KvoTextRTF.h"

#include <iconv.h>

#include <mutex>

namespace KvoTextRTF {

namespace {

const QString kIdeographicSpace = QStringLiteral("\u3000");

// The GBK code of one UTF-16 unit as a signed 16-bit number; 63 ("?") when GBK has none.
// GB18030 is GBK's superset: its one- and two-byte codes are GBK's, a four-byte one is not.
int ansiCode(char16_t unit) {
    if (unit < 0x80) return unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) return '?';
    static std::mutex lock;
    static iconv_t cd = iconv_open("GB18030", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return '?';
    const std::lock_guard<std::mutex> guard(lock);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char16_t src = unit;
    char* in = reinterpret_cast<char*>(&src);
    size_t inLeft = sizeof(src);
    char dst[8] = {};
    char* out = dst;
    size_t outLeft = sizeof(dst);
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return '?';
    const size_t n = sizeof(dst) - outLeft;
    if (n == 1) return static_cast<unsigned char>(dst[0]);
    if (n != 2) return '?';
    const auto code = static_cast<quint16>((static_cast<unsigned char>(dst[0]) << 8) | static_cast<unsigned char>(dst[1]));
    return static_cast<qint16>(code);
}

template <typename Code>
QString dumpCodes(const QString& text, Code code) {
    QString out;
    for (const QChar c : text) {
        out += kIdeographicSpace;
        out += c;
        out += QLatin1Char('=');
        out += QString::number(code(c.unicode()));
    }
    return out;
}

// Leading and trailing blanks (U+0020) only; tabs and line breaks stay.
QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

}  // namespace

QString StripWhitespace(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == u'\u3000' || u == u' ') continue;
        out.append(c);
    }
    return out;
}

QString DumpAnsiCodes(const QString& text) { return dumpCodes(text, ansiCode); }

QString DumpUnicodeCodes(const QString& text) {
    return dumpCodes(text, [](char16_t unit) { return static_cast<int>(static_cast<qint16>(unit)); });
}

QString CompactRtfParagraphs(const QString& rtf) {
    QString r = trimBlanks(rtf);
    if (r.size() < 4) return {};
    const QString blankBreak = QStringLiteral(" \r\n");
    const QString crlf = QStringLiteral("\r\n");
    const QString parBreakPar = QStringLiteral("\\par\r\n\\par");
    const QString par = QStringLiteral("\\par");
    for (int pass = 0; pass < 2; ++pass) r.replace(blankBreak, crlf);
    for (int pass = 0; pass < 3; ++pass) r.replace(parBreakPar, par);
    return trimBlanks(r);
}

bool RtfBracesBalanced(QStringView rtf) {
    qsizetype depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('\\')) {
            ++i;  // the escaped character (\{, \}, \\) or the first letter of a control word
            continue;
        }
        if (c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char('}') && --depth < 0) return false;
    }
    return depth == 0;
}

bool IsEmptyText(const QString& plainText) {
    return StripWhitespace(plainText) <= QString(QChar(8));
}

}  // namespace KvoTextRTF
