#include "core/KvoSqlKaoShi.h"

#include "core/JobProgress.h"
#include "core/KvoDeviceTokens.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/db/RemoteDb.h"
#include "core/TextConstants.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace KvoSqlKaoShi {

ExamCategory CurrentExamCategory;
Examinee CurrentExaminee;

void ResetExamCategory() { CurrentExamCategory = ExamCategory(); }
void ResetExaminee() { CurrentExaminee = Examinee(); }

QString ServerReason(const QString& error) {
    if (error.trimmed().isEmpty()) return {};
    return KvoSqlKu::ServerErrorText(QString(), error);
}

void ShowRemoteFailure(const QString& error, const QString& sqlState) {
    const QString reason = error.trimmed().isEmpty() ? QString() : KvoSqlKu::ServerErrorText(sqlState, error);
    Prompts::message(reason.isEmpty() ? KvoSqlKu::RemoteErrorText
                                      : KvoSqlKu::RemoteErrorText + TextConstants::TwoLineBreaks + reason);
}

namespace {

void showFailure(const QString& error, const QString& sqlState = QString()) { ShowRemoteFailure(error, sqlState); }

// One call on a connection of its own; a failure is shown and answers a failed Rows. A read
// (repeatable: it changes nothing the user relies on) runs a second time on a new connection
// when the one taken from the pool turns out broken.
db::Rows callOn(const QString& server, const QString& sql, const db::Params& params, bool show, bool repeatable) {
    db::RemoteDb db;
    db.setRepeatable(repeatable);
    db.open(server);
    db::Rows r = db.isOpen() ? db.query(sql, params) : db::Rows::failure(db.lastError());
    if (!r.ok() && show) showFailure(r.error(), db.lastSqlState());
    return r;
}

// Each call goes to the server its token comes from. Before a sign-in: the chosen server.
db::Rows call(const QString& sql, const db::Params& params, bool show = true) {
    return callOn(KvoBiaoZhun::ChosenServer(), sql, params, show, false);
}
// The running exam's calls: the server the examinee signed in on.
db::Rows examCall(const QString& sql, const db::Params& params, bool show = true, bool repeatable = false) {
    return callOn(ExamServer, sql, params, show, repeatable);
}
db::Rows examRead(const QString& sql, const db::Params& params, bool show = true) {
    return examCall(sql, params, show, true);
}
// The administrator's calls: the server of the administrator's login.
db::Rows adminCall(const QString& sql, const db::Params& params, bool repeatable = false) {
    return callOn(KvoSqlKu::SessionServer(), sql, params, true, repeatable);
}
db::Rows adminRead(const QString& sql, const db::Params& params) { return adminCall(sql, params, true); }

const QString& adminToken() { return KvoSqlKu::SessionToken(); }

// Load rules: a text replaces the default when it is not empty; a number or date when it is
// not Null and not a stored -1.
void text(const QJsonObject& o, const char* name, QString& out) {
    const QString v = o.value(QString::fromUtf8(name)).toString();
    if (v > QString()) out = v;
}
bool numberTaken(const QJsonValue& v) { return v.isDouble() && std::lround(v.toDouble()) != -1; }
void number(const QJsonObject& o, const char* name, int& out) {
    const QJsonValue v = o.value(QString::fromUtf8(name));
    if (numberTaken(v)) out = static_cast<int>(std::lround(v.toDouble()));
}
void number(const QJsonObject& o, const char* name, float& out) {
    const QJsonValue v = o.value(QString::fromUtf8(name));
    if (numberTaken(v)) out = static_cast<float>(v.toDouble());
}
void date(const QJsonObject& o, const char* name, QDateTime& out) {
    const QDateTime d = QDateTime::fromString(o.value(QString::fromUtf8(name)).toString(), Qt::ISODate);
    if (d.isValid()) out = d;
}

QJsonObject jsonOf(const db::Value& v) { return QJsonDocument::fromJson(v.toString().toUtf8()).object(); }

// "Where ( filter ) " as the category window passes it, or the bare filter.
QString bareFilter(const QString& condition) {
    static const QRegularExpression where(
        QStringLiteral("^\\s*where\\s*\\((.*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = where.match(condition);
    return m.hasMatch() ? m.captured(1) : condition;
}

}  // namespace

void ReadExamCategory(const QJsonObject& o, ExamCategory& c) {
    text(o, "考类", c.考类);
    text(o, "单位", c.单位);
    text(o, "选择串", c.选择串);
    text(o, "条件串", c.条件串);
    text(o, "排序串", c.排序串);
    text(o, "说明", c.说明);
    number(o, "总题数", c.总题数);
    number(o, "知识题数", c.知识题数);
    number(o, "判断题数", c.判断题数);
    number(o, "单选题数", c.单选题数);
    number(o, "多选题数", c.多选题数);
    number(o, "填空题数", c.填空题数);
    number(o, "解答题数", c.解答题数);
    number(o, "知识题分", c.知识题分);
    number(o, "判断题分", c.判断题分);
    number(o, "单选题分", c.单选题分);
    number(o, "多选题分", c.多选题分);
    number(o, "多选半分", c.多选半分);
    number(o, "填空题分", c.填空题分);
    number(o, "解答题分", c.解答题分);
    number(o, "总分钟数", c.总分钟数);
}

void ReadExaminee(const QJsonObject& o, Examinee& e) {
    text(o, "考试人", e.考试人);
    text(o, "姓名", e.姓名);
    text(o, "部门", e.部门);
    text(o, "电话", e.电话);
    date(o, "设置日", e.设置日);
    date(o, "考试日", e.考试日);
    date(o, "有效日", e.有效日);
    e.考毕否 = o.value(QStringLiteral("考毕否")).toBool(false);
    number(o, "百分分", e.百分分);
    number(o, "总题分", e.总题分);
    const struct {
        const char* name;
        int Examinee::*field;
    } ints[] = {{"登录次数", &Examinee::登录次数}, {"考试分钟", &Examinee::考试分钟}, {"已用分钟", &Examinee::已用分钟},
                {"考类排名", &Examinee::考类排名}, {"知识题数", &Examinee::知识题数}, {"知识对数", &Examinee::知识对数},
                {"判断题数", &Examinee::判断题数}, {"判断对数", &Examinee::判断对数}, {"单选题数", &Examinee::单选题数},
                {"单选对数", &Examinee::单选对数}, {"多选题数", &Examinee::多选题数}, {"多选对数", &Examinee::多选对数},
                {"填空题数", &Examinee::填空题数}, {"填空对数", &Examinee::填空对数}, {"解答题数", &Examinee::解答题数},
                {"解答对数", &Examinee::解答对数}, {"总题数", &Examinee::总题数},     {"总对数", &Examinee::总对数}};
    for (const auto& f : ints) number(o, f.name, e.*(f.field));
}

// ---------------------------------------------------------------------------------------------
// Administrators

int LoadExamCategory(const QString& category) {
    ResetExamCategory();
    CurrentExamCategory.考类 = category;
    const db::Rows r = adminRead(QStringLiteral("SELECT zv_exam_category_read(?, ?)"), {adminToken(), category});
    if (!r.ok()) return -1;
    if (r.empty() || r[0].at(0).isNull()) return 0;
    ReadExamCategory(jsonOf(r[0].at(0)), CurrentExamCategory);
    return 1;
}

int LoadExaminee(const QString& category, const QString& examinee) {
    ResetExaminee();
    CurrentExamCategory.考类 = category;
    CurrentExaminee.考试人 = examinee;
    const db::Rows r =
        adminRead(QStringLiteral("SELECT zv_exam_examinee_read(?, ?, ?)"), {adminToken(), examinee, category});
    if (!r.ok()) return -1;
    if (r.empty() || r[0].at(0).isNull()) return 0;
    const QJsonObject o = jsonOf(r[0].at(0));
    text(o, "考类", CurrentExamCategory.考类);
    ReadExaminee(o, CurrentExaminee);
    return 1;
}

int CountRemoteQuestions(const QString& condition) {
    const db::Rows r =
        adminRead(QStringLiteral("SELECT zv_exam_count_questions(?, ?)"), {adminToken(), bareFilter(condition)});
    return r.ok() ? r.scalar().toInt() : -1;
}

int DrawExamQuestions(const QString& examinee, const QString& category, const QString& condition, int count) {
    const db::Rows r = adminCall(QStringLiteral("SELECT zv_exam_draw(?, ?, ?, ?, ?)"),
                            {adminToken(), examinee, category, bareFilter(condition), count});
    return r.ok() ? r.scalar().toInt() : -1;
}

int BuildExamineeQuestionSet(const QString& examinee, const QString& category) {
    const db::Rows r = adminCall(QStringLiteral("SELECT zv_exam_build_set(?, ?, ?)"), {adminToken(), examinee, category});
    return r.ok() ? r.scalar().toInt() : -1;
}

bool DeleteExamineeQuestions(const QString& examinee, const QString& category) {
    return adminCall(QStringLiteral("SELECT zv_exam_delete_questions(?, ?, ?)"), {adminToken(), examinee, category}).ok();
}

int RegenerateExamPasswords(const QString& category, QVector<QPair<QString, QString>>* passwords) {
    const PasswordRun run = RegenerateExamPasswords(KvoSqlKu::SessionServer(), adminToken(), category, nullptr);
    if (passwords) *passwords = run.passwords;
    if (!run.complete) {
        showFailure(run.error);
        return -1;
    }
    return static_cast<int>(run.passwords.size());
}

namespace {
// Whether a failed call may have been committed without its answer reaching the program: the
// connection broke or the server ended the session, rather than the server refusing the call.
bool outcomeUnknown(const QString& sqlState) {
    return sqlState.isEmpty() || sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P"));
}

// One batch of an administrator's run over a category: a call, and a transaction, of its own,
// whose "zv_progress done/total" notices go to progress. A batch whose answer was lost with its
// connection may have been committed; it is made once more on another connection, whose answer
// then holds for the batch (uncertain: that answer was lost too). A failure's state in sqlState.
db::Rows batchCall(const QString& server, JobProgress* progress, const QString& sql, const db::Params& params,
                   bool& uncertain, QString& sqlState) {
    db::Rows r = db::Rows::failure(QString());
    for (int attempt = 0; attempt < 2; ++attempt) {
        db::RemoteDb db(server);
        if (progress)
            db.setNoticeHandler([progress](const QString& notice) {
                static const QRegularExpression pattern(QStringLiteral("^zv_progress (\\d+)/(\\d+)$"));
                const QRegularExpressionMatch m = pattern.match(notice);
                if (m.hasMatch()) JobProgress::set(progress, m.captured(1).toLongLong(), m.captured(2).toLongLong());
            });
        const bool opened = db.isOpen();
        r = opened ? db.query(sql, params) : db::Rows::failure(db.lastError());
        db.setNoticeHandler({});
        sqlState = db.lastSqlState();
        uncertain = opened && !r.ok() && outcomeUnknown(sqlState);
        if (!uncertain) break;
    }
    return r;
}
}  // namespace

PasswordRun RegenerateExamPasswords(const QString& server, const QString& token, const QString& category,
                                    JobProgress* progress, int batch) {
    PasswordRun run;
    QStringList taken;  // the run's passwords so far: no two alike in one run
    QString after, sqlState;
    for (;;) {
        // Each batch writes all its examinees or none.
        const db::Rows r =
            batchCall(server, progress, QStringLiteral("SELECT 考试人, 密码 FROM zv_exam_password_batch(?, ?, ?, ?, ?::text[])"),
                      {token, category, after, batch, QStringLiteral("{") + taken.join(QLatin1Char(',')) + "}"},
                      run.lastUncertain, sqlState);
        if (!r.ok()) {
            run.error = r.error();
            return run;
        }
        if (r.empty()) break;
        for (const db::Row& row : r) {
            run.passwords.append({row.at(0).toString(), row.at(1).toString()});
            taken.append(run.passwords.last().second);
        }
        after = run.passwords.last().first;
    }
    run.complete = true;
    return run;
}

ClearSetsRun ClearCategorySets(const QString& server, const QString& token, const QString& category,
                               JobProgress* progress, int batch) {
    ClearSetsRun run;
    QString sqlState;
    for (;;) {
        // Each batch deletes the sets of all its examinees and starts their rows afresh, or
        // changes none. Made once more after a lost answer, it finds those examinees without a
        // set and starts their rows afresh again, which changes nothing.
        const db::Rows r = batchCall(
            server, progress, QStringLiteral("SELECT 考生数, 题数, 末考生 FROM zv_exam_category_clear_batch(?, ?, ?, ?)"),
            {token, category, run.last, batch}, run.lastUncertain, sqlState);
        if (!r.ok() || r.size() != 1) {
            run.error = r.ok() ? QStringLiteral("服务器的回答无法识别。") : KvoSqlKu::ServerErrorText(sqlState, r.error());
            return run;
        }
        const int done = r[0].at(0).toInt();
        if (done <= 0) break;
        run.examinees += done;
        run.questions += r[0].at(1).toLongLong();
        run.last = r[0].at(2).toString();
    }
    run.complete = true;
    return run;
}

QString ScoreExaminee(const QString& examinee, const QString& category) {
    const db::Rows r =
        adminCall(QStringLiteral("SELECT zv_exam_score_examinee(?, ?, ?)"), {adminToken(), examinee, category});
    return r.ok() ? r.scalar().toString() : QString();
}

bool RankExamCategory(const QString& category) {
    return adminCall(QStringLiteral("SELECT zv_exam_rank_category(?, ?)"), {adminToken(), category}).ok();
}

// ---------------------------------------------------------------------------------------------
// Sign-in

namespace {
bool listOf(const QString& sql, const db::Params& params, QStringList& out) {
    out.clear();
    const db::Rows r = call(sql, params);
    if (!r.ok()) return false;
    for (const db::Row& row : r) out << row.at(0).toString();
    return true;
}
}  // namespace

bool ListExamCategories(QStringList& out) {
    return listOf(QStringLiteral("SELECT 考类 FROM zv_exam_categories()"), {}, out);
}

bool ListExaminees(const QString& category, QStringList& out) {
    return listOf(QStringLiteral("SELECT 考试人 FROM zv_exam_examinees(?)"), {category}, out);
}

namespace {
// The password check: the ticket whose outcome the next call answers, or empty with the
// refusal in a (locked, or a failure already shown). It presents this program's device token of
// the examinee, if it holds one, so that others' failures on the examinee do not delay it.
QString examTicket(const QString& category, const QString& examinee, const QString& password, SignInAnswer& a) {
    const db::Rows r = call(QStringLiteral("SELECT 结果, 等待秒数, 票据 FROM zv_exam_check(?, ?, ?, ?)"),
                            {category, examinee, password,
                             KvoDeviceTokens::Find(KvoBiaoZhun::ChosenServer(),
                                                   KvoDeviceTokens::ExamKey(category, examinee))});
    if (!r.ok() || r.size() != 1) return {};
    a.code = r[0].at(0).toInt();
    a.wait = r[0].at(1).toInt();
    if (a.code != RemoteResults::ExamCheck::Recorded) return {};
    a.code = kSignInFailed;
    return r[0].at(2).toString();
}

// Keeps the device token a right password was answered with (none when the one presented
// stays good).
void keepDeviceToken(const QString& category, const QString& examinee, const db::Value& token) {
    if (!token.isNull())
        KvoDeviceTokens::Keep(KvoBiaoZhun::ChosenServer(), KvoDeviceTokens::ExamKey(category, examinee),
                              token.toString());
}
}  // namespace

SignInAnswer CheckExamIdentity(const QString& category, const QString& examinee, const QString& password) {
    SignInAnswer a;
    const QString ticket = examTicket(category, examinee, password, a);
    if (ticket.isEmpty()) return a;
    const db::Rows r = call(QStringLiteral("SELECT 结果, 等待秒数, 姓名, 部门, 电话, 考毕否, 登录次数, 设备令牌 FROM "
                                           "zv_exam_identity(?)"),
                            {ticket});
    if (!r.ok() || r.size() != 1) return a;
    const db::Row& row = r[0];
    keepDeviceToken(category, examinee, row.at(7));
    a.code = row.at(0).toInt();
    a.wait = row.at(1).toInt();
    a.姓名 = row.at(2).toString();
    a.部门 = row.at(3).toString();
    a.电话 = row.at(4).toString();
    a.考毕否 = row.at(5).toBool();
    a.登录次数 = row.at(6).toInt();
    return a;
}

SignInAnswer SignInExaminee(const QString& category, const QString& examinee, const QString& password,
                            const QString& name, const QString& department, const QString& telephone) {
    SignInAnswer a;
    const QString ticket = examTicket(category, examinee, password, a);
    if (ticket.isEmpty()) return a;
    const db::Rows r = call(QStringLiteral("SELECT 结果, 等待秒数, 令牌, 设备令牌 FROM zv_exam_signin(?, ?, ?, ?)"),
                            {ticket, name, department, telephone});
    if (!r.ok() || r.size() != 1) return a;
    keepDeviceToken(category, examinee, r[0].at(3));
    a.code = r[0].at(0).toInt();
    a.wait = r[0].at(1).toInt();
    if (a.code != kSignInDone) return a;
    ExamToken = r[0].at(2).toString();
    ExamServer = KvoBiaoZhun::ChosenServer();
    if (!ReloadSignedIn()) a.code = kSignInFailed;
    return a;
}

bool ReloadSignedIn() {
    const db::Rows r = examRead(QStringLiteral("SELECT zv_exam_me(?)"), {ExamToken});
    if (!r.ok() || r.empty()) return false;
    const QJsonObject o = jsonOf(r[0].at(0));
    ResetExaminee();
    ResetExamCategory();
    ReadExaminee(o.value(QStringLiteral("examinee")).toObject(), CurrentExaminee);
    ReadExamCategory(o.value(QStringLiteral("category")).toObject(), CurrentExamCategory);
    CurrentExamCategory.考类 = o.value(QStringLiteral("examinee")).toObject().value(QStringLiteral("考类")).toString();
    const QDateTime server = QDateTime::fromString(o.value(QStringLiteral("server_time")).toString(), Qt::ISODate);
    if (server.isValid()) KvoSqlKu::ServerTime = server;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The exam

ExamClock TickExamMinutes() {
    ExamClock c;
    const db::Rows r =
        examCall(QStringLiteral("SELECT 已用分钟, 考试分钟, 考毕否, 强制交卷 FROM zv_exam_tick(?)"), {ExamToken});
    if (!r.ok() || r.size() != 1) return c;
    c.ok = true;
    c.已用分钟 = r[0].at(0).toInt();
    c.考试分钟 = r[0].at(1).toInt();
    c.考毕否 = r[0].at(2).toBool();
    c.forced = r[0].at(3).toBool();
    // The report of the hand-in this tick forced: the tick has committed, so it is released now.
    if (c.forced) c.report = ExamReport(false);
    CurrentExaminee.已用分钟 = c.已用分钟;
    CurrentExaminee.考试分钟 = c.考试分钟;
    CurrentExaminee.考毕否 = c.考毕否;
    return c;
}

int SealExam() {
    const db::Rows r = examCall(QStringLiteral("SELECT zv_exam_seal(?)"), {ExamToken});
    if (!r.ok()) return -1;
    CurrentExaminee.已用分钟 = r.scalar().toInt();
    ExamToken.clear();
    return CurrentExaminee.已用分钟;
}

bool HandInExam(QString* report, float* percent, QString* error) {
    const auto failed = [error](const db::Rows& r) {
        if (error) *error = r.ok() ? QStringLiteral("服务器没有回答。") : r.error();
        return false;
    };
    db::Rows r = examCall(QStringLiteral("SELECT 百分分, 报告 FROM zv_exam_hand_in(?)"), {ExamToken}, false);
    if (!r.ok() || r.size() != 1) return failed(r);
    CurrentExaminee.考毕否 = true;
    if (r[0].at(1).isNull()) {
        // The hand-in has committed: its score and report are read in a call of their own.
        r = examCall(QStringLiteral("SELECT (zv_exam_me(?) -> 'examinee' ->> '百分分')::real, zv_exam_report(?)"),
                 {ExamToken, ExamToken}, false);
        if (!r.ok() || r.size() != 1 || r[0].at(1).isNull()) return failed(r);
    }
    CurrentExaminee.百分分 = static_cast<float>(r[0].at(0).toDouble());
    if (percent) *percent = CurrentExaminee.百分分;
    if (report) *report = r[0].at(1).toString();
    return true;
}

QString ExamReport(bool show) {
    const db::Rows r = examRead(QStringLiteral("SELECT zv_exam_report(?)"), {ExamToken}, show);
    return r.ok() ? r.scalar().toString() : QString();
}

}  // namespace KvoSqlKaoShi
