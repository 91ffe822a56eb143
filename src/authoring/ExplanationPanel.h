// The question editor's explanation panel (FrameDaAn): the explanation text (RichTextBox7), the
// explanation picture (KvoPicGif2) and its picture panel (FrameTu2), over the question while it
// is shown. It fills itself from a question record and writes its text back into one; the
// editor decides when it shows and what a click does.
#pragma once

#include <QGroupBox>

class KvoPicGif;
class PicturePanel;
class QLabel;
class QPushButton;
class RichTextBox;
struct QuestionRecord;

class ExplanationPanel final : public QGroupBox {
    Q_OBJECT

public:
    explicit ExplanationPanel(QWidget* parent);

    // The font of the editor's two picture controls (their notice and label): 新宋体, 15 points.
    static QFont PictureFont();

    RichTextBox* textBox() const { return m_text; }                // RichTextBox7
    KvoPicGif* picture() const { return m_picture; }               // KvoPicGif2
    PicturePanel* picturePanel() const { return m_picturePanel; }  // FrameTu2

    // record -> panel: the explanation and the explanation picture's format.
    void showRecord(const QuestionRecord& q);
    // panel -> record: the explanation (a box without any text is stored empty).
    void writeRecord(QuestionRecord& q) const;

    // Its place over the question and the place of its picture; the panel itself hidden.
    void layOut();
    // The picture at its place for its zoom: beside the picture panel, or the panel's width.
    void placePicture();
    void reveal();
    void conceal();

signals:
    // The hide button.
    void hideClicked();
    // A left click on the panel's title or the picture's caption.
    void captionClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title = nullptr;           // lblLabels(14)
    QLabel* m_pictureCaption = nullptr;  // lblLabels(23)
    KvoPicGif* m_picture = nullptr;
    PicturePanel* m_picturePanel = nullptr;
    RichTextBox* m_text = nullptr;
    QPushButton* m_hide = nullptr;  // CommYinCang
};
