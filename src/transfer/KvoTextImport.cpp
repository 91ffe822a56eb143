#include "transfer/KvoTextImport.h"

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"

#include <algorithm>
#include <array>
#include <vector>
#include <utility>

namespace KvoTextImport {

namespace {

using KvoJiaMiStr::TrimSpaces;

const QChar LF(u'\n');
const QChar CR(u'\r');

// The single characters that the marker table turns into one other character. None of the
// longer replacements looks for what they replace or gives what they give, except as the
// later steps expect, so they all go in one pass ahead of the others.
char16_t mapMarkerChar(char16_t c) {
    switch (c) {
    case u'\uFE51': return u'、';
    case u'\uFF0E':
    case u'\uFE52':
    case u'\u00B7': return u'.';
    case u'\uFE55':
    case u'\uFE30':
    case u'\u2236': return u'：';
    default: break;
    }
    if (c >= u'\uFF10' && c <= u'\uFF19') return char16_t(u'0' + (c - u'\uFF10'));
    if (c >= u'\uFF21' && c <= u'\uFF25') return char16_t(u'A' + (c - u'\uFF21'));
    if (c >= u'\uFF41' && c <= u'\uFF45') return char16_t(u'a' + (c - u'\uFF41'));
    return c;
}

// The longer replacements, in the table's order.
const std::vector<std::pair<QString, QString>>& markerSteps() {
    static const std::vector<std::pair<QString, QString>> steps = [] {
        std::vector<std::pair<QString, QString>> s = {
            {QStringLiteral(" ."), QStringLiteral(".")},
            {QStringLiteral(" 、"), QStringLiteral("、")},
            {QStringLiteral(" :"), QStringLiteral(":")},
            {QStringLiteral(" ："), QStringLiteral("：")},
            {QStringLiteral("答案："), QStringLiteral("答案:")},
            {QStringLiteral("正确答案:"), QStringLiteral("答案:")},
            {QStringLiteral(" 答案:"), QStringLiteral("答案:")},
            {QStringLiteral("解答："), QStringLiteral("解答:")},
            {QStringLiteral("附加解答:"), QStringLiteral("解答:")},
            {QStringLiteral(" 解答:"), QStringLiteral("解答:")},
        };
        return s;
    }();
    return steps;
}

// Every occurrence of from replaced by to, found left to right without overlap, as
// QString::replace does; the search runs on the pattern's last character, which is rare in a
// question file, so that a step costs little where its pattern does not occur. Every
// replacement here is no longer than its pattern, so the text is rewritten in place: it is the
// size of the whole file, and a copy of it for every step would cost more than the step.
void replaceAll(QString& t, const QString& from, const QString& to) {
    Q_ASSERT(to.size() <= from.size());
    const qsizetype n = from.size();
    const QChar last = from.back();
    qsizetype i = t.indexOf(last, n - 1);
    // What is written (before k) never reaches what is still to be read (from copied on), as
    // k <= copied.
    QChar* d = nullptr;
    qsizetype copied = 0, k = 0;
    while (i >= 0) {
        const qsizetype start = i - (n - 1);
        if (start >= copied && QStringView(t).mid(start, n) == from) {
            if (!d) d = t.data();
            if (k != copied) std::copy(d + copied, d + start, d + k);
            k += start - copied;
            std::copy(to.cbegin(), to.cend(), d + k);
            k += to.size();
            copied = i + 1;
            i = t.indexOf(last, i + n);
        } else {
            i = t.indexOf(last, i + 1);
        }
    }
    if (!d) return;
    const qsizetype size = t.size();
    if (k != copied) std::copy(d + copied, d + size, d + k);
    t.truncate(k + (size - copied));
}

// Three line feeds in a row become two, until none is left (KvoTextRTF::CollapseTriples with
// one line feed), in place: a line feed is kept unless the two kept before it are line feeds.
void collapseLineFeedTriples(QString& t) {
    QChar* d = t.data();
    const qsizetype n = t.size();
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        if (!(c == u'\n' && k >= 2 && d[k - 1] == u'\n' && d[k - 2] == u'\n')) d[k++] = c;
    }
    t.truncate(k);
}

// The steps that put one character in place of another after a given one: "0、" to "9、"
// become "0." to "9." (digits), or "A、" to "E、", "a." to "e." and "a、" to "e、" become
// "A." to "E." (letters). None of them makes what another looks for, so one pass does them
// all in their order.
void markAfterDigits(QString& t) {
    for (qsizetype i = t.indexOf(u'、', 1); i >= 0; i = t.indexOf(u'、', i + 1)) {
        const QChar before = t.at(i - 1);
        if (before >= u'0' && before <= u'9') t[i] = u'.';
    }
}

void markAfterLetters(QString& t) {
    QChar* d = t.data();
    for (qsizetype i = 1; i < t.size(); ++i) {
        const char16_t c = d[i].unicode();
        if (c != u'、' && c != u'.') continue;
        const char16_t p = d[i - 1].unicode();
        if (p >= u'A' && p <= u'E') {
            if (c == u'、') d[i] = u'.';
        } else if (p >= u'a' && p <= u'e') {
            d[i - 1] = QChar(char16_t(p - u'a' + u'A'));
            d[i] = u'.';
        }
    }
}

// Trim; when the text then ends with LF, drop it and trim again.
QString trimSection(const QString& text) {
    QString t = TrimSpaces(text);
    if (!t.isEmpty() && t.back() == LF) t = TrimSpaces(t.chopped(1));
    return t;
}

// A section's text after its 3-character marker; empty when shorter than 3.
QString afterMarker(const QString& section, const QString& marker) {
    if (section.size() < 3) return {};
    if (section.startsWith(marker)) return TrimSpaces(section.mid(3));
    return section;
}

// Start of the first LF + marker, at the marker's first character; -1 when absent.
qsizetype sectionStart(const QString& s, const QString& marker) {
    const qsizetype at = s.indexOf(LF + marker);
    return at < 0 ? -1 : at + 1;
}

QString choiceText(const QString& raw) {
    QString t = TrimSpaces(raw);
    if (t.size() <= 2) return {};
    return trimSection(t.mid(2));
}

}  // namespace

QString NormalizeImportSpaces(const QString& text, bool convert, bool collapse) {
    QString t = TrimSpaces(text);
    if (t.isEmpty()) return {};
    // Written only from the first character that changes: most files have none.
    const auto blank = [convert](QChar c) { return c == u'\t' || c == u'\x7F' || (convert && c == u'\u3000'); };
    const qsizetype first = std::find_if(t.cbegin(), t.cend(), blank) - t.cbegin();
    if (first < t.size()) {
        QChar* d = t.data();
        for (qsizetype i = first; i < t.size(); ++i)
            if (blank(d[i])) d[i] = u' ';
    }
    if (collapse) t = KvoTextRTF::CollapseSpaces(t);
    return t;
}

QString NormalizeImportMarkers(const QString& text) {
    QString t = TrimSpaces(text);
    if (t.isEmpty()) return {};
    const auto mapped = [](QChar c) { return mapMarkerChar(c.unicode()) != c.unicode(); };
    const qsizetype first = std::find_if(t.cbegin(), t.cend(), mapped) - t.cbegin();
    if (first < t.size()) {
        QChar* d = t.data();
        for (qsizetype i = first; i < t.size(); ++i) d[i] = QChar(mapMarkerChar(d[i].unicode()));
    }
    for (const auto& [from, to] : markerSteps()) replaceAll(t, from, to);
    markAfterDigits(t);
    // "⒈" to "⒛": the numbers 1 to 20 with a full stop.
    const auto circled = [](QChar c) { return c.unicode() >= 0x2488 && c.unicode() <= 0x249B; };
    const qsizetype at = std::find_if(t.cbegin(), t.cend(), circled) - t.cbegin();
    if (at < t.size()) {
        QString numbered = t.left(at);
        numbered.reserve(t.size() + 64);
        for (qsizetype i = at; i < t.size(); ++i) {
            if (circled(t[i]))
                numbered += QString::number(t[i].unicode() - 0x2488 + 1) + u'.';
            else
                numbered += t[i];
        }
        t = std::move(numbered);
    }
    markAfterLetters(t);
    replaceAll(t, QStringLiteral(" A."), QStringLiteral("A."));
    return t;
}

namespace {

// n question blocks within 0..MaxBlockCount in count, and their n + 2 empty entries (2 when n
// is above MaxImportBlocks).
QStringList sizedBlocks(int n, int& count) {
    count = std::clamp(n, 0, MaxBlockCount);
    const int entries = count > MaxImportBlocks ? 2 : count + 2;
    QStringList blocks;
    blocks.reserve(entries);
    for (int i = 0; i < entries; ++i) blocks << QString();
    return blocks;
}

}  // namespace

void ImportParser::ResizeImportBlocks(int n) { ImportBlocks = sizedBlocks(n, ImportBlockCount); }

void ImportParser::ClearParsedQuestion() { ParsedQuestion = ParsedQuestionRecord(); }

bool ImportParser::SplitImportText(const QString& text) {
    const bool found = KvoTextImport::SplitImportText(text, ImportBlocks, ImportBlockCount);
    ClearParsedQuestion();
    return found;
}

bool SplitImportText(const QString& text, QStringList& blocks, int& count) {
    QString t = NormalizeImportMarkers(NormalizeImportSpaces(text, true, true));

    // Line ends: CR LF pairs first, then LF CR pairs among what is left; any other CR or LF
    // goes. Each line end becomes one LF.
    {
        const qsizetype n = t.size();
        const QChar* c = t.constData();
        std::vector<char> pairStart(static_cast<size_t>(n), 0);  // 1: CR LF at i, 2: consumed
        bool lfCr = false;
        for (qsizetype i = 0; i + 1 < n; ++i) {
            if (c[i] == CR && c[i + 1] == LF) {
                pairStart[size_t(i)] = 1;
                pairStart[size_t(i + 1)] = 2;
                ++i;
            } else if (c[i] == LF && c[i + 1] == CR) {
                lfCr = true;
            }
        }
        if (lfCr) {
            for (qsizetype i = 0; i + 1 < n; ++i) {
                if (pairStart[size_t(i)] == 0 && pairStart[size_t(i + 1)] == 0 && c[i] == LF && c[i + 1] == CR) {
                    pairStart[size_t(i)] = 1;
                    pairStart[size_t(i + 1)] = 2;
                    ++i;
                }
            }
        }
        // In place: each character is read before anything is written over it.
        QChar* d = t.data();
        qsizetype k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char mark = pairStart[size_t(i)];
            if (mark == 1)
                d[k++] = LF;
            else if (mark == 0 && d[i] != CR && d[i] != LF)
                d[k++] = d[i];
        }
        t.truncate(k);
    }

    // A line that holds one blank becomes empty: LF blank LF loses its blank; the second LF
    // may open the next such line.
    {
        // In place: the character after the one read is not written yet.
        const qsizetype n = t.size();
        QChar* d = t.data();
        qsizetype k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (d[i] == u' ' && k > 0 && d[k - 1] == LF && i + 1 < n && d[i + 1] == LF) continue;
            d[k++] = d[i];
        }
        t.truncate(k);
    }
    const QString lf2(2, LF);
    collapseLineFeedTriples(t);
    for (const char16_t* tag : {u"[知识题]", u"[判断题]", u"[单选题]", u"[多选题]", u"[填空题]", u"[解答题]"})
        replaceAll(t, QString::fromUtf16(tag), QString());
    collapseLineFeedTriples(t);

    if (t.size() <= 4) {
        blocks = sizedBlocks(0, count);
        return false;
    }
    if (!t.endsWith(LF)) t += LF;
    if (!t.endsWith(lf2)) t += LF;

    const qsizetype n = t.size();
    const QChar* c = t.constData();
    qint64 j = 0;
    for (qsizetype p = 0; p + 1 < n; ++p)
        if (c[p] == LF && c[p + 1] == LF) ++j;
    if (j < 2) {
        blocks = sizedBlocks(0, count);
        return false;
    }
    blocks = sizedBlocks(static_cast<int>(std::min<qint64>(j - 1, MaxBlockCount)), count);
    // The header is kept in every case; the question blocks only within the limit.
    const qsizetype keep = count > MaxImportBlocks ? 1 : blocks.size() - 1;
    qsizetype k = 0, start = 0;
    for (qsizetype p = 0; p + 1 < n && k < keep; ++p) {
        if (c[p] == LF && c[p + 1] == LF) {
            blocks[k++] = t.mid(start, p - start);
            start = p + 2;
        }
    }
    return true;
}

void ImportParser::ParseImportBlock(const QString& block, bool prefer2x2) {
    ParsedQuestion = ParseBlock(block, prefer2x2);
}

ParsedQuestionRecord ParseBlock(const QString& block, bool prefer2x2) {
    ParsedQuestionRecord q;
    QString s = TrimSpaces(block);
    if (s.size() < 2) {
        q.问题 = s;
        return q;
    }
    bool marked = false;
    if (s.back() != LF) {
        s += LF;
        marked = true;
    }
    const qsizetype L = s.size();
    const qsizetype a = sectionStart(s, QStringLiteral("A."));
    const qsizetype b = sectionStart(s, QStringLiteral("答案:"));
    const qsizetype c = sectionStart(s, QStringLiteral("解答:"));
    const std::array<qsizetype, 3> starts = {a, b, c};
    qsizetype f = -1;
    for (qsizetype m : starts)
        if (m >= 0 && (f < 0 || m < f)) f = m;
    if (f < 0) {
        q.问题 = marked ? s.chopped(1) : s;
        q.选E = KnowledgeText;
        q.答案 = QStringLiteral("E");
        return q;
    }
    q.问题 = s.left(f);
    // A section runs to the next section's start, or to the end mark.
    const auto section = [&](qsizetype m) {
        qsizetype e = L - 1;
        for (qsizetype o : starts)
            if (o > m && o < e) e = o;
        return s.mid(m, e - m);
    };
    QString cs = a >= 0 ? section(a) : QString();
    q.答案 = b >= 0 ? section(b) : QString();
    q.解答 = c >= 0 ? section(c) : QString();
    q.问题 = trimSection(q.问题);
    cs = trimSection(cs);
    q.答案 = afterMarker(trimSection(q.答案), QStringLiteral("答案:"));
    q.解答 = afterMarker(trimSection(q.解答), QStringLiteral("解答:"));

    qsizetype pA = -1, pB = -1, pC = -1, pD = -1, pE = -1;
    if (cs.size() > 1) {
        pA = cs.indexOf(QStringLiteral("A."));
        if (pA >= 0) pB = cs.indexOf(QStringLiteral("B."), pA);
        if (pB >= 0) pC = cs.indexOf(QStringLiteral("C."), pB);
        if (pC >= 0) pD = cs.indexOf(QStringLiteral("D."), pC);
        if (pD >= 0) pE = cs.indexOf(QStringLiteral("E."), pD);
        const auto piece = [&cs](qsizetype from, qsizetype next) {
            return next > from ? cs.mid(from, next - from) : cs.mid(from);
        };
        if (pA >= 0) q.选A = choiceText(piece(pA, pB));
        if (pB >= 0) q.选B = choiceText(piece(pB, pC));
        if (pC >= 0) q.选C = choiceText(piece(pC, pD));
        if (pD >= 0) q.选D = choiceText(piece(pD, pE));
        if (pE >= 0) q.选E = choiceText(cs.mid(pE));
    }

    if (a < 0) {
        q.性质 = q.答案 > QStringLiteral("  ") ? KvoGeShi::FillIn : KvoGeShi::Knowledge;
    } else {
        q.答案 = NormalizeAnswerLetters(q.答案);
        const bool fourIn2x2 = prefer2x2 && pE < 0;
        if (pC < 0)
            q.性质 = KvoGeShi::TrueFalse;
        else if (q.答案.size() <= 1)
            q.性质 = fourIn2x2 ? KvoGeShi::SingleOfFour : KvoGeShi::SingleOfFive;
        else
            q.性质 = fourIn2x2 ? KvoGeShi::MultipleOfFour : KvoGeShi::MultipleOfFive;
    }
    if (q.性质 == KvoGeShi::Knowledge) {
        q.选E = KnowledgeText;
        q.答案 = QStringLiteral("E");
    }
    return q;
}

QString NormalizeAnswerLetters(const QString& text) {
    const QString u = TrimSpaces(text).toUpper();
    bool marked[5] = {};
    for (const QChar c : u)
        if (c >= u'A' && c <= u'E') marked[c.unicode() - u'A'] = true;
    QString out;
    for (int i = 0; i < 5; ++i)
        if (marked[i]) out += QChar(u'A' + i);
    return out;
}

QString StripQuestionNumber(const QString& text) {
    if (text.size() < 4) return text;
    const qsizetype p = text.indexOf(u'.');  // 0-based: the number has p characters
    if (p < 1 || p == text.size() - 1 || p > 14) return text;
    if (text[p + 1].unicode() >= u'0' && text[p + 1].unicode() <= u'9') return text;
    for (qsizetype i = 0; i < p; ++i) {
        const char16_t u = text[i].unicode();
        if (!((u >= u'0' && u <= u'9') || u <= u' ')) return text;
    }
    return TrimSpaces(text.mid(p + 1));
}

}  // namespace KvoTextImport
