// The export's files are the same bytes whether its stored texts are turned into the file's
// pieces without documents (where the reader can tell that this gives the same) or each read
// into a document as a rich box takes it: a paper of generated stored texts of every kind
// (the program's own RTF, RTF of other writers with pictures and four-byte characters, plain
// text with any line end, empty and Null texts, lone surrogates), every question type, TXT and
// RTF, with and without the options, in more than one application font.
#include "StoredTexts.h"
#include "TransferFixture.h"

#include <QFont>
#include <QGuiApplication>

using namespace KvoDaoRuChu;

namespace {

// The switch put back whatever a test does.
struct DirectTexts {
    explicit DirectTexts(bool on) { DirectStoredTexts = on; }
    ~DirectTexts() { DirectStoredTexts = true; }
};

}  // namespace

class ExportDirectTextTest : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        m_font = QGuiApplication::font();
    }
    void TearDown() override {
        QGuiApplication::setFont(m_font);
        TransferFixture::TearDown();
    }

    // n questions of every type with generated texts; some with pictures named. Without lone
    // surrogates unless asked for: a TXT file cannot hold them.
    void addGeneratedQuestions(int n, bool lone = false) {
        StoredTexts::Rng rng(6106);
        const auto text = [&] {
            for (;;) {
                const QString t = StoredTexts::anyText(rng, KvoTextRTF::QuestionTextFont());
                if (lone || !StoredTexts::hasLoneSurrogate(RtfReader::isRtf(t) ? RtfPlainText(t) : t)) return t;
            }
        };
        for (int i = 1; i <= n; ++i) {
            QuestionRecord q;
            q.发表号 = paper() + u"%1"_qs.arg(i, 4, 10, QLatin1Char('0'));
            q.试卷号 = paper();
            q.排序 = i * 10;
            q.性质 = QString::number(i % 16);
            q.用户号 = u"单机用户"_qs;
            q.问题 = text();
            for (int c = 0; c < 5; ++c) q.choice(c) = text();
            q.答案 = i % 3 ? u"B"_qs : u" AC "_qs;
            q.解答 = text();
            // Texts that show blank or not depending on how a document reads them: as choices C to E
            // and as explanations of the first questions.
            static const QString kEdges[] = {u"\u00a0"_qs, u"\u2028"_qs, u" \t\u00a0\r\n"_qs, u"\u2029"_qs,
                                             u"\ufdd0"_qs, u"\x01"_qs,   u"\ufffc"_qs,        u"a\u2029\u00a0b"_qs};
            if (i <= 16) {
                const QString& edge = kEdges[(i - 1) % 8];
                q.解答 = edge;
                for (int c = 2; c < 5; ++c) q.choice(c) = edge;
            }
            if (i % 7 == 0) q.图片 = u"jpg"_qs;
            QString error;
            ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, &error)) << error.toStdString();
        }
        KvoMain::CurrentPaper.总题数 = n;
    }

    // The file an export wrote ("" when none) and the texts it showed.
    std::pair<QByteArray, QStringList> exportWith(bool direct, const ExportOptions& o, const QString& name) {
        const DirectTexts texts(direct);
        const QString path = file(name);
        QFile::remove(path);
        m_prompts->clear();
        int exported = 0;
        EXPECT_TRUE(ExportPaperQuestions(paper(), path, o, nullptr, &exported));
        return {QFile::exists(path) ? readBytes(path) : QByteArray(), m_prompts->texts()};
    }

    QFont m_font;
};

TEST_F(ExportDirectTextTest, TheFilesAreTheBytesOfTheDocumentsWay) {
    constexpr int kQuestions = 240;
    addGeneratedQuestions(kQuestions);
    QFont song(u"宋体"_qs);
    song.setPointSizeF(10.5);
    QFont pixels(u"DejaVu Sans"_qs);
    pixels.setPixelSize(15);
    for (const QFont& font : {m_font, song, pixels}) {
        QGuiApplication::setFont(font);
        for (const char* name : {"paper.txt", "paper.rtf"}) {
            for (const bool all : {true, false}) {
                SCOPED_TRACE(std::string(name) + (all ? " with the options " : " without them ") +
                             font.family().toStdString());
                ExportOptions o;
                o.random = false;
                o.countText = u"全 部"_qs;
                o.numbered = o.withAnswers = o.withExplanations = all;
                const auto [documents, documentsShown] = exportWith(false, o, QString::fromLatin1(name));
                const auto [direct, directShown] = exportWith(true, o, QString::fromLatin1(name));
                EXPECT_EQ(directShown, documentsShown);
                // Every question but those of type 0, which the export leaves out.
                EXPECT_EQ(directShown.last(), u"成功导出了 %1 道试题。 OK ！"_qs.arg(kQuestions - kQuestions / 16));
                // Every question is in the file, and not an empty one.
                ASSERT_GT(documents.size(), kQuestions * 20);
                EXPECT_EQ(direct.size(), documents.size());
                EXPECT_TRUE(direct == documents)
                    << "first difference at byte "
                    << std::mismatch(direct.begin(), direct.end(), documents.begin(), documents.end()).first -
                           direct.begin();
            }
        }
    }
}

TEST_F(ExportDirectTextTest, ALoneSurrogateFailsTheTxtFileAtTheSameLineAndTheRtfFileIsTheSame) {
    addGeneratedQuestions(60, true);
    for (const char* name : {"lone.txt", "lone.rtf"}) {
        SCOPED_TRACE(name);
        ExportOptions o;
        o.random = false;
        o.countText = u"全 部"_qs;
        const auto [documents, documentsShown] = exportWith(false, o, QString::fromLatin1(name));
        const auto [direct, directShown] = exportWith(true, o, QString::fromLatin1(name));
        EXPECT_EQ(directShown, documentsShown);
        EXPECT_TRUE(direct == documents);
    }
    // The TXT file could not be written: the line of the first such character is named.
    const auto [txt, shown] =
        exportWith(true, ExportOptions{false, true, true, true, u"全 部"_qs, u" 60%"_qs}, u"lone.txt"_qs);
    EXPECT_TRUE(txt.isEmpty());
    EXPECT_TRUE(shown.last().contains(u"无法存为GB18030的字符"_qs)) << shown.last().toStdString();
}
