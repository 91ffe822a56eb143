// The administrators' window over the remote examinees (考生表): the grid of all examinees,
// of one category by id or by rank, edited in place; adding an examinee, deleting one with
// the question set, and the batch work of the current row's category (new passwords, the
// question sets of one examinee or of all, deleting the sets, scoring and ranking). The
// password column shows only the passwords the server has just answered; it never holds
// stored ones. The window prints itself.
#pragma once

#include "exams/ExamGridWindow.h"

#include <QHash>

class QComboBox;
class QGroupBox;

namespace db {
class RemoteDb;
class Rows;
}  // namespace db

class FrmKsKaoSheng final : public ExamGridWindow {
    Q_OBJECT

public:
    explicit FrmKsKaoSheng(QWidget* parent = nullptr);
    // Shows the window maximised and modally over parent.
    static void Run(QWidget* parent);

    void FillExamCategoryCombo();
    void ShowExamineesByName(const QString& category);
    void ShowExamineesByRank(const QString& category);

public slots:
    void CategoryChosen();
    void AddExaminee();
    void RegeneratePasswords();
    void ShowRank();
    void BuildOneSet();
    void BuildAllSets();
    void DeleteAllSets();
    void ScoreAndRank();
    void DeleteExaminee();
    void UpdateExaminees();
    void Reread();
    void PrintPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a batched run that broke off left: the examinees it did (doneText with their number)
    // and that the rest are as they were (keptText), or that the last batch is uncertain;
    // nothingText when it did none. The grid is read again when it did any.
    void tellBrokenRun(int done, bool lastUncertain, const QString& doneText, const QString& keptText,
                       const QString& uncertainText, const QString& nothingText = QString());
    struct Rows;
    void refuseAdding();
    enum class View { All, ByName, ByRank };
    // Gives the grid the view, read a page at a time as it scrolls (the first page at once, the
    // count in the background), the known new passwords filled in.
    void showView(View view, const QString& category);
    bool writeCell(int row, const QString& field, const QString& text, QString* error);
    QString currentCategory() const;
    QString currentExaminee() const;
    // The examinee ids of a category, in order; false after a failure (already shown).
    bool examineesOf(const QString& category, QStringList& out);

    // The hourglass and the busy notice, shown and painted at once, for the life of a batch.
    class Busy;
    // LoadExamCategory before a set is built: "no such row" is said, a failure was shown.
    bool loadCategory(const QString& category, Busy& busy);

    QComboBox* m_category = nullptr;   // Combo考类
    QLineEdit* m_examinee = nullptr;   // Text考生
    QGroupBox* m_busy = nullptr;       // FrameWork
    bool m_categoryListReady = false;  // CategoryListReady
    View m_view = View::All;
    QString m_viewCategory;
    // The passwords the server answered in this window, by category and id (letter case ignored).
    QHash<QString, QString> m_newPasswords;
};
