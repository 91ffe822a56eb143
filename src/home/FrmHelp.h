// The help window: the program's help text from "PVN帮助.RTF" in the program folder, read
// only, with two buttons that open the program's home page and a web search for its
// downloads. F1 in any window and the home window's help button open it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class RichTextBox;

class FrmHelp : public QDialog {
    Q_OBJECT

public:
    explicit FrmHelp(QWidget* parent = nullptr);

    // The text shown when the help file is missing or unreadable.
    static QString MissingFileText();
    // The web search of dcButton2.
    static QString SearchAddress();

private:
    struct Rows;
    void openHomePage();
    void searchNewVersion();
    void loadHelpText();

    QLabel* m_labelTop = nullptr;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_button2 = nullptr;
    RichTextBox* m_text = nullptr;
};
