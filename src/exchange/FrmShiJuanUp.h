// The paper upload window: the local papers the user may send, the upload quota line, and the
// button that sends the current paper with all its questions to the server.
#pragma once

#include <QDialog>

class DataGrid;
class PaperInfoFrame;
class QLabel;
class QPushButton;

class FrmShiJuanUp final : public QDialog {
    Q_OBJECT
public:
    explicit FrmShiJuanUp(QWidget* parent = nullptr);

    // Redraws the quota line and the user line from the server.
    void ShowUploadQuota();
    // The click of Com上传数据: the gates, then the upload of the current paper.
    void UploadSelectedPaper();

protected:
    void changeEvent(QEvent* event) override;
    // The grid's height: the inner height less 900 twips and the button bar.
    void resizeEvent(QResizeEvent* event) override;

private:
    int gridHeight() const;
    void runUpload(const QString& paper, bool found);
    // Sends a question whose number the server holds for another question under new numbers
    // until the server takes one, and only then gives the local question that number. The
    // QuestionUploadCode of the last try; pictures as UploadQuestion gives it.
    int renumberAndSend(const QString& paper, const QString& taken, int& pictures);

    DataGrid* m_grid;
    QWidget* m_buttonBar;
    QLabel* m_held;
    QLabel* m_left;
    QLabel* m_user;
    QPushButton* m_upload;
    PaperInfoFrame* m_frame;
    bool m_quotaKnown = false;
};
