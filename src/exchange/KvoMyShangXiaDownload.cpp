/*
 * Runs the download phases a worker carries out, each only through the Connections passed in.
 * ReadHeldPaper reports whether the paper is held locally and its review date. ReadBuyer rereads
 * the user's row and keeps it locally. FetchPaper gets the server's grant, stores the paper row
 * through a PaperDownloader, then stores question batches until done, stopped or failed.
 */
#include "exchange/KvoMyShangXiaDownload.h"

#include "core/JobProgress.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoPaperStore.h"
#include "core/KvoYongHu.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"

namespace KvoMyShangXia {

HeldPaper ReadHeldPaper(const QString& paper, Connections& links) {
    HeldPaper out;
    QString error;
    db::LocalDb* local = links.local(&error);
    const db::Rows r = local ? KvoPaperStore::LoadHeldState(*local, paper) : db::Rows::failure(error);
    if (!r.ok()) {
        StoreLog::Failure("KvoMyShangXia", r.error());
        return out;
    }
    if (r.empty()) return out;
    // Held means the first column read is not blank; an unparsable date leaves reviewDate at its
    // default.
    out.held = !KvoJiaMiStr::IsBlank(r[0][0].toString());
    if (const auto date = db::ParseStoredDate(r[0][1])) out.reviewDate = date->date();
    return out;
}

void ReadBuyer(KvoYongHu::UserReload& user, Connections& links) {
    if (!user.read()) return;
    if (db::LocalDb* local = links.local()) user.save(*local);
}

DownloadRun FetchPaper(JobProgress& progress, Connections& links, const QString& paper, int held,
                       const DownloadShown& shown) {
    using End = DownloadRun::End;
    DownloadRun run;
    // On failure the run stays Failed, with the reason in why and the busy flag set.
    if (!DownloadPaperRecord(paper, held, run.row, &run.why, &run.busy, &links)) return run;
    // A 编号 sorting before "0" marks the server's refusal; 名称 then holds the reason.
    if (run.row["编号"].toString() < QStringLiteral("0")) {
        run.end = End::Refused;
        return run;
    }
    if (shown.granted) shown.granted();
    PaperDownloader downloader(run.row, &links);
    run.paperStored = downloader.start(run.counters, &run.why);
    run.end = run.paperStored ? End::Stored : End::Broken;
    while (run.paperStored && !downloader.done()) {
        // The stop is checked only between batches, so a batch already under way finishes and is
        // kept.
        if (progress.stopRequested()) {
            run.stopped = true;
            break;
        }
        const auto stored = [&](int i, int n) {
            if (shown.stored) shown.stored(run.counters, i, n);
            JobProgress::set(&progress, i, n);
        };
        if (!downloader.next(run.counters, stored, &run.why)) {
            run.end = End::Broken;
            break;
        }
    }
    return run;
}

}  // namespace KvoMyShangXia
