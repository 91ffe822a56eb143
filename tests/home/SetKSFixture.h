// A fresh seeded program folder for each test of the settings window, the shared state as
// start-up leaves it for the stand-alone user, the window itself, and a connection of the
// test's own to arrange rows and read back what the window wrote.
#pragma once

#include "WindowFixture.h"

#include "core/Clock.h"
#include "core/KvoBanBen.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"
#include "home/FrmSetKS.h"
#include "widgets/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace setks {

inline const QString kUser = QStringLiteral("单机用户");

class SetKSFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        WindowRegistry::Unregister(QStringLiteral("FrmKaoShi"));
        ASSERT_TRUE(KvoBanBen::LoadVersionTable());
        KvoYongHu::LoadUserSettings(kUser);
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
    }

    void TearDown() override {
        m_window.reset();
        WindowRegistry::Unregister(QStringLiteral("FrmKaoShi"));
        WindowFixture::TearDown();
    }

    // ---- arranging and reading rows ----

    // Sets columns of the stand-alone user's row, before a window loads it.
    void setUser(const QString& assignments, const db::Params& params = {}) {
        run(QStringLiteral("UPDATE 用户表 SET ") + assignments + QStringLiteral(" WHERE 用户号 = '单机用户'"), params);
    }
    // One column of the stand-alone user's row, as text ("<null>" for Null).
    QString user(const QString& column) {
        const db::Value v =
            scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM 用户表 WHERE 用户号 = '单机用户'"));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    void addPaper(const QString& number, const QString& name, const QString& region = {}, const QString& stage = {},
                  const QString& category = {}) {
        run(QStringLiteral(
                "INSERT INTO 试卷库 (编号, 名称, 用户号, 排序, 位置, 阶段, 类别) VALUES (?, ?, '单机用户', 0, ?, ?, ?)"),
            {number, name, region, stage, category});
    }
    struct Question {
        QString 发表号 = {};
        QString 试卷号 = {};
        QString 性质 = QStringLiteral("1");
        double 得分数 = 1.0;
        QString 位置 = {}, 阶段 = {}, 类别 = {};
        db::Value 图片 = {};
        db::Value 图片2 = {};
        db::Value 答题数 = {};
        db::Value 答对数 = {};
    };
    void addQuestion(const Question& q) {
        run(QStringLiteral(
                "INSERT INTO 总题库 (发表号, 试卷号, 性质, 用户号, 信誉度, 得分数, 位置, 阶段, 类别, 图片, 图片2,"
                " 答题数, 答对数, 答案, 答题秒数, 随机数) VALUES (?, ?, ?, '单机用户', 5, ?, ?, ?, ?, ?, ?, ?, ?,"
                " 'A', 60, 0.5)"),
            {q.发表号, q.试卷号, q.性质, q.得分数, q.位置, q.阶段, q.类别, q.图片, q.图片2, q.答题数, q.答对数});
    }
    // ---- the window ----

    // The window loaded in a mode ("设置参数" or "模拟测试"), shown.
    FrmSetKS& open(const QString& mode) {
        m_window.reset();
        m_prompts->clear();
        KvoMain::OpenMode = mode;
        FrmSetKS& w = openWindow<FrmSetKS>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }
    FrmSetKS& window() { return static_cast<FrmSetKS&>(*m_window); }

    template <typename T = QWidget>
    T* control(const QString& name) {
        return child<T>(name);
    }
    // What a control shows: a box or label its text, an option "on"/"off".
    QString shown(const QString& name) {
        // The range's counts come from the thread pool.
        EXPECT_TRUE(QTest::qWaitFor([this] { return window().BackgroundIdle(); }, 30000));
        if (auto* e = m_window->findChild<QLineEdit*>(name)) return e->text();
        if (auto* r = m_window->findChild<QRadioButton*>(name)) return r->isChecked() ? "on" : "off";
        if (auto* l = m_window->findChild<QLabel*>(name)) return l->text();
        if (auto* b = m_window->findChild<QAbstractButton*>(name)) return b->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    void click(const QString& name) {
        QWidget* w = control(name);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << name.toStdString() << " is hidden";
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }
    QStringList messages() { return m_prompts->texts(); }
    // The range codes 位置, 阶段 and 类别 the window holds for its save.
    QStringList heldCodes() {
        const KvoMockDraw::Settings s = window().ShownSettings();
        return {s.位置.toString(), s.阶段.toString(), s.类别.toString()};
    }
    // The range codes stored in the user's row.
    QStringList storedCodes() { return {user("位置"), user("阶段"), user("类别")}; }
    // The names the three range boxes show.
    QStringList shownRangeNames() { return {shown("TextDrop1"), shown("TextDrop2"), shown("TextDrop3")}; }
};

}  // namespace setks
