// What the two administrators' grid windows of the remote exam share: the grid, the button
// strip along the bottom with the record indicator, the rights applied at opening, the
// resizing of the grid and the showing of a failure's own reason.
#pragma once

#include <QDialog>

#include <initializer_list>

class DataGrid;
class QLineEdit;
class QPushButton;

class ExamGridWindow : public QDialog {
    Q_OBJECT

protected:
    // stripTwips: the height of the button strip; gridTopTwips: the grid's top edge;
    // unplacedText: the indicator's text when there is no current row.
    ExamGridWindow(QWidget* parent, const QString& name, const QString& caption, int stripTwips, int gridTopTwips,
                   const QString& unplacedText);

    // Administrators get the window's buttons and the grid; anyone else is told, gets every
    // button but those named in openToAll disabled, the grid hidden and the caption of the
    // empty window. True for an administrator.
    bool applyRights(std::initializer_list<const char*> openToAll);
    // The failure's own reason, or RemoteErrorText when there is none.
    static void showFailure(const QString& reason);
    // "第 N 条记录" for the current row.
    void showPosition(int row);

    void resizeEvent(QResizeEvent* event) override;

    DataGrid* m_grid = nullptr;       // grdDataGrid
    QWidget* m_strip = nullptr;       // picButtons
    QLineEdit* m_position = nullptr;  // TextJiLu

private:
    int m_gridTop;
    QString m_unplaced;
};
