/*
 * A base dialog for the grid windows. The constructor builds the grid and a bottom strip holding a
 * read-only record indicator, and connects the grid's row and failure signals to it. A subclass
 * adds its buttons and then calls applyRights, which acts only on the QPushButton children that
 * exist at that moment. resizeEvent pins the strip to the bottom and fits the grid between the top
 * offset and the strip.
 */
#include "exams/ExamGridWindow.h"

#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "exams/FrmKsDengLu.h"
#include "widgets/DataGrid.h"
#include "widgets/LongWork.h"
#include "widgets/QuestionSheet.h"
#include "widgets/WindowServices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

ExamGridWindow::ExamGridWindow(QWidget* parent, const QString& name, const QString& caption, int stripTwips,
                               int gridTopTwips, const QString& unplacedText)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_gridTop(gridTopTwips),
      m_unplaced(unplacedText) {
    // The window's own reads (for the logged-in administrator, on the server of the login) come
    // as soon as it is built: their connection opens meanwhile.
    LongWork::OpenRemoteAhead(KvoSqlKu::SessionServer());
    setObjectName(name);
    setWindowTitle(caption);
    setFont(QuestionSheet::SongFont(10.5));
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdDataGrid"));
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("picButtons"));
    // The height is fixed here, and resizeEvent reads it back to place both widgets.
    m_strip->setFixedHeight(WindowServices::TwipsToPixels(stripTwips));
    // Placeholder text until the grid first reports a current row.
    m_position = new QLineEdit(QStringLiteral(" 记录 N"), m_strip);
    m_position->setObjectName(QStringLiteral("TextJiLu"));
    m_position->setReadOnly(true);
    connect(m_grid, &DataGrid::currentRowChanged, this, &ExamGridWindow::showPosition);
    // Lambdas forward to showFailure because it is static.
    connect(m_grid, &DataGrid::writeFailed, this, [](const QString& reason) { showFailure(reason); });
    connect(m_grid, &DataGrid::readFailed, this, [](const QString& reason) { showFailure(reason); });
    resize(WindowServices::TwipsToPixels(15360), WindowServices::TwipsToPixels(11520));
}

bool ExamGridWindow::applyRights(std::initializer_list<const char*> openToAll) {
    const bool admin = FrmKsDengLu::IsExamAdministrator();
    // Buttons are matched by objectName. For an administrator every button is enabled, including
    // one that was disabled before.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        const QString name = b->objectName();
        if (std::none_of(openToAll.begin(), openToAll.end(),
                         [&](const char* open) { return name == QString::fromUtf8(open); }))
            b->setEnabled(admin);
    }
    m_grid->setEnabled(admin);
    // The grid is also hidden, so a non-administrator sees a blank page.
    m_grid->setVisible(admin);
    if (!admin) {
        Prompts::message(QStringLiteral("用户身份不允许执行此远程操作，已锁定各项按钮！"));
        setWindowTitle(QStringLiteral("没有操作数据的权限，显示空白页！"));
    }
    return admin;
}

void ExamGridWindow::showFailure(const QString& reason) {
    Prompts::message(reason.isEmpty() ? KvoSqlKu::RemoteErrorText : reason);
}

void ExamGridWindow::showPosition(int row) {
    // Rows count from zero, so row 0 shows "第 1 条记录". A negative row shows the unplaced text.
    m_position->setText(row >= 0 ? QStringLiteral("第 %1 条记录").arg(row + 1) : m_unplaced);
}

void ExamGridWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The grid fills what the top controls and the strip leave, 100 twips narrower than the window.
    const int top = WindowServices::TwipsToPixels(m_gridTop);
    const int strip = m_strip->height();
    // The strip spans the full width along the bottom edge.
    m_strip->setGeometry(0, height() - strip, width(), strip);
    // qMax keeps the size from going negative when the window is smaller than the top offset plus
    // the strip. A 30-twip gap is left above the strip.
    m_grid->setGeometry(0, top, qMax(0, width() - WindowServices::TwipsToPixels(100)),
                        qMax(0, height() - top - strip - WindowServices::TwipsToPixels(30)));
}
