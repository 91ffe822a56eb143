// The remote exam on the real PostgreSQL server: an administrator the server holds, a bank of
// questions, a category and its examinees with known passwords, and helpers to call the
// server's functions as the program's login.
#pragma once

#include "PgFixture.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/db/RemoteDb.h"

#include <gtest/gtest.h>

namespace exams {

inline const QString kExamPassword = QStringLiteral("246810");

class RemoteExamFixture {
protected:
    // A clean exam schema: administrator zvadmin (password Admin123), 40 questions of each of
    // the types 0, 1, 2, 8, 14 and 15 (keys A, A, A, ABD, 42, x+1), category 考试A open for ten
    // days drawing 2/3/4/2/1 questions, and the examinees given (password kExamPassword).
    static bool prepareServer(const QStringList& examinees) {
        if (!PgFixture::available() || PgFixture::conninfo().isEmpty()) return false;
        QString sql = QStringLiteral(
            "DELETE FROM zv_exam_session; DELETE FROM zv_login_attempt; DELETE FROM zv_device_token; DELETE FROM zv_session; "
            "DELETE FROM 考题库; "
            "DELETE FROM zv_exam_question; DELETE FROM zv_exam_rank; "
            "DELETE FROM 考生表; DELETE FROM 考类表; DELETE FROM 总题库; DELETE FROM 用户表 WHERE 用户号 = 'zvadmin'; "
            "DELETE FROM zv_admin;"
            "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('zvadmin', zv_hash_password('Admin123'), 9);"
            "INSERT INTO zv_admin VALUES ('zvadmin', true);"
            "INSERT INTO 总题库 (发表号, 性质, 答案, 得分数, 位置, 问题, 选A, 选B, 解答) "
            "SELECT 'Q' || t || '-' || g, t::text, CASE t WHEN 8 THEN 'ABD' WHEN 14 THEN '42' WHEN 15 THEN 'x+1' ELSE 'A' END, "
            "9, '01', '题' || g, '选项A', '选项B', '解答' || g "
            "FROM unnest(ARRAY[0, 1, 2, 8, 14, 15]) t, generate_series(1, 40) g;"
            "INSERT INTO 考类表 (考类, 有效日, 条件串, 总分钟数, 知识题分, 判断题分, 单选题分, 多选题分, 多选半分, 填空题分, "
            "解答题分, 知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数) VALUES "
            "('考试A', now() + interval '10 days', '位置 like ''01%''', 30, 0.5, 1, 1, 2, 0.5, 2, 5, 0, 2, 3, 4, 2, 1);");
        for (const QString& e : examinees)
            sql += QStringLiteral(
                       "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) VALUES ('考试A', '%1', now() + interval "
                       "'10 days', zv_exam_hash('%2'));")
                       .arg(e, kExamPassword);
        if (!PgFixture::adminExec(sql)) return false;
        KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
        return true;
    }

    // Builds the question set (12 questions) of each examinee as the administrator; false when one fails.
    static bool buildSets(const QString& admin, const QStringList& examinees) {
        db::RemoteDb pvn(PgFixture::conninfo());
        for (const QString& e : examinees)
            if (pvn.query("SELECT zv_exam_build_set(?, ?, '考试A')", {admin, e}).scalar().toInt() != 12) return false;
        return true;
    }

    // Signs in as the administrator: the program's session token.
    static QString adminToken() { return PgFixture::loginToken(QStringLiteral("zvadmin"), QStringLiteral("Admin123")); }

    // An exam token of the examinee (identity filled in), empty when refused.
    static QString examToken(const QString& examinee, const QString& password = kExamPassword) {
        db::RemoteDb db(PgFixture::conninfo());
        const db::Rows r = signIn(db, examinee, password);
        return r.ok() && r.size() == 1 && r[0].at(0).toInt() == 1 ? r[0].at(1).toString() : QString();
    }
    // The sign-in's two calls: the password check, then the sign-in on its ticket. Answers
    // (结果, 令牌): the check's refusal, or the sign-in's answer.
    static db::Rows signIn(db::RemoteDb& db, const QString& examinee, const QString& password,
                           const QString& category = QStringLiteral("考试A")) {
        const db::Rows check =
            db.query("SELECT 结果, 票据 FROM zv_exam_check(?, ?, ?)", {category, examinee, password});
        if (!check.ok() || check.size() != 1 || check.scalar().toInt() != 0) return check;
        return db.query("SELECT 结果, 令牌 FROM zv_exam_signin(?, '张三', '财务部', '12345678')", {check[0].at(1)});
    }

    static db::Value owner(const QString& sql, const db::Params& params = {}) {
        db::RemoteDb db(PgFixture::adminConninfo());
        return db.query(sql, params).scalar();
    }
};

}  // namespace exams
