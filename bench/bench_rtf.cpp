// The RTF reader and writer and the rich-text box, each beside the raw cost of putting the
// same characters into a QTextDocument as plain text (QTextDocument::setPlainText).
//   BM_ShowQuestion        a typical question (about 2 KB of RTF: Chinese text, sizes, bold,
//                          colour, subscripts) set into a shown RichTextBox and painted
//   BM_SetQuestionRtf      the same, setTextRTF only (no painting)
//   BM_*QuestionPlainBaseline  the question's text set as plain text (box: setText)
//   BM_ReadQuestion        RtfReader::read of the question into a QTextDocument
//   BM_WriteQuestion       RichTextBox::TextRTF of the question
//   BM_ReadDocument/N      RtfReader::read of N KiB of such text (64 KiB to 1 MiB; linear)
//   BM_PlainBaseline/N     QTextDocument::setPlainText of the same document's text
//   BM_ReadPathological/K  RtfReader::read of a megabyte of malformed or extreme RTF: /0 deep
//                          nesting, /1 unbalanced opening braces, /2 paragraph marks, /3 a format
//                          change per character, /4 hex escapes, /5 font table entries
//   BM_ReadContent/K       RtfReader::readContent, what the export does with each stored text:
//                          /0 the texts of 64 questions as the bank maker writes them (a 2 KB
//                          question, four 200-byte choices and a 1 KB explanation of GBK escapes),
//                          /1 the formatted question a rich box writes, 64 times
//   BM_ShowLongWord        one unbroken word of a million letters (1 MB of RTF) set into a shown
//                          RichTextBox and painted; raw: BM_LongWordLayoutBaseline, the same
//                          letters laid out by a bare QTextLayout broken anywhere at the box's width
// Run: bench_rtf --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"
#include "rtf/RtfFormat.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "widgets/RichTextBox.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <benchmark/benchmark.h>

namespace {

// One paragraph of a question: Chinese text with a formula, a bold and a red stretch.
void appendQuestionParagraph(QTextCursor& c, int n) {
    QTextCharFormat normal;
    normal.setFontFamilies({QStringLiteral("Times New Roman")});
    normal.setFontPointSize(20);
    QTextCharFormat sub = normal;
    sub.setFontPointSize(12);
    RtfFormat::setOffsetTwips(sub, -36, 12);
    QTextCharFormat bold = normal;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red = normal;
    red.setForeground(QColor(255, 0, 0));
    c.insertText(QStringLiteral("%1、已知某溶液中含有硫酸H").arg(n), normal);
    c.insertText(QStringLiteral("2"), sub);
    c.insertText(QStringLiteral("SO"), normal);
    c.insertText(QStringLiteral("4"), sub);
    c.insertText(QStringLiteral("，在标准状况下，下列关于该溶液的说法中"), normal);
    c.insertText(QStringLiteral("正确"), bold);
    c.insertText(QStringLiteral("的是（　）。注意："), normal);
    c.insertText(QStringLiteral("单位为摩尔每升"), red);
    c.insertText(QStringLiteral("，温度为25℃，α粒子与β粒子不参加反应。"), normal);
}

QString questionRtf() {
    QTextDocument doc;
    QTextCursor c(&doc);
    appendQuestionParagraph(c, 1);
    c.insertBlock();
    appendQuestionParagraph(c, 2);
    return RtfWriter::write(doc);
}

QString documentRtf(qsizetype bytes) {
    QTextDocument doc;
    QTextCursor c(&doc);
    for (int n = 1;; ++n) {
        if (n > 1) c.insertBlock();
        appendQuestionParagraph(c, n);
        // About 1 KiB of RTF per paragraph; check the real size now and then.
        if (n % 64 == 0 && RtfWriter::write(doc).size() >= bytes) break;
    }
    return RtfWriter::write(doc);
}

// A box of the size a question shows in, shown on the screen.
void showBox(RichTextBox& box) {
    box.resize(900, 200);
    box.show();
}

// The question's text without its formatting.
QString questionPlainText() {
    QTextDocument source;
    RtfReader::read(questionRtf(), source);
    return source.toPlainText();
}

// The loop of the showing benchmarks: the RTF set into a shown box and the box painted.
void showAndPaint(benchmark::State& state, const QString& rtf) {
    RichTextBox box;
    showBox(box);
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        box.setTextRTF(rtf);
        QPainter painter(&image);
        box.render(&painter);
    }
    state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}

void BM_ShowQuestion(benchmark::State& state) { showAndPaint(state, questionRtf()); }
BENCHMARK(BM_ShowQuestion)->Unit(benchmark::kMicrosecond);

void BM_SetQuestionRtf(benchmark::State& state) {
    const QString rtf = questionRtf();
    RichTextBox box;
    showBox(box);
    for (auto _ : state) box.setTextRTF(rtf);
    state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_SetQuestionRtf)->Unit(benchmark::kMicrosecond);

// The same text without formatting, set as plain text into the same box: what the widget's
// own layout and painting cost.
void BM_ShowQuestionPlainBaseline(benchmark::State& state) {
    const QString text = questionPlainText();
    RichTextBox box;
    box.setFont(QFont(QStringLiteral("Times New Roman"), 20));
    showBox(box);
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        box.setText(text);
        QPainter painter(&image);
        box.render(&painter);
    }
}
BENCHMARK(BM_ShowQuestionPlainBaseline)->Unit(benchmark::kMicrosecond);

void BM_SetQuestionPlainBaseline(benchmark::State& state) {
    const QString text = questionPlainText();
    RichTextBox box;
    box.setFont(QFont(QStringLiteral("Times New Roman"), 20));
    showBox(box);
    for (auto _ : state) box.setText(text);
}
BENCHMARK(BM_SetQuestionPlainBaseline)->Unit(benchmark::kMicrosecond);

const QString& longWord() {
    static const QString word(1000000, QLatin1Char('x'));
    return word;
}

void BM_ShowLongWord(benchmark::State& state) {
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 宋体;}}\\f0\\fs28 ") +
        longWord() + QStringLiteral("\\par}");
    showAndPaint(state, rtf);
}
BENCHMARK(BM_ShowLongWord)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LongWordLayoutBaseline(benchmark::State& state) {
    RichTextBox box;
    showBox(box);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    for (auto _ : state) {
        QTextLayout layout(longWord(), box.document()->defaultFont());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(box.viewport()->width());
        layout.endLayout();
        benchmark::DoNotOptimize(layout.lineCount());
    }
}
BENCHMARK(BM_LongWordLayoutBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadQuestion(benchmark::State& state) {
    const QString rtf = questionRtf();
    QTextDocument doc;
    for (auto _ : state) RtfReader::read(rtf, doc);
}
BENCHMARK(BM_ReadQuestion)->Unit(benchmark::kMicrosecond);

void BM_ReadContent(benchmark::State& state) {
    std::vector<QString> texts;
    for (quint32 q = 0; q < 64; ++q) {
        if (state.range(0) == 1) {
            texts.push_back(questionRtf());
            continue;
        }
        const quint32 s = q * 6;
        texts.push_back(bench::richText(s, 2048));
        for (quint32 i = 1; i <= 4; ++i) texts.push_back(bench::richText(s + i, 200));
        texts.push_back(bench::richText(s + 5, 1024));
    }
    qint64 bytes = 0;
    for (const QString& t : texts) bytes += t.size();
    RtfContent::Content content;
    for (auto _ : state)
        for (const QString& t : texts) {
            RtfReader::readContent(t, content);
            benchmark::DoNotOptimize(content.text.size());
        }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReadContent)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_QuestionPlainBaseline(benchmark::State& state) {
    QTextDocument source;
    RtfReader::read(questionRtf(), source);
    const QString text = source.toPlainText();
    QTextDocument doc;
    for (auto _ : state) doc.setPlainText(text);
}
BENCHMARK(BM_QuestionPlainBaseline)->Unit(benchmark::kMicrosecond);

void BM_WriteQuestion(benchmark::State& state) {
    RichTextBox box;
    box.setTextRTF(questionRtf());
    for (auto _ : state) benchmark::DoNotOptimize(box.TextRTF());
}
BENCHMARK(BM_WriteQuestion)->Unit(benchmark::kMicrosecond);

void BM_ReadDocument(benchmark::State& state) {
    const QString rtf = documentRtf(state.range(0) * 1024);
    QTextDocument doc;
    for (auto _ : state) RtfReader::read(rtf, doc);
    state.SetComplexityN(rtf.size());
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadDocument)
    ->RangeMultiplier(4)
    ->Range(64, 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_PlainBaseline(benchmark::State& state) {
    QTextDocument source;
    RtfReader::read(documentRtf(state.range(0) * 1024), source);
    const QString text = source.toPlainText();
    QTextDocument doc;
    for (auto _ : state) doc.setPlainText(text);
}
BENCHMARK(BM_PlainBaseline)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMillisecond);

// The inputs of the reader's linear-time test, at 1 MiB.
QString pathologicalRtf(int which) {
    const int n = 1 << 20;
    switch (which) {
    case 0: return QStringLiteral("{\\rtf1 ") + QString(n / 2, u'{') + u'x' + QString(n / 2, u'}');
    case 1: return QStringLiteral("{\\rtf1 ") + QString(n, u'{') + u'x';
    case 2: return QStringLiteral("{\\rtf1 ") + QStringLiteral("\\par ").repeated(n / 5) + QStringLiteral("x}");
    case 3: return QStringLiteral("{\\rtf1 ") + QStringLiteral("\\b a\\b0 b").repeated(n / 10) + u'}';
    case 4: return QStringLiteral("{\\rtf1\\ansicpg936 ") + QStringLiteral("\\'d6\\'d0").repeated(n / 8) + u'}';
    default:
        return QStringLiteral("{\\rtf1{\\fonttbl") + QStringLiteral("{\\f1 F;}").repeated(n / 8) +
               QStringLiteral("}x}");
    }
}

void BM_ReadPathological(benchmark::State& state) {
    const QString rtf = pathologicalRtf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        RtfReader::read(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_ReadPathological)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
