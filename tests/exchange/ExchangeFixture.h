// The exchange windows' tests: the shared window fixture (a fresh seeded program folder, the
// shared state reset as start-up leaves it, scripted prompts), the default remote texts of
// 版本表, the real test server as the remote database with a few accounts, and helpers that
// reach the controls of a window the test made itself.
#pragma once

#include "PgFixture.h"
#include "WindowFixture.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>

class ExchangeFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(KvoBanBen::LoadVersionTable());
        KvoBiaoZhun::UseDefaultRemoteStrings();
    }

    void TearDown() override {
        WindowFixture::TearDown();
        KvoBiaoZhun::ServerPort = 3873;
    }

    // The test server as the remote database, with accounts Alice (7), Bob (3) and the two
    // built-in administrators at level 9, both held in the server's administrator table.
    // Called by WithServer's SetUp once it knows a server is there.
    virtual void useServer() {
        ASSERT_TRUE(PgFixture::adminExec(
            QStringLiteral(
                "DELETE FROM zv_login_attempt; DELETE FROM zv_session; DELETE FROM zv_audit; DELETE FROM zv_admin;"
                "DELETE FROM 用户表;"
                "INSERT INTO 用户表 (用户号, 密码, 信誉度, 位关联, 虚拟金, 积分数, 资金数, 排序, 加入日期, 修改日期, 姓名, 邮件, "
                "上传数, 下载数) VALUES "
                "('Alice', zv_hash_password('Secret1'), 7, '甲单位', 5, 10, 0, 1, '2026-01-02 08:30:00', '2026-02-03', '爱丽丝', 'a@x.cn', 2, 3),"
                "('Bob', zv_hash_password('Secret2'), 3, NULL, 7, 20, 0, 2, '2026-01-05', '2026-01-05', NULL, NULL, 0, 0),"
                "('%1', zv_hash_password('Admin123'), 9, NULL, 0, 0, 0, 0, '2026-01-01', '2026-01-01', '管理员', NULL, 0, 0),"
                "('%2', zv_hash_password('Admin456'), 9, NULL, 0, 0, 0, 0, '2026-01-01', '2026-01-01', '管理员', NULL, 0, 0);"
                "INSERT INTO zv_admin (用户号, 顶级) VALUES ('%1', true), ('%2', false);")
                .arg(KvoMain::SuperAdminId(), KvoMain::AdminId())));
        KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
        KvoBiaoZhun::PrimaryRemoteString = PgFixture::conninfo();
        KvoBiaoZhun::BackupRemoteString = PgFixture::conninfo();
    }

    // The server the program's calls go to from now on: the chosen one and, when a user is logged
    // in, the session's (as if the user had logged in there): how a test moves or cuts the server.
    static void useServerText(const QString& conn) {
        KvoBiaoZhun::SetChosenServer(conn);
        if (KvoSqlKu::RemoteLoggedIn) KvoSqlKu::StartSession(KvoSqlKu::SessionToken(), conn);
    }

    // Logs in on the server and makes the account the current user, as the login window does.
    void loginAs(const QString& id, const QString& password) {
        ASSERT_GT(KvoYongHu::LoginRemoteUser(id, password), 0) << id.toStdString();
        KvoSqlKu::RemoteLoggedIn = true;
        KvoYongHu::AdoptRemoteUser();
    }

    static db::Value serverValue(const QString& sql, const db::Params& params = {}) {
        db::RemoteDb owner(PgFixture::adminConninfo());
        return owner.query(sql, params).scalar();
    }
    // The root certificate of the test server and the program's client certificate with its key,
    // put into the program folder as an installation ships them.
    void installRootCertificate() {
        const auto file = [](const char* key) {
            return QRegularExpression(QStringLiteral("%1=(\\S+)").arg(QLatin1String(key)))
                .match(PgFixture::conninfo())
                .captured(1);
        };
        ASSERT_FALSE(file("sslrootcert").isEmpty());
        ASSERT_TRUE(QFile::copy(file("sslrootcert"), m_folder.path() + KvoBiaoZhun::RootCertificateFile));
        const QString key = m_folder.path() + QLatin1String(db::RemoteDb::kClientKeyFile);
        ASSERT_TRUE(QFile::copy(file("sslcert"), m_folder.path() + QLatin1String(db::RemoteDb::kClientCertificateFile)));
        ASSERT_TRUE(QFile::copy(file("sslkey"), key));
        ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        KvoBiaoZhun::ServerPort =
            QRegularExpression(QStringLiteral("port=(\\d+)")).match(PgFixture::conninfo()).captured(1).toInt();
    }

    using WindowFixture::click;
    using WindowFixture::type;
    template <typename T = QWidget>
    static T* find(QWidget* window, const QString& name) {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static QString text(QWidget* window, const QString& name) {
        if (auto* e = window->findChild<QLineEdit*>(name)) return e->text();
        if (auto* l = window->findChild<QLabel*>(name)) return l->text();
        if (auto* b = window->findChild<QAbstractButton*>(name)) return b->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    static void type(QWidget* window, const QString& name, const QString& value) {
        if (auto* e = find<QLineEdit>(window, name)) e->setText(value);
    }
    static void click(QWidget* window, const QString& name) {
        if (auto* b = find<QAbstractButton>(window, name)) b->click();
    }
    static void pick(QWidget* window, const QString& name, const QString& item) {
        auto* c = find<QComboBox>(window, name);
        if (!c) return;
        const int i = c->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    QStringList said() { return prompts().texts(); }
};

// A fixture whose every test needs the test server: the base fixture's SetUp, then the test
// is skipped when no server is configured, else the server is prepared (useServer).
template <class Base>
class WithServer : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        ZV_REQUIRE_PG();
        this->useServer();
    }
};
