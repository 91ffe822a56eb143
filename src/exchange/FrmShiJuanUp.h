// The paper upload window: the local papers the user may send, the upload quota line, and the
// button that sends the current paper with all its questions to the server.
#pragma once

#include "core/KvoLocal.h"
#include "core/db/Db.h"
#include "exchange/KvoMyShangXia.h"
#include "exchange/KvoMyShangXiaUpload.h"

#include <QDialog>

class DataGrid;
class PaperInfoFrame;
class QLabel;
class QPushButton;

namespace WindowServices {
class HourglassGuard;
}

class FrmShiJuanUp final : public QDialog {
    Q_OBJECT
public:
    explicit FrmShiJuanUp(QWidget* parent = nullptr);

    // Redraws the quota line and the user line from the server.
    void ShowUploadQuota();
    // The click of Com上传数据: the gates, then the upload of the current paper.
    void UploadSelectedPaper();
    // Whether the grid shows the papers (read on the thread pool as the window opens), and
    // whether it shows the counts of the recount of every paper that the opening started.
    bool Listed() const { return m_listed; }
    // Whether no read of the window is on its way (the list, the recount).
    bool BackgroundIdle() const { return m_papers.idle(); }
    bool Recounted() const { return m_papers.recounted(); }

protected:
    void changeEvent(QEvent* event) override;
    // The grid's height: the inner height less 900 twips and the button bar.
    void resizeEvent(QResizeEvent* event) override;

private:
    int gridHeight() const;
    // The papers the user may send (m_papers) fill the grid when they come, staying on the paper
    // then current; a failure is told once, while the grid has shown no list. The same read on
    // the window's thread, for a click that needs the list now:
    bool ListPapers(QString* error);
    void showList(db::Rows rows, const QString& current);
    // The gates after the list: the level and quota, the user, the paper's owner and size, the
    // network and the server, a paper chosen; false when one refused (and said why).
    bool mayUpload(WindowServices::HourglassGuard& hourglass);
    // On the window's thread, after the read phase: the user's confirmation(s) of the upload of
    // the paper (name) to what the server holds under its number; false when it is not to go.
    bool confirmUpload(const KvoMyShangXia::UploadTarget& target, const QString& name,
                       WindowServices::HourglassGuard& hourglass);
    // After the confirmations: the send on a worker, then its end told.
    void runUpload(const KvoMyShangXia::UploadTarget& target);
    // On the window's thread: the frame's last figures and the run's closing message.
    void tellEnd(WindowServices::HourglassGuard& hourglass, const KvoMyShangXia::UploadRun& run);
    // LabXinXi1 and LabXinXi2 after the paper row was sent (UploadPaperRecord's code).
    void showPaperCode(int code);
    // LabXinXi3 to LabXinXi7.
    void showCounters(const KvoMyShangXia::UploadCounters& c);

    DataGrid* m_grid;
    QWidget* m_buttonBar;
    QLabel* m_held;
    QLabel* m_left;
    QLabel* m_user;
    QPushButton* m_upload;
    PaperInfoFrame* m_frame;
    bool m_quotaKnown = false;
    // The papers, read as the window opens and again once every paper's counts are recounted:
    // on a large bank that takes a while, so the grid shows the counts stored until then. A click
    // of Com上传数据 before then recounts the chosen paper alone.
    KvoMyShangXia::UploadPaperList m_papers;
    bool m_listed = false;
    bool m_listFailureTold = false;
};
