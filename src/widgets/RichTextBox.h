// The rich-text box of the question, choice and explanation texts, the help text and the RTF
// header tool: a QTextEdit whose content goes in and out as plain text (Text) or as one RTF
// document (TextRTF) through the program's own RTF reader and writer.
//
// Positions (SelStart, SelLength) count characters of the document, a paragraph break as one.
// Lengths that the limit compares (TextLength, MaxLength) count characters of Text(), where a
// paragraph break is CR LF, two characters.
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

class RichTextBox : public QTextEdit {
    Q_OBJECT

public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // The content without formatting, paragraphs separated by CR LF. Setting it replaces the
    // whole content in the box's default font; CR LF, a lone CR and a lone LF each make a
    // paragraph break. This hides QTextEdit::setText, which would guess at HTML.
    QString Text() const;
    void setText(const QString& text);
    int TextLength() const;

    // The content as one RTF document from "{\rtf1" to "}", ending with "\par" CR LF "}".
    // Setting a value that does not begin with "{\rtf" sets it as plain text (see setText).
    QString TextRTF() const;
    void setTextRTF(const QString& rtf);
    // The RTF to store: empty when the box holds no text, so an empty box is stored empty.
    QString StoredRTF() const;
    // Empties the box without a Change: a new text is about to be set, and the box is to be
    // placed or sized first without laying out the old one again.
    void clearBeforeLoad();
    // A box that only shows (the study view): a text longer than characters (0: no bound) shows
    // its first characters and LongTextNote after them, so that laying it out never holds the
    // window up for long; the text stored is not changed.
    void setShownLimit(int characters) { m_shownLimit = characters; }
    static const QString LongTextNote;

    // Replaces the content with a file's: an RTF file as RTF, any other as text in the ANSI
    // code page (GBK). False, with the content left as it was, when the file cannot be read.
    bool LoadFile(const QString& path);

    // The selection as an RTF document; setting replaces the selection by an RTF document's
    // content (or by plain text, as for TextRTF).
    QString SelRTF() const;
    void setSelRTF(const QString& rtf);

    int SelStart() const;
    void setSelStart(int start);  // also empties the selection
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;  // paragraphs separated by CR LF
    void setSelText(const QString& text);

    // Character format of the selection; with nothing selected, of what is typed next at the
    // caret, and setting it sets the format for that typing. A getter gives no value when the
    // selection mixes values. Sizes are in points; the offset is in twips, positive raises.
    std::optional<bool> SelBold() const;
    void setSelBold(bool on);
    std::optional<bool> SelItalic() const;
    void setSelItalic(bool on);
    std::optional<bool> SelUnderline() const;
    void setSelUnderline(bool on);
    std::optional<QString> SelFontName() const;
    void setSelFontName(const QString& name);
    std::optional<double> SelFontSize() const;
    void setSelFontSize(double points);
    std::optional<QColor> SelColor() const;
    void setSelColor(const QColor& color);
    std::optional<int> SelCharOffset() const;
    void setSelCharOffset(int twips);

    // Font of the whole box: the default for new text, and setting it formats all the text.
    bool FontBold() const;
    void setFontBold(bool on);
    bool FontItalic() const;
    void setFontItalic(bool on);
    bool FontUnderline() const;
    void setFontUnderline(bool on);
    QString FontName() const;
    void setFontName(const QString& name);
    double FontSize() const;
    void setFontSize(double points);

    // The most characters (of Text) that typing, pasting, dropping or an input method may
    // bring the box to; 0 for no limit. Text set by the program is never cut.
    int MaxLength() const;
    void setMaxLength(int length);

    // Read-only for the user; the program can still set the content.
    bool Locked() const;
    void setLocked(bool locked);

    // No background of its own: what lies behind shows through.
    void setTransparent(bool transparent);

    // What a paste or a drop may insert, read from source once: its plain text and, with rich,
    // its HTML, each only when offered, readable and not empty. Text boxes insert this copy
    // and never read the source again.
    static std::unique_ptr<QMimeData> ReadPastedData(const QMimeData* source, bool rich);

signals:
    void Change();  // after every change of the content
    void Click();   // a left click without a drag
    void GotFocus();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    using FormatChange = std::function<void(QTextCharFormat&)>;
    using FormatVisit = std::function<void(const QTextCharFormat&)>;

    void visitSelection(const FormatVisit& visit) const;
    void changeSelection(const FormatChange& change);
    void changeAll(const FormatChange& change);
    void applyToRange(QTextCursor range, const FormatChange& change);
    template <typename T, typename Get>
    std::optional<T> uniform(Get get) const;

    void loadRtf(const std::function<void(QTextDocument&)>& read);
    // A load starts on an empty document with the wrap mode the new text needs (see
    // hasVeryLongWord), so that the box lays the new text out once: changing the mode or the
    // text afterwards lays the whole text out again.
    void beginLoad(const QString& plainText);
    void endLoad();
    int roomFor(const QTextCursor& cursor) const;

    int m_maxLength = 0;
    int m_shownLimit = 0;
    bool m_loading = false;
    bool m_cleared = false;  // emptied by clearBeforeLoad and unchanged since
    QPoint m_pressPos;
    bool m_pressed = false;
};
