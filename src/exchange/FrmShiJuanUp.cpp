#include "exchange/FrmShiJuanUp.h"

#include "core/Background.h"
#include "core/BackgroundConnection.h"
#include "core/FailureText.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/StoreLog.h"
#include "core/TextConstants.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLocal.h"
#include "core/db/LocalDb.h"
#include "exchange/ExchangeUi.h"
#include "exchange/KvoMyShangXia.h"
#include "exchange/PaperInfoFrame.h"
#include "widgets/DataGrid.h"
#include "widgets/LongWork.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QPushButton>

using namespace ExchangeUi;
using KvoMain::CurrentUser;

namespace {
const QString kCancelTitle = QStringLiteral("取消上传操作");
const QString kBreakTitle = QStringLiteral("中断上传操作");
const QString kNetworkError = QStringLiteral("出现网络连接错误或未知错误！中断上传操作！");
const QString kLocalReadFailed = QStringLiteral("读取本地试题时出错，中断上传操作！");

// A failed run's message with the reason under it in the user's words, as the server's
// refusals are told; the log notes the failure without it, as it may repeat the server's words.
QString withReason(const QString& message, const QString& why) {
    StoreLog::Failure("FrmShiJuanUp", QStringLiteral("the upload failed"));
    const QString reason = KvoSqlKu::ServerErrorText(QString(), why);
    return why.trimmed().isEmpty() ? message : message + TextConstants::TwoLineBreaks + reason;
}

// A run that made the paper on the server and stored none of its questions leaves it there
// empty: the paper row is the server's (only a top administrator removes one), so the user is
// told that it stays, that it takes an upload place and that the next upload fills it.
QString keptPaperNote(const QString& message, int paperCode, int stored) {
    if (paperCode != KvoMyShangXia::PaperInserted || stored > 0) return message;
    const QString note = QStringLiteral(
        "服务器上已建立了此试卷，但还没有保存它的任何试题；它占用你的一个上传名额，再次上传此试卷时会补上试题。");
    return message.isEmpty() ? note : message + TextConstants::TwoLineBreaks + note;
}

}  // namespace

FrmShiJuanUp::FrmShiJuanUp(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, WindowName::FrmShiJuanUp,
                QStringLiteral("上传本机试卷   ---  服务器内有本人同名试卷时，先删除旧试卷再上传新试卷。"), 15240,
                10695);
    QLabel* title =
        AddLabel(this, QStringLiteral("LabBiaoTi"), QStringLiteral("上传本机试卷至服务器"), 120, 120, 5400, 600);
    title->setFont(SongTi(26.25, true));
    AddLabel(this, QStringLiteral("Label01"), QStringLiteral("你在服务器中已有"), 8400, 120, 1800, 300);
    m_held = AddLabel(this, QStringLiteral("LabelS1"), QStringLiteral("000"), 10200, 120, 700, 300);
    AddLabel(this, QStringLiteral("Label02"), QStringLiteral("套试卷，还可上传"), 10900, 120, 1900, 300);
    m_left = AddLabel(this, QStringLiteral("LabelS2"), QStringLiteral("000"), 12800, 120, 700, 300);
    AddLabel(this, QStringLiteral("Label03"), QStringLiteral("套试卷"), 13500, 120, 900, 300);
    m_user = AddLabel(this, QStringLiteral("LabelS3"), QStringLiteral("此处显示用户信息 。。。。。。"), 7680, 440, 7400,
                      300);
    m_user->setToolTip(QStringLiteral("单机最大试卷数，不包括自己的试卷"));

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdDataGrid"));
    Place(m_grid, 0, 765, 15240, 9500);
    const auto col = [](const char* caption, const char* field) {
        return GridColumn{QString::fromUtf8(caption), QString::fromUtf8(field), true, true, Qt::AlignLeft, 800};
    };
    QVector<GridColumn> columns = {
        col("排序", "排序"),         col("编号", "编号"),         col("本机的试卷名称", "名称"),
        col("用户", "用户号"),       col("位置", "位置"),         col("阶段", "阶段"),
        col("类别", "类别"),         col("难度", "难度"),         col("知识题数", "知识题数"),
        col("判断题数", "判断题数"), col("单选题数", "单选题数"), col("多选题数", "多选题数"),
        col("填空题数", "填空题数"), col("解答题数", "解答题数"), col("总计题数", "总题数"),
        col("未审题数", "未审题数"), col("信誉", "信誉度")};
    columns[2].widthTwips = 4200;
    columns[1].widthTwips = 2200;
    for (int i = 8; i <= 15; ++i) columns[i].widthTwips = 1000;
    m_grid->setColumns(columns);

    QWidget* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("picButtons"));
    Place(bar, 0, 10265, 15240, 430);
    m_buttonBar = bar;
    m_grid->resize(m_grid->width(), gridHeight());
    AddLabel(bar, QStringLiteral("LabelTiShi"), QStringLiteral("注意：无版权争议时，才可上传（投稿）到服务器。"), 120,
             60, 5600, 300);
    m_upload = AddButton(bar, QStringLiteral("Com上传数据"), QStringLiteral("上 传 选 中 试 卷 内 的 试 题"), 5880, 0,
                         5400, 420);
    m_upload->setFont(SongTi(12, true));
    QPushButton* close = AddButton(bar, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 13800, 0, 1275, 420);
    close->setFont(SongTi(12, true));
    QPushButton* refresh =
        AddButton(bar, QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)"), 12480, 0, 1035, 420);
    refresh->hide();
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_upload, &QPushButton::clicked, this, &FrmShiJuanUp::UploadSelectedPaper);

    m_frame = new PaperInfoFrame(this, QStringLiteral("显示试卷的上传信息"),
                                 {QStringLiteral("成功新上传试卷数为： "), QStringLiteral("成功新修改试卷数为："),
                                  QStringLiteral("新上传试题数为："), QStringLiteral("新修改试题数为："),
                                  QStringLiteral("更新带图片的试题数为："), QStringLiteral("更新试题中图片总数为： "),
                                  QStringLiteral("上传试题出错数为： "), QStringLiteral("正处理的顺序号： ")},
                                 {960, 1440, 1920, 2400, 3840, 4320, 2880, 3360},
                                 {QStringLiteral("成功新上传试卷数为："), QStringLiteral("成功新修改试卷数为："),
                                  QStringLiteral("新上传试题数为："), QStringLiteral("新修改试题数为："),
                                  QStringLiteral("更新带图片的试题数为："), QStringLiteral("更新试题中图片总数为："),
                                  QStringLiteral("上传试题出错数为："), QStringLiteral("进度：")});

    // The load.
    WindowServices::HourglassGuard hourglass;
    if (KvoSqlKu::IsOnline()) {
        m_upload->setEnabled(true);
        KvoYongHu::ReloadRemoteUser(CurrentUser.用户号);
        ShowUploadQuota();
    } else {
        m_upload->setEnabled(false);
        hourglass.restore();
        Prompts::message(QStringLiteral(" 网络出现问题，退出后，请检查网络连接情况！"));
    }
    // On a large bank the papers take a while to read and longer to recount: the window opens
    // without waiting for either.
    m_papers.start(this, CurrentUser.信誉度 >= 8, CurrentUser.用户号, [this](const KvoMyShangXia::UploadPaperList::Answer& a) {
        if (a.rows.ok()) {
            showList(a.rows, m_grid->cellText(1));
        } else if (!m_listed && !m_listFailureTold) {
            m_listFailureTold = true;
            Prompts::message(QStringLiteral("读取本地[试卷库]时出错：") + FailureText::Reason(a.rows.error()));
        }
    });
}

bool FrmShiJuanUp::ListPapers(QString* error) {
    m_papers.drop();
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    db::Rows rows = local.isOpen() ? KvoMyShangXia::LocalUploadList(local, CurrentUser.信誉度 >= 8, CurrentUser.用户号)
                                   : db::Rows::failure(StoreLog::OpenFailure(local));
    if (!rows.ok()) {
        if (error) *error = rows.error();
        return false;
    }
    showList(std::move(rows), m_grid->cellText(1));
    return true;
}

void FrmShiJuanUp::showList(db::Rows rows, const QString& current) {
    m_grid->setRows(std::move(rows));
    m_listed = true;
    if (current.isEmpty()) return;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->cellText(r, 1) == current) {
            m_grid->setCurrentRow(r);
            break;
        }
}

void FrmShiJuanUp::ShowUploadQuota() {
    const int held = KvoMyShangXia::CountOwnRemotePapers();
    m_quotaKnown = held >= 0;
    // A failed count shows no figure and no remaining quota: the upload gate then refuses.
    m_held->setText(m_quotaKnown ? QString::number(held) : QStringLiteral("?"));
    m_left->setText(m_quotaKnown ? QString::number(CurrentUser.信誉度 * 10 - held) : QStringLiteral("?"));
    m_user->setText(UserStanding());
}

void FrmShiJuanUp::UploadSelectedPaper() {
    WindowServices::HourglassGuard hourglass;
    // The gates and the run read the chosen paper's row: a click before the list came reads it
    // now. Until the grid shows the recount's counts a paper whose stored count the size gate
    // would refuse is counted now, alone, in case its questions came after its count. A stored count the gate lets through stands, as the grid shows it:
    // the run then finds what the paper holds (none: "没有试题可以上传！").
    if (!m_listed) {
        if (QString error; !ListPapers(&error))
            return Tell(hourglass, QStringLiteral("读取本地[试卷库]时出错：") + FailureText::Reason(error));
    }
    if (!m_papers.recounted()) {
        const QString chosen = m_grid->cellText(1);
        if (m_grid->cellText(14).toDouble() <= 29 && !KvoJiaMiStr::IsBlank(chosen) && KvoLocal::RecountPaper(chosen))
            ListPapers(nullptr);
    }
    if (!mayUpload(hourglass)) return;
    // The read phase: what the server holds under the paper's number, asked on a worker. The
    // paper is the one chosen now, whatever a list landing meanwhile shows.
    const QString paper = m_grid->cellText(1);
    const QString name = m_grid->cellText(2);
    KvoMyShangXia::UploadTarget target;
    RunPhase(this, QStringLiteral("上传试卷"), QStringLiteral("正在查询服务器中的试卷……"), false,
             [&](JobProgress&, KvoMyShangXia::Connections& links) {
                 target = KvoMyShangXia::ReadUploadTarget(paper, links);
             });
    if (target.found < 0)
        return Tell(hourglass, QStringLiteral("可能当前【无网络连接】，服务器无应答，请检查后再执行此操作！"));
    if (target.found == 1 && target.remote.credit >= 8 && CurrentUser.用户号 != KvoMain::SuperAdminId())
        return Tell(hourglass, QStringLiteral("服务器内的【同名远程试卷】管理员已审核固化了，你无法上传新的试题了。") +
                                   TextConstants::TwoLineBreaks + QStringLiteral("如有疑问，请与【管理员】联系。"));
    hourglass.restore();
    if (confirmUpload(target, name, hourglass)) runUpload(target);
}

bool FrmShiJuanUp::mayUpload(WindowServices::HourglassGuard& hourglass) {
    const QString user = CurrentUser.用户号;
    const int level = CurrentUser.信誉度;
    const auto refuse = [&](const QString& text, const QString& title = QString()) {
        Tell(hourglass, text, title);
        return false;
    };
    if (level < 8 && (!m_quotaKnown || m_left->text().toInt() <= 0)) {
        m_upload->setEnabled(false);
        if (!m_quotaKnown) return refuse(QStringLiteral("无法读取你在服务器中的试卷数，请检查网络后重新打开此窗口！"));
        return refuse(QStringLiteral("当前用户不能进行上传操作了，上传试卷总数已满，需提升你的信誉度了！"));
    }
    if (user == KvoMain::StandaloneUserId) {
        m_upload->setEnabled(false);
        return refuse(QStringLiteral("当前用户不能进行上传操作，请更换其他用户身份登录后，再执行此操作！"));
    }
    if (level < 8 && m_grid->cellText(3).compare(user, Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("请注意，按权限只能上传自己的试卷，【不能上传他人的试卷】！"), kCancelTitle);
    if (m_grid->cellText(14).toDouble() <= 29)
        return refuse(QStringLiteral("请注意，试题数超过30时，才能上传此试卷！-- 请录入30道试题后再来！"),
                      kCancelTitle);
    if (!KvoSqlKu::IsOnline()) {
        m_upload->setEnabled(false);
        return refuse(QStringLiteral("当前【无网络连接】，请检查后再执行此操作！"));
    }
    if (!KvoSqlKu::CheckRemoteServer()) {
        m_upload->setEnabled(false);
        return refuse(KvoSqlKu::RemoteErrorText);
    }
    if (KvoJiaMiStr::IsBlank(m_grid->cellText(1)))
        return refuse(QStringLiteral("你没有选择试卷，请选择【单个试卷】后再操作！"));
    return true;
}

bool FrmShiJuanUp::confirmUpload(const KvoMyShangXia::UploadTarget& target, const QString& name,
                                 WindowServices::HourglassGuard& hourglass) {
    if (target.found == 0)
        return Prompts::askYesNo(QStringLiteral("请确认：是否上传【") + name + QStringLiteral("】试卷？"),
                                 QStringLiteral("确认上传试卷"));
    if (CurrentUser.信誉度 < 8 && target.remote.owner != CurrentUser.用户号) {
        Tell(hourglass, QStringLiteral("服务器中已有他人的【同名远程试卷】，你无权修改此试卷！"));
        return false;
    }
    const QString ask = QStringLiteral("在远程服务器中，已保存有同名试卷：") + name + TextConstants::TwoLineBreaks +
                        QStringLiteral("如选择【是】按钮，将删除原试卷(包含 ") +
                        QString::number(target.remote.questions) + QStringLiteral(" 题)，重新上传此试卷！") +
                        TextConstants::TwoLineBreaks +
                        QStringLiteral("点击【否】，将取消本次操作，不上传、修改任何信息。");
    // The old remote questions are replaced at the end of the run, once the server has taken the
    // new paper row: a refused or interrupted upload leaves them in place.
    return Prompts::askYesNo(ask, QStringLiteral("是否上传同名试卷？")) &&
           Prompts::askYesNo(ask, QStringLiteral("*** 再次确认：是否上传该试卷的所有试题？ ***"));
}

void FrmShiJuanUp::showPaperCode(int code) {
    const bool failed = code != KvoMyShangXia::PaperTooSmall && code != KvoMyShangXia::PaperNoRight &&
                        code != KvoMyShangXia::PaperQuotaFull && code != KvoMyShangXia::PaperUpdated &&
                        code != KvoMyShangXia::PaperInserted && code != KvoMyShangXia::PaperBusy;
    m_frame->showFigure(1, failed                                 ? QStringLiteral(" 错误")
                           : code == KvoMyShangXia::PaperInserted ? QStringLiteral(" 1")
                                                                  : QStringLiteral(" 0"));
    m_frame->showFigure(2, failed                                ? QStringLiteral(" 错误")
                           : code == KvoMyShangXia::PaperUpdated ? QStringLiteral(" 1")
                                                                 : QStringLiteral(" 0"));
}

void FrmShiJuanUp::showCounters(const KvoMyShangXia::UploadCounters& c) {
    m_frame->count(3, c.added);
    m_frame->count(4, c.modified);
    m_frame->count(5, c.withPictures);
    m_frame->count(6, c.pictures);
    m_frame->count(7, c.failed);
}

void FrmShiJuanUp::runUpload(const KvoMyShangXia::UploadTarget& target) {
    WindowServices::HourglassGuard hourglass;
    m_frame->startRun();
    m_frame->show();
    m_frame->raise();
    // The send goes on a worker with connections of its own while the window paints and shows
    // how far it is. What the frame shows (the paper labels, the counters and the progress line)
    // is queued here from the worker; the messages of single questions go through its progress
    // (tell), shown on this thread while the worker waits, so they come in the run's order. The
    // run's end is told here, once the worker is back.
    KvoMyShangXia::UploadShown shown;
    shown.paperSent = [this](int code) {
        QMetaObject::invokeMethod(
            this, [this, code] { showPaperCode(code); }, Qt::QueuedConnection);
    };
    shown.counted = [this](const KvoMyShangXia::UploadCounters& counts, int handled, int total) {
        QMetaObject::invokeMethod(
            this,
            [this, counts, handled, total] {
                showCounters(counts);
                m_frame->showProgress(handled, total, ProgressStep(total));
            },
            Qt::QueuedConnection);
    };
    KvoMyShangXia::UploadRun run;
    RunPhase(this, QStringLiteral("上传试卷"), QStringLiteral("正在上传试卷内的试题……"), true,
             [&](JobProgress& progress, KvoMyShangXia::Connections& links) {
                 run = KvoMyShangXia::SendPaper(progress, links, target, shown);
             });
    // What the worker queued is shown before the run's end.
    tellEnd(hourglass, run);
}

void FrmShiJuanUp::tellEnd(WindowServices::HourglassGuard& hourglass, const KvoMyShangXia::UploadRun& run) {
    using End = KvoMyShangXia::UploadRun::End;
    // A run that made the paper on the server and stored none of its questions says so.
    const auto kept = [&](const QString& message) { return keptPaperNote(message, run.code, run.counts.stored()); };
    const QString& why = run.why;
    if (run.end != End::Paper) showCounters(run.counts);
    switch (run.end) {
    case End::Paper:
        switch (run.code) {
        case KvoMyShangXia::PaperTooSmall:
            return Tell(hourglass, QStringLiteral("请注意，试题数超过30时，才能上传此试卷集！--请录入多道试题后再来！"),
                        kCancelTitle);
        case KvoMyShangXia::PaperNoRight:
            return Tell(hourglass, QStringLiteral("你无权修改此试卷！中断操作！"), kCancelTitle);
        case KvoMyShangXia::PaperQuotaFull:
            return Tell(hourglass, QStringLiteral("当前用户不能进行上传操作了，上传试卷总数已满，需提升你的信誉度了！"),
                        kCancelTitle);
        case KvoMyShangXia::PaperBusy:
            // Held by another call on the server: its own message says to try again later.
            return Tell(hourglass, why, kBreakTitle);
        case KvoMyShangXia::PaperLocalFailed:
            return Tell(hourglass,
                        QStringLiteral("读取本地试卷时出错，未上传任何信息！") + TextConstants::TwoLineBreaks + why,
                        kBreakTitle);
        default: return Tell(hourglass, withReason(kNetworkError, why), kBreakTitle);
        }
    case End::NoNumbers:
        return Tell(hourglass, kept(kLocalReadFailed + TextConstants::TwoLineBreaks + why), kBreakTitle);
    case End::NoQuestions:
        m_frame->label(8)->setText(QStringLiteral("没有试题可以上传！"));
        if (run.code == KvoMyShangXia::PaperInserted) Tell(hourglass, kept(QString()), kBreakTitle);
        return;
    case End::Broken:
        if (run.localFailed)
            return Tell(hourglass, kept(kLocalReadFailed + TextConstants::TwoLineBreaks + why), kBreakTitle);
        return Tell(hourglass, kept(run.busy ? why : withReason(kNetworkError, why)), kBreakTitle);
    case End::Refused:
        // The question the server would not take is named; those before it are kept.
        return Tell(
            hourglass,
            kept(withReason(kNetworkError + TextConstants::TwoLineBreaks + QStringLiteral("服务器不接收试题【") +
                                run.refusedNumber + QStringLiteral("】，上传在此试题处中断。"),
                            why)),
            kBreakTitle);
    case End::NotFinished:
        // Every question went up, but the server did not end the run: the paper's older questions
        // stay and it is not recounted, as after an interrupted run.
        return Tell(hourglass,
                    (run.busy ? why : withReason(kNetworkError, why)) + TextConstants::TwoLineBreaks +
                        QStringLiteral("试题已经上传，但服务器没有完成本次上传的收尾（删除旧试题、统计试题数），"
                                       "请稍后重新上传此试卷。"),
                    kBreakTitle);
    case End::Stopped:
        // A stopped run ends as an interrupted one, its counters showing what the server kept,
        // and then says so.
        return Tell(hourglass,
                    kept(QStringLiteral("上传已停止：服务器保存了此试卷的 ") + QString::number(run.counts.stored()) +
                         QStringLiteral(" 道试题（共 ") + QString::number(run.n) + QStringLiteral(" 道）。")),
                    kBreakTitle);
    case End::Completed:
        m_frame->showTotal(run.n);
        KvoYongHu::ReloadRemoteUser(CurrentUser.用户号);
        ShowUploadQuota();
        return;
    }
}

int FrmShiJuanUp::gridHeight() const {
    return qMax(0, height() - WindowServices::TwipsToPixels(900) - m_buttonBar->height());
}

void FrmShiJuanUp::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_grid->resize(m_grid->width(), gridHeight());
}

void FrmShiJuanUp::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) WindowServices::KeepOnLowScreen(this);
}
