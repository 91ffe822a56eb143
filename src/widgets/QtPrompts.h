// The Qt form of the prompt service: QMessageBox, QInputDialog and QFileDialog.
#pragma once

#include "core/Prompts.h"

class QWidget;

class QtPrompts final : public Prompts::Service {
public:
    // Installs itself as the owner finder of the prompt service.
    QtPrompts();
    ~QtPrompts() override;
    Q_DISABLE_COPY(QtPrompts)

    // The window a prompt is shown over: the active window, else the active modal window, else
    // a visible window kept on top, so that a box never opens hidden
    // behind a window that stays on top. Null when there is none.
    static QWidget* OwnerWindow();
    static QObject* OwnerObject();
    // The width a message box keeps at least, so that its title shows whole in the title bar.
    static int TitleWidth(const QString& title);

    Prompts::Answer message(const QString& text, const QString& title, Prompts::Icon icon,
                            Prompts::Buttons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override;
    std::optional<QString> inputSecret(const QString& prompt, const QString& title) override;
    QString openFile(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& title, const QString& path, const QString& filter) override;
};
