// The settings window: the current user's study range and mock-test settings (kept in his
// 用户表 row), the current paper, and, by the mode the home window sets in OpenMode, either
// the save of the settings with the displayed title and the reset of the answer counters
// ("设置参数"), or the creation or continuation of a local mock test (any other mode).
// The window keeps the settings it read as a KvoMockDraw::Settings record. The three range
// codes have no box of their own: a pick writes its code into the record and shows the code's
// name; the save writes the record with the values of the other boxes (readSettings).
#pragma once

#include "core/KvoLocal.h"
#include "core/KvoMockDraw.h"
#include "core/KvoStudyRange.h"

#include "widgets/WindowServices.h"

#include <QDialog>
#include <QVector>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class FrmSetKS : public QDialog {
    Q_OBJECT

public:
    using TypeCounts = KvoMockDraw::TypeCounts;

    // Where the points of the drawn questions come from (用户表.得分来源).
    enum class ScoreSource { PageScores = 1, FixedScores = 2, QuestionScores = 3 };
    // What the window hands over to when it has closed.
    enum class HandOver { None, MockTest };

    // The window loaded in the mode of KvoMain::OpenMode.
    explicit FrmSetKS(QWidget* parent = nullptr);
    ~FrmSetKS() override;

    // Shows the window modally over parent; when it closed for a mock test, shows the
    // mock-test window FrmKaoShi once this window is gone.
    static void ShowModal(QWidget* parent);

    bool settingsMode() const { return m_settingsMode; }
    HandOver handOver() const { return m_handOver; }
    // The settings as the window would save them now.
    KvoMockDraw::Settings ShownSettings() const { return readSettings(); }
    // Whether the recount of every paper that the opening started is still on its way.
    bool RecountPending() const { return m_recount.pending(); }
    // No read of the window is on its way on the thread pool (the range's counts, the paper
    // list): tests and benchmarks wait for it. The recount of every paper is a write and is not
    // counted here (RecountPending).
    bool BackgroundIdle() const { return !m_rangeCount.pending() && !m_paperChoices.pending(); }

    // Unloading: OpenMode is cleared however the window closes.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Rows;  // the window's tables of controls
    void buildControls();
    // A plain-text label from its row of the window's table.
    QLabel* makeLabel(const WindowServices::ControlRow& entry);
    // A read-only box laid over the left part of a drop-down list, so that only the list's
    // arrow shows; picking an item copies its text into the box and runs onPicked.
    QComboBox* makeChooser(const QString& listName, QLineEdit* box, const QStringList& items, int left, int top,
                           int width, const std::function<void()>& onPicked);

    // The settings record with the values of the boxes, the range codes trimmed; the current
    // paper is CurrentUser's.
    KvoMockDraw::Settings readSettings() const;
    // Range code i (1 to 3: 位置, 阶段, 类别) of the settings record, as text.
    QString rangeCode(int i) const;

    // The documented procedures of the window.
    bool LoadStudySettings();
    bool SaveStudySettings();
    void BalanceTypeCounts(int changed);
    void ShowRangeStatistics();
    void showRangeCounts(const KvoStudyRange::RangeAnswer& answer);
    void FillRangeDropDowns();
    void ShowRangeNames();
    void StoreRangeCode(int list, const QString& pickedName);
    void ApplyScoreSource();
    void CreateMockTest();

    // The handlers.
    void togglePaperList();
    void choosePaper(int row);
    void capOptionScore();
    void saveAndClose();
    void renameTitle();
    void resetAnswerCounters();
    void continueMockTest();
    void showTitleControls();


    // The window's values.
    TypeCounts shownCounts() const;
    void showCounts(const TypeCounts& c);
    ScoreSource scoreSource() const;
    // The points of the four type groups as the chosen source gives them; none for the bank's.
    QVector<float> groupScores() const;

    bool m_settingsMode = false;
    HandOver m_handOver = HandOver::None;
    // The recount of every paper's counts, started once the window has loaded: on a large bank
    // it takes a while, and nothing the window shows waits for it (the current paper is recounted
    // on its own). The window's writes go on beside it: one waits for a batch of it at most.
    KvoLocal::PapersRecount m_recount;
    // The range's counts (with its papers), read on the thread pool: only the last one's answer
    // is shown.
    KvoStudyRange::RangeCount m_rangeCount{true};
    // The new test: the settings saved, then drawn with the counts saved.
    KvoMockDraw::NewTest m_newTest;
    // The user's settings as read, with the range codes picked since; the other settings are
    // in the boxes until readSettings.
    KvoMockDraw::Settings m_settings;

    QLabel* m_labBiaoTi = nullptr;
    QLabel* m_labTop[4] = {};  // 1 to 3
    QListWidget* m_listTop = nullptr;
    KvoStudyRange::PaperChooser m_paperChoices;  // the paper list's rows
    QLineEdit* m_textDrop[4] = {};   // 1 to 3: the names of the range codes
    QComboBox* m_comboDrop[4] = {};  // 1 to 3
    QLabel* m_labelLx[7] = {};       // 1 to 6
    QLineEdit* m_textTiShu[5] = {};
    QComboBox* m_dropTiShu[5] = {};
    QLineEdit* m_textFen[6] = {};
    QComboBox* m_dropFen[6] = {};
    QRadioButton* m_optionF[4] = {};  // 1 to 3
    QLabel* m_labelF[4] = {};         // 1 to 3
    QButtonGroup* m_sourceGroup = nullptr;
    QPushButton* m_butOldTest = nullptr;
    QPushButton* m_butSave = nullptr;
    QPushButton* m_butNewTest = nullptr;
    QLabel* m_mottos[3] = {};
    QLineEdit* m_txtSoftName = nullptr;
    QPushButton* m_butRename = nullptr;
    QPushButton* m_butReset = nullptr;
};
