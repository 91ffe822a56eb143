#include "core/KvoTextRTF.h"

#include "core/FailureText.h"
#include "core/KvoJiaMiStr.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "codec/Gb18030.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KvoTextRTF {

QFont QuestionTextFont() {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(10.5);
    return f;
}

namespace {

using KvoJiaMiStr::TrimSpaces;

// One conversion through a fresh iconv descriptor. False at the first input byte that does
// not convert (badOffset: its offset in bytes) or when iconv cannot convert at all.
bool convert(const char* to, const char* from, const char* in, size_t inSize, QByteArray& out, size_t outFactor,
             qsizetype* badOffset) {
    out.clear();
    if (inSize == 0) return true;
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (badOffset) *badOffset = 0;
        return false;
    }
    out.resize(static_cast<qsizetype>(inSize * outFactor + 16));
    char* src = const_cast<char*>(in);
    size_t srcLeft = inSize;
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    bool ok = rc != static_cast<size_t>(-1);
    if (ok) ok = iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) {
        if (badOffset) *badOffset = static_cast<qsizetype>(src - in);
        out.clear();
        return false;
    }
    out.resize(static_cast<qsizetype>(dst - out.data()));
    return true;
}

// The line (from 1) on which a byte offset lies; CR LF, CR and LF each end a line.
int lineOfOffset(const QByteArray& bytes, qsizetype offset) {
    int line = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            ++line;
        else if (bytes[i] == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            ++line;
    }
    return line;
}

QString fromUtf16Le(const QByteArray& bytes) {
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

void fail(QString* error, const QString& why) {
    if (error) *error = why;
}

QString replaceUntilGone(QString text, const QString& from, const QString& to) {
    while (text.contains(from)) text.replace(from, to);
    return text;
}

QString dumpCodes(const QString& text, const std::function<int(QChar)>& code) {
    QString out;
    for (const QChar c : text) {
        out += QChar(0x3000);
        out += c;
        out += u'=';
        out += QString::number(code(c));
    }
    return out;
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

bool IsEmptyText(const QString& plainText) { return StripWhitespace(plainText) <= QString(QChar(8)); }

bool EncodeGb18030(const QString& text, QByteArray& out, int* badIndex) {
    qsizetype bad = -1;
    const bool ok = convert("GB18030", "UTF-16LE", reinterpret_cast<const char*>(text.utf16()),
                            static_cast<size_t>(text.size()) * 2, out, 2, &bad);
    if (!ok && badIndex) *badIndex = static_cast<int>(bad / 2);
    return ok;
}

QString DumpAnsiCodes(const QString& text) {
    return dumpCodes(text, [](QChar c) {
        QByteArray bytes;
        if (!EncodeGb18030(QString(c), bytes)) return 63;
        if (bytes.size() == 1) return int(static_cast<unsigned char>(bytes[0]));
        if (bytes.size() != 2) return 63;  // four-byte GB18030: not in GBK
        const int code = static_cast<unsigned char>(bytes[0]) * 256 + static_cast<unsigned char>(bytes[1]);
        return int(static_cast<qint16>(code));
    });
}

QString DumpUnicodeCodes(const QString& text) {
    return dumpCodes(text, [](QChar c) { return int(static_cast<qint16>(c.unicode())); });
}

QString GetFileExtension(const QString& path) {
    const QString p = TrimSpaces(path);
    if (p.size() < 2) return {};
    const qsizetype dot = p.lastIndexOf(u'.');
    if (dot < 0 || dot == p.size() - 1) return {};
    return p.mid(dot + 1).toUpper();
}

QString DecodeTextFile(const QByteArray& bytes, QString* error) {
    if (error) error->clear();
    const char* charset = "GB18030";
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        charset = "UTF-8";
        start = 3;
    }
    const qsizetype nul = bytes.indexOf('\0', start);
    if (nul >= 0) {
        fail(error, QStringLiteral("文件第 %1 行含有空字符（NUL），不是文本文件。").arg(lineOfOffset(bytes, nul)));
        return {};
    }
    // Most files hold nothing but ASCII and GB18030's two-byte codes: read through a table, as
    // iconv reads them; any other file through iconv.
    QString text;
    if (start != 0 || !Gb18030::appendTwoByteText(bytes.constData(), bytes.size(), text)) {
        QByteArray utf16;
        qsizetype bad = 0;
        if (!convert("UTF-16LE", charset, bytes.constData() + start, static_cast<size_t>(bytes.size() - start), utf16,
                     2, &bad)) {
            fail(error, QStringLiteral("文件第 %1 行有无法识别的字节（应为GB18030或带BOM的UTF-8编码）。")
                            .arg(lineOfOffset(bytes, start + bad)));
            return {};
        }
        text = fromUtf16Le(utf16);
    }
    // Every line, however it ended, followed by CR LF. Read from the start, CR LF is one line
    // end, and so is LF CR; a CR or an LF alone is one too. A file with CR LF throughout is
    // returned as it was read.
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    // The length of the line end at i: 2 for a pair, 1 for a lone CR or LF, 0 for no line end.
    const auto lineEnd = [s, n](qsizetype i) -> int {
        const QChar c = s[i];
        if (c != u'\r' && c != u'\n') return 0;
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        return (c == u'\r' && next == u'\n') || (c == u'\n' && next == u'\r') ? 2 : 1;
    };
    qsizetype lone = 0, lfCr = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int end = lineEnd(i);
        if (end == 1)
            ++lone;
        else if (end == 2 && s[i] == u'\n')
            ++lfCr;
        if (end == 2) ++i;
    }
    const bool closed = n == 0 || s[n - 1] == u'\r' || s[n - 1] == u'\n';
    if (lone == 0 && lfCr == 0 && closed) return text;
    QString out(n + lone + (closed ? 0 : 2), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const int end = lineEnd(i);
        if (end == 0) {
            *d++ = s[i];
            continue;
        }
        if (end == 2) ++i;
        *d++ = u'\r';
        *d++ = u'\n';
    }
    if (!closed) {
        *d++ = u'\r';
        *d++ = u'\n';
    }
    return out;
}

QString ReadTextFile(const QString& path, QString* error) {
    if (error) error->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        fail(error, QStringLiteral("文件不存在。"));
        return {};
    }
    if (info.size() > MaxTextFileBytes) {
        fail(
            error,
            QStringLiteral("文件太大（%1 字节），不是试题文件：最多 %2 字节。").arg(info.size()).arg(MaxTextFileBytes));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("无法打开文件：") + FailureText::Reason(file.errorString()));
        return {};
    }
    // The size measured, and one byte more: a file that grew since it was measured is read on,
    // up to one byte more than the limit, which tells it. (A buffer of the limit's size for
    // every file would cost more than the reading.)
    const qint64 first = std::min<qint64>(info.size(), MaxTextFileBytes) + 1;
    QByteArray bytes = file.read(first);
    if (bytes.size() == first && first <= MaxTextFileBytes && file.error() == QFileDevice::NoError)
        bytes += file.read(MaxTextFileBytes + 1 - first);
    if (file.error() != QFileDevice::NoError) {
        fail(error, QStringLiteral("读取文件时出错：") + FailureText::Reason(file.errorString()));
        return {};
    }
    if (bytes.size() > MaxTextFileBytes || !file.atEnd()) {
        fail(error, QStringLiteral("文件太大，不是试题文件：最多 %1 字节。").arg(MaxTextFileBytes));
        return {};
    }
    return DecodeTextFile(bytes, error);
}

namespace {

// Narrows the ASCII units that begin s (of n units) to their bytes at d and adds their line
// feeds to lines, in one pass; returns how many there were (n when all are ASCII). Sixteen
// units at a time where SSE2 is there, the rest one by one.
qsizetype narrowAscii(const char16_t* s, qsizetype n, char* d, qint64& lines) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(qint16(0xFF80));
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // Line feeds counted per byte lane (each lane at most 255 before it is summed).
    __m128i counts = zero;
    int blocks = 0;
    const auto sumCounts = [&] {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        counts = zero;
        blocks = 0;
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        // A lane of a | b is ASCII only when both units in it are.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), zero)) != 0xFFFF) break;
        const __m128i bytes = _mm_packus_epi16(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), bytes);
        counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, lineFeed));
        if (++blocks == 255) sumCounts();
    }
    sumCounts();
#endif
    for (; i < n && s[i] < 0x80; ++i) {
        d[i] = char(s[i]);
        lines += s[i] == u'\n';
    }
    return i;
}

// Text encoded piece by piece as GB18030 into bytes: runs of ASCII as their bytes, characters
// with a two-byte code as those bytes, every other run through one iconv descriptor. A high
// surrogate that ends a piece waits for the next one, so a pair split between two pieces is
// encoded as the pair. The first unit GB18030 cannot hold (a surrogate without its pair) stops
// the encoding, its line kept.
struct Gb18030Encoder {
    void encode(QStringView text) {
        if (badLine > 0 || text.isEmpty()) return;
        const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        qsizetype i = 0;
        if (pending != 0) {
            const char16_t pair[2] = {pending, s[0]};
            pending = 0;
            if (!QChar::isLowSurrogate(pair[1])) {
                badLine = int(lines) + 1;
                return;
            }
            if (!convertRun(pair, 2)) return;
            i = 1;
        }
        while (i < n) {
            if (s[i] < 0x80) {
                // ASCII: each unit is its byte. Room for every unit left, the run's bytes kept.
                const qsizetype at = bytes.size();
                bytes.resize(at + (n - i));
                const qsizetype run = narrowAscii(s + i, n - i, bytes.data() + at, lines);
                bytes.truncate(at + run);
                i += run;
                continue;
            }
            qsizetype j = i;
            while (j < n && s[j] >= 0x80) ++j;
            if (j == i) continue;
            qsizetype end = j;
            if (end == n && QChar::isHighSurrogate(s[end - 1])) {
                pending = s[end - 1];
                --end;
            }
            if (end > i && !convertRun(s + i, end - i)) return;
            i = j;
        }
    }

    // One run without ASCII: the units with a two-byte code as those bytes (GB18030 keeps no
    // state from one character to the next), the others through iconv; false, with the line of
    // the unit it stopped at (no line feed lies inside such a run), when GB18030 cannot hold it.
    bool convertRun(const char16_t* run, qsizetype units) {
        const Gb18030::TwoByteCodes codes;
        qsizetype i = 0;
        while (i < units) {
            const qsizetype at = bytes.size();
            bytes.resize(at + 2 * (units - i));
            char* d = bytes.data() + at;
            for (; i < units; ++i) {
                const quint16 code = codes(run[i]);
                if (code == 0) break;
                *d++ = char(code >> 8);
                *d++ = char(code & 0xFF);
            }
            bytes.truncate(d - bytes.data());
            qsizetype j = i;
            while (j < units && codes(run[j]) == 0) ++j;
            if (j > i && !convertByIconv(run + i, j - i)) return false;
            i = j;
        }
        return true;
    }

    bool convertByIconv(const char16_t* run, qsizetype units) {
        const iconv_t cd = Gb18030::threadEncoder();
        if (cd == Gb18030::kNoEncoder) {
            badLine = int(lines) + 1;
            return false;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const qsizetype at = bytes.size();
        bytes.resize(at + units * 4 + 16);
        char* src = reinterpret_cast<char*>(const_cast<char16_t*>(run));
        size_t srcLeft = size_t(units) * 2;
        char* dst = bytes.data() + at;
        size_t dstLeft = size_t(units) * 4 + 16;
        const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
        bytes.resize(dst - bytes.data());
        if (!ok) badLine = int(lines) + 1;
        return ok;
    }

    QByteArray bytes;
    char16_t pending = 0;  // a high surrogate that ended the last piece
    qint64 lines = 0;      // line feeds encoded so far
    int badLine = 0;       // the line of the first unit GB18030 cannot hold; 0 none
};

}  // namespace

EncodedPiece::EncodedPiece(QString text) {
    Gb18030Encoder e;
    e.bytes.reserve(text.size());
    e.encode(text);
    if (e.badLine > 0 || e.pending != 0) {
        m_text = std::move(text);  // not null: it holds at least the unit that stopped it
        return;
    }
    m_bytes = std::move(e.bytes);
    m_lines = e.lines;
}

// What a TextFileWriter holds while its text comes in.
struct TextFileWriter::State {
    explicit State(const QString& p) : path(p), file(p) {}

    void encode(QStringView text) {
        encoder.encode(text);
        if (encoder.bytes.size() >= kFlushBytes) flush();
    }

    // What encode() does for a text encoded ahead as bytes holding lines line feeds.
    void add(const QByteArray& bytes, qint64 lines) {
        if (encoder.badLine > 0 || bytes.isEmpty()) return;
        if (encoder.pending != 0) {
            // The text does not begin with the pair's second half: it holds no lone surrogate.
            encoder.pending = 0;
            encoder.badLine = int(encoder.lines) + 1;
            return;
        }
        encoder.lines += lines;
        if (bytes.size() >= kDirectBytes) {
            // A large piece goes to the file as it is, after what the buffer holds, rather than
            // being copied into the buffer first.
            flush();
            write(bytes);
            return;
        }
        encoder.bytes += bytes;
        if (encoder.bytes.size() >= kFlushBytes) flush();
    }

    void flush() {
        write(encoder.bytes);
        encoder.bytes.resize(0);  // keeps its memory for what comes next
    }

    // Bytes to the file, opened on the first; the first failure is kept and ends the writing.
    void write(const QByteArray& data) {
        if (data.isEmpty() || !writeError.isNull()) return;
        if (!opened) {
            opened = true;
            if (!file.open(QIODevice::WriteOnly)) writeError = file.errorString();
        }
        if (writeError.isNull() && file.write(data) != data.size()) writeError = file.errorString();
    }

    static constexpr qsizetype kFlushBytes = 1 << 20;
    static constexpr qsizetype kDirectBytes = 32 << 10;
    QString path;
    QSaveFile file;
    Gb18030Encoder encoder;
    bool opened = false;
    QString writeError;  // null while the writes succeed
};

TextFileWriter::TextFileWriter(const QString& path) : m(std::make_unique<State>(path)) {}

TextFileWriter::~TextFileWriter() {
    if (m->opened) m->file.cancelWriting();
}

void TextFileWriter::append(QStringView text) {
    if (!m->path.isEmpty()) m->encode(text);
}

void TextFileWriter::append(const EncodedPiece& piece) {
    if (m->path.isEmpty()) return;
    if (piece.m_text.isNull())
        m->add(piece.m_bytes, piece.m_lines);
    else
        m->encode(piece.m_text);
}

namespace {

const QString kWriteFailTitle = QStringLiteral("存储异常！");
const QString kWriteFailText = QStringLiteral("存储格式文件时出现异常！可能无修改权限！");

Prompts::Answer say(const TextFileWriter::Prompt& prompt, const QString& text, const QString& title,
                    Prompts::Buttons buttons) {
    return prompt ? prompt(text, title, buttons) : Prompts::message(text, title, Prompts::Icon::None, buttons);
}

// The message of a failure to write, with its reason.
void sayWriteFailure(const TextFileWriter::Prompt& prompt, const QString& why) {
    say(prompt, FailureText::Explain(kWriteFailText, why), kWriteFailTitle, Prompts::Buttons::Ok);
}

}  // namespace

bool TextFileWriter::CanWrite(const QString& path, const Prompt& prompt) {
    if (path.isEmpty()) return false;
    // The same file the writer opens (a temporary file beside the target), opened and dropped.
    QSaveFile probe(path);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.cancelWriting();
        return true;
    }
    sayWriteFailure(prompt, probe.errorString());
    return false;
}

bool TextFileWriter::commit(const Prompt& prompt) {
    if (m->path.isEmpty()) return false;
    const auto say = [&prompt](const QString& text, const QString& title, Prompts::Buttons buttons) {
        return KvoTextRTF::say(prompt, text, title, buttons);
    };
    const QString failTitle = kWriteFailTitle;
    const QString failText = kWriteFailText;
    if (QFileInfo::exists(m->path) &&
        say(QStringLiteral("要存储的文件已经存在！是否覆盖此文件？"), QStringLiteral("是否覆盖？"),
            Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return false;
    m->encode(TextConstants::LineBreak);
    if (m->encoder.badLine > 0) {
        say(failText + TextConstants::TwoLineBreaks +
                QStringLiteral("第 %1 行有无法存为GB18030的字符（不成对的代理项）。").arg(m->encoder.badLine),
            failTitle, Prompts::Buttons::Ok);
        return false;
    }
    m->flush();
    if (!m->opened) {  // an empty text: the file is made all the same
        m->opened = true;
        if (!m->file.open(QIODevice::WriteOnly)) m->writeError = m->file.errorString();
    }
    if (m->writeError.isNull() && !m->file.commit()) m->writeError = m->file.errorString();
    if (!m->writeError.isNull()) {
        const QString why = m->writeError;
        m->file.cancelWriting();
        sayWriteFailure(prompt, why);
        return false;
    }
    m->opened = false;  // committed: nothing to cancel
    return true;
}

bool WriteTextFile(const QString& text, const QString& path) {
    TextFileWriter writer(path);
    writer.append(text);
    return writer.commit();
}

namespace {

// Keeps the characters that keep(out, n, c) accepts, given the n characters kept so far.
template <class Keep>
QString keepWhere(const QString& text, Keep keep) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    qsizetype n = 0;
    for (const QChar c : text)
        if (keep(d, n, c)) d[n++] = c;
    out.truncate(n);
    return out;
}

}  // namespace

QString CollapseSpaces(const QString& text) {
    // One pass gives what "two blanks to one until none is left" gives.
    if (!text.contains(QStringLiteral("  "))) return text;
    return keepWhere(text,
                     [](const QChar* d, qsizetype n, QChar c) { return !(c == u' ' && n > 0 && d[n - 1] == u' '); });
}

QString CollapseLineFeeds(const QString& text) {
    return keepWhere(text,
                     [](const QChar* d, qsizetype n, QChar c) { return !(c == u'\n' && n > 0 && d[n - 1] == u'\n'); });
}

QString CollapseTriples(const QString& text, const QString& unit) {
    if (unit.isEmpty()) return text;
    if (unit.size() == 1) {
        const QChar u = unit[0];
        return keepWhere(text, [u](const QChar* d, qsizetype n, QChar c) {
            return !(c == u && n >= 2 && d[n - 1] == u && d[n - 2] == u);
        });
    }
    return replaceUntilGone(text, unit + unit + unit, unit + unit);
}

namespace {

// Whether NormalizeExportText gives the text back as it is: not empty, no tab, full-width blank
// or run of blanks, every line break a CR LF with no blank before it, no empty line, and neither
// a blank nor a line break at either end. Most texts of an export are, and are kept without the
// cleaning's passes.
bool isCleanExportText(QStringView text) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    if (n == 0 || u[0] == u' ' || u[0] == u'\r' || u[n - 1] == u' ' || u[n - 1] == u'\n') return false;
    for (qsizetype i = 0; i < n; ++i) {
        switch (u[i]) {
        case u'\t':
        case 0x3000:
        case u'\n': return false;  // a line feed is only clean after its CR, below
        case u' ':
            if (u[i + 1] == u' ' || u[i + 1] == u'\r') return false;  // not the last unit: u[i + 1] exists
            break;
        case u'\r':
            // CR LF, not followed by another line break (an empty line).
            if (i + 2 >= n || u[i + 1] != u'\n' || u[i + 2] == u'\r' || u[i + 2] == u'\n') return false;
            ++i;
            break;
        default: break;
        }
    }
    return true;
}

}  // namespace

QString NormalizeExportText(const QString& text) {
    if (isCleanExportText(text)) return text;
    QString t = TrimSpaces(text);
    if (t.isEmpty()) return {};
    t.replace(u'\t', u' ');
    t.remove(u'\r');
    t.replace(QChar(0x3000), u' ');
    t = CollapseSpaces(t);
    t.replace(QStringLiteral(" \n"), QStringLiteral("\n"));
    t = CollapseLineFeeds(t);
    t = TrimSpaces(t);
    if (t.isEmpty()) return {};
    if (t.startsWith(u'\n')) t.remove(0, 1);
    if (t.isEmpty()) return {};
    if (t.endsWith(u'\n')) t.chop(1);
    if (t.isEmpty()) return {};
    t.replace(QStringLiteral("\n"), TextConstants::LineBreak);
    return TrimSpaces(t);
}

QString TrimRtfFragment(const QString& rtf) {
    QString r = TrimSpaces(rtf);
    if (r.size() < 4) return {};
    r.replace(QStringLiteral(" \r\n"), TextConstants::LineBreak);
    r.replace(QStringLiteral("\\par\r\n}"), QStringLiteral("}"));
    r.replace(QStringLiteral("\\par }"), QStringLiteral("}"));
    return TrimSpaces(r);
}

namespace {

// Whether CompactRtfParagraphs has anything to replace: a blank before a CR LF, or a CR LF
// between two "\\par". Both lie around a CR, and a text has few of them, so only the CRs are
// looked at.
bool hasParagraphsToCompact(QStringView r) {
    static constexpr QStringView par = u"\\par";
    for (qsizetype i = r.indexOf(u'\r'); i >= 0; i = r.indexOf(u'\r', i + 1)) {
        if (i + 1 >= r.size() || r[i + 1] != u'\n') continue;
        if (i > 0 && r[i - 1] == u' ') return true;
        if (r.first(i).endsWith(par) && r.sliced(i + 2).startsWith(par)) return true;
    }
    return false;
}

}  // namespace

QString CompactRtfParagraphs(const QString& rtf) {
    QString r = TrimSpaces(rtf);
    if (r.size() < 4) return {};
    if (!hasParagraphsToCompact(r)) return r;  // trimmed already
    for (int i = 0; i < 2; ++i) r.replace(QStringLiteral(" \r\n"), TextConstants::LineBreak);
    for (int i = 0; i < 3; ++i) r.replace(QStringLiteral("\\par\r\n\\par"), QStringLiteral("\\par"));
    return TrimSpaces(r);
}

bool RtfBracesBalanced(QStringView rtf) {
    qsizetype depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('\\')) {
            ++i;  // the escaped character (\{, \}, \\) or the first letter of a control word
            continue;
        }
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && --depth < 0)
            return false;
    }
    return depth == 0;
}

}  // namespace KvoTextRTF
