#include "widgets/PrintWindow.h"

#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace PrintWindow {

QString OutputFile;

bool Print(QWidget* window, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!window) return fail(QStringLiteral("没有要打印的窗口。"));
    // Drawn into a picture first: the window's texts stay texts on the page (rendered straight
    // onto a printer, Qt would print one bitmap of the window).
    QPicture picture;
    {
        QPainter recorder(&picture);
        window->render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!OutputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(OutputFile);
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        return fail(QStringLiteral("没有默认打印机。"));
    }
    printer.setPageOrientation(window->width() > window->height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer)) return fail(QStringLiteral("打印机无法开始打印。"));
    // The window's pixels scaled to the printable page, keeping their proportions.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double scale = qMin(page.width() / window->width(), page.height() / window->height());
    // drawPicture itself scales from the picture's resolution to the printer's.
    const double pictureToPrinter = double(printer.logicalDpiX()) / picture.logicalDpiX();
    painter.scale(scale / pictureToPrinter, scale / pictureToPrinter);
    painter.drawPicture(0, 0, picture);
    if (!painter.end()) return fail(QStringLiteral("打印机未能完成打印。"));
    return true;
}

}  // namespace PrintWindow
