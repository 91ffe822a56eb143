// The home window: the current paper with its counts, the motto of the minute, the current
// user with his level and remote state, the study-size choice and the competition seconds
// that the study view reads, and the doors to every other window of the program. The only
// window that is not modal; closing it ends the program.
//
// It hands context to the windows it opens through the shared state only, and refreshes every
// display from that state whenever it becomes active again (a window it opened has closed).
#pragma once

#include "core/BackgroundConnection.h"
#include "core/KvoLocal.h"
#include "core/db/Db.h"
#include "widgets/WindowServices.h"

#include <QPixmap>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AniGifView;
namespace db {
class LocalDb;
}
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

class FrmLogin : public QWidget {
    Q_OBJECT

public:
    explicit FrmLogin(QWidget* parent = nullptr);
    ~FrmLogin() override;

    // Activate: the paper summary, the title and network buttons, the user, level and remote
    // state, and which doors have their window. Runs on every activation of the window and
    // after each window opened from here has closed.
    void RefreshDisplays();
    // The motto step: the 格言表 row numbered the present minute plus 1, read on the thread pool
    // and shown when it comes.
    void TimerGYTick();
    // The study buttons: 顺序, 难点 or 随机.
    void StartStudySession(KvoLocal::StudyOrder order);
    // The paper list's choice: row 0 is no paper, row i the i-th paper of PaperList.
    void ChoosePaper(int row);

    // Starts reading the counts of the loaded user's range on the thread pool, before the home
    // window is made (start-up calls it once the user is loaded); the window made next takes
    // them over when its range is the same.
    static void StartRangeCounts();

    // The online test of the remote doors; an empty function restores KvoSqlKu::IsOnline.
    // Tests use it to stand for a computer without a network.
    static void SetOnlineProbe(std::function<bool()> probe);

    // The study-size options: the window sizes they stand for (index = option).
    static constexpr int OptionCount = 8;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // The range's counts are still being read on the thread pool (tests and benchmarks wait
    // for them).
    bool CountsPending() const { return m_count.pending(); }
    // The motto of the last tick is still being read on the thread pool.
    bool MottoPending() const { return m_motto.pending(); }

private:
    // Building the window.
    struct Rows;  // the window's tables of controls
    // A label from its row of the window's table, in its colour (&HBBGGRR).
    QLabel* makeLabel(const WindowServices::ControlRow& entry, quint32 vbColor = 0);
    void buildControls();

    // The operations of the window.
    void EnableResolutionOptions();
    void ApplyResolutionOption();
    void TogglePaperList();
    void ShowPaperSummary();
    void ShowRangeCounts();
    // The range's counts on the thread pool with their own connection, shown when they come.
    void countRangeInBackground(const db::Clause& filter);
    // Stops the count on its way, if any; its answer is not shown.
    void dropRangeCount();
    void showRangeCounts(bool ok, int questions, int pictures);
    void RefreshHomeCaption();
    void readMotto();
    void ShowBusyIndicator(bool on);
    void UpdateDoors();

    // The buttons.
    void OnSettingsButton();
    void OnMockTestButton();
    void OnSequentialStudy();
    void OnDifficultStudy();
    void OnRandomStudy();
    void OnSettings(const QString& mode);
    void OnEditPaper();
    void OnImportExport();
    void OnEditQuestions();
    void OnHelp();
    void OnCompact();
    void OnWebSite();
    void OnServerChoice();
    void OnRemoteAccount();
    void OnUpload();
    void OnDownload();
    void OnOnlineExam();
    void OnAdminLabel(QLabel* label);

    // Opens a window by name and refreshes the displays after it has closed.
    void openDoor(const QString& name);
    // Online and then the server's answer; on a refusal the busy indicator goes off and the
    // user is told. True when the remote window may open.
    bool remoteDoorReady();
    bool isOnline() const;
    bool currentPaperMissing() const;
    void hidePaperList();

    QPixmap m_background;
    QCursor m_pointer;

    QVector<QPushButton*> m_networkButtons;
    QPushButton* m_butEditPaper = nullptr;
    QPushButton* m_butImport = nullptr;
    QPushButton* m_butEditQuestions = nullptr;
    QPushButton* m_butSequential = nullptr;
    QPushButton* m_butDifficult = nullptr;
    QPushButton* m_butRandom = nullptr;
    QPushButton* m_butMockTest = nullptr;
    QPushButton* m_butSettings = nullptr;
    QPushButton* m_butHelp = nullptr;
    QPushButton* m_butCompact = nullptr;
    QPushButton* m_butOnlineExam = nullptr;
    QPushButton* m_butUpload = nullptr;
    QPushButton* m_butDownload = nullptr;
    QPushButton* m_butRemote = nullptr;
    QPushButton* m_butServer = nullptr;
    QPushButton* m_butWeb = nullptr;

    QLabel* m_labTop01 = nullptr;
    QLabel* m_labVersion = nullptr;
    QLabel* m_labTop02 = nullptr;
    QLabel* m_labTitle = nullptr;
    QListWidget* m_listTop = nullptr;
    Background::LatestRead m_paperChoices;  // the paper list's rows on their way
    QLabel* m_labelLx[7] = {};  // 1 to 6
    QLabel* m_labMotto = nullptr;
    QLabel* m_labelTiShi = nullptr;
    QRadioButton* m_options[OptionCount] = {};
    QLabel* m_optionLabels[OptionCount] = {};
    QButtonGroup* m_optionGroup = nullptr;
    QLabel* m_labelJingSai = nullptr;
    QComboBox* m_comboJingSai = nullptr;
    QLabel* m_labUserCaption = nullptr;
    QLabel* m_labUser = nullptr;
    QLabel* m_labLevelCaption = nullptr;
    QLabel* m_labLevel = nullptr;
    QLabel* m_labNet = nullptr;
    QFrame* m_shape1 = nullptr;
    QLabel* m_labelJiaZai = nullptr;
    AniGifView* m_aniGif1 = nullptr;
    AniGifView* m_aniGif2 = nullptr;
    AniGifView* m_aniGif3 = nullptr;
    QTimer* m_timerGY = nullptr;

    // The hourglass of the busy indicator while it is on.
    std::optional<WindowServices::HourglassGuard> m_busyPointer;
    // The range counts' error is told once, until a read succeeds again: the message box
    // itself would activate the window again on closing.
    bool m_rangeErrorTold = false;
    bool m_refreshing = false;
    // The range's counts read the bank: they are read on the thread pool, so that a large bank
    // never holds back the window (m_count: the count on its way, stopped when a paper's counts
    // are shown or the window closes; m_countFilter: its range; m_shownRange: the range whose
    // counts the labels show, none while they show none or a paper's).
    Background::LatestRead m_count;
    db::Clause m_countFilter;
    std::optional<db::Clause> m_shownRange;
    // The count the window's load began, until its first showing takes it.
    bool m_loadCountServes = false;
    // The questions of m_shownRange as last counted, while no window opened since may have
    // changed the bank: the study buttons take it instead of counting the range again.
    std::optional<int> m_heldQuestions;
    // The motto's row the last tick asked for, and the read on its way (one at a time).
    int m_mottoWanted = 0;
    Background::LatestRead m_motto;
};
