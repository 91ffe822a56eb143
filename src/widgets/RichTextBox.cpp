#include "widgets/RichTextBox.h"

#include "rtf/RtfCodec.h"
#include "rtf/RtfFormat.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

#include <algorithm>
#include <vector>

namespace {

// Length in Text() terms: a paragraph or line break is CR LF.
int plainLength(const QString& text, QChar breakChar) { return static_cast<int>(text.size() + text.count(breakChar)); }

QString withCrLf(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(u"\n"_qs, u"\r\n"_qs);
    return text;
}

// The start of text whose Text() length fits into room characters (a line break counts two).
QString fitting(const QString& text, int room) {
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar ch = text.at(i);
        if (ch == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            ch = u'\n';
        }
        // A character outside the BMP is two UTF-16 units, kept or dropped together.
        const bool pair = ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int cost = ch == u'\n' || pair ? 2 : 1;
        if (used + cost > room) break;
        out.append(ch);
        if (pair) out.append(text.at(++i));
        used += cost;
    }
    return out;
}

// Texts with a stretch longer than this without a place to break a line (one long word, a
// long address) wrap anywhere: breaking such a word at word boundaries makes the layout
// search the whole word again for every line, which takes minutes for a million letters.
constexpr int kLongestWordWrappedAtWords = 256;

bool hasVeryLongWord(const QString& text) {
    if (text.size() <= kLongestWordWrappedAtWords) return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        if (at - last > kLongestWordWrappedAtWords) return true;
        last = at;
    }
    return text.size() - last > kLongestWordWrappedAtWords;
}

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    // A word wider than the box is broken where it must be, never left sticking out.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultFont(font());
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_loading) emit Change();
    });
    // Any change after clearBeforeLoad (text or format) makes the document no longer empty.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_cleared = false; });
}

// ---- content

QString RichTextBox::Text() const { return withCrLf(document()->toPlainText()); }

int RichTextBox::TextLength() const { return static_cast<int>(Text().size()); }

void RichTextBox::beginLoad(const QString& plainText) {
    m_loading = true;
    // The old text goes first, so that a change of mode does not lay it out again; a box
    // emptied by clearBeforeLoad and left so is not emptied twice.
    if (!m_cleared) document()->clear();
    m_cleared = false;
    setWordWrapMode(hasVeryLongWord(plainText) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void RichTextBox::clearBeforeLoad() {
    m_loading = true;
    document()->clear();
    m_loading = false;
    m_cleared = true;
}

void RichTextBox::endLoad() {
    QTextCursor cursor(document());
    setTextCursor(cursor);
    m_loading = false;
    emit Change();
}

const QString RichTextBox::LongTextNote = QStringLiteral("……（此处文字太长，只显示了开头部分。）");

void RichTextBox::setText(const QString& text) {
    if (m_shownLimit > 0 && text.size() > m_shownLimit) {
        // Only the beginning is laid out; the rest never reaches the document.
        const QString shown = text.left(m_shownLimit) + LongTextNote;
        beginLoad(shown);
        document()->setPlainText(shown);
        endLoad();
        setCurrentCharFormat(QTextCharFormat());
        return;
    }
    beginLoad(text);
    // QTextDocument::setPlainText clears the undo history and takes CR LF, CR and LF as breaks.
    document()->setPlainText(text);
    endLoad();
    setCurrentCharFormat(QTextCharFormat());
}

QString RichTextBox::TextRTF() const { return RtfWriter::write(*document()); }

QString RichTextBox::StoredRTF() const { return Text().isEmpty() ? QString() : TextRTF(); }

// A load is not undoable: undo must not bring back what the box held before. read gets a new
// document, then the box's own, emptied.
void RichTextBox::loadRtf(const std::function<void(QTextDocument&)>& read) {
    // The wrap mode depends on the plain text, which a read into a document without a layout
    // gives for a fraction of what laying the text out costs.
    QTextDocument probe;
    probe.setDefaultFont(document()->defaultFont());
    read(probe);
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    beginLoad(probe.toPlainText());
    read(*doc);
    doc->setUndoRedoEnabled(undo);
    endLoad();
}

void RichTextBox::setTextRTF(const QString& rtf) {
    if (!RtfReader::isRtf(rtf)) {
        setText(rtf);
        return;
    }
    // A box with a shown limit reads only as much of a long RTF text as it shows: the start of
    // the source, longer each time until it gives more characters than are shown (a text
    // written with escapes takes up to about ten bytes a character), cut there with the note,
    // all in one change of the document, which then lays out only what it shows.
    static constexpr qsizetype kHeaderRoom = 16384;
    if (m_shownLimit > 0 && rtf.size() > 2 * qsizetype(m_shownLimit) + kHeaderRoom) {
        const int limit = m_shownLimit;
        for (qsizetype take = 2 * qsizetype(limit) + kHeaderRoom;; take *= 2) {
            const QString part = rtf.left(take);
            QTextDocument probe;
            probe.setDefaultFont(document()->defaultFont());
            QTextCursor probeCursor(&probe);
            RtfReader::insert(part, probeCursor);
            const bool whole = take >= rtf.size();
            if (probe.characterCount() - 1 <= limit && !whole) continue;
            loadRtf([&part, limit, whole](QTextDocument& doc) {
                QTextCursor cursor(&doc);
                cursor.beginEditBlock();
                RtfReader::insert(part, cursor);
                QTextCursor tail(&doc);
                const bool longer = doc.characterCount() - 1 > limit;
                if (longer) {
                    tail.setPosition(limit);
                    tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                    tail.removeSelectedText();
                } else {
                    tail.movePosition(QTextCursor::End);
                }
                if (longer || !whole) tail.insertText(LongTextNote);
                cursor.endEditBlock();
            });
            return;
        }
    }
    // Both documents come empty (see loadRtf): the text is inserted, not read over a clear.
    loadRtf([&rtf](QTextDocument& doc) {
        QTextCursor cursor(&doc);
        RtfReader::insert(rtf, cursor);
    });
}

bool RichTextBox::LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (bytes.startsWith("{\\rtf"))
        loadRtf([&bytes](QTextDocument& doc) { RtfReader::readBytes(bytes, doc); });
    else
        setText(RtfCodec::decode(936, bytes));
    return true;
}

QString RichTextBox::SelRTF() const {
    QTextDocument selection;
    selection.setDefaultFont(document()->defaultFont());
    QTextCursor(&selection).insertFragment(textCursor().selection());
    return RtfWriter::write(selection);
}

void RichTextBox::setSelRTF(const QString& rtf) {
    if (!RtfReader::isRtf(rtf)) {
        setSelText(rtf);
        return;
    }
    QTextCursor cursor = textCursor();
    RtfReader::insert(rtf, cursor);
    setTextCursor(cursor);
}

// ---- selection

int RichTextBox::SelStart() const { return textCursor().selectionStart(); }

void RichTextBox::setSelStart(int start) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(start, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
}

int RichTextBox::SelLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::setSelLength(int length) {
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int last = document()->characterCount() - 1;
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + std::max(length, 0), start, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString RichTextBox::SelText() const { return withCrLf(textCursor().selectedText()); }

void RichTextBox::setSelText(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.insertText(text);  // takes CR LF, CR and LF as paragraph breaks
    setTextCursor(cursor);
}

// ---- character format

void RichTextBox::visitSelection(const FormatVisit& visit) const {
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    bool any = false;
    if (start < end) {
        for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int from = fragment.position();
                if (std::max(from, start) < std::min(from + fragment.length(), end)) {
                    visit(fragment.charFormat());
                    any = true;
                }
            }
        }
    }
    if (!any) visit(currentCharFormat());
}

template <typename T, typename Get>
std::optional<T> RichTextBox::uniform(Get get) const {
    std::optional<T> value;
    bool mixed = false;
    visitSelection([&](const QTextCharFormat& format) {
        if (mixed) return;
        const T v = get(format);
        if (!value)
            value = v;
        else if (!(*value == v))
            mixed = true;
    });
    return mixed ? std::nullopt : value;
}

void RichTextBox::applyToRange(QTextCursor range, const FormatChange& change) {
    const int start = range.selectionStart();
    const int end = range.selectionEnd();
    struct Stretch {
        int from;
        int to;
        QTextCharFormat format;
    };
    std::vector<Stretch> stretches;
    std::vector<QTextBlock> emptyBlocks;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.length() <= 1) {
            if (block.position() < end || block.position() == start) emptyBlocks.push_back(block);
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from < to) stretches.push_back({from, to, fragment.charFormat()});
        }
    }
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (Stretch& stretch : stretches) {
        change(stretch.format);
        edit.setPosition(stretch.from);
        edit.setPosition(stretch.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(stretch.format);
    }
    for (const QTextBlock& block : emptyBlocks) {
        QTextCharFormat format = block.charFormat();
        change(format);
        edit.setPosition(block.position());
        edit.setBlockCharFormat(format);
    }
    edit.endEditBlock();
}

void RichTextBox::changeSelection(const FormatChange& change) {
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format = currentCharFormat();
        change(format);
        setCurrentCharFormat(format);
        return;
    }
    applyToRange(cursor, change);
}

void RichTextBox::changeAll(const FormatChange& change) {
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    applyToRange(all, change);
    QTextCharFormat typing = currentCharFormat();
    change(typing);
    setCurrentCharFormat(typing);
}

std::optional<bool> RichTextBox::SelBold() const {
    const QFont base = document()->defaultFont();
    return uniform<bool>([&](const QTextCharFormat& f) { return RtfFormat::effectiveBold(f, base); });
}

void RichTextBox::setSelBold(bool on) {
    changeSelection([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

std::optional<bool> RichTextBox::SelItalic() const {
    const QFont base = document()->defaultFont();
    return uniform<bool>([&](const QTextCharFormat& f) { return RtfFormat::effectiveItalic(f, base); });
}

void RichTextBox::setSelItalic(bool on) {
    changeSelection([on](QTextCharFormat& f) { f.setFontItalic(on); });
}

std::optional<bool> RichTextBox::SelUnderline() const {
    const QFont base = document()->defaultFont();
    return uniform<bool>([&](const QTextCharFormat& f) { return RtfFormat::effectiveUnderline(f, base); });
}

void RichTextBox::setSelUnderline(bool on) {
    changeSelection([on](QTextCharFormat& f) { f.setFontUnderline(on); });
}

std::optional<QString> RichTextBox::SelFontName() const {
    const QFont base = document()->defaultFont();
    return uniform<QString>([&](const QTextCharFormat& f) { return RtfFormat::effectiveFamily(f, base); });
}

void RichTextBox::setSelFontName(const QString& name) {
    changeSelection([&name](QTextCharFormat& f) { f.setFontFamilies({name}); });
}

std::optional<double> RichTextBox::SelFontSize() const {
    const QFont base = document()->defaultFont();
    return uniform<double>([&](const QTextCharFormat& f) { return RtfFormat::effectivePointSize(f, base); });
}

void RichTextBox::setSelFontSize(double points) {
    if (points <= 0) return;
    const QFont base = document()->defaultFont();
    changeSelection([&](QTextCharFormat& f) {
        f.setFontPointSize(points);
        RtfFormat::refreshOffset(f, base);
    });
}

std::optional<QColor> RichTextBox::SelColor() const {
    const QRgb text = palette().color(QPalette::Text).rgb();
    const auto rgb = uniform<QRgb>([&](const QTextCharFormat& f) {
        const bool set = f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush;
        return set ? f.foreground().color().rgb() : text;
    });
    if (!rgb) return std::nullopt;
    return QColor::fromRgb(*rgb);
}

void RichTextBox::setSelColor(const QColor& color) {
    changeSelection([&color](QTextCharFormat& f) { f.setForeground(color); });
}

std::optional<int> RichTextBox::SelCharOffset() const {
    return uniform<int>([](const QTextCharFormat& f) { return RtfFormat::offsetTwips(f); });
}

void RichTextBox::setSelCharOffset(int twips) {
    const QFont base = document()->defaultFont();
    changeSelection(
        [&](QTextCharFormat& f) { RtfFormat::setOffsetTwips(f, twips, RtfFormat::effectivePointSize(f, base)); });
}

// ---- font of the whole box

bool RichTextBox::FontBold() const { return font().bold(); }

void RichTextBox::setFontBold(bool on) {
    QFont f = font();
    f.setBold(on);
    setFont(f);
    document()->setDefaultFont(f);
    changeAll([on](QTextCharFormat& c) { c.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

bool RichTextBox::FontItalic() const { return font().italic(); }

void RichTextBox::setFontItalic(bool on) {
    QFont f = font();
    f.setItalic(on);
    setFont(f);
    document()->setDefaultFont(f);
    changeAll([on](QTextCharFormat& c) { c.setFontItalic(on); });
}

bool RichTextBox::FontUnderline() const { return font().underline(); }

void RichTextBox::setFontUnderline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
    document()->setDefaultFont(f);
    changeAll([on](QTextCharFormat& c) { c.setFontUnderline(on); });
}

QString RichTextBox::FontName() const { return font().family(); }

void RichTextBox::setFontName(const QString& name) {
    QFont f = font();
    f.setFamilies({name});
    setFont(f);
    document()->setDefaultFont(f);
    changeAll([&name](QTextCharFormat& c) { c.setFontFamilies({name}); });
}

double RichTextBox::FontSize() const { return font().pointSizeF(); }

void RichTextBox::setFontSize(double points) {
    if (points <= 0) return;
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    document()->setDefaultFont(f);
    changeAll([&](QTextCharFormat& c) {
        c.setFontPointSize(points);
        RtfFormat::refreshOffset(c, f);
    });
}

// ---- limits and modes

int RichTextBox::MaxLength() const { return m_maxLength; }

void RichTextBox::setMaxLength(int length) { m_maxLength = std::max(length, 0); }

bool RichTextBox::Locked() const { return isReadOnly(); }

void RichTextBox::setLocked(bool locked) { setReadOnly(locked); }

void RichTextBox::setTransparent(bool transparent) {
    QPalette p = palette();
    p.setColor(QPalette::Base,
               transparent ? QColor(Qt::transparent) : QApplication::palette(this).color(QPalette::Base));
    setPalette(p);
    viewport()->setAutoFillBackground(!transparent);
    setFrameShape(transparent ? QFrame::NoFrame : QFrame::StyledPanel);
}

// Characters that may still be added at the cursor, replacing its selection.
int RichTextBox::roomFor(const QTextCursor& cursor) const {
    // In Text() a paragraph break and a line break are both CR LF.
    const QString selection = cursor.selectedText();
    const int selected =
        plainLength(selection, QChar::ParagraphSeparator) + static_cast<int>(selection.count(QChar::LineSeparator));
    return m_maxLength - (TextLength() - selected);
}

// ---- events

void RichTextBox::keyPressEvent(QKeyEvent* event) {
    if (m_maxLength > 0 && !isReadOnly()) {
        int adding = 0;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            adding = 2;
        } else if (!(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            for (QChar ch : event->text())
                if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) ++adding;
            if (event->text() == u"\t"_qs && !tabChangesFocus()) adding = 1;
        }
        if (adding > 0 && adding > roomFor(textCursor())) {
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextBox::inputMethodEvent(QInputMethodEvent* event) {
    if (m_maxLength > 0 && !isReadOnly() && !event->commitString().isEmpty()) {
        const int room = std::max(roomFor(textCursor()), 0);
        const QString commit = fitting(event->commitString(), room);
        if (commit.size() != event->commitString().size()) {
            QInputMethodEvent cut(event->preeditString(), event->attributes());
            cut.setCommitString(commit, event->replacementStart(), event->replacementLength());
            QTextEdit::inputMethodEvent(&cut);
            event->accept();
            return;
        }
    }
    QTextEdit::inputMethodEvent(event);
}

std::unique_ptr<QMimeData> RichTextBox::ReadPastedData(const QMimeData* source, bool rich) {
    auto copy = std::make_unique<QMimeData>();
    if (source == nullptr) return copy;
    // The clipboard's owner answers each read of its data while the read waits; an owner that
    // answers once and then quits, or changes what it offers, leaves later reads empty or
    // different. So its formats and each text are read once, here, and only this copy is
    // inserted.
    const QStringList formats = source->formats();
    const auto offers = [&formats](const char* format) {
        return formats.contains(QLatin1String(format), Qt::CaseInsensitive);
    };
    if (rich && offers("text/html")) {
        const QString html = source->html();
        if (!html.trimmed().isEmpty()) copy->setHtml(html);
    }
    if (offers("text/plain") || offers("text/plain;charset=utf-8")) {
        const QString text = source->text();
        if (!text.isEmpty()) copy->setText(text);
    }
    return copy;
}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const {
    if (source == nullptr) return false;
    const QStringList formats = source->formats();
    for (const char* format : {"text/plain", "text/plain;charset=utf-8"})
        if (formats.contains(QLatin1String(format), Qt::CaseInsensitive)) return true;
    return acceptRichText() && formats.contains(QStringLiteral("text/html"), Qt::CaseInsensitive);
}

void RichTextBox::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || isReadOnly()) return;
    // Rich content that cannot be read leaves the plain text; neither leaves nothing to insert.
    const std::unique_ptr<QMimeData> data = ReadPastedData(source, acceptRichText());
    if (!data->hasHtml() && !data->hasText()) return;
    if (m_maxLength <= 0) {
        QTextEdit::insertFromMimeData(data.get());
        return;
    }
    const QString plain = data->hasHtml() ? QTextDocumentFragment::fromHtml(data->html()).toPlainText() : data->text();
    QTextCursor cursor = textCursor();
    const int room = std::max(roomFor(cursor), 0);
    const int length = plainLength(QString(plain).replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n'), u'\n');
    if (length <= room) {
        QTextEdit::insertFromMimeData(data.get());
        return;
    }
    // Too long: as much of the plain text as fits.
    cursor.insertText(fitting(plain, room));
    setTextCursor(cursor);
}

void RichTextBox::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPos = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    if (m_pressed && event->button() == Qt::LeftButton &&
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        emit Click();
    m_pressed = false;
}

void RichTextBox::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    emit GotFocus();
}

void RichTextBox::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    emit LostFocus();
}
