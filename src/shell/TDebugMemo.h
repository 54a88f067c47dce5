#pragma once
// The main window's debug window: a read-only list of text lines that
// start-up and some commands write to, and that can be printed or saved.
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

class QPrinter;

class TDebugMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDebugMemo(QWidget* parent = nullptr);

    // Appends one line (an empty text is an empty line). The window follows
    // its last line, as a terminal does, unless the user scrolled up to read.
    void AddDebugLine(const QString& text);
    const QStringList& Lines() const { return m_lines; }
    void SetLines(const QStringList& lines);
    // Replaces the lines with the text file's lines (UTF-8). False, with the
    // reason in error, when the file cannot be read; the lines are then kept.
    bool LoadFromFile(const QString& fileName, QString* error);
    // Writes every line, each ended by a line break, to a text file. The file
    // is replaced only once it was written in full.
    bool SaveToFile(const QString& fileName, QString* error) const;
    // Prints every line as one text line, in order, in this window's font,
    // starting a new page when one is full.
    void PrintTo(QPrinter& printer) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void write(const std::function<void()>& change);

    QStringList m_lines;
    bool m_following = true;
};
