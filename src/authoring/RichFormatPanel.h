// The question editor's formatting panel (Frame8, "编辑Rich文本"): five font sizes, raised,
// baseline and lowered text, bold, italic, underline, five colours, 53 symbol buttons and three
// symbol lists. Every action goes to one rich-text box, the FormatTarget: the registered box
// that lost the focus last, or the first registered box (the question) when a plain field box
// lost the focus last. Clicking the panel takes the focus from the box being edited first, so
// the panel acts on the box the user worked in.
//
// The panel changes a box only while the editor edits or adds a record (setEditing) and only
// when the box itself takes input (enabled, not locked): in browse mode nothing is changed
// that could not be saved.
#pragma once

#include <QGroupBox>
#include <QPointer>
#include <QString>
#include <QVector>

#include "widgets/RichTextBox.h"

#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QColor;
class QComboBox;

class RichFormatPanel final : public QGroupBox {
    Q_OBJECT

public:
    // The face every size button and every inserted symbol give the text.
    static inline const QString FaceName = QStringLiteral("Times New Roman");

    explicit RichFormatPanel(QWidget* parent = nullptr);

    // A rich-text box the panel may act on; the first one added is the default target.
    void addTarget(RichTextBox* box);
    // A plain field box: when it loses the focus the target falls back to the default box.
    void addFieldBox(QWidget* field);

    RichTextBox* FormatTarget() const { return m_target; }
    void setFormatTarget(RichTextBox* box) { m_target = box; }

    // Whether the editor is editing or adding (true) or browsing (false).
    bool editing() const { return m_editing; }
    void setEditing(bool editing) { m_editing = editing; }

    // The actions, as the buttons run them on FormatTarget.
    void SetSize(int points);
    void Superscript();
    void Subscript();
    void Baseline();
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void SetColor(const QColor& color);
    // Puts one character at the target's selection, when the box has room for it.
    void InsertSymbol(const QString& symbol);

    // The offsets the raise and lower buttons compute from a selection's size and offset
    // (no value: a selection that mixes them). Returns {size, offset}.
    static std::pair<int, int> RaisedFormat(std::optional<double> size, std::optional<int> offset);
    static std::pair<int, int> LoweredFormat(std::optional<double> size, std::optional<int> offset);

    // How far the two top rows of buttons stand below their design place, in pixels, so that
    // the panel's title above them shows whole in its font.
    int TopRowsOffset() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    // A button of the grid (WindowServices::MakeButton), placed in its column and row.
    QAbstractButton* addButton(const char* name, const QString& caption, const QString& tip, int left, int top);
    QComboBox* makeList(const char* name, const QString& tip, const QString& items, int left);
    // The target when the panel may change it, else null.
    RichTextBox* editableTarget() const;
    void placeTopRows();

    QVector<RichTextBox*> m_boxes;
    std::vector<std::pair<QAbstractButton*, int>> m_topRows;  // the top rows' buttons, design top in twips
    QPointer<RichTextBox> m_target;
    bool m_editing = false;
};
