// One picture's panel in the question editor: FrameTu1 for the question picture, FrameTu2 (inside
// the explanation panel) for the explanation picture. It shows the stored picture's format and
// holds the button that loads a picture from a file; a click on the format or on its caption
// asks to clear the picture. The editor does the loading and clearing: the panel only shows
// the record's format and says what was clicked.
#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;

class PicturePanel final : public QGroupBox {
    Q_OBJECT

public:
    // slot: KvoModImage::QuestionPicture or KvoModImage::AnswerPicture.
    PicturePanel(int slot, QWidget* parent);

    int slot() const { return m_slot; }
    QLabel* caption() const { return m_caption; }       // lblLabels(15) / lblLabels(22)
    QLineEdit* formatBox() const { return m_format; }   // txtFields(15) / txtFields(19)
    QPushButton* loadButton() const { return m_load; }  // ComUpLoad1 / ComUpLoad2

    // The record's picture format, as stored.
    void showFormat(const QString& format);
    // Whether the caption and the format take clicks (from level 1).
    void setFormatEnabled(bool enabled);

signals:
    void loadClicked();
    // A left click on the format or its caption.
    void formatClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_slot;
    QLabel* m_caption = nullptr;
    QLineEdit* m_format = nullptr;
    QPushButton* m_load = nullptr;
};
