// A fresh program folder with a small question bank for the study view: one paper whose
// questions the test writes, the right/wrong animations in TkPicS, the classification lists
// loaded, the layout level chosen and the study query set on the paper.
#pragma once

#include "TestPictures.h"
#include "WindowFixture.h"

#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"
#include "layout/KvoSetWeiZhi.h"
#include "study/FrmKuanPing.h"
#include "widgets/KvoPicGif.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// One 总题库 row as the study view reads it. Texts are stored as RTF (see Rtf()).
struct StudyQuestion {
    QString 发表号;
    int 性质 = 2;
    int 排序 = 0;
    QString 问题 = QStringLiteral("下列哪一项是正确的？");
    QString 选A = QStringLiteral("甲"), 选B = QStringLiteral("乙"), 选C = QStringLiteral("丙"),
            选D = QStringLiteral("丁"), 选E = QStringLiteral("戊");
    db::Value 答案 = "A";
    QString 解答;
    QString 用户号 = QStringLiteral("单机用户");
    db::Value 图片 = {};  // format, e.g. "jpg"
    db::Value 位图 = {};  // bytes
    db::Value 图片2 = {};
    db::Value 位图2 = {};
    QString 位置 = QStringLiteral("0101");
    QString 阶段 = QStringLiteral("02");
    QString 类别 = QStringLiteral("0102");
    QString 难度 = QStringLiteral("3");
    db::Value 答题数 = 4;
    db::Value 答对数 = 3;
    db::Value 得分数 = 2.5;
};

class StudyFixture : public WindowFixture {
protected:
    static inline const QString kPaper = QStringLiteral("P0001");

    void SetUp() override {
        WindowFixture::SetUp();
        for (const char* gif : {"PvnOk.gif", "PvnErr.gif"}) {
            const QString name = QString::fromLatin1(gif);
            QFile::copy(TempProgramFolder::sourceDir() + QStringLiteral("/data/TkPicS/") + name,
                        KvoMain::QuestionPictureFolder + name);
        }
        setLevel(KvoSetWeiZhi::LayoutLevel::Screen1920x1080);
        KvoSetWeiZhi::SetCompetitionSeconds(10);
        WindowServices::SetScreenSize(QSize(1920, 1080));
        WindowRegistry::Unregister(QStringLiteral("FrmTianJia"));
        KvoMain::StudyQuery = {{QStringLiteral("WHERE (试卷号 = ?)"), {kPaper}},
                               QStringLiteral("试卷号, 排序, 发表号")};
        KvoMain::StudyTitle = QStringLiteral("顺序学习  ---  测试卷");
    }
    void TearDown() override {
        m_view.reset();
        WindowRegistry::Unregister(QStringLiteral("FrmTianJia"));
        WindowFixture::TearDown();
    }

    static void setLevel(KvoSetWeiZhi::LayoutLevel level) { ASSERT_TRUE(KvoSetWeiZhi::SetLayoutLevel(level)); }

    // An RTF document as the rich-text boxes write it.
    static QString Rtf(const QString& text) {
        RichTextBox box;
        box.setFontName(QStringLiteral("宋体"));
        box.setFontSize(14);
        box.setText(text);
        return box.TextRTF();
    }

    void add(const StudyQuestion& q) {
        const QString sql = QStringLiteral(
            "INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 问题, 选A, 选B, 选C, 选D, 选E, 答案, 解答, 用户号, 信誉度,"
            " 图片, 位图, 图片2, 位图2, 位置, 阶段, 类别, 难度, 答题数, 答对数, 得分数)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 5, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ASSERT_EQ(m_db.exec(sql, {q.发表号,   kPaper,      QString::number(q.性质),
                                  q.排序,     Rtf(q.问题), Rtf(q.选A),
                                  Rtf(q.选B), Rtf(q.选C),  Rtf(q.选D),
                                  Rtf(q.选E), q.答案,      Rtf(q.解答),
                                  q.用户号,   q.图片,      q.位图,
                                  q.图片2,    q.位图2,     q.位置,
                                  q.阶段,     q.类别,      q.难度,
                                  q.答题数,   q.答对数,    q.得分数}),
                  1)
            << m_db.lastError().toStdString();
    }
    // Questions Q01 .. Qn of the type, in that order.
    void addMany(int n, int type = 2) {
        for (int i = 1; i <= n; ++i) {
            StudyQuestion q;
            q.发表号 = QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0'));
            q.性质 = type;
            q.排序 = i * 10;
            q.问题 = QStringLiteral("第%1题").arg(i);
            add(q);
        }
    }

    // A picture file's bytes: a solid colour in the format ("JPG", "BMP", "PNG").
    static QByteArray picture(QColor colour, const char* format = "JPG", QSize size = QSize(64, 48)) {
        return SolidPicture(colour, format, size);
    }

    // Opens the view on the study query and shows it (offscreen).
    FrmKuanPing& open() {
        m_view = std::make_unique<FrmKuanPing>();
        EXPECT_TRUE(m_view->IsOpen());
        m_view->show();
        return *m_view;
    }

    template <typename T = QWidget>
    T* child(const QString& name) {
        T* w = m_view->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLabel* label(const QString& name) { return child<QLabel>(name); }
    QLabel* lbl(int index) { return label(QStringLiteral("lblLabels(%1)").arg(index)); }
    QLabel* tick(QChar letter) { return label(QStringLiteral("Lab") + letter + QStringLiteral("ok")); }
    QLabel* letter(QChar letter) { return label(QStringLiteral("Lab") + letter); }
    RichTextBox* rich(int n) { return child<RichTextBox>(QStringLiteral("RichTextBox%1").arg(n)); }
    KvoPicGif* pic(int n) { return child<KvoPicGif>(QStringLiteral("KvoPicGif%1").arg(n)); }
    QGroupBox* frame(const char* name) { return child<QGroupBox>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) { return child<QPushButton>(QString::fromLatin1(name)); }

    // A left click on a control, as the learner makes it.
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QWidget* target = w;
        if (auto* box = qobject_cast<QAbstractScrollArea*>(w)) target = box->viewport();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    // Ticks (or unticks) the choices given by their letters, one click each.
    void tickChoices(const QString& letters) {
        for (QChar c : letters) click(letter(c));
    }
    // A key pressed with the focus where the view put it.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != m_view.get()) target = m_view.get();
        QTest::keyClick(target, k, mods);
    }

    // Tops and lefts in twips, relative to the control's parent.
    static int topTwips(const QWidget* w) { return w->y() * KvoSetWeiZhi::TwipsPerPixel; }
    static int leftTwips(const QWidget* w) { return w->x() * KvoSetWeiZhi::TwipsPerPixel; }

    db::Value stored(const QString& id, const char* column) {
        return m_db
            .query(
                QStringLiteral("SELECT ") + QString::fromUtf8(column) + QStringLiteral(" FROM 总题库 WHERE 发表号 = ?"),
                {id})
            .scalar();
    }

    std::unique_ptr<FrmKuanPing> m_view;
};
