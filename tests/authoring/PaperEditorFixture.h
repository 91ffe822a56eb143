// The window fixture for the paper editor: no papers, a signed-in user and a frozen clock on top
// of the shared reset, and the window opened on first use and shown until it is exposed.
#pragma once

#include "WindowFixture.h"

#include "authoring/FrmShiJuanEdit.h"
#include "core/Clock.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "widgets/RichTextBox.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class PaperEditorFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
        run("DELETE FROM 试卷库");
        run("DELETE FROM 总题库");
        // A registered user with a row of its own.
        user("abc", 5);
        run("INSERT INTO 用户表 (用户号, 信誉度, 试卷号, 考题号, 已用分钟) VALUES ('abc', 5, '', '', 0)");
    }
    void user(const QString& id, int level) {
        KvoMain::CurrentUser.用户号 = id;
        KvoMain::CurrentUser.信誉度 = level;
    }
    void addPaper(const QString& number, const QString& name = QStringLiteral("一套试卷名称"),
                  const QString& owner = QStringLiteral("abc"), int order = 0) {
        run("INSERT INTO 试卷库 (编号, 名称, 用户号, 排序, 总题数, 修改否, 信誉度, 虚拟金, 新建日期, 修改日期, 审核日期)"
            " VALUES (?, ?, ?, ?, 0, 0, 5, 0, '2026-01-01', '2026-01-02', '2000-01-01')",
            {number, name, owner, order});
    }
    void addQuestion(const QString& number, const QString& paper, const db::Value& order = 0,
                     const QString& owner = QStringLiteral("abc")) {
        run("INSERT INTO 总题库 (发表号, 试卷号, 排序, 用户号, 性质, 答案) VALUES (?, ?, ?, ?, '1', 'A')",
            {number, paper, order, owner});
    }

    // n questions of the paper at once, numbered N0000, N0001 ...
    void addQuestions(const QString& paper, int n) {
        run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1)"
            " INSERT INTO 总题库 (发表号, 试卷号, 排序, 用户号, 性质, 答案)"
            " SELECT printf('N%04d', i), ?, i, 'abc', '1', 'A' FROM n",
            {n, paper});
    }

    FrmShiJuanEdit& window() {
        if (!m_window) {
            openWindow<FrmShiJuanEdit>();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
            // The order of the papers and the counts are read once the window is painted.
            auto& w = static_cast<FrmShiJuanEdit&>(*m_window);
            EXPECT_TRUE(QTest::qWaitFor([&w] { return w.BackgroundIdle(); }, 10000));
        }
        return static_cast<FrmShiJuanEdit&>(*m_window);
    }
    template <typename T = QWidget>
    T* control(const QString& name) {
        T* w = window().findChild<T*>(name);
        EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
        return w;
    }
    void click(const QString& name) {
        auto* b = control<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name.toStdString() << " cannot be clicked";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString field(int i) { return control<QLineEdit>(QStringLiteral("txtFields(%1)").arg(i))->text(); }
    void setField(int i, const QString& text) {
        control<QLineEdit>(QStringLiteral("txtFields(%1)").arg(i))->setText(text);
    }
    RichTextBox* textBox(int i) { return control<RichTextBox>(QStringLiteral("RtxtBox(%1)").arg(i)); }
    void typeName(const QString& name) {
        RichTextBox* b = textBox(2);
        b->setText(QString());
        b->setFocus();
        // Key events that carry the characters, as an input method hands them over.
        for (const QChar ch : name) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(b, &press);
        }
    }
    QString text(const QString& name) {
        if (auto* l = window().findChild<QLabel*>(name)) return l->text();
        if (auto* e = window().findChild<QLineEdit*>(name)) return e->text();
        ADD_FAILURE() << "no text control " << name.toStdString();
        return {};
    }
    // Picks the item of that name in ComboDrop(i).
    void pick(int i, const QString& name) {
        auto* list = control<QComboBox>(QStringLiteral("ComboDrop(%1)").arg(i));
        const int k = list->findText(name);
        ASSERT_GE(k, 0) << name.toStdString();
        list->setCurrentIndex(k);
        emit list->activated(k);
    }
    bool visible(const QString& name) { return control(name)->isVisible(); }
    bool enabled(const QString& name) { return control(name)->isEnabled(); }
    QStringList promptTexts() { return m_prompts->texts(); }
};
