#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The open and save dialog, driven the way the file commands drive it: set the properties, then
// show it. With cancelError set, Cancel raises NumberedError 32755; the chosen path lands in fileName.
class FileDialog
{
public:
    struct Filter
    {
        QString description;
        QString pattern;
    };

    virtual ~FileDialog() = default;

    bool cancelError = false;
    QString defaultExt;
    QString dialogTitle;
    // Pairs of description and pattern, all separated by "|".
    QString filter;
    int filterIndex = 1;
    QString fileName;
    // The folder the dialog shows when fileName names none.
    QString folder;
    // Told the file the person picks to open as the dialog's button is pressed, before the dialog has gone: work
    // on the file may begin meanwhile. It serves the one showing it is set for.
    std::function<void(const QString &path)> onChosen;

    void showOpen();
    void showSave();

    static std::vector<Filter> parseFilter(const QString &filter);
    // The path with the default extension added when its file name has none.
    static QString withDefaultExtension(const QString &path, const QString &defaultExt);
    // The file to open for a typed name: the name itself when that file exists, otherwise the name
    // with the default extension in the case that exists; the name as typed when neither does.
    static QString existingName(const QString &path, const QString &defaultExt);

protected:
    enum class Purpose
    {
        Open,
        Save
    };
    // Shows the real dialog; no value when the person cancelled it.
    virtual std::optional<QString> choose(Purpose purpose) = 0;
    // For the dialog, as the person picks a file to open: tells onChosen the file that Open then opens.
    void tellChosen(const QString &picked) const;

private:
    void show(Purpose purpose);
};
