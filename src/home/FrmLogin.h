// The home window: the current paper with its counts, the motto of the minute, the current
// user with his level and remote state, the study-size choice and the competition seconds
// that the study view reads, and the doors to every other window of the program. The only
// window that is not modal; closing it ends the program.
//
// It hands context to the windows it opens through the shared state only, and refreshes every
// display from that state whenever it becomes active again (a window it opened has closed).
#pragma once

#include "core/KvoLocal.h"
#include "core/KvoStudyRange.h"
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
    // The window on the range's count that start-up began ahead of it (StartRangeCounts).
    explicit FrmLogin(std::unique_ptr<KvoStudyRange::RangeCount> rangeCount, QWidget* parent = nullptr);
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
    // window is made (start-up calls it once the user is loaded); the window made next on
    // rangeCount takes them over when its range is the same.
    static void StartRangeCounts(KvoStudyRange::RangeCount& rangeCount);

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
    // No read of the window is on its way on the thread pool (the range's counts, the motto, the
    // paper list): tests and benchmarks wait for it.
    bool BackgroundIdle() const {
        return !m_rangeCount->pending() && !m_motto.pending() && !m_paperChoices.pending();
    }
    // The owners of the window's reads, for a test or benchmark that waits for one of them.
    const KvoStudyRange::RangeCount& rangeCount() const { return *m_rangeCount; }
    const KvoLocal::MottoOfTheMinute& motto() const { return m_motto; }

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
    void showRangeCounts(const KvoStudyRange::RangeAnswer& answer);
    void RefreshHomeCaption();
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
    KvoStudyRange::PaperChooser m_paperChoices;  // the paper list's rows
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
    // The range's counts read the bank on the thread pool, so that a large bank never holds back
    // the window: the count on its way (stopped when a paper's counts are shown, a study view
    // opens or the window closes), and the counts it gave while no window opened since may have
    // changed the bank, which the study buttons take instead of counting the range again.
    std::unique_ptr<KvoStudyRange::RangeCount> m_rangeCount;
    // The motto of the minute, read on the thread pool.
    KvoLocal::MottoOfTheMinute m_motto;
};
