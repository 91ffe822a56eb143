// A fresh seeded program folder for each test of the administrator tools, the shared state
// as start-up leaves it, the scripted prompts, and a connection of the test's own to arrange
// rows and read back what a tool wrote. Windows are made and driven through their controls.
#pragma once

#include "TestRows.h"

#include "TempProgramFolder.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class AdminFixture : public ::testing::Test, protected TestRows {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ok());
        KvoMain::SetProgramFolder(folder_.path());
        KvoSqlKu::ResetRemoteState();
        KvoMain::ResetCurrentUser();
        KvoMain::ResetCurrentPaper();
        ASSERT_TRUE(KvoBanBen::LoadVersionTable());
        ASSERT_TRUE(db_.open(folder_.databaseFile(), TempProgramFolder::key())) << db_.lastError().toStdString();
    }
    void TearDown() override {
        window_.reset();
        KvoSqlKu::ResetRemoteState();
        KvoMain::ResetCurrentUser();
        KvoMain::ResetCurrentPaper();
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    // The current user: the top administrator with level 9, or anyone.
    static void signInAs(const QString& id, int level) {
        KvoMain::CurrentUser.用户号 = id;
        KvoMain::CurrentUser.信誉度 = level;
    }
    static void signInAsTopAdministrator() { signInAs(KvoMain::SuperAdminId(), 9); }

    template <typename W>
    W& open() {
        window_ = std::make_unique<W>();
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return static_cast<W&>(*window_);
    }

    template <typename T = QWidget>
    T* control(const QString& name) {
        T* w = window_ ? window_->findChild<T*>(name) : nullptr;
        EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
        return w;
    }
    void click(const QString& name) {
        if (QWidget* w = control(name)) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }
    // What a label, button, line or text box shows.
    QString text(const QString& name) {
        QWidget* w = control(name);
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
        ADD_FAILURE() << "no text in " << name.toStdString();
        return {};
    }
    // Replaces a box's text as typing would.
    void type(const QString& name, const QString& value) {
        QWidget* w = control(name);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(value);
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            t->selectAll();
            t->textCursor().removeSelectedText();
            t->insertPlainText(value);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setEditText(value);
        }
    }
    // Picks an item of a drop-down list as a click on it would.
    void pick(const QString& name, int index) {
        if (auto* c = control<QComboBox>(name)) {
            c->setCurrentIndex(index);
            emit c->activated(index);
        }
    }

    TempProgramFolder folder_;
    Prompts::ScopedScript prompts_;
    std::unique_ptr<QWidget> window_;
};
