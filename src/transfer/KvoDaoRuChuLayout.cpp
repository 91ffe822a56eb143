#include "transfer/KvoDaoRuChuLayout.h"

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"
#include "core/TextConstants.h"
#include "rtf/RtfReader.h"
#include "transfer/KvoDaoRuChuRun.h"

#include <QGuiApplication>

#include <algorithm>

namespace KvoDaoRuChu {

using KvoJiaMiStr::TrimSpaces;

// ---- The context of a run -------------------------------------------------------------------

ExportContext::ExportContext(const ExportOptions& o, bool manyLabels)
    : options(o), font(QGuiApplication::font()), rtf(font) {
    const QString labels[5] = {QStringLiteral("A、 "), QStringLiteral("B、 "), QStringLiteral("C、 "),
                               QStringLiteral("D、 "), QStringLiteral("E、 ")};
    for (int i = 0; i < 5; ++i) {
        letters[i] = labels[i];
        letterFragments[i] = fragment(labels[i]);
    }
    answerFragment = fragment(QStringLiteral("答案： "));
    explanationFragment = fragment(QStringLiteral("解答： "));
    if (manyLabels) makeLabelFragments();
}

QString ExportContext::fragment(const QString& text) const { return KvoTextRTF::TrimRtfFragment(rtf.write(text)); }

QString ExportContext::label(const QString& number, const QString& tag) const {
    return options.numbered ? TextConstants::LineBreak + number + QStringLiteral("、 ") + tag
                            : QStringLiteral(" ") + TextConstants::LineBreak + tag;
}

void ExportContext::appendLabelFragment(QString& t, const QString& number, const QString& tag) const {
    const qsizetype digits = options.numbered ? number.size() : 0;
    const bool allDigits = std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    for (const LabelFragment& f : m_labelFragments) {
        if (!allDigits) break;
        if (f.digits != digits || f.tag != tag) continue;
        const qsizetype at = t.size();
        t += f.text;
        std::copy_n(number.constData(), digits, t.data() + at + f.digitsAt);
        return;
    }
    t += fragment(label(number, tag));
}

// A digit is written as itself wherever it stands and no clean-up of a fragment touches one, so
// the labels of two numbers of as many digits give fragments that differ in those digits only:
// the fragment of all zeros is kept with where its digits stand, checked against that of all ones.
void ExportContext::makeLabelFragments() {
    for (int type = -1; type <= 20; ++type) {
        const QString tag = TypeTag(type);
        if (std::any_of(m_labelFragments.begin(), m_labelFragments.end(),
                        [&tag](const LabelFragment& f) { return f.tag == tag; }))
            continue;
        if (!options.numbered) {
            m_labelFragments.push_back({tag, 0, fragment(label({}, tag)), 0});
            continue;
        }
        for (qsizetype digits = 3; digits <= 7; ++digits) {
            const QString zeros = fragment(label(QString(digits, u'0'), tag));
            const QString ones = fragment(label(QString(digits, u'1'), tag));
            if (zeros.size() != ones.size()) continue;
            qsizetype first = -1, last = -1;
            for (qsizetype i = 0; i < zeros.size(); ++i) {
                if (zeros[i] == ones[i]) continue;
                if (first < 0) first = i;
                last = i;
            }
            if (first >= 0 && last - first + 1 == digits) m_labelFragments.push_back({tag, digits, zeros, first});
        }
    }
}

// ---- The box and the texts ------------------------------------------------------------------

QTextDocument& Box::doc() {
    if (!m_doc) {
        m_own = std::make_unique<QTextDocument>();
        m_own->setUndoRedoEnabled(false);
        m_own->setDefaultFont(m_font);
        m_doc = m_own.get();
    }
    return *m_doc;
}

namespace {

// Whether a plain text reads into a document (setPlainText) as its lines, one paragraph each,
// and back (toPlainText) as the same lines: no character that a document turns into a break or
// a blank, drops or keeps apart, and surrogates only in pairs.
bool plainWithoutDocument(const QString& text) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x20 && c < 0x7F) continue;
        if (c == u'\r' || c == u'\n' || c == u'\t') continue;
        if (c < 0xA0 || c == QChar::Nbsp || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == 0xFDD0 || c == 0xFDD1 || c >= 0xFFFC)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c)) return false;
    }
    return true;
}

// A stored text read once: what the box shows (when withPlain) and, when rtf is given, its RTF
// appended to rtf.
QString render(const ExportContext& c, Box& box, const QString& stored, QString* rtf, bool withPlain = true) {
    if (DirectStoredTexts.load(std::memory_order_relaxed)) {
        if (!RtfReader::isRtf(stored)) {
            if (!rtf || plainWithoutDocument(stored)) {
                if (rtf) c.rtf.writeTo(*rtf, stored);
                return withPlain ? PlainOfPlainText(stored) : QString();
            }
        } else if (RtfReader::readContent(stored, box.content)) {
            if (rtf) RtfWriter::writeTo(*rtf, box.content, c.font);
            return withPlain ? WithCrLf(box.content.plainText()) : QString();
        }
    }
    if (!rtf) return PlainOf(box.doc(), stored);
    LoadStored(box.doc(), stored);
    RtfWriter::writeTo(*rtf, box.doc());
    return withPlain ? WithCrLf(box.doc().toPlainText()) : QString();
}

}  // namespace

// ---- One question ---------------------------------------------------------------------------

// Each part is written where it goes, without joining temporary strings.
void LayOut(QString& t, const ExportContext& c, Box& box, const QuestionRecord& q, int position, bool txt) {
    using KvoTextRTF::NormalizeExportText;
    const ExportOptions& o = c.options;
    const int b = q.type();
    const QString tag = TypeTag(b);
    const QString digits = QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0'));
    const QString eight(QChar(8));
    const bool choices = b >= 1 && b <= 13;
    // A true/false question has its two lines A and B only, whatever stands in 选C to 选E.
    const int choiceLines = b == KvoGeShi::TrueFalse ? 2 : 5;
    if (txt) {
        const QString question = render(c, box, q.问题, nullptr);
        const QString explanation = o.withExplanations ? render(c, box, q.解答, nullptr) : QString();
        t += u' ';
        t += TextConstants::LineBreak;
        if (o.numbered) {
            t += digits;
            t += QStringLiteral("、 ");
        }
        t += NormalizeExportText(question);
        t += tag;
        t += TextConstants::LineBreak;
        if (choices) {
            for (int i = 0; i < choiceLines; ++i) {
                const QString choice = NormalizeExportText(render(c, box, q.choice(i), nullptr));
                if (i < 2 || choice > eight) {
                    t += c.letters[i];
                    t += choice;
                    t += TextConstants::LineBreak;
                }
            }
        }
        if (o.withAnswers) {
            t += QStringLiteral("答案： ");
            t += NormalizeExportText(TrimSpaces(q.答案));
            t += TextConstants::LineBreak;
        }
        if (o.withExplanations && !KvoTextRTF::IsEmptyText(explanation)) {
            t += QStringLiteral("解答： ");
            t += NormalizeExportText(explanation);
            t += TextConstants::LineBreak;
        }
        return;
    }
    c.appendLabelFragment(t, digits, tag);
    box.questionRtf.resize(0);
    render(c, box, q.问题, &box.questionRtf, false);
    t += KvoTextRTF::CompactRtfParagraphs(box.questionRtf);
    // A choice or the explanation is written after its label and taken back when it is not
    // shown: what it shows is known once it is read.
    if (choices) {
        for (int i = 0; i < choiceLines; ++i) {
            const qsizetype mark = t.size();
            t += c.letterFragments[i];
            const QString plain = render(c, box, q.choice(i), &t, i >= 2);
            if (i >= 2 && !(NormalizeExportText(plain) > eight)) t.truncate(mark);
        }
    }
    if (o.withAnswers) {
        t += c.answerFragment;
        c.rtf.writeTo(t, TrimSpaces(q.答案));
    }
    if (o.withExplanations) {
        const qsizetype mark = t.size();
        t += c.explanationFragment;
        if (KvoTextRTF::IsEmptyText(render(c, box, q.解答, &t))) t.truncate(mark);
    }
}

QString FormatExportQuestion(const QuestionRecord& q, int position, const QString& kind, const ExportOptions& o) {
    const bool txt = kind == QStringLiteral("TXT");
    if (!txt && kind != QStringLiteral("RTF")) return {};
    Box box(ScratchDocument());
    QString t;
    LayOut(t, ExportContext(o, !txt), box, q, position, txt);
    return t;
}

QuestionRecord LayoutRecord(const std::vector<db::Value>& r) {
    QuestionRecord q;
    q.发表号 = r.at(0).toString();
    q.性质 = r.at(1).toString();
    q.问题 = r.at(2).toString();
    q.选A = r.at(3).toString();
    q.选B = r.at(4).toString();
    q.选C = r.at(5).toString();
    q.选D = r.at(6).toString();
    q.选E = r.at(7).toString();
    q.答案 = r.at(8).toString();
    q.解答 = r.at(9).toString();
    return q;
}

}  // namespace KvoDaoRuChu
