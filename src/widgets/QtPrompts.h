// The Qt form of the prompt service: QMessageBox, QInputDialog and QFileDialog.
#pragma once

#include "core/Prompts.h"

class QtPrompts final : public Prompts::Service {
public:
    Prompts::Answer message(const QString& text, const QString& title, Prompts::Icon icon,
                            Prompts::Buttons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override;
    std::optional<QString> inputSecret(const QString& prompt, const QString& title) override;
    QString openFile(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& title, const QString& path, const QString& filter) override;
};
