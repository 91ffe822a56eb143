// The administrators' grid editor of the remote exam categories (考类表): edited in place,
// with add, update, delete, refresh, close and the test of a row's question filter. The rows
// come from the server's category function; every edit, addition and deletion goes through
// the function that owns the table, which checks the administrator by the login's token.
#pragma once

#include "exams/ExamGridWindow.h"

class FrmKsLeibie final : public ExamGridWindow {
    Q_OBJECT

public:
    explicit FrmKsLeibie(QWidget* parent = nullptr);
    // Shows the window maximised and modally over parent.
    static void Run(QWidget* parent);

public slots:
    void AddCategory();
    void UpdateCategories();
    void DeleteCategory();
    void RefreshGrid();
    void TestFilter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Rows;
    void loadRows();
    bool writeCell(int row, const QString& field, const QString& text, QString* error);
};
