// One question laid out for an exported file, TXT or RTF: its number and type tag, its text,
// the choices it shows, the answer and the explanation, as the options ask. The export run lays
// out many questions at once on the program's pool: what they share is made once (a context)
// and each thread lays out in a box of its own.
#pragma once

#include "core/QuestionRecord.h"
#include "core/db/Value.h"
#include "rtf/RtfContent.h"
#include "rtf/RtfWriter.h"
#include "transfer/KvoDaoRuChu.h"

#include <QFont>
#include <QString>
#include <QTextDocument>

#include <atomic>
#include <memory>
#include <vector>

namespace KvoDaoRuChu {

struct ExportOptions {
    bool random = true;                           // CheckKongHang in export mode
    bool numbered = true;                         // CheckBianHao
    bool withExplanations = true;                 // CheckJieDa
    bool withAnswers = true;                      // CheckGeShi
    QString countText = QStringLiteral("100题");  // Combo题数
    QString shareText = QStringLiteral(" 60%");   // Combo比例
};

// Whether the export turns a stored text into what it writes without laying out a document,
// wherever the reader can tell that this gives the same (true, the default); tests turn it off
// to compare the files with those the documents give.
inline std::atomic<bool> DirectStoredTexts{true};

// One question laid out for a TXT or an RTF file; any other kind gives "".
QString FormatExportQuestion(const QuestionRecord& q, int position, const QString& kind, const ExportOptions& options);

// What every question of one export shares, made once on the window's thread: the font of the
// rich boxes, the writer of plain text as RTF in that font and the fragments of the fixed
// labels. Only read afterwards, so the questions can be laid out on several threads at once.
class ExportContext {
public:
    // manyLabels: RTF labels for a whole run, whose fragments are made once per tag and length.
    ExportContext(const ExportOptions& o, bool manyLabels);
    // ConvertToRtfFragment in the run's font.
    QString fragment(const QString& text) const;
    // A question's label: its number (empty when not numbered) and its type's tag.
    QString label(const QString& number, const QString& tag) const;
    // fragment(label(number, tag)) appended to t, number the position's digits (at least three).
    void appendLabelFragment(QString& t, const QString& number, const QString& tag) const;

    ExportOptions options;
    QFont font;
    RtfWriter::PlainWriter rtf;
    QString letters[5], letterFragments[5];
    QString answerFragment, explanationFragment;

private:
    // The fragment of every label of a tag and a count of digits, made once (see the source).
    struct LabelFragment {
        QString tag;
        qsizetype digits = 0;  // 0 when not numbered
        QString text;
        qsizetype digitsAt = 0;
    };
    void makeLabelFragments();
    std::vector<LabelFragment> m_labelFragments;
};

// The rich box of the questions one thread lays out. A stored text that the reader lays out
// without a document (RtfReader::readContent), or a plain text without a character that a
// document keeps otherwise, is turned into what the box shows and writes without filling the
// document; any other text goes through the document, as the box itself would take it.
class Box {
public:
    // A box of its own in font, made when a text needs it.
    explicit Box(const QFont& font) : m_font(font) {}
    // The box doc, its default font the run's.
    explicit Box(QTextDocument& doc) : m_doc(&doc) {}
    QTextDocument& doc();

    RtfContent::Content content;
    // The RTF of a question's own text, before it is cleaned into the question's piece: its room
    // kept from one question to the next.
    QString questionRtf;

private:
    QFont m_font;
    QTextDocument* m_doc = nullptr;
    std::unique_ptr<QTextDocument> m_own;
};

// FormatExportQuestion with box as the rich boxes, appended to t (TXT with txt, RTF without).
void LayOut(QString& t, const ExportContext& c, Box& box, const QuestionRecord& q, int position, bool txt);

// The fields a layout reads, from a row that KvoQuestionStore::ReadForExport gave.
QuestionRecord LayoutRecord(const std::vector<db::Value>& row);

}  // namespace KvoDaoRuChu
