// The question sheet: the controls that present one question (the question box, the five
// choice boxes with their letters and ticks, the question picture, the separator beside a
// large picture, and optionally the answer frame with the typed-answer box), laid out for the
// question's type from the layout tables. The study view, both test windows and the question
// editor are built on it.
//
// The sheet puts its controls straight onto the host window, under their documented names
// (RichTextBox1 .. RichTextBox6, LabA .. LabE, LabAok .. LabEok, KvoPicGif1, LineB, FrameHuiDa,
// TextHuiDa), so the window finds them, places its own controls beside them and orders
// them front to back as one set: a picture shown large covers the whole window.
// Places are the layout tables' twips relative to the host's client area.
#pragma once

#include "core/QuestionRecord.h"
#include "layout/KvoSetWeiZhi.h"

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class KvoPicGif;
class QKeyEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class RichTextBox;

class QuestionSheet : public QObject {
    Q_OBJECT

public:
    // Which layout table the sheet follows.
    enum class LayoutKind { Study, Exam, Editor };

    struct Options {
        LayoutKind layout = LayoutKind::Study;
        // Choice types (2 to 13): choices C to E whose text is blank are hidden with their letters.
        bool hideEmptyChoices = true;
        // The texts take no typing (the editor unlocks them itself).
        bool lockedTexts = true;
        // Builds the answer frame FrameHuiDa with the typed-answer box TextHuiDa and a button of
        // this name; empty: no answer frame.
        QString answerButtonName;
        QString answerButtonCaption = QStringLiteral("提 交 答 案");
        QString answerButtonTip = QStringLiteral("完成回答，提交答案");
    };

    // Writes the picture of a question to a file for showing and gives the file's path, or
    // the empty text when there is no picture to show. slot: 1 the question picture, 2 the
    // explanation picture.
    using PictureSource = std::function<QString(const QuestionRecord& q, int slot)>;

    QuestionSheet(QWidget* host, const Options& options);

    // ---- the controls
    RichTextBox* questionBox() const { return m_boxes[0]; }
    RichTextBox* choiceBox(int index) const { return m_boxes[static_cast<std::size_t>(index + 1)]; }  // 0..4
    QLabel* letter(int index) const { return m_letters[static_cast<std::size_t>(index)]; }
    QLabel* tick(int index) const { return m_ticks[static_cast<std::size_t>(index)]; }
    KvoPicGif* picture() const { return m_picture; }
    QFrame* lineB() const { return m_lineB; }
    QGroupBox* answerFrame() const { return m_answerFrame; }  // null without an answer frame
    RichTextBox* answerBox() const { return m_answerBox; }    // TextHuiDa
    QPushButton* answerButton() const { return m_answerButton; }

    // ---- showing
    // Shows a question: the texts, the layout for its type (hasPicture: the question picture's
    // format is not blank), the question picture, the ticks cleared, and for the choice types
    // the blank choices C to E hidden. Returns the layout used.
    const KvoSetWeiZhi::QuestionLayout& showQuestion(const QuestionRecord& q);
    const KvoSetWeiZhi::QuestionLayout& showQuestion(const QuestionRecord& q, bool hasPicture);
    // Hides everything the sheet shows (no question).
    void clear();
    // Computes the layout of the sheet's table for the type and places the sheet's controls:
    // boxes and letters placed and shown as the layout says, ticks placed and hidden, the
    // picture placed and sized, LineB drawn. The host places the rest from the returned layout.
    const KvoSetWeiZhi::QuestionLayout& applyLayout(int type, bool hasPicture);
    // Puts the texts of the record into the question and choice boxes (RTF; empty stays empty).
    void setTexts(const QuestionRecord& q);
    // Shows the question picture of the record in KvoPicGif1 when its format is not blank and
    // the layout shows the picture; else hides it. Each question writes its file anew, so a
    // question never shows the picture of the one before.
    void showPicture(const QuestionRecord& q);
    // Writes the question picture's file of a record that has one and starts decoding it, so
    // that the decoding overlaps the texts and the layout; the showPicture of the same record
    // that follows takes that file and picture. Every preparePicture is followed by a
    // showPicture or a hidePicture before the next.
    void preparePicture(const QuestionRecord& q);
    // Hides the picture control and forgets its file.
    void hidePicture();
    // The file of a picture of the question, written by the picture source ("" for none).
    QString pictureFile(const QuestionRecord& q, int slot) const;
    // Where pictures come from; by default the local bank, into TempPictureFile1/2.
    void setPictureSource(PictureSource source);
    // The stored bytes of a picture of the question; nothing when none can be read.
    using PictureBytes = std::function<std::optional<QByteArray>(const QuestionRecord& q, int slot)>;
    // Pictures read as bytes and written by the sheet into TempPictureFile1/2 (the file is
    // removed when there are no bytes): the question picture then decodes from the bytes
    // while its file is written. Replaces the picture source.
    void setPictureBytes(PictureBytes read);

    // ---- ticks
    bool isTicked(int index) const;
    void setTicked(int index, bool on);
    void toggleTick(int index);
    int tickCount() const;
    // All ticks hidden, their marks back to "√".
    void clearTicks();
    // The ticked letters in A to E order ("ACE").
    QString tickedLetters() const;
    // Ticks the letters A to E that occur in text, clears the others.
    void setTickedLetters(const QString& text);
    // The result of an answer: each letter of the key gets "√"; each given letter outside the
    // key gets "Χ" (Greek capital chi); the others are hidden.
    void showResult(const QString& keyLetters, const QString& givenLetters);

    // The layout the sheet last applied.
    const KvoSetWeiZhi::QuestionLayout& layout() const { return m_layout; }
    // The twips of the large picture place (0, 0 of the window when the table has none).
    void placePicture();

    // The sheet's font: 宋体 (drawn with a Noto CJK font here) at the size in points.
    static QFont SongFont(double points, bool bold = false);
    // Places and sizes a picture control (normal and large sizes); a change of its size makes
    // it raise PvnShowOk.
    static void PlacePicture(KvoPicGif* picture, const KvoSetWeiZhi::PicturePlacement& p);
    // A horizontal or vertical line control from its two ends (twips).
    static void PlaceLine(QFrame* line, const KvoSetWeiZhi::LinePlacement& l);

    // The keys the question viewers share: Esc hides the panel and brings the question picture
    // back to its normal size, F12 hides the panel and shows the picture large, F11 shows the
    // second picture large, Home and End go to the ends, PageUp and PageDown move by one (with
    // Ctrl alone: to the ends). Returns whether the key was one of them; the key still goes on
    // to the focused control.
    struct ViewerKeys {
        QWidget* panel = nullptr;            // the solution or explanation panel
        KvoPicGif* secondPicture = nullptr;  // the answer or explanation picture
        std::function<void()> first, previous, next, last;
    };
    bool handleViewerKey(const QKeyEvent* event, const ViewerKeys& keys);

    // The five names of a question's classification codes, from the five lists ("" for a code
    // that is not in its list).
    static std::array<QString, 5> ClassificationNames(const QuestionRecord& q);

signals:
    // A choice letter or box was clicked (index 0 to 4 for A to E).
    void choiceClicked(int index);
    // The question box was clicked.
    void questionClicked();
    // The picture went to its normal or large place after a change of its size.
    void picturePlaced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const KvoSetWeiZhi::QuestionLayout& layoutFor(int type, bool hasPicture) const;

    QWidget* m_host;
    Options m_options;
    PictureSource m_source;
    PictureBytes m_bytes;  // set: pictures are read as bytes (setPictureBytes)
    KvoSetWeiZhi::QuestionLayout m_layout;
    std::array<RichTextBox*, 6> m_boxes{};
    std::array<QLabel*, 5> m_letters{};
    std::array<QLabel*, 5> m_ticks{};
    KvoPicGif* m_picture = nullptr;
    // The question and file of the last preparePicture, until its showPicture or hidePicture.
    std::optional<std::pair<QString, QString>> m_prepared;
    QFrame* m_lineB = nullptr;
    QGroupBox* m_answerFrame = nullptr;
    RichTextBox* m_answerBox = nullptr;
    QPushButton* m_answerButton = nullptr;
};
