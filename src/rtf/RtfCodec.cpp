#include "rtf/RtfCodec.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <utility>
#include <vector>

namespace RtfCodec {

namespace {

const char* iconvName(int codePage) {
    switch (codePage) {
    case 936: return "GB18030";
    case 950: return "BIG5";
    case 932: return "CP932";
    case 949: return "CP949";
    case 1361: return "CP1361";
    case 874: return "CP874";
    case 437: return "CP437";
    case 850: return "CP850";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 10000: return "MACINTOSH";
    case 65001: return "UTF-8";
    default: return "CP1252";
    }
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Open converters, one per iconv name (a fixed, small set whatever code page numbers a
// document states), kept for the whole run: opening one costs more than a short conversion.
// The program has one user-interface thread; the cache is per thread all the same.
class Converters {
public:
    ~Converters() {
        for (const auto& [name, cd] : m_open)
            if (cd != kNoConverter) iconv_close(cd);
    }

    iconv_t get(const char* to, const char* from) {
        for (const auto& [key, cd] : m_open)
            if (std::strcmp(key.first, to) == 0 && std::strcmp(key.second, from) == 0) return cd;
        const iconv_t cd = iconv_open(to, from);
        m_open.push_back({{to, from}, cd});
        return cd;
    }

private:
    std::vector<std::pair<std::pair<const char*, const char*>, iconv_t>> m_open;
};

Converters& converters() {
    thread_local Converters instance;
    return instance;
}

iconv_t decoderFor(int codePage) {
    iconv_t cd = converters().get("UTF-16LE", iconvName(codePage));
    if (cd == kNoConverter) cd = converters().get("UTF-16LE", iconvName(1252));
    return cd;
}

void appendLatin1(QByteArrayView bytes, QString& out) {
    for (char c : bytes) out.append(QChar(char16_t(static_cast<unsigned char>(c))));
}

// What iconv reads GB18030's two-byte code lead, trail (lead 0x81-0xFE, trail 0x40-0x7E or
// 0x80-0xFE) as, in a table of the calling thread: one entry per code, asked of iconv on the
// code's first use. An entry is the UTF-16 unit, or kNoUnit when iconv reads the code otherwise
// (not at all, or not as one unit; GB18030 reads no two-byte code as U+FFFF, and were it to,
// the bytes would only go through iconv), or kUnknown before the first use.
constexpr quint16 kUnknown = 0, kNoUnit = 0xFFFF;
constexpr size_t kTrails = 0xFF - 0x40;

quint16* gb18030Table() {
    thread_local std::vector<quint16> table(size_t(0xFE - 0x81 + 1) * kTrails, kUnknown);
    return table.data();
}

quint16 askIconvGb18030(unsigned lead, unsigned trail) {
    const iconv_t cd = converters().get("UTF-16LE", "GB18030");
    if (cd == kNoConverter) return kNoUnit;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char src[2] = {char(lead), char(trail)};
    char* in = src;
    size_t inLeft = sizeof(src);
    char16_t dst[4] = {};
    char* outPtr = reinterpret_cast<char*>(dst);
    size_t outLeft = sizeof(dst);
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
        sizeof(dst) - outLeft == sizeof(char16_t) && dst[0] != 0 && dst[0] != kNoUnit)
        return dst[0];
    return kNoUnit;
}

// Appends the text of GBK bytes that hold only ASCII and two-byte codes, as iconv reads them
// as GB18030 (which keeps no state from one code to the next), without a conversion call per
// run. False, with out as it was, for any other bytes: those go through iconv.
bool appendGbkPairs(QByteArrayView bytes, QString& out) {
    quint16* const table = gb18030Table();
    const qsizetype before = out.size();
    out.resize(before + bytes.size());
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + before;
    char16_t* d = begin;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned b = s[i];
        if (b < 0x80) {
            *d++ = char16_t(b);
            continue;
        }
        const unsigned trail = i + 1 < n ? s[i + 1] : 0;
        quint16 u = kNoUnit;
        if (b >= 0x81 && b <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
            quint16& entry = table[size_t(b - 0x81) * kTrails + (trail - 0x40)];
            if (entry == kUnknown) entry = askIconvGb18030(b, trail);
            u = entry;
        }
        if (u == kNoUnit) {
            out.truncate(before);
            return false;
        }
        *d++ = char16_t(u);
        ++i;
    }
    out.truncate(before + (d - begin));
    return true;
}

}  // namespace

int codePageOfCharset(int charset) {
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

void decodeAppend(int codePage, QByteArrayView bytes, QString& out) {
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        appendLatin1(bytes, out);
        return;
    }
    if (codePage == 936 && appendGbkPairs(bytes, out)) return;
    iconv_t cd = decoderFor(codePage);
    if (cd == kNoConverter) {
        appendLatin1(bytes, out);
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // No code page here makes more UTF-16 units than it had bytes.
    std::vector<char16_t> buffer(static_cast<size_t>(bytes.size()) + 2);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(char16_t);
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const auto produced = static_cast<qsizetype>((buffer.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t));
        out.append(reinterpret_cast<const QChar*>(buffer.data()), produced);
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == EILSEQ) {
            out.append(QChar(QChar::ReplacementCharacter));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (errno == EINVAL) {
            out.append(QChar(QChar::ReplacementCharacter));
            break;
        } else if (errno != E2BIG) {
            break;
        }
    }
}

QString decode(int codePage, QByteArrayView bytes) {
    QString out;
    decodeAppend(codePage, bytes, out);
    return out;
}

quint16 gbkCode(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF)) return 0;
    // One entry per UTF-16 unit, filled on first use: 0 not yet known, 1 no two-byte code,
    // anything else the two bytes. The encoder is GB18030's, whose two-byte codes are GBK's
    // and read back through decode(936, ...) to the same character; its four-byte codes are
    // not GBK and count as none.
    thread_local std::vector<quint16> table(0x10000, 0);
    quint16& entry = table[unit];
    if (entry == 0) {
        entry = 1;
        const iconv_t cd = converters().get("GB18030", "UTF-16LE");
        if (cd != kNoConverter) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char16_t src = unit;
            char* in = reinterpret_cast<char*>(&src);
            size_t inLeft = sizeof(src);
            std::array<char, 8> dst{};
            char* outPtr = dst.data();
            size_t outLeft = dst.size();
            if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && dst.size() - outLeft == 2)
                entry = static_cast<quint16>((static_cast<unsigned char>(dst[0]) << 8) |
                                             static_cast<unsigned char>(dst[1]));
        }
    }
    return entry == 1 ? 0 : entry;
}

}  // namespace RtfCodec
