/*
 * Checks how db::Value converts to integer, real, boolean and text, and that a db::Row finds its
 * columns by name whatever the letter case, giving a null value for an unknown name or an
 * out-of-range index.
 */
#include "core/db/Value.h"

#include <gtest/gtest.h>

using db::Value;

TEST(Value, ConversionsFollowTheLoadersDefaults) {
    struct Case {
        Value v;
        qint64 asInt;
        double asReal;
        bool asBool;
        QString asText;
    };
    // Text is read as a number after its blanks (" 17 " gives 17), yet among these texts only "-1"
    // reads as true.
    const Case cases[] = {
        {Value(), 0, 0.0, false, QString()},     {Value(42), 42, 42.0, true, "42"},
        {Value(2.5), 2, 2.5, true, "2.5"},       {Value(" 17 "), 17, 17.0, false, " 17 "},
        {Value("3.75"), 3, 3.75, false, "3.75"}, {Value("-1"), -1, -1.0, true, "-1"},
        {Value("abc"), 0, 0.0, false, "abc"},    {Value(true), 1, 1.0, true, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.toLongLong(), c.asInt) << c.asText.toStdString();
        EXPECT_DOUBLE_EQ(c.v.toDouble(), c.asReal) << c.asText.toStdString();
        EXPECT_EQ(c.v.toBool(), c.asBool) << c.asText.toStdString();
        EXPECT_EQ(c.v.toString(), c.asText);
    }
    // The argument takes the place of 0 when the value is null or its text is not a number.
    EXPECT_EQ(Value().toLongLong(7), 7);
    EXPECT_EQ(Value("x").toLongLong(7), 7);
}

TEST(Row, ColumnLookupIgnoresLetterCase) {
    auto cols = std::make_shared<const db::Columns>(QStringList{"问TXT", "Sql串地址", "发表号"});
    db::Row row(cols, {Value("题"), Value("enc"), Value("X1")});
    EXPECT_EQ(row["问txt"].toString(), "题");
    EXPECT_EQ(row["SQL串地址"].toString(), "enc");
    EXPECT_EQ(row["发表号"].toString(), "X1");
    EXPECT_TRUE(row["缺少的列"].isNull());
    EXPECT_TRUE(row.at(99).isNull());
}
