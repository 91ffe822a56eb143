#include "rtf/RtfCodec.h"

#include "codec/Gb18030.h"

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

    // A converter from the named encoding to UTF-16.
    iconv_t get(const char* from) {
        for (const auto& [name, cd] : m_open)
            if (std::strcmp(name, from) == 0) return cd;
        const iconv_t cd = iconv_open("UTF-16LE", from);
        m_open.push_back({from, cd});
        return cd;
    }

private:
    std::vector<std::pair<const char*, iconv_t>> m_open;
};

Converters& converters() {
    thread_local Converters instance;
    return instance;
}

iconv_t decoderFor(int codePage) {
    iconv_t cd = converters().get(iconvName(codePage));
    if (cd == kNoConverter) cd = converters().get(iconvName(1252));
    return cd;
}

void appendLatin1(QByteArrayView bytes, QString& out) {
    for (char c : bytes) out.append(QChar(char16_t(static_cast<unsigned char>(c))));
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
    // GBK bytes of ASCII and two-byte codes only read through a table, without a conversion
    // call per run; any others through iconv.
    if (codePage == 936 && Gb18030::appendTwoByteText(bytes.data(), bytes.size(), out)) return;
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
    // GB18030's two-byte codes are GBK's and read back through decode(936, ...) to the same
    // character; its four-byte codes are not GBK and count as none.
    return Gb18030::TwoByteCodes()(unit);
}

}  // namespace RtfCodec
