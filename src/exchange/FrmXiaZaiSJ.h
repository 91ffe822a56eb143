// The remote paper library: the server's papers the user may see, the download quota line,
// the 10-second pause between remote queries, the download of the current paper into the
// local database, and the moderation buttons of reviewers and administrators.
#pragma once

#include <QDialog>

class DataGrid;
class PaperInfoFrame;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace KvoMyShangXia {
enum class Moderation;
struct DownloadCounters;
struct DownloadRun;
}  // namespace KvoMyShangXia
namespace WindowServices {
class HourglassGuard;
}
namespace db {
class RemoteTable;
}

class FrmXiaZaiSJ final : public QDialog {
    Q_OBJECT
public:
    explicit FrmXiaZaiSJ(QWidget* parent = nullptr);

    void ShowDownloadQuota();
    void StartRemoteCoolDown();
    void TickRemoteCoolDown();
    void RefreshPaperList();
    void DownloadSelectedPaper();

    void ConfirmRemotePaperDelete();
    void SetRemotePaperCredit();
    void SetRemotePaperPrice();
    void ApproveRemotePaper();
    void SendBackRemotePaper();

    int coolDownSeconds() const { return m_coolDown; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Rows;  // the rows of the window's tables that name its members and slots
    void buildControls();
    // The own-papers list, after a cool-down starts.
    void listOwnPapers();
    // Opens a list: all papers or one category (code, empty for all), or the user's own.
    void openList(const QString& category, bool own);
    // Shows a list in the grid; a failed one leaves the grid empty and says why.
    void showList(db::RemoteTable list);
    void chooseCategory(int index);
    // The quota line for held downloaded papers (-1: the count failed).
    void showQuota(int held);
    // The buttons of the user's level; online: whether the machine is online (the download).
    void applyRights(bool online);
    // The download's information frame, made at its first use: hidden until a download.
    PaperInfoFrame* frame();
    // The value of Combo数字 clamped to 0..9; false when it is not a number.
    bool comboValue(int& value) const;
    // True when the user's level reaches level; else tells the refusal and disables the button.
    bool mayModerate(int level, QPushButton* button, const QString& refusal, const QString& title = QString());
    // Sets the current paper's 信誉度 or 虚拟金 to the value of Combo数字.
    void setPaperNumber(KvoMyShangXia::Moderation action);
    // Runs a moderation action on the current paper and reports it; true when it changed a paper.
    bool moderate(KvoMyShangXia::Moderation action, int value, const QString& done, const QString& failed);
    // The download of the grid's current paper after the gates: the grid's row, the read phase,
    // the confirmations, then the fetch.
    void download();
    // A priced paper: the user's coins read again, then the charge asked; false when the download
    // is not to go (too few coins, or the user said no).
    bool confirmCharge(int price, int charge);
    // The fetch phase on a worker, then its end told.
    void fetch(const QString& paper, int held);
    void tellFetched(WindowServices::HourglassGuard& hourglass, const KvoMyShangXia::DownloadRun& run);
    // The frame's counters and total, the quota line and the pause that end a run (errors: the
    // run's failure count, 0 or 1).
    void closeRun(const KvoMyShangXia::DownloadCounters& counters, int errors);

    DataGrid* m_grid;
    QComboBox* m_category;
    QComboBox* m_number;
    QLabel* m_countdown;
    QLabel* m_held;
    QLabel* m_left;
    QLabel* m_user;
    QPushButton* m_own;
    QPushButton* m_refresh;
    QPushButton* m_approve;
    QPushButton* m_sendBack;
    QPushButton* m_credit;
    QPushButton* m_price;
    QPushButton* m_delete;
    QPushButton* m_download;
    QTimer* m_timer;
    PaperInfoFrame* m_frame = nullptr;
    QString m_listCategory;
    bool m_listOwn = false;
    int m_coolDown = 0;
    bool m_quotaKnown = false;  // the last count of the quota line succeeded
};
