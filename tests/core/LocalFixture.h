// A fresh seeded program folder for each test of the local data operations, with a
// connection of its own to arrange rows and read back what the operations wrote.
#pragma once

#include "ProgramFolderFixture.h"

#include "core/Clock.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/db/LocalDb.h"

#include <gtest/gtest.h>

// One 总题库 row; unset values stay Null.
struct TestQuestion {
    QString 发表号 = {};
    QString 试卷号 = {};
    db::Value 性质 = "1";
    db::Value 用户号 = "单机用户";
    db::Value 信誉度 = 5;
    db::Value 图片 = {};
    db::Value 图片2 = {};
    db::Value 随机数 = {};
    db::Value 排序 = {};
    db::Value 答案 = "A";
    db::Value 答题秒数 = 60;
    db::Value 得分数 = 1.0;
    db::Value 答题数 = {};
    db::Value 答对数 = {};
    db::Value 位置 = {};
};

class LocalFixture : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        KvoLocal::PaperList = {};
        Clock::reset();
    }

    void addQuestion(const TestQuestion& q) {
        run(QStringLiteral(
                "INSERT INTO 总题库 (发表号, 试卷号, 性质, 用户号, 信誉度, 图片, 图片2, 随机数, 排序, 答案,"
                " 答题秒数, 得分数, 答题数, 答对数, 位置) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {q.发表号, q.试卷号, q.性质, q.用户号, q.信誉度, q.图片, q.图片2, q.随机数, q.排序, q.答案, q.答题秒数,
             q.得分数, q.答题数, q.答对数, q.位置});
    }
    void addPaper(const QString& number, const db::Value& name = "卷", const db::Value& owner = "单机用户",
                  const db::Value& order = 0) {
        run(QStringLiteral("INSERT INTO 试卷库 (编号, 名称, 用户号, 排序) VALUES (?, ?, ?, ?)"),
            {number, name, owner, order});
    }
    void addUser(const QString& id, const QString& paper = QString()) {
        run(QStringLiteral("INSERT INTO 用户表 (用户号, 试卷号, 已用分钟, 考题号) VALUES (?, ?, 0, '')"), {id, paper});
    }
};
