// The question editor on a fixture paper of sixteen questions, one of each type, owned by the
// current user, with the classification lists loaded and the clock fixed.
#pragma once

#include "TestPictures.h"
#include "WindowFixture.h"

#include "authoring/FrmTianJia.h"
#include "core/KvoQuestionStore.h"
#include "widgets/KvoPicGif.h"
#include "widgets/RichTextBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

class EditorFixture : public WindowFixture {
protected:
    static inline const QString kPaper = QStringLiteral("PAPER00001");
    static inline const QString kAuthor = QStringLiteral("作者甲");

    void SetUp() override {
        WindowFixture::SetUp();
        Clock::setNow(QDateTime(QDate(2026, 5, 6), QTime(10, 11, 12)));
        KvoMain::CurrentUser.用户号 = kAuthor;
        KvoMain::CurrentUser.信誉度 = 5;
        KvoMain::CurrentUser.试卷号 = kPaper;
        run("INSERT INTO 试卷库 (编号, 名称, 用户号, 位置, 阶段, 类别, 性质, 难度) VALUES (?, '测试卷', ?, '01', '02', '03', '3', '1')",
            {kPaper, kAuthor});
    }

    // The id of the n-th question of the paper (1 to 16).
    static QString id(int n) { return kPaper + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

    // Adds a question through the store; n gives its id and 排序 10 x n.
    QuestionRecord addQuestion(int n, int type, const QString& key = QStringLiteral("A"),
                               const QString& owner = QString()) {
        QuestionRecord q;
        q.发表号 = id(n);
        q.试卷号 = kPaper;
        q.用户号 = owner.isEmpty() ? kAuthor : owner;
        q.性质 = QString::number(type);
        q.位置 = QStringLiteral("01");
        q.阶段 = QStringLiteral("02");
        q.类别 = QStringLiteral("03");
        q.难度 = QStringLiteral("1");
        q.排序 = 10 * n;
        q.问题 = rtf(QStringLiteral("第%1题的问题").arg(n));
        q.选A = rtf(QStringLiteral("甲%1").arg(n));
        q.选B = rtf(QStringLiteral("乙%1").arg(n));
        q.选C = rtf(QStringLiteral("丙%1").arg(n));
        q.选D = rtf(QStringLiteral("丁%1").arg(n));
        q.选E = rtf(QStringLiteral("戊%1").arg(n));
        q.答案 = key;
        q.答题秒数 = 60;
        q.得分数 = 1;
        q.修改数 = 3;
        q.发表日期 = q.修改日期 = QDate(2025, 1, 2);
        QString error;
        EXPECT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, &error)) << error.toStdString();
        return q;
    }
    // One question of each type 0 to 15, in type order.
    void addEveryType() {
        for (int t = 0; t <= 15; ++t) addQuestion(t + 1, t);
    }

    static QString rtf(const QString& text) {
        RichTextBox box;
        box.setText(text);
        return box.TextRTF();
    }

    FrmTianJia& open() { return openWindow<FrmTianJia>(); }
    FrmTianJia& editor() { return *static_cast<FrmTianJia*>(window()); }

    QLineEdit* txt(int n) { return child<QLineEdit>(QStringLiteral("txtFields(%1)").arg(n)); }
    RichTextBox* rich(int n) { return child<RichTextBox>(QStringLiteral("RichTextBox%1").arg(n)); }
    QPushButton* button(const char* name) { return child<QPushButton>(QString::fromUtf8(name)); }
    QComboBox* combo(const QString& name) { return child<QComboBox>(name); }
    QString shownId() { return txt(5)->text(); }
    QString count() { return child<QLabel>("LabJiLu")->text(); }
    QString position() { return child<QLineEdit>("TextJiLu")->text(); }
    // Picks an item of a list by its text, as a click on it does; a disabled list takes no click.
    void pick(const QString& comboName, const QString& item) {
        QComboBox* c = combo(comboName);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->isEnabled()) << comboName.toStdString();
        WindowFixture::pick(comboName, item);
    }
    QString stored(const QString& questionId, const char* column) {
        return cell(QStringLiteral("总题库"), QStringLiteral("发表号 = ?"), {questionId}, QString::fromUtf8(column));
    }
    int rowCount() { return scalar("SELECT COUNT(*) FROM 总题库").toInt(); }
    // The texts of the messages and questions shown (file choosers left out).
    QStringList texts() {
        QStringList out;
        for (const auto& r : prompts().records())
            if (r.kind == Prompts::ScriptedPrompts::Kind::Message) out << r.text;
        return out;
    }
    int fileChoosers() {
        int n = 0;
        for (const auto& r : prompts().records()) n += r.kind == Prompts::ScriptedPrompts::Kind::OpenFile;
        return n;
    }
};
