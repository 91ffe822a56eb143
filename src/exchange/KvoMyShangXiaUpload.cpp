#include "exchange/KvoMyShangXiaUpload.h"

#include "core/JobProgress.h"

#include <QSet>
#include <QVector>

namespace KvoMyShangXia {

namespace {

// What one send works with besides its progress.
struct Send {
    JobProgress& progress;
    Connections& links;
    const UploadTarget& target;
    const UploadShown& shown;
    UploadRun& run;
    int handled = 0;  // the questions dealt with

    void showCounters() const {
        if (shown.counted) shown.counted(run.counts, handled, run.n);
    }
};

// Sends a question whose number the server holds for another question under new numbers until
// the server takes one, and only then gives the local question that number. The
// QuestionUploadCode of the last try; pictures as UploadQuestion gives it.
int renumberAndSend(Send& s, const QString& taken, int& pictures) {
    const QString& paper = s.target.paper;
    // The local question keeps its number until the server has taken it under a new one.
    QSet<QString> refused{taken};
    for (int attempt = 1; attempt < 32; ++attempt) {
        const QString candidate = ProposeQuestionNumber(paper, refused, &s.links);
        if (candidate.isEmpty()) break;
        const int code = UploadQuestionAs(paper, taken, candidate, pictures, nullptr, &s.links);
        if (code == QuestionNumberTaken) {
            refused.insert(candidate);
            continue;
        }
        if (code != QuestionNew && code != QuestionUpdated) return code;
        if (!RenumberLocalQuestion(taken, candidate, nullptr, &s.links)) {
            s.progress.tell(QStringLiteral("本地数据库中一道试题没能修改编号，未知异常！ --- ") + taken);
            return QuestionMissing;
        }
        return code;
    }
    return QuestionMissing;
}

// The message of a question the server did not take, said through the worker; empty for a code
// that is not such a question's.
QString questionRefusal(int code) {
    switch (code) {
    case QuestionMissing: return QStringLiteral("上传单个试题时，本地无此试题，可能已被别人删除了！ -- ");
    case QuestionRefused: return QStringLiteral("试题的图片超过20MB，服务器不接收此试题！ -- ");
    case QuestionStoreFull: return QStringLiteral("你在服务器上保存的试题数据已达上限，服务器不接收此试题！ -- ");
    default: return {};
    }
}

// Counts one batch's results (isolated: the batch's questions went one at a time after the
// server refused it); false when a result ends the send (run.end then set).
bool countBatch(Send& s, const QVector<QuestionResult>& batch, bool isolated) {
    UploadCounters& counts = s.run.counts;
    for (const QuestionResult& sent : batch) {
        ++s.handled;
        s.showCounters();
        s.progress.setDone(s.handled);
        int pics = sent.pictures;
        const int result = sent.code == QuestionNumberTaken ? renumberAndSend(s, sent.number, pics) : sent.code;
        if (isolated && result == QuestionFailed) {
            s.run.refusedNumber = sent.number;
            ++counts.failed;
            s.showCounters();
            s.run.end = UploadRun::End::Refused;
            return false;
        }
        if (const QString refusal = questionRefusal(result); !refusal.isEmpty()) {
            s.progress.tell(refusal + sent.number);
            ++counts.failed;
            continue;
        }
        if (result == QuestionUpdated)
            ++(s.target.found == 1 ? counts.modified : counts.added);
        else if (result == QuestionNew)
            ++counts.added;
        else {
            s.run.end = UploadRun::End::Broken;
            return false;
        }
        if (pics > 0) {
            ++counts.withPictures;
            counts.pictures += pics;
        }
    }
    s.showCounters();
    return true;
}

// The questions batch after batch, then the finish; how the send ended.
UploadRun::End sendQuestions(Send& s, const QStringList& numbers) {
    using End = UploadRun::End;
    UploadRun& run = s.run;
    QuestionUploader uploader(s.target.paper, numbers, &s.links);
    while (s.handled < run.n) {
        // A stop is seen between two batches; one during the last batch completes the run.
        if (s.progress.stopRequested()) return End::Stopped;
        QVector<QuestionResult> batch;
        bool failed = false, isolated = false;
        if (!uploader.next(batch, &run.why)) {
            // A batch the server refused for what it holds: its questions go one at a time, so
            // that a question it does not take is named and those before it are kept. When each
            // goes through alone, the batch was refused as a whole (its bytes): it counts as any
            // other and the run goes on with the next batch.
            isolated = uploader.refused();
            failed = !isolated || !uploader.isolateRefused(batch, &run.why);
            run.busy = uploader.busy();
            run.localFailed = uploader.localFailed();
        }
        if (!countBatch(s, batch, isolated)) return run.end;
        if (failed) return End::Broken;
    }
    // The server drops the paper's older questions this run did not send and recounts it; a
    // finish it did not do (busy, or the connection lost) ends the run as an interrupted one: the
    // old questions stay and the paper is not recounted.
    if (FinishUpload(s.target.paper, &run.why, &s.links, &run.busy) < 0) return End::NotFinished;
    return End::Completed;
}

}  // namespace

UploadTarget ReadUploadTarget(const QString& paper, Connections& links) {
    UploadTarget target;
    target.paper = paper;
    target.found = LookUpRemotePaper(paper, target.remote, nullptr, &links);
    return target;
}

UploadRun SendPaper(JobProgress& progress, Connections& links, const UploadTarget& target, const UploadShown& shown) {
    using End = UploadRun::End;
    UploadRun run;
    run.code = UploadPaperRecord(target.paper, &run.why, &links);
    if (shown.paperSent) shown.paperSent(run.code);
    if (run.code != PaperUpdated && run.code != PaperInserted) {
        run.end = End::Paper;
        return run;
    }
    // From here a send that ends early keeps what the server took.
    QStringList numbers;
    if (!LocalQuestionNumbers(target.paper, numbers, &run.why, &links)) {
        run.end = End::NoNumbers;
        return run;
    }
    run.n = static_cast<int>(numbers.size());
    if (run.n == 0) {
        run.end = End::NoQuestions;
        return run;
    }
    progress.setTotal(run.n);
    Send s{progress, links, target, shown, run};
    run.end = sendQuestions(s, numbers);
    return run;
}

void UploadPaperList::start(QObject* context, bool allPapers, const QString& userId,
                            std::function<void(const Answer&)> done) {
    m_allPapers = allPapers;
    m_userId = userId;
    m_read.whenReady(context, [this, done = std::move(done)](const Answer& answer) {
        m_recounted = m_recounted || (answer.recounted && answer.rows.ok());
        done(answer);
    });
    read(false);
    m_recount.whenDone(context, [this](bool ok) {
        if (ok) read(true);
    });
    m_recount.start();
}

void UploadPaperList::read(bool afterRecount) {
    m_read.start(
        [all = m_allPapers, user = m_userId, afterRecount](db::LocalDb& db) {
            return Answer{LocalUploadList(db, all, user), afterRecount};
        },
        [](const QString& why) { return Answer{db::Rows::failure(why), false}; });
}

}  // namespace KvoMyShangXia
