// The RTF header tool: tries out and sets the RTF header (版本表.格式串) that every RTF export
// begins with. A rich box and its RTF source one above the other, conversion both ways,
// fonts, sizes and colours, the character codes of the source, and a write of the source into
// the local parameter row behind the administrators' access code. Opened from the home
// window by the built-in administrators.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class RichTextBox;

class FrmGeShi : public QDialog {
    Q_OBJECT

public:
    explicit FrmGeShi(QWidget* parent = nullptr);

    void LoadFormatString();    // the header loaded at start-up into both boxes
    void ShowRtfSource();       // rich box -> source box
    void ApplyRtfSource();      // source box -> rich box
    void SaveFormatString();    // source box -> 版本表.格式串, after the access code
    void ShowCharacterCodes();  // codes of the source into the rich box

private:
    struct Rows;  // the window's commands
    void buildControls();
    // The source box's text with CR LF line breaks, as it is stored and counted.
    QString sourceText() const;
    void setSourceText(const QString& text);
    // The font buttons act on the whole box when CheckKongJian is ticked, else on the selection.
    bool wholeBox() const;
    void setBold();
    void setItalic();
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setDefaults();
    void setColor(const QColor& color);
    void tidySource();
    void recountRich();
    void recountSource();

    QLabel* m_richCount = nullptr;
    QLabel* m_sourceCount = nullptr;
    QCheckBox* m_wholeBox = nullptr;
    RichTextBox* m_rich = nullptr;
    QPlainTextEdit* m_source = nullptr;
};
