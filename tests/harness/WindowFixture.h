// The fixture of the window tests: a fresh seeded program folder, every shared record reset
// through the program's own reset operations (before and after each test, so no test depends
// on the one before), scripted prompts, and helpers that act through the controls a user
// touches and read back what the window wrote.
#pragma once

#include "TestRows.h"

#include "TempProgramFolder.h"
#include "core/Clock.h"
#include "core/KvoGeShi.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/QtPrompts.h"
#include "widgets/WindowServices.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in test failures as they read.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class WindowFixture : public ::testing::Test, protected TestRows {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.ok());
        // The scripted prompts record the window each prompt belongs to, as the program finds it.
        Prompts::setOwnerFinder(&QtPrompts::OwnerObject);
        ResetSharedState();
        ASSERT_TRUE(m_db.open(m_folder.databaseFile(), TempProgramFolder::key())) << m_db.lastError().toStdString();
    }
    void TearDown() override {
        m_window.reset();
        Prompts::setOwnerFinder(nullptr);
        ResetSharedState();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();  // a busy cursor a test left
    }

    // The state start-up leaves: the program folder, the records, the lists, the hand-over
    // values, the clock, the layout level and the screen.
    void ResetSharedState() {
        KvoMain::SetProgramFolder(m_folder.path());
        KvoMain::ResetSharedState();
        KvoLocal::LoadAllClassificationLists();
        KvoGeShi::LoadDefaultScores();
        KvoSetWeiZhi::ResetLayoutState();
        WindowServices::SetScreenSize(QSize());
        Clock::reset();
    }

    // Makes the window (its loading steps run) and shows it offscreen.
    template <typename W>
    W& openWindow() {
        m_window.reset();
        auto w = std::make_unique<W>();
        W& ref = *w;
        m_window = std::move(w);
        m_window->show();
        return ref;
    }
    QWidget* window() const { return m_window.get(); }

    template <typename T = QWidget>
    T* child(const QString& name) const {
        T* w = m_window ? m_window->findChild<T*>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // A left click on a control (on its viewport for a text box).
    void click(QWidget* w) const {
        ASSERT_NE(w, nullptr);
        QWidget* target = w;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) target = area->viewport();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            ASSERT_TRUE(button->isVisible() && button->isEnabled()) << w->objectName().toStdString();
            button->click();
            return;
        }
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    }
    void click(const QString& name) const { click(child(name)); }
    // Replaces the text of a line box as typing would.
    void type(const QString& name, const QString& text) const {
        auto* box = child<QLineEdit>(name);
        ASSERT_NE(box, nullptr);
        box->setText(text);
    }
    // Picks an item of a drop-down list by its text, as a click on it does.
    void pick(const QString& name, const QString& item) const {
        auto* box = child<QComboBox>(name);
        ASSERT_NE(box, nullptr);
        const int i = box->findText(item);
        ASSERT_GE(i, 0) << "no item " << item.toStdString() << " in " << name.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    // What a label, button, line, text box or drop-down list of the window shows.
    QString text(const QString& name) const {
        if (m_window) {
            if (auto* l = m_window->findChild<QLabel*>(name)) return l->text();
            if (auto* b = m_window->findChild<QAbstractButton*>(name)) return b->text();
            if (auto* e = m_window->findChild<QLineEdit*>(name)) return e->text();
            if (auto* t = m_window->findChild<QPlainTextEdit*>(name)) return t->toPlainText();
            if (auto* c = m_window->findChild<QComboBox*>(name)) return c->currentText();
        }
        ADD_FAILURE() << "no text control " << name.toStdString();
        return {};
    }
    // A key pressed where the focus is (or on the window).
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != m_window.get()) target = m_window.get();
        QTest::keyClick(target, k, mods);
    }

    Prompts::ScriptedPrompts& prompts() { return *m_prompts; }
    // One column of one row of a table, as text; "<none>" when there is no such row.
    QString cell(const QString& table, const QString& where, const db::Params& params, const QString& column) {
        const db::Rows r = rows(
            QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where,
            params);
        if (r.empty()) return QStringLiteral("<none>");
        return r[0].at(0).isNull() ? QStringLiteral("<null>") : r[0].at(0).toString();
    }

    TempProgramFolder m_folder;
    Prompts::ScopedScript m_prompts;
    std::unique_ptr<QWidget> m_window;
};
