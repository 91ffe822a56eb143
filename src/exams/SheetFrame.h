// What both test windows carry around the test sheet: the frame of the 120 number buttons
// with the hand-in and leave buttons, the legend whose colours the number buttons copy, and
// the minutes at the right of the top row.
#pragma once

#include "exams/TestSheet.h"

#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

struct SheetFrame {
    static constexpr int kWindowWidth = 15270;   // twips
    static constexpr int kWindowHeight = 11025;  // twips
    static constexpr int kRows = 120;
    // The message of a test handed in because its time was used up.
    static const QString TimeUpText;

    QFrame* frame = nullptr;                 // FrameDaTi
    std::array<QPushButton*, 121> number{};  // dcButton1(1) .. dcButton1(120)
    std::array<QPushButton*, 6> legend{};    // dcButColor(0) .. dcButColor(5)
    QPushButton* handIn = nullptr;           // dcButTiJiao
    QPushButton* exit = nullptr;             // dcButMyExit
    QLabel* timeLeft = nullptr;              // labTime1
    QLabel* timeTotal = nullptr;             // labTime2
    SheetMode mode = SheetMode::Answering;   // set by ShowMode; the captions follow it
    bool leaveOnly = false;                  // set by LeaveOnly, cleared by ShowMode

    // Builds the controls on the window. answeredColour: the stored colour number (blue, green,
    // red bytes) of the Answered legend; legendTop: the legend row's top in the frame (twips).
    // The buttons start with the answering captions.
    void Build(QWidget* window, int answeredColour, int legendTop, const QString& minutesCaption);
    // Colours number button `position` (1 to 120) as the legend button of the state.
    void Colour(int position, SheetButtonState state);
    // Number buttons past `count` disabled and shown as NoQuestion.
    void DisableFrom(int count);
    // Colours the buttons of the rows: by result (Correct or Wrong), or while answering
    // Answered when answered and Marked when marked.
    void ColourRows(const TestSheet& sheet, bool byResult);
    void ShowMinutes(int allowed, int used);
    // Sets the mode and its captions: answering, hand-in "提交试卷" and leave "封卷再考" (seal
    // for later); the result view, "查看成绩" and "退出".
    void ShowMode(SheetMode m);
    bool Answering() const { return mode == SheetMode::Answering; }
    // The leave button closes the window without sealing ("退出"), whatever the mode.
    void LeaveOnly();
    bool LeavesOnly() const { return leaveOnly || mode == SheetMode::Results; }
};
