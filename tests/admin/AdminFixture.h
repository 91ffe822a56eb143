// The window fixture for the administrator tools: the version record loaded as at start-up,
// the current user as an administrator or anyone, and readers and writers for the kinds of
// boxes these windows have (labels, lines, text boxes, drop-down lists).
#pragma once

#include "WindowFixture.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/Settings.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>

class AdminFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(KvoBanBen::LoadVersionTable());
    }

    static void signInAs(const QString& id, int level) {
        KvoMain::CurrentUser.用户号 = id;
        KvoMain::CurrentUser.信誉度 = level;
    }
    static void signInAsTopAdministrator() { signInAs(KvoMain::SuperAdminId(), 9); }

    template <typename W>
    W& open() {
        W& w = openWindow<W>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }
    template <typename T = QWidget>
    T* control(const QString& name) const {
        return child<T>(name);
    }
    // Replaces the text of a line, a text box or an editable list as typing would.
    void type(const QString& name, const QString& value) const {
        QWidget* w = child(name);
        if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            t->selectAll();
            t->textCursor().removeSelectedText();
            t->insertPlainText(value);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setEditText(value);
        } else {
            WindowFixture::type(name, value);
        }
    }
    // Picks an item of a drop-down list as a click on it would.
    void pick(const QString& name, int index) const {
        if (auto* c = child<QComboBox>(name)) {
            c->setCurrentIndex(index);
            emit c->activated(index);
        }
    }
};
