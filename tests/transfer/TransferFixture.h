// A fresh seeded program folder for each import and export test: the shared state reset as
// start-up leaves it, a paper of the stand-alone user made current, scripted prompts, a folder
// for the files, and a connection of the test's own to arrange rows and read back what a run
// wrote.
#pragma once

#include "ProgramFolderFixture.h"

#include "TestFiles.h"
#include "core/Clock.h"
#include "core/KvoBanBen.h"
#include "core/KvoGeShi.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "rtf/RtfReader.h"
#include "transfer/KvoDaoRuChu.h"
#include "transfer/KvoDaoRuChuExport.h"
#include "transfer/KvoDaoRuChuImport.h"
#include "transfer/KvoDaoRuChuTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

// The text of an RTF as the RTF reader gives it, to compare what a run stored or wrote.
inline QString RtfPlainText(const QString& rtf) {
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    return doc.toPlainText();
}

class TransferFixture : public ProgramFolderFixture {
protected:
    static constexpr const char16_t* kPaper = u"单机用户AB0C1D2E01";

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        // What start-up loads after the shared reset: the version table, the classification
        // lists and the default scores.
        ASSERT_TRUE(KvoBanBen::LoadVersionTable());
        KvoLocal::LoadAllClassificationLists();
        KvoGeShi::LoadDefaultScores();
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
        addPaper(paper(), u"样例试卷"_qs, u"单机用户"_qs);
        ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
    }

    static QString paper() { return QString::fromUtf16(kPaper); }

    void addPaper(const QString& number, const QString& name, const QString& owner, int total = 0) {
        run(QStringLiteral("INSERT INTO 试卷库 (编号, 名称, 用户号, 总题数, 位置, 阶段, 类别, 性质, 难度) "
                           "VALUES (?, ?, ?, ?, '01', '02', '03', '04', '1')"),
            {number, name, owner, total});
    }
    // Gives the paper questions under all of its 9999 four-digit numbers, in one transaction.
    bool fillPaper() {
        if (!m_db.begin()) return false;
        for (int i = 1; i <= 9999; ++i)
            run(QStringLiteral("INSERT INTO 总题库 (发表号, 试卷号, 性质) VALUES (?, ?, '1')"),
                {paper() + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), paper()});
        return m_db.commit();
    }
    QString file(const QString& name) const { return m_files.filePath(name); }
    // Writes a question file in GB18030.
    QString writeFile(const QString& name, const QString& text) {
        QByteArray bytes;
        EXPECT_TRUE(KvoTextRTF::EncodeGb18030(text, bytes));
        return writeBytes(name, bytes);
    }
    QString writeBytes(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(WriteFileBytes(file(name), bytes)) << name.toStdString();
        return file(name);
    }
    QByteArray readBytes(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    int paperQuestions(const QString& number = paper()) {
        return scalar(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?"), {number}).toInt();
    }
    QuestionRecord question(const QString& id) {
        QuestionRecord q;
        EXPECT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), id, q)) << id.toStdString();
        return q;
    }
    // The paper's questions in 排序 order.
    std::vector<QuestionRecord> questionsOf(const QString& number = paper()) {
        std::vector<QuestionRecord> out;
        for (const QString& id :
             column(QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 排序, 发表号"), {number}))
            out.push_back(question(id));
        return out;
    }

    QTemporaryDir m_files;
    Prompts::ScopedScript m_prompts;
};
