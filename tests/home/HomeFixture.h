// A fresh seeded program folder for each home-window test, the shared state reset as start-up
// leaves it, fake windows that record what they were handed, and a connection of the test's
// own to arrange rows and read back what the window wrote.
#pragma once

#include "WindowFixture.h"

#include "core/Clock.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"
#include "home/FrmLogin.h"
#include "layout/KvoSetWeiZhi.h"
#include "study/KvoKuanPing.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QObject>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Catches the addresses handed to the desktop's opener (QDesktopServices::openUrl).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// One 总题库 row.
struct Question {
    QString 发表号;
    QString 试卷号;
    db::Value 排序 = 0;
    db::Value 答对数 = {};
    db::Value 答题数 = {};
    db::Value 难度 = {};
    db::Value 随机数 = {};
    db::Value 位置 = {};
    db::Value 阶段 = {};
    db::Value 类别 = {};
    db::Value 图片 = {};
};

// The windows the home window opens.
inline const QStringList kDoorWindows = {
    QStringLiteral("FrmShiJuanEdit"), QStringLiteral("FrmDaoRuChu"), QStringLiteral("FrmTianJia"),
    QStringLiteral("FrmKuanPing"),    QStringLiteral("FrmSetKS"),    QStringLiteral("FrmHelp"),
    QStringLiteral("FrmSuoJian"),     QStringLiteral("FrmKsDengLu"), QStringLiteral("FrmShiJuanUp"),
    QStringLiteral("FrmXiaZaiSJ"),    QStringLiteral("FrmYcZhuCe"),  QStringLiteral("FrmYcUser1"),
    QStringLiteral("FrmCnnLocal"),    QStringLiteral("FrmFar"),      QStringLiteral("FrmGeShi"),
    QStringLiteral("FrmKvoSQL")};

class HomeFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        for (const QString& name : kDoorWindows) WindowRegistry::Unregister(name);
        ASSERT_TRUE(KvoBanBen::LoadVersionTable());
        WindowServices::SetScreenSize(QSize(1920, 1080));
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
        FrmLogin::SetOnlineProbe([this] { return m_online; });
    }

    void TearDown() override {
        m_home.reset();
        for (const QString& name : kDoorWindows) WindowRegistry::Unregister(name);
        FrmLogin::SetOnlineProbe({});
        WindowFixture::TearDown();
    }

    // ---- arranging rows ----

    void addPaper(const QString& number, const QString& name, const QString& owner = QStringLiteral("单机用户"),
                  int order = 0, const QString& category = QString(), int total = 0, int pictures = 0) {
        run(QStringLiteral(
                "INSERT INTO 试卷库 (编号, 名称, 用户号, 排序, 类别, 总题数, 图片题数) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {number, name, owner, order, category, total, pictures});
    }
    void addQuestion(const Question& q) {
        run(QStringLiteral("INSERT INTO 总题库 (发表号, 试卷号, 性质, 用户号, 排序, 答对数, 答题数, 难度, 随机数, 位置,"
                           " 阶段, 类别, 图片, 答案) VALUES (?, ?, '2', '单机用户', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A')"),
            {q.发表号, q.试卷号, q.排序, q.答对数, q.答题数, q.难度, q.随机数, q.位置, q.阶段, q.类别, q.图片});
    }
    // Sets columns of the stand-alone user's row before the window loads it.
    void setStandalone(const QString& assignments, const db::Params& params = {}) {
        run(QStringLiteral("UPDATE 用户表 SET ") + assignments + QStringLiteral(" WHERE 用户号 = '单机用户'"), params);
    }
    // The 发表号 of the rows a study query selects, in its order.
    // The questions of StudyQuery in the order the study view's cursor gives them.
    QStringList studyRows() {
        KvoStudyRange::Cursor cursor;
        EXPECT_TRUE(cursor.open(KvoKuanPing::StudyCursorPlan(KvoMain::StudyQuery))) << cursor.lastError().toStdString();
        QStringList out;
        for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext())
            out << cursor.current().value(QStringLiteral("发表号")).toString();
        return out;
    }

    // ---- windows ----

    // A window that records that it was opened and runs what the test gives it while "shown".
    void fakeWindow(const QString& name, std::function<void()> whileShown = {}) {
        WindowRegistry::Register(name, [this, name, whileShown](QWidget*) {
            m_opened << name;
            if (whileShown) whileShown();
        });
    }
    void fakeAllWindows() {
        for (const QString& name : kDoorWindows) fakeWindow(name);
    }

    FrmLogin& home() {
        if (!m_home) {
            m_home = std::make_unique<FrmLogin>();
            m_home->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_home.get()));
            countsShown();
        }
        return *m_home;
    }
    // The range's counts are read on the thread pool after each refresh, the motto after each
    // tick: a test reads the window once they have come (the bound only guards a hang).
    void countsShown() {
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return m_home->BackgroundIdle(); }, 10000));
    }
    template <typename T = QWidget>
    T* control(const QString& name) {
        T* w = home().findChild<T*>(name);
        EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
        return w;
    }
    void click(const QString& name) {
        QWidget* w = control(name);
        if (w) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }
    QString text(const QString& name) {
        home();
        countsShown();
        if (auto* l = home().findChild<QLabel*>(name)) return l->text();
        if (auto* b = home().findChild<QAbstractButton*>(name)) return b->text();
        ADD_FAILURE() << "no text control " << name.toStdString();
        return {};
    }
    void activate() {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(&home(), &e);
        countsShown();
    }

    static int px(int twips) { return WindowServices::TwipsToPixels(twips); }

    QStringList m_opened;
    bool m_online = true;
    std::unique_ptr<FrmLogin> m_home;
};
