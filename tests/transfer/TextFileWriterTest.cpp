// The export's file written piece by piece: the same bytes as the whole text encoded at once,
// wherever the pieces are cut (also between the two halves of a surrogate pair), and the same
// questions and messages as the one-piece writer, in its order.
#include "TransferFixture.h"

#include <QFile>

using KvoTextRTF::TextFileWriter;

class TextFileWriterTest : public TransferFixture {};

TEST_F(TextFileWriterTest, PiecesCutAnywhereGiveTheBytesOfTheWholeText) {
    const QString texts[] = {
        QString(),
        u"ASCII only {\\rtf1 \\par}\r\n"_qs,
        u"中文与 ASCII 交替，全角　空格"_qs,
        u"四字节 𠮷𩸽 与 emoji 😀 在行末😀"_qs,
        u"第一行\r\n第二行 𠮷\r\n\r\n"_qs + QString(3000, u'字') + u"\r\nend"_qs,
        u"€ ¤ · — ― 〜 ～ ・ 、 。 ｡ "_qs,
    };
    for (const QString& text : texts) {
        QByteArray want;
        ASSERT_TRUE(KvoTextRTF::EncodeGb18030(text + u"\r\n"_qs, want));
        // Whole, one unit a piece, and cut at every third unit (which splits the pairs).
        for (const int cut : {int(text.size()) + 1, 1, 3}) {
            SCOPED_TRACE(text.left(12).toStdString() + " cut " + std::to_string(cut));
            const QString path = file(u"w%1.txt"_qs.arg(cut));
            QFile::remove(path);
            TextFileWriter w(path);
            for (qsizetype i = 0; i < text.size(); i += cut) w.append(QStringView(text).mid(i, cut));
            ASSERT_TRUE(w.commit());
            EXPECT_EQ(readBytes(path), want);
        }
    }
    EXPECT_TRUE(m_prompts->records().empty());
}

TEST_F(TextFileWriterTest, AskingTellingAndRefusingAsTheOnePieceWriter) {
    const QString lone = u"第一行\r\n第二行"_qs + QChar(0xD800) + u"后"_qs;
    const QString high = u"a\nb\nc"_qs + QChar(0xD83D);  // a high surrogate that ends the text
    const struct {
        const char* name;
        QString text;
        bool exists;
        Prompts::Answer overwrite;
        QStringList messages;
        bool written;
    } cases[] = {
        {"a new file", u"新"_qs, false, Prompts::Answer::Yes, {}, true},
        {"overwrite agreed",
         u"新"_qs,
         true,
         Prompts::Answer::Yes,
         {u"要存储的文件已经存在！是否覆盖此文件？"_qs},
         true},
        {"overwrite refused",
         u"新"_qs,
         true,
         Prompts::Answer::No,
         {u"要存储的文件已经存在！是否覆盖此文件？"_qs},
         false},
        {"a lone surrogate on line 2",
         lone,
         true,
         Prompts::Answer::Yes,
         {u"要存储的文件已经存在！是否覆盖此文件？"_qs,
          u"存储格式文件时出现异常！可能无修改权限！\r\n\r\n第 2 行有无法存为GB18030的字符（不成对的代理项）。"_qs},
         false},
        {"a high surrogate at the end on line 3",
         high,
         false,
         Prompts::Answer::Yes,
         {u"存储格式文件时出现异常！可能无修改权限！\r\n\r\n第 3 行有无法存为GB18030的字符（不成对的代理项）。"_qs},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(u"t.txt"_qs);
        QFile::remove(path);
        if (c.exists) writeBytes(u"t.txt"_qs, "old");
        m_prompts->clear();
        m_prompts->answer(c.overwrite);
        TextFileWriter w(path);
        w.append(c.text);
        EXPECT_EQ(w.commit(), c.written);
        EXPECT_EQ(m_prompts->texts(), c.messages);
        if (!c.written) {
            EXPECT_EQ(QFile::exists(path) ? readBytes(path) : QByteArray(), c.exists ? "old" : "");
        }
    }
    // A folder that cannot hold the file: the failure with its reason, nothing left behind.
    m_prompts->clear();
    TextFileWriter w(file(u"无此目录/t.txt"_qs));
    w.append(u"x"_qs);
    EXPECT_FALSE(w.commit());
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_TRUE(m_prompts->last().text.startsWith(u"存储格式文件时出现异常！可能无修改权限！\r\n\r\n"_qs));
    EXPECT_EQ(m_prompts->last().title, u"存储异常！"_qs);
}

// Pieces encoded ahead (as the export's pool encodes them) are taken exactly as their text:
// the same bytes, the same refusal at the same line, whether all pieces come encoded or every
// other one, wherever the text is cut (between the halves of a pair, at a lone surrogate).
TEST_F(TextFileWriterTest, PiecesEncodedAheadAreTakenAsTheirText) {
    const QString texts[] = {
        u"中文 ASCII\r\n四字节 𠮷𩸽 😀\r\n"_qs + QString(2000, u'字') + u"\r\nend"_qs,
        u"第一行\r\n第二行"_qs + QChar(0xD800) + u"后\r\n第三行"_qs,
        u"a\nb\n"_qs + QChar(0xDC00) + u"c"_qs,
        u"a\nb\nc"_qs + QChar(0xD83D),
        u"x"_qs + QChar(0xD83D) + u"\ny"_qs,
    };
    const auto outcome = [&](const QString& text, int cut, int mode) {
        const QString path = file(u"e.txt"_qs);
        QFile::remove(path);
        m_prompts->clear();
        TextFileWriter w(path);
        int k = 0;
        for (qsizetype i = 0; i < text.size(); i += cut, ++k) {
            const QString piece = text.mid(i, cut);
            if (mode == 0 || (mode == 2 && k % 2 == 0))
                w.append(piece);
            else
                w.append(KvoTextRTF::EncodedPiece(piece));
        }
        const bool written = w.commit();
        return std::make_tuple(written, written ? readBytes(path) : QByteArray(), m_prompts->texts());
    };
    for (const QString& text : texts) {
        for (const int cut : {int(text.size()) + 1, 1, 2, 3}) {
            SCOPED_TRACE(text.left(12).toStdString() + " cut " + std::to_string(cut));
            const auto want = outcome(text, cut, 0);
            EXPECT_EQ(outcome(text, cut, 1), want);  // every piece encoded ahead
            EXPECT_EQ(outcome(text, cut, 2), want);  // every other one
        }
    }
    // The first text is written, the others refused.
    EXPECT_TRUE(std::get<0>(outcome(texts[0], 5, 1)));
    EXPECT_FALSE(std::get<0>(outcome(texts[1], 5, 1)));
}

// Long ASCII runs (as an RTF export's pieces are) and pieces large enough to go to the file on
// their own, mixed with small ones: the bytes of the whole text, and a refusal names the line
// its lone surrogate stands on, however the text is cut and whether it comes encoded ahead.
TEST_F(TextFileWriterTest, LongAsciiRunsAndLargePiecesKeepTheirBytesAndLines) {
    QString ascii;
    for (int i = 0; ascii.size() < 200000; ++i) {
        ascii += u"{\\rtf1 \\f0\\fs21 abc}"_qs;
        if (i % 3 == 0) ascii += u"\r\n"_qs;
        if (i % 7 == 0) ascii += u"\n"_qs;
    }
    const QString texts[] = {
        ascii,
        ascii.left(1001) + u"中"_qs + ascii.mid(1001),
        ascii.left(150017) + QChar(0xDC00) + ascii.left(500),
    };
    // Each piece cut from the text in turn at these lengths.
    const std::vector<int> cuts[] = {{int(ascii.size()) * 2}, {40000}, {100, 40000, 3}, {33, 70000}};
    for (const QString& text : texts) {
        const qsizetype lone = text.indexOf(QChar(0xDC00));
        QByteArray want;
        QStringList wantMessages;
        if (lone < 0) {
            ASSERT_TRUE(KvoTextRTF::EncodeGb18030(text + u"\r\n"_qs, want));
        } else {
            const qsizetype line = QStringView(text).first(lone).count(u'\n') + 1;
            wantMessages
                << u"存储格式文件时出现异常！可能无修改权限！\r\n\r\n第 %1 行有无法存为GB18030的字符（不成对的代理项）。"_qs
                       .arg(line);
        }
        for (const auto& cut : cuts) {
            for (const bool ahead : {false, true}) {
                SCOPED_TRACE(std::to_string(text.size()) + " cut " + std::to_string(cut.front()) +
                             (ahead ? " encoded ahead" : " as text"));
                const QString path = file(u"long.txt"_qs);
                QFile::remove(path);
                m_prompts->clear();
                TextFileWriter w(path);
                size_t k = 0;
                for (qsizetype i = 0; i < text.size(); i += cut[k++ % cut.size()]) {
                    const QString piece = text.mid(i, cut[k % cut.size()]);
                    if (ahead)
                        w.append(KvoTextRTF::EncodedPiece(piece));
                    else
                        w.append(piece);
                }
                EXPECT_EQ(w.commit(), lone < 0);
                EXPECT_EQ(m_prompts->texts(), wantMessages);
                if (lone < 0) {
                    EXPECT_EQ(readBytes(path), want);
                }
            }
        }
    }
}
