// The user's text for a failed server call: Chinese first, naming the column and the kind of
// value it takes for an invalid value or a violated constraint, the server's own refusals as
// they stand, the technical text after the explanation.
#include "core/KvoSqlKu.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerErrorText, EachErrorClassIsSaidInChineseWithItsColumnAndKind) {
    const QString breaks = QStringLiteral("\r\n\r\n");
    const struct {
        const char* state;
        const char* server;
        const char* column;
        const char* said;       // the whole text, or its start when technical is set
        const char* technical;  // what follows the explanation
    } cases[] = {
        {"22P02", "ERROR:  invalid input syntax for type boolean: \"30\"\nCONTEXT:  PL/pgSQL function x line 3",
         "现用否", "【现用否】的值无效。此列应填写是或否（true/false，或1/0）。",
         "invalid input syntax for type boolean: \"30\""},
        {"22P02", "ERROR:  invalid input syntax for type integer: \"九十\"", "总分钟数",
         "【总分钟数】的值无效。此列应填写整数。", "invalid input syntax for type integer: \"九十\""},
        {"22007", "ERROR:  invalid input syntax for type timestamp: \"明天\"", "有效日",
         "【有效日】的值无效。此列应填写日期时间（如 2026-12-31 或 2026-12-31 08:30:00）。",
         "invalid input syntax for type timestamp: \"明天\""},
        {"22001", "ERROR:  value too long for type character varying(20)", "电话",
         "【电话】的值太长。此列应填写不超过20个字符的文字。", "value too long for type character varying(20)"},
        {"22003", "ERROR:  smallint out of range", "答题秒数",
         "【答题秒数】的值超出了允许的范围。此列应填写-32768到32767之间的整数。", "smallint out of range"},
        {"22003", "ERROR:  value \"99999999999\" is out of range for type integer", "总题数",
         "【总题数】的值超出了允许的范围。此列应填写整数。", "value \"99999999999\" is out of range for type integer"},
        // Without the caller's column, the one the server names.
        {"23505",
         "ERROR:  duplicate key value violates unique constraint \"考生表_考类_考试人_key\"\nDETAIL:  Key (考类, 考试人)=(a, b) "
         "already exists.",
         "", "【考类, 考试人】的值已经存在，不能重复。",
         "duplicate key value violates unique constraint \"考生表_考类_考试人_key\""},
        {"23502", "ERROR:  null value in column \"考类\" of relation \"考类表\" violates not-null constraint", "",
         "【考类】不能为空。", "null value in column \"考类\" of relation \"考类表\" violates not-null constraint"},
        {"23514", "ERROR:  new row for relation \"用户表\" violates check constraint \"用户表_用户号_check\"", "用户号",
         "【用户号】的值不符合数据库的规定。",
         "new row for relation \"用户表\" violates check constraint \"用户表_用户号_check\""},
        {"22P02", "invalid input syntax for type numeric: \"x\"", "", "输入的值无效。此列应填写数字（如 12 或 0.5）。",
         "invalid input syntax for type numeric: \"x\""},
        // The server's functions say why in Chinese themselves: their text stands alone.
        {"22023", "ERROR:  考类不能为空！\nCONTEXT:  PL/pgSQL function zv_exam_category_add", "考类", "考类不能为空！",
         nullptr},
        {"23505", "ERROR:  该考类已经存在！", "考类", "该考类已经存在！", nullptr},
        {"42501", "ERROR:  你无权修改此试卷。", "", "你无权修改此试卷。", nullptr},
        {"28000", "ERROR:  登录已失效，请重新登录。", "", "登录已失效，请重新登录。", nullptr},
        {"", "ERROR:  [试题]太长：服务器最多接受 200 个字符。", "", "[试题]太长：服务器最多接受 200 个字符。", nullptr},
        // A known failure of the connection or the server's bounds: the shared Chinese words alone.
        {"08006", "connection to server at \"127.0.0.1\", port 1 failed: Connection refused", "",
         "服务器拒绝连接：服务器可能没有启动，或地址、端口不对。", nullptr},
        {"55P03", "ERROR:  canceling statement due to lock timeout", "", "要修改的数据正被其他操作占用，等待超时。",
         nullptr},
        // Anything else: a Chinese sentence, the technical text after it.
        {"42883", "ERROR:  function zv_x(text) does not exist", "", "服务器未能完成此操作。",
         "function zv_x(text) does not exist"},
        {"", "", "", "服务器未能完成此操作。", nullptr},
    };
    for (const auto& c : cases) {
        const QString said = KvoSqlKu::ServerErrorText(QString::fromUtf8(c.state), QString::fromUtf8(c.server),
                                                       QString::fromUtf8(c.column));
        const QString expected =
            QString::fromUtf8(c.said) + (c.technical ? breaks + QString::fromUtf8(c.technical) : QString());
        EXPECT_EQ(said, expected) << c.state << " " << c.server;
        const QChar first = said.at(said.startsWith(QLatin1Char('[')) ? said.indexOf(QLatin1Char(']')) + 1 : 0);
        EXPECT_GT(first.unicode(), 0x7f) << "begins in English: " << said.toStdString();
    }
}

}  // namespace
